// tableflow: a table from real footage, the motion of a video clip or of
// two pictures, measured by OpenCV's optical flow. The flow and its
// combination are in flow_model.cpp, the frames in video_clip.cpp and
// frame_grid.cpp; this is the run: checking every input before any work,
// then measuring, then writing the output whole or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "flow_arguments.hpp"
#include "flow_model.hpp"
#include "formats.hpp"
#include "picture_frames.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "table.hpp"
#include "video_clip.hpp"

namespace {

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table from footage for VELUMIR.\n"
               "Measures the motion of a video clip, or between two pictures, with OpenCV's\n"
               "optical flow and makes the table that moves one frame onto the next.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [options] video output\n"
                "        %s [options] first.png second.png output\n",
                base_name, base_name);
    std::fputs("  The output is a table (.tab) or a field of sources: .npy, .flo, .png (a\n"
               "  16-bit ST map, or with -d a displacement map), upright.\n"
               "  -m    - Flow method: dis (default) or farneback\n"
               "  -p    - DIS's preset: ultrafast, fast (default) or medium\n"
               "  -f    - First frame: a number from 0, or a time such as 1.5s (default 0)\n"
               "  -l    - Last frame, likewise (default the clip's last)\n"
               "  -o    - One pair only: this frame and the next\n"
               "  -n    - One step of the table is N frames, composed along the motion\n"
               "          (default 1: the mean of the pairs' flows)\n"
               "  -s    - Speed: the table's step as a multiple of the measured one\n"
               "          (-100 to 100, default 1)\n"
               "  -g    - Frames to the grid: cover (default: scaled to fill it, the rest\n"
               "          cropped evenly) or fit (scaled to fit inside it, the bands by -w)\n"
               "  -c    - Forward and backward flows that disagree by more than this many\n"
               "          cells make a cell unreliable (default 1)\n"
               "  -u    - Unreliable cells get their flow (default), the identity, or the\n"
               "          nearest reliable cell's offset (nearest)\n"
               "  -w    - A source outside the grid: clamp to the edge (default), wrap,\n"
               "          zero (cell 0) or self (the cell itself)\n"
               "  -r    - Rounding into the table: nearest (default) or dither\n"
               "  -S    - Seed of the dithering (default 1)\n"
               "  -d    - A .png output is a displacement map of this scale (0 to 32768)\n",
               stdout);
}

// An input opened for the run; closed at the end (the output is checked
// against it, and the clip is read twice).
struct open_input {
    int fd = -1;
    ~open_input() {
        if (fd >= 0) close(fd);
    }
};

const char* preset_name(dis_preset preset) {
    switch (preset) {
        case dis_preset::ultrafast: return "ULTRAFAST";
        case dis_preset::fast: return "FAST";
        case dis_preset::medium: return "MEDIUM";
    }
    return "FAST";
}

std::string method_words(const flow_settings& settings) {
    if (settings.method == flow_method::dis) return std::string("DIS, preset ") + preset_name(settings.preset);
    return "Farneback, OpenCV's default settings";
}

const char* rule_words(unreliable_rule rule) {
    switch (rule) {
        case unreliable_rule::flow: return "they keep their flow";
        case unreliable_rule::identity: return "they stay where they are";
        case unreliable_rule::nearest: return "they take the nearest reliable cell's offset";
    }
    return "";
}

std::string number_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string seconds_text(int64_t microseconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return text;
}

std::string plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The output's format, or nullptr after saying why there is none.
const file_format* output_format_or_say_why(const char* name, bool displacement) {
    if (const file_format* format = format_of_name(name, displacement)) return format;
    std::printf("*** %s must end in %s\n", shown_name(name), extension_list().c_str());
    return nullptr;
}

// Lines for switches that do not apply to this run.
void say_ignored(const flow_request& request, bool video, const file_format& output) {
    if (!video) {
        if (request.first.given) std::puts("Switch -f applies to a video only and is ignored");
        if (request.last.given) std::puts("Switch -l applies to a video only and is ignored");
        if (request.pair.given) std::puts("Switch -o applies to a video only and is ignored");
        if (request.gave_compose) std::puts("Switch -n applies to a video only and is ignored");
    }
    if (request.gave_preset && request.settings.method != flow_method::dis) {
        std::puts("Switch -p chooses a preset of DIS only and is ignored");
    }
    if (request.displacement_scale > 0 && !output.displacement) {
        std::puts("Switch -d applies to a .png output only and is ignored");
    }
}

// The frames of the run and what the summary says of them.
struct frame_range {
    long first = 0;
    long last = 0;
    std::string words;  // "frames 0 to 59 (0.000 s to 1.967 s)"
};

// The range the switches name in the clip; `written` when it is fine.
outcome resolve_range(const flow_request& request, const clip_survey& survey, frame_range& range, const char* name) {
    const long count = static_cast<long>(survey.times.size());
    const int64_t frame_length =
        survey.frame_rate > 0 ? static_cast<int64_t>(std::llround(1e6 / survey.frame_rate)) : 0;
    const auto resolve = [&](const frame_mark& mark, const char* letter, long& frame) {
        frame = frame_of_mark(mark, survey.times, frame_length);
        if (frame >= 0) return true;
        std::printf("*** Video %s has %s (%s), so -%s %s is past its end\n", name, plural(count, "frame", "frames").c_str(),
                    seconds_text(survey.times.back() + frame_length).c_str(), letter, mark.text.c_str());
        return false;
    };
    range.first = 0;
    range.last = count - 1;
    if (request.pair.given) {
        if (!resolve(request.pair, "o", range.first)) return outcome::cannot_use;
        range.last = range.first + 1;
        if (range.last >= count) {
            std::printf("*** Video %s has %s, so frame %ld of -o %s has no frame after it\n", name,
                        plural(count, "frame", "frames").c_str(), range.first, request.pair.text.c_str());
            return outcome::cannot_use;
        }
    }
    if (request.first.given && !resolve(request.first, "f", range.first)) return outcome::cannot_use;
    if (request.last.given && !resolve(request.last, "l", range.last)) return outcome::cannot_use;
    if (count < 2) {
        std::printf("*** Video %s has 1 frame: a flow needs two\n", name);
        return outcome::cannot_use;
    }
    if (range.first >= range.last) {
        if (request.first.given && request.last.given) {
            std::printf("*** The frames are out of order: -f %s is frame %ld, -l %s frame %ld; the first must come before the last\n",
                        request.first.text.c_str(), range.first, request.last.text.c_str(), range.last);
            return outcome::refused;
        }
        std::printf("*** Video %s has %s: -%s %s leaves no pair of frames\n", name, plural(count, "frame", "frames").c_str(),
                    request.first.given ? "f" : "l", request.first.given ? request.first.text.c_str() : request.last.text.c_str());
        return outcome::cannot_use;
    }
    const long pairs = range.last - range.first;
    if (request.settings.compose > pairs) {
        const bool chosen = request.first.given || request.last.given || request.pair.given;
        std::printf("*** -n %d composes %d pairs of frames, and frames %ld to %ld hold %s\n", request.settings.compose,
                    request.settings.compose, range.first, range.last, plural(pairs, "pair", "pairs").c_str());
        return chosen ? outcome::refused : outcome::cannot_use;
    }
    range.words = "frames " + std::to_string(range.first) + " to " + std::to_string(range.last) + " (" +
                  seconds_text(survey.times[static_cast<size_t>(range.first)]) + " to " +
                  seconds_text(survey.times[static_cast<size_t>(range.last)]) + ")";
    return outcome::written;
}

// What was measured, for the summary.
struct measurement {
    long frames_read = 0;
    flow_combination combination;
    std::string source_words;  // what the frames were
    std::string plan_words;    // how they came to the grid
};

// Measures one pair: the backward flow is the table, the forward flow checks it.
void measure_pair(flow_measurer& measurer, const flow_settings& settings, const grey_frame& earlier,
                  const grey_frame& later, flow_combination& combination) {
    const flow_field backward = measure_flow(measurer, later, earlier);
    const flow_field forward = measure_flow(measurer, earlier, later);
    add_pair(combination, backward, round_trip_misses(backward, forward, settings.disagreement));
}

bool write_output(const file_format& format, const format_choices& choices, const source_positions& positions,
                  source_placer& placer) {
    std::vector<uint8_t> bytes;
    if (const field_writer write_field = format.write_field) {
        cell_field field;
        field.column = positions.column;
        field.row = positions.row;
        bytes = write_field(field, choices, placer.counts);
    } else {
        const std::vector<uint16_t> table = table_of_positions(positions, placer);
        bytes = format.write(table, choices, placer);
    }
    const bool written = !bytes.empty() && write_all(output_place.fd, bytes.data(), bytes.size());
    return close_and_finish_output(output_place, written);
}

void print_summary(const flow_request& request, const flow_settings& settings, const measurement& measured,
                   const combined_flow& flow, const source_positions& positions, const source_counts& counts, bool table) {
    const flow_combination& c = measured.combination;
    std::printf("Read %s of %s; %s used\n", plural(measured.frames_read, "frame", "frames").c_str(),
                measured.source_words.c_str(), plural(c.pairs_in_runs, "pair", "pairs").c_str());
    if (c.pairs > c.pairs_in_runs) {
        std::printf("The last %s did not fill a run of %d and were measured but not used\n",
                    plural(c.pairs - c.pairs_in_runs, "pair", "pairs").c_str(), settings.compose);
    }
    std::printf("Flow: %s, from each frame back to the one before; ", method_words(settings).c_str());
    if (settings.compose == 1) {
        std::printf("the mean of %s", plural(c.runs, "pair", "pairs").c_str());
    } else {
        std::printf("runs of %d pairs composed, the mean of %s", settings.compose, plural(c.runs, "run", "runs").c_str());
    }
    std::printf("; speed %s\n", number_text(settings.speed).c_str());
    std::printf("Frames %s\n", measured.plan_words.c_str());
    std::printf("Motion: mean %.2f cells, longest %.2f cells\n", positions.mean_motion, positions.longest_motion);
    std::printf("Unreliable cells: %ld, whose forward and backward flows disagree by more than %s %s or lead out of "
                "the frame in more than half of the pairs; %s",
                flow.unreliable, number_text(settings.disagreement).c_str(), settings.disagreement == 1 ? "cell" : "cells",
                rule_words(settings.unreliable));
    if (settings.unreliable == unreliable_rule::nearest && flow.unreliable > 0 && positions.borrowed == 0) {
        std::printf(" (none is reliable: they stay)");
    }
    std::printf("\n");
    if (table) {
        std::printf("Cells rounded: %ld, wrapped: %ld, clamped: %ld, not finite: %ld", counts.rounded, counts.wrapped,
                    counts.clamped, counts.not_finite);
        if (request.rules.edges == edge_rule::zero) std::printf(", sent to cell 0: %ld", counts.zeroed);
        if (request.rules.edges == edge_rule::self) std::printf(", kept in place: %ld", counts.kept_self);
        std::printf("\n");
    } else {
        std::printf("Cells whose source the file cannot hold (clamped): %ld\n", counts.clamped);
    }
}

// Opens an input for the run, or says why not.
bool open_input_file(const char* what, const char* name, open_input& input) {
    // Without waiting: a FIFO nobody writes would hold the run at its open.
    // Reads wait as usual.
    input.fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (input.fd >= 0) {
        const int flags = fcntl(input.fd, F_GETFL);
        if (flags >= 0) fcntl(input.fd, F_SETFL, flags & ~O_NONBLOCK);
        return true;
    }
    std::printf("*** Failed to open %s %s\n", what, shown_name(name));
    return false;
}

outcome run(const flow_request& request) {
    const bool video = request.inputs.size() == 1;
    // The inputs' names as lines show them.
    std::vector<std::string> shown;
    for (const std::string& name : request.inputs) shown.emplace_back(shown_name(name.c_str()));
    const char* output_name = request.output.c_str();
    if (output_name[0] == '\0') {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    const bool displacement = request.displacement_scale > 0;
    const file_format* format = output_format_or_say_why(output_name, displacement);
    if (format == nullptr) return outcome::refused;
    format_choices choices;
    choices.npy = npy_kind::field;
    choices.displacement_scale = request.displacement_scale;
    choices.rounding = request.rules.rounding;
    const bool writes_table = format->write_field == nullptr;

    // Every input is opened and checked before any work.
    open_input inputs[2];
    measurement measured;
    clip_survey survey;
    frame_range range;
    grid_plan plan;
    grey_frame pictures[2];
    if (video) {
        const char* name = request.inputs[0].c_str();
        if (!open_input_file("video", name, inputs[0])) return outcome::cannot_use;
        if (std::string problem = survey_clip(inputs[0].fd, survey); !problem.empty()) {
            std::printf("*** Video %s %s\n", shown[0].c_str(), problem.c_str());
            return outcome::cannot_use;
        }
        if (const outcome result = resolve_range(request, survey, range, shown[0].c_str()); result != outcome::written) {
            return result;
        }
        plan = plan_grid(survey.width, survey.height, request.fitting);
        char words[300];
        const std::string turned = survey.turn == 0 ? "" : ", turned " + std::to_string(survey.turn) + " degrees clockwise as it says";
        std::snprintf(words, sizeof words, "%s (%d x %d%s, %s in %s, %s frames a second), %s", shown[0].c_str(),
                      survey.width, survey.height, turned.c_str(), survey.codec.c_str(), survey.container.c_str(),
                      number_text(survey.frame_rate).c_str(), range.words.c_str());
        measured.source_words = words;
    } else {
        picture_frame frames[2];
        for (int i = 0; i < 2; ++i) {
            const char* name = request.inputs[static_cast<size_t>(i)].c_str();
            if (!open_input_file("picture", name, inputs[i])) return outcome::cannot_use;
            if (std::string problem = read_picture_frame(inputs[i].fd, request.fitting, request.rules.edges, frames[i]);
                !problem.empty()) {
                std::printf("*** Picture %s %s\n", shown[static_cast<size_t>(i)].c_str(), problem.c_str());
                return outcome::cannot_use;
            }
        }
        if (frames[0].width != frames[1].width || frames[0].height != frames[1].height) {
            std::printf("*** Pictures %s (%d x %d) and %s (%d x %d) differ in size\n", shown[0].c_str(), frames[0].width,
                        frames[0].height, shown[1].c_str(), frames[1].width, frames[1].height);
            return outcome::cannot_use;
        }
        plan = frames[0].plan;
        for (int i = 0; i < 2; ++i) pictures[i] = std::move(frames[i].grey);
        measured.source_words = shown[0] + " and " + shown[1] + " (" + std::to_string(frames[0].width) +
                                " x " + std::to_string(frames[0].height) + ")";
    }
    measured.plan_words = describe_plan(plan, request.fitting, request.rules.edges);
    file_identity identities[2] = {};
    const int input_count = video ? 1 : 2;
    for (int i = 0; i < input_count; ++i) {
        if (!identify_open_file(inputs[i].fd, identities[i])) {
            std::printf("*** Failed to read %s %s\n", video ? "video" : "picture", shown[static_cast<size_t>(i)].c_str());
            return outcome::cannot_use;
        }
    }
    if (names_one_of_files(output_name, identities, input_count)) {
        print_would_overwrite(output_name);
        return outcome::cannot_use;
    }
    // Created before any work, so that a place that cannot take it is known at once.
    if (!create_output(output_place, output_name)) {
        print_failed_to_create(output_name);
        return outcome::cannot_use;
    }
    say_ignored(request, video, *format);
    flow_settings settings = request.settings;
    if (!video) settings.compose = 1;
    std::printf("Measuring the flow of %s into %s (%s)\n", video ? shown[0].c_str() : measured.source_words.c_str(),
                shown_name(output_name), writes_table ? "table" : format->description(choices).c_str());

    // One thread: the same bytes every run, and the run's cost is one core's.
    cv::setNumThreads(1);
    const std::shared_ptr<flow_measurer> measurer = make_flow_measurer(settings);
    measured.combination = start_combination(settings.compose);
    if (video) {
        grey_frame previous;
        const std::string problem = read_clip_frames(
            inputs[0].fd, survey, plan, request.rules.edges, range.first, range.last,
            [&](long index, const grey_frame& frame) {
                ++measured.frames_read;
                if (index > range.first) measure_pair(*measurer, settings, previous, frame, measured.combination);
                previous = frame;
            });
        if (!problem.empty()) {
            finish_output(output_place, false);
            std::printf("*** Video %s %s\n", shown[0].c_str(), problem.c_str());
            return outcome::cannot_use;
        }
    } else {
        measured.frames_read = 2;
        measure_pair(*measurer, settings, pictures[0], pictures[1], measured.combination);
    }
    const combined_flow flow = finish_combination(measured.combination);
    const source_positions positions = positions_of_flow(flow, settings.speed, settings.unreliable);
    source_placer placer = make_source_placer(request.rules);
    if (!write_output(*format, choices, positions, placer)) {
        print_write_error();
        return outcome::write_failed;
    }
    print_done_line();
    print_summary(request, settings, measured, flow, positions, placer.counts, writes_table);
    return outcome::written;
}

int run_command(int argc, char** argv, const char* base_name) {
    flow_request request;
    std::string problem;
    switch (read_flow_arguments(argc, argv, request, problem)) {
        case flow_verdict::usage:
            print_usage(base_name);
            return exit_status(RULE_STATUSES, outcome::usage);
        case flow_verdict::refused:
            std::fputs(problem.c_str(), stdout);
            return exit_status(RULE_STATUSES, outcome::refused);
        case flow_verdict::run: break;
    }
    return exit_status(RULE_STATUSES, run(request));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tableflow", print_usage, 2, RULE_STATUSES}, run_command); }
