// The outputs of one picture: a still frame, a flow map, a viewer page.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "file_names.hpp"
#include "page_rules.hpp"
#include "png_writing.hpp"
#include "preview_writers.hpp"
#include "safe_output.hpp"
#include "shown_text.hpp"
#include "studio_page.hpp"

namespace {

std::string pixels_words(const preview_run& run) {
    return std::to_string(run.width) + "x" + std::to_string(run.height) + " pixels";
}


// A rate from -r wins over the delay. The announcement and the page both ask here, so the line
// printed gives the speed the page runs at.
int page_frames_per_second(const preview_settings& settings) {
    return settings.rate > 0 ? settings.rate : page_fps_for_delay(settings.delay);
}

}  // namespace

std::string announce_still(const preview_run& run) {
    // The total is summed over the steps: tables running for 10 and 20 frames give frame 30.
    return "Drawing frame " + std::to_string(run.sequence.total) + " of " + table_words(run.sequence) + " into " +
           shown_text(run.output_name) + ": " + pixels_words(run) + ", " + start_words(run) + ", row 0 at the " +
           bottom_or_top(run.settings.order) + "\n";
}

// The picture after the sequence's frames: through the palette, or with -c
// in the start picture's own colours.
preview_end write_still(const preview_run& run, output_file& output, const frame_progress& progress) {
    moving_picture moving = first_frame(run);
    while (moving.frames_done < run.sequence.total) advance(run.sequence, moving, progress);
    // Only the last frame is turned into pixels. The zoom must be the one behind run.width and
    // run.height, or the buffer would not match the size given to the PNG.
    const std::vector<uint8_t> pixels = rgb_frame(moving, run.settings.zoom, run.settings.order);
    return finish_preview(output, write_rgb_png(output.fd, run.width, run.height, pixels));
}

std::string announce_flow_map(const preview_run& run) {
    char length[32];
    // Takes the same length as write_flow_map, so the line states what is drawn. Index 0 is enough
    // because this kind takes no sequence, but the summaries must have been made before.
    std::snprintf(length, sizeof length, "%.2f", full_colour_length(run.settings, run.sequence.summaries[0]));
    std::string line = "Drawing the flow map of table " + shown_text(run.sequence.names[0]) + " into " +
                       shown_text(run.output_name) + ": " + pixels_words(run) + ", full colour at an offset of " +
                       length + " cells, row 0 at the " + bottom_or_top(run.settings.order);
    if (run.settings.arrow_spacing > 0) line += ", an arrow every " + std::to_string(run.settings.arrow_spacing) + " cells";
    return line + "\n";
}

// There is one drawing and no run of frames, so the progress callback is left unused.
preview_end write_flow_map(const preview_run& run, output_file& output, const frame_progress&) {
    const preview_settings& settings = run.settings;
    const std::vector<uint8_t> pixels =
        draw_flow_map(run.sequence.tables[0], settings.zoom, full_colour_length(settings, run.sequence.summaries[0]),
                      settings.order, settings.arrow_spacing, settings.measure);
    return finish_preview(output, write_rgb_png(output.fd, run.width, run.height, pixels));
}

std::string announce_page(const preview_run& run) {
    const table_sequence& sequence = run.sequence;
    // A sequence loops as its GIF does; a table alone runs on.
    const std::string loop = sequence.tables.size() > 1 ? ", " + frames_words(sequence.total) + " in a loop" : "";
    return "Writing a viewer of " + table_words(sequence) + " into " + shown_text(run.output_name) + ": " +
           pixels_words(run) + " at " + std::to_string(page_frames_per_second(run.settings)) + " frames per second" +
           loop + ", " + start_words(run) + ", row 0 at the " + bottom_or_top(run.settings.order) + "\n";
}

// Builds the whole page in memory before writing any of it, so a refusal leaves no partial page.
// The viewer only points at the tables and start cells, which the run keeps alive throughout.
preview_end write_page(const preview_run& run, output_file& output, const frame_progress&) {
    const preview_settings& settings = run.settings;
    const table_sequence& sequence = run.sequence;
    page_settings viewer;
    for (size_t step = 0; step < sequence.tables.size(); ++step) {
        // A table alone gets 0 frames, as it runs on without a loop.
        viewer.tables.push_back({std::string(last_part(sequence.names[step])), &sequence.tables[step],
                                 sequence.tables.size() > 1 ? sequence.frames[step] : 0});
        // Uses the entry just added, so it must follow the push: two steps give "a then b".
        viewer.name += (step == 0 ? "" : " then ") + viewer.tables.back().name;
    }
    viewer.measure = settings.measure;
    viewer.order = settings.order;
    viewer.zoom = settings.zoom;
    viewer.frames_per_second = page_frames_per_second(settings);
    viewer.full_length = settings.full_length;  // 0: the page finds the default as this program does
    // Null tells the page that there is no start picture.
    viewer.start = run.has_start ? &run.start.grey : nullptr;
    viewer.start_colour = run.in_colour ? &run.start.colour : nullptr;  // -c: the page starts in colour
    std::string page;
    if (problem too_large = studio_page(viewer, page)) {
        // The output already exists by now, so it has to be closed and ended as failed before the
        // refusal is returned.
        close_and_end_output(output, false);
        preview_end end;
        end.result = outcome::refused;
        end.found = std::move(too_large);
        return end;
    }
    const bool written = write_all(output.fd, page.data(), page.size());
    // close stands first so that it runs even after a failed write; the other way round, && would
    // skip it and leave the descriptor open. An error that only shows at closing also counts as a
    // failure.
    return finish_preview(output, close(output.fd) == 0 && written);
}
