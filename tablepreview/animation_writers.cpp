// The animations: a GIF, a lossless WebP, a video, a folder of PNG frames.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "frame_pipeline.hpp"
#include "gif_animation.hpp"
#include "png_writing.hpp"
#include "preview_writers.hpp"
#include "safe_output.hpp"
#include "shown_text.hpp"
#include "video_file.hpp"
#include "webp_animation.hpp"

namespace {

// "Animating table NAME into OUT: 5 frames of 640x408 pixels": what every
// animation's line starts with.
std::string animating_words(const preview_run& run) {
    return "Animating " + table_words(run.sequence) + " into " + shown_text(run.output_name) + ": " +
           frames_words(run.sequence.total) + " of " + std::to_string(run.width) + "x" + std::to_string(run.height) +
           " pixels";
}

// ", from ..., row 0 at the bottom\n": what every animation's line ends with.
std::string start_and_order_words(const preview_run& run) {
    return ", " + start_words(run) + ", row 0 at the " + bottom_or_top(run.settings.order) + "\n";
}

// The frame time is a fraction of a second, so the rate is its reciprocal: 1/25 gives "25 frames
// per second" and 1001/30000 gives "29.97", as %.4g keeps four significant digits. The cast comes
// before the division so that the fraction survives it. A numerator of 0 has no rate.
std::string rate_words(frame_time time) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g frames per second", static_cast<double>(time.denominator) / time.numerator);
    return text;
}

// Builds the end of a run that has its own problem to report, where the writers do not go through
// finish_preview.
preview_end ended(outcome result, problem found, bool line_feed = false) {
    preview_end end;
    end.result = result;
    end.found = std::move(found);
    end.line_feed = line_feed;
    return end;
}

}  // namespace

// The delay is worked out by the same call as in write_gif, so the line announces the delay that
// the file gets, after conversion to hundredths.
std::string announce_gif(const preview_run& run) {
    return animating_words(run) + ", " + std::to_string(frame_time_in(time_of_frames(run.settings), 100)) +
           "/100 s apart" + start_and_order_words(run);
}

// The GIF writer pulls each frame through next and pushes finished bytes out through write; the
// state of the motion stays here in moving.
preview_end write_gif(const preview_run& run, output_file& output, const frame_progress& progress) {
    const preview_settings& settings = run.settings;
    moving_picture moving = first_frame(run);
    gif_animation_settings gif;
    gif.columns = TABLE_WIDTH;
    gif.rows = TABLE_HEIGHT;
    gif.zoom = settings.zoom;
    gif.bottom_up = settings.order == row_order::bottom_up;
    // GIF counts delays in hundredths of a second, hence 100 here where the WebP writer passes
    // 1000 for milliseconds.
    gif.delay_hundredths = frame_time_in(time_of_frames(settings), 100);
    std::copy(moving.colours.begin(), moving.colours.end(), gif.colours.begin());
    // One table with entries outside the grid is enough to set this for the whole run, since
    // gif.indices is worked out once, before the first frame.
    bool outside = false;
    for (const table_summary& summary : run.sequence.summaries) outside = outside || summary.outside_entries > 0;
    gif.indices = values_frames_may_show(moving.picture, moving.burning, outside, run.sequence.total);
    // Each call moves the shared picture on by one step before copying it, so the calls must come
    // one at a time and in frame order.
    const auto next = [&](std::vector<uint8_t>& cells) {
        advance(run.sequence, moving, progress);
        cells.assign(moving.picture.begin(), moving.picture.end());
    };
    const auto write = [&](const uint8_t* bytes, size_t size) { return write_all(output.fd, bytes, size); };
    const bool written = write_gif_animation(gif, static_cast<int>(run.sequence.total), usable_cores(), next, write);
    // close stands first so that it runs even after a failed write; the other way round, && would
    // skip it and leave the descriptor open.
    return finish_preview(output, close(output.fd) == 0 && written);
}

std::string announce_webp(const preview_run& run) {
    return animating_words(run) + ", " + std::to_string(frame_time_in(time_of_frames(run.settings), 1000)) +
           " ms apart, lossless WebP" + start_and_order_words(run);
}

preview_end write_webp(const preview_run& run, output_file& output, const frame_progress& progress) {
    const preview_settings& settings = run.settings;
    moving_picture moving = first_frame(run);
    std::vector<std::vector<uint8_t>> frames;
    frame_work work;
    // Only make touches moving, and it has to run in frame order. encode uses nothing but its own
    // buffers and the fixed size in run, so it depends on no other frame.
    work.make = [&](int, std::vector<uint8_t>& pixels) {
        advance(run.sequence, moving, progress);
        pixels = rgb_frame(moving, settings.zoom, settings.order);
    };
    work.encode = [&](int, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded) {
        return encode_webp_frame(pixels, run.width, run.height, encoded);
    };
    // The frame number is ignored: the order of the calls becomes the order in the file. The
    // encoded frames stay in memory because the assembly takes them all at once.
    work.write = [&](int, std::vector<uint8_t>& encoded) {
        frames.push_back(std::move(encoded));
        return true;
    };
    std::vector<uint8_t> file;
    // Each step runs only if the one before succeeded, so nothing is written to the output until
    // the whole animation has been assembled.
    const bool written =
        run_frames(static_cast<int>(run.sequence.total), usable_cores(), work) &&
        assemble_webp_animation(frames, run.width, run.height, frame_time_in(time_of_frames(settings), 1000), file) &&
        write_all(output.fd, file.data(), file.size());
    return finish_preview(output, close(output.fd) == 0 && written);
}

std::string announce_video(const preview_run& run) {
    return animating_words(run) + " at " + rate_words(time_of_frames(run.settings)) + ", " +
           describe_video(video_settings_of(run.kind, run.settings)) + start_and_order_words(run);
}

preview_end write_video(const preview_run& run, output_file& output, const frame_progress& progress) {
    const preview_settings& settings = run.settings;
    moving_picture moving = first_frame(run);
    problem why;
    video_file* video = open_video(output.fd, video_settings_of(run.kind, settings), why);
    // Without a video there are two ends: with no problem given, finish_preview reports the
    // failure; otherwise the output is ended here and the problem in why is passed on.
    if (video == nullptr && !why) return finish_preview(output, false);
    if (video == nullptr) {
        end_output(output, false);
        return ended(outcome::write_failed, why);
    }
    bool written = true;
    // The loop counts on advance to raise frames_done, and stops early at the first frame that
    // could not be added.
    while (written && moving.frames_done < run.sequence.total) {
        advance(run.sequence, moving, progress);
        // True-colour runs carry their colours in the cells; the others look up each index in the
        // palette. The cells stay at table size, and the zoom is handed over with them.
        const colour_cells cells = moving.true_colour ? moving.colour : through_palette(moving.picture, moving.colours);
        written = add_video_cells(video, cells.data(), TABLE_WIDTH, TABLE_HEIGHT, settings.zoom,
                                  settings.order == row_order::bottom_up);
    }
    // close_video stands first so that the video is closed after a failed frame too, and its own
    // failure also counts.
    written = close_video(video) && written;
    return finish_preview(output, written);
}

std::string announce_frames(const preview_run& run) {
    const long total = run.sequence.total;
    return "Drawing " + frames_words(total) + " of " + table_words(run.sequence) + " into folder " +
           shown_text(run.output_name) + ": " + frame_file_name("", 1, total) + " to " +
           frame_file_name("", total, total) + ", " + std::to_string(run.width) + "x" + std::to_string(run.height) +
           " pixels" + start_and_order_words(run);
}

// Each frame is a file of its own, whole or not at all through the safe
// outputs. Every frame's name was checked against the inputs before the
// first was written; each is checked again as it is made, against a link
// planted meanwhile. The frames written before a failure stay.
preview_end write_frames(const preview_run& run, output_file& output, const frame_progress& progress) {
    const preview_settings& settings = run.settings;
    moving_picture moving = first_frame(run);
    // Shared with the write step below, which stores the reason here before it returns false.
    preview_end end;
    frame_work work;
    work.make = [&](int, std::vector<uint8_t>& pixels) {
        advance(run.sequence, moving, progress);
        pixels = rgb_frame(moving, settings.zoom, settings.order);
    };
    work.encode = [&](int, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded) {
        return encode_rgb_png(run.width, run.height, pixels, encoded);
    };
    work.write = [&](int frame, std::vector<uint8_t>& encoded) {
        // Frames are counted from 0 but files from 1: of 5 frames, frame 0 gets number 1 and frame
        // 4 number 5, as announce_frames says.
        const std::string name = frame_file_name(run.output_name, frame + 1, run.sequence.total);
        if (problem found = output_replaces_input(name.c_str(), run.inputs)) {
            end = ended(outcome::cannot_use, found);
            return false;
        }
        // The same output is opened anew for each frame, so the frame before must have been closed
        // and ended by then.
        if (const problem_fields trouble = open_output(output, name.c_str())) {
            end = ended(outcome::cannot_use, problem_of(trouble), true);
            return false;
        }
        const bool written = write_all(output.fd, encoded.data(), encoded.size());
        // Called after a failed write too, with written false, so that the frame's output is
        // closed and ended either way.
        if (const problem_fields trouble = close_and_end_output(output, written)) {
            end = ended(outcome::write_failed, problem_of(trouble));
            return false;
        }
        return true;
    };
    // A false from run_frames may come from the write step, whose more exact outcome is already in
    // end and must not be overwritten.
    if (!run_frames(static_cast<int>(run.sequence.total), usable_cores(), work) && end.result == outcome::written) {
        end.result = outcome::write_failed;  // a frame that could not be encoded: nothing more to say
    }
    return end;
}
