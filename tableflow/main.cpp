// tableflow: a table from real footage, the motion of a video clip or of
// two pictures, measured by OpenCV's optical flow. The flow and its
// combination are in flow_model.cpp, the frames in video_clip.cpp and
// frame_grid.cpp; this is the run: checking every input before any work,
// then measuring, then writing the output whole or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
#include "flow_input.hpp"
#include "frame_range.hpp"
#include "json_answer.hpp"
#include "picture_frames.hpp"
#include "problem.hpp"
#include "program_frame.hpp"
#include "option_rows.hpp"
#include "safe_output.hpp"
#include "standard_streams.hpp"
#include "table.hpp"
#include "video_clip.hpp"

namespace {

// The run's one output. create_flow_output opens it, write_output fills and ends it, and measure
// gives it up when the clip fails midway. Whatever comes between opening and writing has to end it
// before leaving the run.
output_file output_place;

void print_help(const char* base_name) {
    std::fputs("Table from footage for VELUMIR.\n"
               "Measures the motion of a video clip, or between two pictures, with OpenCV's\n"
               "optical flow and makes the table that moves one frame onto the next.\n"
               "\n",
               stdout);
    // The usage line and the option rows are built from tableflow_options(), the same table that
    // print_refusal gets, so a new switch is described there and not in the text here.
    std::fputs(usage_line(tableflow_options(), base_name).c_str(), stdout);
    std::fputs(option_help(tableflow_options()).c_str(), stdout);
    std::fputs("OUTPUT is a table (.tab) or a field of sources: .npy, .flo, .png (a 16-bit\n"
               "ST map, or with -d a displacement map), upright; - is standard output (a\n"
               "table, or what -k says). The video, or one of the pictures, may be - for\n"
               "standard input.\n",
               stdout);
}

const char* preset_name(dis_preset preset) {
    switch (preset) {
        case dis_preset::ultrafast: return "ULTRAFAST";
        case dis_preset::fast: return "FAST";
        case dis_preset::medium: return "MEDIUM";
    }
    // Reached only by a value outside the three presets, since each case returns.
    return "FAST";
}

std::string method_words(const flow_settings& settings) {
    // Only DIS has a preset, so Farneback is described without one, just as the JSON answer leaves
    // its "preset" member out.
    if (settings.method == flow_method::dis) return std::string("DIS, preset ") + preset_name(settings.preset);
    return "Farneback, OpenCV's default settings";
}

const char* rule_words(unreliable_rule rule) {
    // Each phrase ends the "Unreliable cells" sentence of print_summary, after its semicolon, and
    // so starts in lower case and has no full stop.
    switch (rule) {
        case unreliable_rule::flow: return "they keep their flow";
        case unreliable_rule::identity: return "they stay where they are";
        case unreliable_rule::nearest: return "they take the nearest reliable cell's offset";
    }
    return "";
}

std::string number_text(double value) {
    char text[40];
    // %g keeps six significant digits and drops trailing zeros: 1.0 gives "1" and 29.97002997
    // gives "29.97".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string seconds_text(int64_t microseconds) {
    char text[40];
    // Three decimals are milliseconds, so 2040000 gives "2.040 s". The longest int64_t value has
    // 13 digits before the point here and fits the buffer.
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return text;
}

std::string plural(long count, const char* one, const char* many) {
    // Only a count of exactly 1 takes the singular; zero reads as "0 frames".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A part's problem, about the input it concerns.
problem concerning(problem found, const char* role, const std::string& name) {
    // The problem is taken by value and only these two fields are replaced, so the kind, the
    // detail and the numbers that the failing part filled in reach the message unchanged.
    found.role = role;
    found.file = name;
    return found;
}

// Lines for switches that do not apply to this run.
void say_ignored(const flow_request& request, bool video, const file_format& output) {
    // Two pictures are one pair, so there is no range to choose and nothing to compose. run()
    // makes the last of these lines true by setting compose to 1 for pictures.
    if (!video) {
        if (request.first.given) std::puts("Switch -f applies to a video only and is ignored");
        if (request.last.given) std::puts("Switch -l applies to a video only and is ignored");
        if (request.pair.given) std::puts("Switch -o applies to a video only and is ignored");
        if (request.gave_compose) std::puts("Switch -n applies to a video only and is ignored");
    }
    // Tested by whether the switch was given, not by the preset's value, so the default preset
    // under Farneback draws no line.
    if (request.gave_preset && request.settings.method != flow_method::dis) {
        std::puts("Switch -p chooses a preset of DIS only and is ignored");
    }
    // A scale above zero stands for a given -d; there is no separate flag for it.
    if (request.displacement_scale > 0 && !output.displacement) {
        std::puts("Switch -d applies to a .png output only and is ignored");
    }
    // A field keeps every source unrounded.
    if (output.write_field != nullptr) {
        // A null write_field marks a table format, the same test that run(), write_output and
        // print_json_answer use. Rounding and its seed matter only there.
        if (request.gave_rounding) std::puts("Switch -r does not apply to a field of sources and is ignored");
        if (request.gave_seed) std::puts("Switch -S does not apply to a field of sources and is ignored");
    }
}

// What was measured, for the summary.
struct measurement {
    // Frames handed to the measuring code. Frames that the reader decodes only to reach the first
    // of the range are not counted.
    long frames_read = 0;
    // Started in measure, fed one pair at a time by add_pair, and read by finish_combination once
    // the last pair is in.
    flow_combination combination;
    std::string source_words;  // what the frames were
    std::string plan_words;    // how they came to the grid
};

// Everything the run knows of its inputs before any work.
struct flow_inputs {
    // Set from the number of inputs before anything is opened. It decides which members below are
    // filled: survey and range for a clip, pictures for two pictures.
    bool video = false;
    std::vector<std::string> shown;  // the inputs' names as lines show them
    // A video uses files[0] alone. Its descriptor has to stay open after the checks, because
    // measure reads the clip through it a second time.
    input_file files[2];
    clip_survey survey;
    frame_range range;
    grid_plan plan;
    // The earlier picture first, the later second, in the order of the command line; measure_pair
    // depends on that order.
    grey_frame pictures[2];
    measurement measured;
};

// Measures one pair: the backward flow is the table, the forward flow checks it.
void measure_pair(flow_measurer& measurer, const flow_settings& settings, const grey_frame& earlier,
                  const grey_frame& later, flow_combination& combination) {
    // The flow runs from the later frame to the earlier one, so each cell of the later frame
    // learns where its content came from, which is the source a table cell needs. Swapping the two
    // frames would turn the motion round.
    const flow_field backward = measure_flow(measurer, later, earlier);
    const flow_field forward = measure_flow(measurer, earlier, later);
    // Following the backward flow and then the forward one should lead back to the starting cell.
    // Cells that miss it by more than settings.disagreement are marked for this pair, and the
    // combination later judges them over all the pairs.
    add_pair(combination, backward, round_trip_misses(backward, forward, settings.disagreement));
}

problem_fields write_output(const file_format& format, const format_choices& choices,
                            const source_positions& positions, source_placer& placer) {
    // Both branches build the complete output in memory, so nothing reaches the descriptor until
    // encoding has succeeded. They also fill placer.counts, which is why the summary and the JSON
    // answer can only be made after this call.
    std::vector<uint8_t> bytes;
    if (const field_writer write_field = format.write_field) {
        cell_field field;
        // A field takes the positions as they are; only the table branch sends them through the
        // placer to become whole cells.
        field.column = positions.column;
        field.row = positions.row;
        bytes = write_field(field, choices, placer.counts);
    } else {
        const std::vector<uint16_t> table = table_of_positions(positions, placer);
        bytes = format.write(table, choices, placer);
    }
    // Empty bytes mean that the format could not encode the result. Nothing is written then, and
    // the output is ended as a failure just as after a failed write.
    const bool written = !bytes.empty() && write_all(output_place.fd, bytes.data(), bytes.size());
    // Called on success and failure alike, since it both closes the descriptor and settles what
    // becomes of the output. A failure to close is therefore reported too.
    return close_and_end_output(output_place, written);
}

void print_summary(const flow_request& request, const flow_settings& settings, const measurement& measured,
                   const combined_flow& flow, const source_positions& positions, const source_counts& counts, bool table) {
    const flow_combination& c = measured.combination;
    std::printf("Read %s of %s; %s used\n", plural(measured.frames_read, "frame", "frames").c_str(),
                measured.source_words.c_str(), plural(c.pairs_in_runs, "pair", "pairs").c_str());
    // Pairs left over at the end of the range do not make a run. With -n 3, frames 0 to 10 give 10
    // pairs: 9 fill three runs and the last one is reported here.
    if (c.pairs > c.pairs_in_runs) {
        std::printf("The last %s did not fill a run of %d and were measured but not used\n",
                    plural(c.pairs - c.pairs_in_runs, "pair", "pairs").c_str(), settings.compose);
    }
    std::printf("Flow: %s, from each frame back to the one before; ", method_words(settings).c_str());
    // With compose at 1 each run is a single pair, so c.runs is counted in pairs.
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
    // The nearest rule needs at least one reliable cell to borrow from. Unreliable cells with
    // nothing borrowed mean that there was none, and then the phrase from rule_words would mislead
    // on its own.
    if (settings.unreliable == unreliable_rule::nearest && flow.unreliable > 0 && positions.borrowed == 0) {
        std::printf(" (none is reliable: they stay)");
    }
    std::printf("\n");
    if (table) {
        std::printf("Cells rounded: %ld, wrapped: %ld, clamped: %ld, not finite: %ld", counts.rounded, counts.wrapped,
                    counts.clamped, counts.not_finite);
        // The edge rule is one value, so at most one of these two counts is printed, and neither
        // under the other rules.
        if (request.rules.edges == edge_rule::zero) std::printf(", sent to cell 0: %ld", counts.zeroed);
        if (request.rules.edges == edge_rule::self) std::printf(", kept in place: %ld", counts.kept_self);
        std::printf("\n");
    } else {
        // A field is not rounded to cells, so of the counts only the clamped one has a meaning for
        // it.
        std::printf("Cells whose source the file cannot hold (clamped): %ld\n", counts.clamped);
    }
}

// The clip opened and surveyed, and the frames of the run found in it.
problem prepare_video(const flow_request& request, flow_inputs& in) {
    const std::string& name = request.inputs[0];
    // The order is fixed: the survey needs the open file, the range needs the surveyed frame
    // count, and the plan needs the size as shown. Each step returns at once on a problem, so
    // later ones can rely on what earlier ones filled in.
    if (problem found = open_flow_input("video", name, true, in.files[0])) return found;
    if (problem found = survey_clip(in.files[0].fd, in.survey)) return concerning(found, "video", name);
    if (problem found = resolve_frame_range(request, in.survey, in.range)) return concerning(found, "video", name);
    // This width and height are those of the frame as shown, after any quarter turn, and not the
    // stored ones.
    in.plan = plan_grid(in.survey.width, in.survey.height, request.fitting);
    const clip_survey& survey = in.survey;
    const std::string turned = orientation_words(survey.orientation);
    // The range was resolved against this same survey just above, so both ends are valid indices
    // into survey.times.
    const std::string frames = "frames " + std::to_string(in.range.first) + " to " + std::to_string(in.range.last) + " (" +
                               seconds_text(survey.times[static_cast<size_t>(in.range.first)]) + " to " +
                               seconds_text(survey.times[static_cast<size_t>(in.range.last)]) + ")";
    in.measured.source_words = in.shown[0] + " (" + std::to_string(survey.width) + " x " + std::to_string(survey.height) +
                               turned + ", " + survey.codec + " in " + survey.container + ", " +
                               number_text(survey.frame_rate) + " frames a second), " + frames;
    return no_problem();
}

// Both pictures opened, read and brought to the grid.
problem prepare_pictures(const flow_request& request, flow_inputs& in) {
    picture_frame frames[2];
    for (size_t i = 0; i < 2; ++i) {
        const std::string& name = request.inputs[i];
        if (problem found = open_flow_input("picture", name, false, in.files[i])) return found;
        if (problem found = read_picture_frame(in.files[i].fd, request.fitting, request.rules.edges, frames[i])) {
            return concerning(found, "picture", name);
        }
    }
    // The sizes are made as text once and serve the comparison, the message and the summary. Two
    // texts are equal exactly when both numbers are.
    const std::string sizes[2] = {std::to_string(frames[0].width) + " x " + std::to_string(frames[0].height),
                                  std::to_string(frames[1].width) + " x " + std::to_string(frames[1].height)};
    if (sizes[0] != sizes[1]) {
        problem found;
        found.kind = problem_kind::flow_pictures_differ;
        // Each size travels with its own picture: detail belongs to file, and word to other.
        found.file = request.inputs[0];
        found.detail = sizes[0];
        found.other = request.inputs[1];
        found.word = sizes[1];
        return found;
    }
    // Both pictures have the same size and were planned with the same fitting, so the first one's
    // plan holds for the second as well.
    in.plan = frames[0].plan;
    for (size_t i = 0; i < 2; ++i) in.pictures[i] = std::move(frames[i].grey);
    in.measured.source_words = in.shown[0] + " and " + in.shown[1] + " (" + sizes[0] + ")";
    return no_problem();
}

// The inputs' files, or the problem of one that cannot be identified.
problem identify_inputs(const flow_request& request, const flow_inputs& in, file_identity* identities, int& count) {
    // Set before the loop, and used by create_flow_output as the number of identities to compare
    // with.
    count = in.video ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        // Identified through the open descriptor and not by name, so the identity is that of the
        // file actually being read, also when the input is standard input.
        if (!identify_open_file(in.files[i].fd, identities[i])) {
            return file_problem(problem_kind::cannot_read, in.video ? "video" : "picture",
                                request.inputs[static_cast<size_t>(i)], errno);
        }
    }
    return no_problem();
}

// Creates the output, which is no input whatever its name: a file, or
// standard output ("-"), which may be no terminal; false after saying why not.
bool create_flow_output(const std::string& output, const file_identity* identities, int count) {
    if (!names_standard_stream(output.c_str())) {
        // This has to come before open_output, so that an output naming an input is refused while
        // that input is still untouched. Comparing identities also finds an input that is named by
        // another path.
        if (names_one_of_files(output.c_str(), identities, count)) {
            print_would_overwrite(output.c_str());
            return false;
        }
        const problem_fields trouble = open_output(output_place, output.c_str());
        if (trouble) print_problem_fields(trouble);
        return !trouble;
    }
    // Standard output can be redirected to one of the inputs, so the identities are handed over
    // here too.
    problem_fields trouble = open_standard_output(output_place, identities, count);
    // The general terminal problem is exchanged for tableflow's own, which has its own message.
    // This has to happen before printing.
    if (trouble.cause == problem_kind::standard_output_is_terminal) trouble.cause = problem_kind::flow_output_terminal;
    if (trouble) print_problem_fields(trouble);
    return !trouble;
}

// Every input opened and checked, and the output created, before any work;
// false after saying why not.
bool prepare_run(const flow_request& request, flow_inputs& in, outcome& result) {
    // The first problem found is carried down to the one place that reports it, and later checks
    // are skipped. The output is created only after both inputs have passed, so a refused input
    // leaves no output behind.
    problem found = in.video ? prepare_video(request, in) : prepare_pictures(request, in);
    file_identity identities[2] = {};
    int count = 0;
    if (!found) found = identify_inputs(request, in, identities, count);
    if (found) {
        print_problem(found);
        result = outcome_of(found);
        return false;
    }
    in.measured.plan_words = describe_plan(in.plan, request.fitting, request.rules.edges);
    // Set ahead for the case that the output cannot be created; run() reads the result only when
    // this function returns false.
    result = outcome::cannot_use;
    // Created before any work, so that a place that cannot take it is known at once.
    return create_flow_output(request.output, identities, count);
}

// The flow of every pair of the run, combined; false after saying why not.
bool measure(const flow_request& request, const flow_settings& settings, flow_inputs& in) {
    // One thread: the same bytes every run, and the run's cost is one core's.
    cv::setNumThreads(1);
    const std::shared_ptr<flow_measurer> measurer = make_flow_measurer(settings);
    measurement& measured = in.measured;
    // Takes compose from the settings and not from the request, because run() sets it to 1 for
    // pictures whatever -n said.
    measured.combination = start_combination(settings.compose);
    if (!in.video) {
        measured.frames_read = 2;
        measure_pair(*measurer, settings, in.pictures[0], in.pictures[1], measured.combination);
        return true;
    }
    // The frame before the current one. Only two frames of the clip are needed at a time, however
    // long the range is.
    grey_frame previous;
    const problem found = read_clip_frames(in.files[0].fd, in.survey, in.plan, request.rules.edges, in.range.first,
                                           in.range.last, [&](long index, const grey_frame& frame) {
                                               ++measured.frames_read;
                                               // The first frame has nothing before it and is only
                                               // remembered, so frames 10 to 14 are five frames
                                               // read and four pairs measured.
                                               if (index > in.range.first) {
                                                   measure_pair(*measurer, settings, previous, frame, measured.combination);
                                               }
                                               // Set after measuring, so that the next call still
                                               // finds the frame before its own.
                                               previous = frame;
                                           });
    if (!found) return true;
    // The output was already created in prepare_run, so it has to be ended as not written here;
    // write_output, which ends it otherwise, is not reached.
    end_output(output_place, false);
    print_problem(concerning(found, "video", request.inputs[0]));
    return false;
}

const char* rule_key(unreliable_rule rule) {
    // Fixed words for programs that read the JSON answer, kept apart from the prose of rule_words,
    // which can be reworded freely.
    switch (rule) {
        case unreliable_rule::flow: return "flow";
        case unreliable_rule::identity: return "identity";
        case unreliable_rule::nearest: return "nearest";
    }
    return "";
}

// Where the frames came from, for the JSON object.
json_answer source_json(const flow_request& request, const flow_inputs& in) {
    json_answer source;
    if (in.video) {
        const clip_survey& survey = in.survey;
        json_member(source, "video", request.inputs[0]);
        json_member_integer(source, "width", survey.width);
        json_member_integer(source, "height", survey.height);
        json_member(source, "codec", survey.codec);
        json_member(source, "container", survey.container);
        json_member(source, "frame_rate", survey.frame_rate);
        // The number of frames in the whole clip. The frames of the run lie between first_frame
        // and last_frame, both included.
        json_member_integer(source, "frames", survey.times.size());
        json_member_integer(source, "first_frame", in.range.first);
        json_member_integer(source, "last_frame", in.range.last);
    } else {
        json_member(source, "pictures", request.inputs);
        // The survey stays empty for pictures, so their size comes from the plan.
        json_member_integer(source, "width", in.plan.frame_width);
        json_member_integer(source, "height", in.plan.frame_height);
    }
    return source;
}

// The part of the frames used and the cells it landed in.
json_answer grid_json(const flow_request& request, const grid_plan& plan) {
    json_answer grid;
    json_member(grid, "fitting", request.fitting == frame_fitting::cover ? "cover" : "fit");
    // A list and not a map, so the members keep this order in the answer.
    const std::pair<const char*, int> sides[] = {
        {"source_x", plan.source_x}, {"source_y", plan.source_y}, {"source_width", plan.source_width},
        {"source_height", plan.source_height}, {"cells_x", plan.cells_x}, {"cells_y", plan.cells_y},
        {"cells_width", plan.cells_width}, {"cells_height", plan.cells_height}};
    for (const auto& [key, value] : sides) json_member_integer(grid, key, value);
    return grid;
}

json_answer cells_json(const flow_request& request, const source_counts& counts, bool table) {
    json_answer cells;
    // The members depend on the kind of output: a field has "clamped" alone.
    if (table) {
        json_member_integer(cells, "rounded", counts.rounded);
        json_member_integer(cells, "wrapped", counts.wrapped);
    }
    json_member_integer(cells, "clamped", counts.clamped);
    if (table) {
        json_member_integer(cells, "not_finite", counts.not_finite);
        // For a table this member and the next are present under any edge rule, with 0 when the
        // rule is another one, so readers find the same members each time. The printed summary
        // leaves them out instead.
        json_member_integer(cells, "sent_to_cell_0", request.rules.edges == edge_rule::zero ? counts.zeroed : 0);
        json_member_integer(cells, "kept_in_place", request.rules.edges == edge_rule::self ? counts.kept_self : 0);
    }
    return cells;
}

// The run's answer as one JSON object on standard output, where the
// console kept it for data.
bool print_json_answer(const flow_request& request, const flow_settings& settings, const flow_inputs& in,
                       const combined_flow& flow, const source_positions& positions, const source_counts& counts,
                       const file_format& format) {
    const flow_combination& c = in.measured.combination;
    const bool table = format.write_field == nullptr;
    json_answer answer, method, motion;
    json_member(answer, "output", request.output);
    json_member(answer, "kind", table ? "table" : "field");
    // Skips the dot of the extension: ".npy" becomes "npy".
    json_member(answer, "format", format.extension + 1);
    json_member(answer, "source", source_json(request, in));
    json_member_integer(answer, "frames_read", in.measured.frames_read);
    json_member_integer(answer, "pairs_measured", c.pairs);
    json_member_integer(answer, "pairs_used", c.pairs_in_runs);
    json_member_integer(answer, "compose", settings.compose);
    json_member_integer(answer, "runs", c.runs);
    json_member(method, "name", settings.method == flow_method::dis ? "dis" : "farneback");
    if (settings.method == flow_method::dis) {
        // Indexed by the enumerator's value, so this list has to keep the order in which
        // dis_preset declares its presets, and grow with it.
        const char* presets[] = {"ultrafast", "fast", "medium"};
        json_member(method, "preset", presets[static_cast<int>(settings.preset)]);
    }
    json_member(answer, "method", method);
    json_member(answer, "speed", settings.speed);
    json_member(answer, "grid", grid_json(request, in.plan));
    json_member(motion, "mean", positions.mean_motion);
    json_member(motion, "longest", positions.longest_motion);
    json_member(answer, "motion", motion);
    json_member_integer(answer, "unreliable_cells", flow.unreliable);
    json_member(answer, "unreliable_rule", rule_key(settings.unreliable));
    json_member(answer, "cells", cells_json(request, counts, table));
    // Standard output carries only this object under -j's answer, because run_command had
    // arrange_console move the messages elsewhere before the first one was printed.
    if (write_data_answer(json_text(answer))) return true;
    print_problem(file_problem(problem_kind::answer_unwritable, nullptr, "-"));
    return false;
}

// The cheap refusals come first: the empty name and the output format are settled before an input
// is opened. Then prepare_run opens and checks, measure does the long work, and writing, summary
// and JSON answer follow in that order, since the counts they report come from writing.
outcome run(const flow_request& request, const char* base_name) {
    flow_inputs in;
    in.video = request.inputs.size() == 1;
    for (const std::string& name : request.inputs) in.shown.emplace_back(shown_name(name.c_str()));
    const char* output_name = request.output.c_str();
    if (output_name[0] == '\0') {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, output_name));
        return outcome::cannot_use;
    }
    problem refusal;
    const file_format* format = flow_output_format(request, refusal);
    if (format == nullptr) {
        print_refusal(refusal, tableflow_options(), base_name);
        return outcome_of(refusal);
    }
    format_choices choices;
    choices.npy = npy_kind::field;
    choices.displacement_scale = request.displacement_scale;
    choices.rounding = request.rules.rounding;
    const bool writes_table = format->write_field == nullptr;
    outcome result = outcome::written;
    // From here on the output exists, so each later way out has to have ended it: measure does so
    // when it fails, and write_output in either case.
    if (!prepare_run(request, in, result)) return result;
    say_ignored(request, in.video, *format);
    // A copy, so that compose can be changed for pictures. Later steps have to use it and not
    // request.settings, or a -n that was reported as ignored would still count.
    flow_settings settings = request.settings;
    if (!in.video) settings.compose = 1;
    std::printf("Measuring the flow of %s into %s (%s)\n", in.video ? in.shown[0].c_str() : in.measured.source_words.c_str(),
                shown_name(output_name), writes_table ? "table" : format->description(choices).c_str());
    if (!measure(request, settings, in)) return outcome::cannot_use;
    const combined_flow flow = finish_combination(in.measured.combination);
    // Speed and the rule for unreliable cells are applied to the combined flow and not to single
    // pairs.
    const source_positions positions = positions_of_flow(flow, settings.speed, settings.unreliable);
    source_placer placer = make_source_placer(request.rules);
    if (const problem_fields trouble = write_output(*format, choices, positions, placer)) {
        print_problem_fields(trouble);
        return outcome::write_failed;
    }
    print_done_line();
    print_summary(request, settings, in.measured, flow, positions, placer.counts, writes_table);
    // The output is already written when this fails. It stays, but the exit status still tells the
    // caller that the answer did not arrive.
    if (request.json && !print_json_answer(request, settings, in, flow, positions, placer.counts, *format)) {
        return outcome::write_failed;
    }
    return outcome::written;
}

int run_command(int argc, char** argv, const char* base_name) {
    flow_request request;
    problem refusal;
    // The verdict is only kept here and acted on after the console is arranged, so that a refusal
    // also stays out of standard output when that is reserved for data.
    const flow_verdict verdict = read_flow_arguments(argc, argv, request, refusal);
    // Before anything is said: where data goes, the messages do not.
    if (!arrange_console({request.output == "-" || request.json, request.quiet})) {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, "-"));
        return exit_status(RULE_STATUSES, outcome::cannot_use);
    }
    // Covers wrong usage and refused values alike; both are printed the same way and differ only
    // in the exit status.
    if (verdict != flow_verdict::run) {
        print_refusal(refusal, tableflow_options(), base_name);
        return exit_status(RULE_STATUSES, verdict == flow_verdict::usage ? outcome::usage : outcome_of(refusal));
    }
    return exit_status(RULE_STATUSES, run(request, base_name));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tableflow", print_help, 0, RULE_STATUSES, true}, run_command); }
