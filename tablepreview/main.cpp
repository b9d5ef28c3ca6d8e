// tablepreview: shows what a table (or a sequence of tables) does: an
// animation (GIF, lossless WebP, WebM or MP4 video, or a folder of PNG
// frames), a still picture, a PNG flow map of every cell's movement, or a
// page that runs it live. The frame: the arguments, the files, every line
// printed and the status; what is made is in the parts (output_kinds.hpp).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "console.hpp"
#include "exit_status.hpp"
#include "output_kinds.hpp"
#include "preview_inputs.hpp"
#include "preview_run.hpp"
#include "preview_settings.hpp"
#include "program_frame.hpp"
#include "option_rows.hpp"
#include "safe_output.hpp"
#include "standard_streams.hpp"
#include "table.hpp"
#include "table_words.hpp"

namespace {

const char* base_name_of_run = "tablepreview";  // the program's word, for the usage line

problem refusal(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

void print_help(const char* base_name) {
    std::fputs("Table previewer for VELUMIR.\n"
               "Shows what a table does: an animation of the table at work (GIF, WebP,\n"
               "WebM or MP4 video, or PNG frames into a folder), the picture after some\n"
               "frames, a PNG flow map of every cell's movement, or an HTML page that runs\n"
               "it live. Several tables make a sequence: each runs for its frames in turn.\n"
               "\n",
               stdout);
    std::fputs(usage_line(tablepreview_options(), base_name).c_str(), stdout);
    std::fputs(option_help(tablepreview_options()).c_str(), stdout);
    std::fputs(wrapped_lines("OUTPUT's extension chooses what is written, in either case: " + output_endings_words() +
                                 ". - is standard output: a GIF, or what -k says. One of the tables, or the start "
                                 "picture, may be - for standard input. The words " + table_words_text() +
                                 " stand for tables.",
                             0, 79)
                   .c_str(),
               stdout);
}

void print_frame_line(long frame, long frames) {
    if (console_shows_progress()) std::printf("Drawing frame %ld of %ld...\r", frame, frames);
}

// Says how a writer ended; the run's outcome.
outcome said_end(const preview_end& end) {
    if (end.result == outcome::written) {
        print_done_line();
    } else if (end.found) {
        if (end.line_feed && console_shows_progress()) std::fputs("\n", stdout);
        print_problem(end.found);
    }
    return end.result;
}

// The run's JSON object on standard output, where the console kept it.
bool print_json_answer(const preview_run& run) {
    if (write_data_answer(json_summary(run))) return true;
    problem unwritten;
    unwritten.kind = problem_kind::answer_unwritable;
    print_problem(unwritten);
    return false;
}

// Every table of the sequence, read whole, with the frames it runs for.
outcome read_tables(const preview_settings& settings, table_sequence& sequence, preview_inputs& inputs) {
    for (size_t step = 0; step < sequence.names.size(); ++step) {
        sequence.tables.emplace_back();
        if (const problem found = read_sequence_table(sequence.names[step], sequence.tables.back(), inputs)) {
            print_problem(found);
            return found.kind == problem_kind::premature_end ? outcome::input_short : outcome::cannot_use;
        }
        sequence.frames.push_back(settings.step_frames[std::min(step, settings.step_frames.size() - 1)]);
        sequence.total += sequence.frames.back();
    }
    return outcome::written;
}

// What a run is made from once the output can be written: the inputs read.
struct run_parts {
    table_sequence sequence;
    bool has_start = false;
    bool in_colour = false;
    start_cells start;
    quantised_picture quantised;
};

// Creates the output: a file by its name, or standard output ("-"), which
// may be no terminal, none of the inputs, and for a kind that seeks no
// pipe; false after saying why not.
bool create_preview_output(const char* output_name, const output_kind& kind, const preview_inputs& inputs,
                           output_file& output) {
    if (!names_standard_stream(output_name)) {
        const problem_fields trouble = open_output(output, output_name);
        if (trouble) print_problem_fields(trouble);
        return !trouble;
    }
    const std::vector<file_identity> files = input_identities(inputs);
    problem_fields trouble = open_standard_output(output, files.data(), static_cast<int>(files.size()));
    if (!trouble) {
        if (!kind.seeks || lseek(output.fd, 0, SEEK_CUR) >= 0) return true;
        close(output.fd);
        trouble.kind = problem_kind::failed_to_create;
        trouble.file = output_name;
        trouble.cause = problem_kind::preview_output_unseekable;
    }
    if (trouble.cause == problem_kind::standard_output_is_terminal) trouble.cause = problem_kind::preview_output_terminal;
    print_problem_fields(trouble);
    return false;
}

// Whether the output would replace an input: a folder's frames, or a file
// (standard output is checked as it is created).
problem output_clash(const char* output_name, const output_kind& kind, long frames, const preview_inputs& inputs) {
    if (kind.is_folder()) return frames_replace_input(output_name, frames, inputs);
    return names_standard_stream(output_name) ? no_problem() : output_replaces_input(output_name, inputs);
}

// Opens and reads everything the output is made from, checks the output
// against it and creates the output: outcome::written when all of that
// went well, else after saying why not.
outcome prepare(const char* output_name, const preview_settings& settings, const output_kind& kind, run_parts& parts,
                preview_inputs& inputs, output_file& output) {
    if (const outcome read = read_tables(settings, parts.sequence, inputs); read != outcome::written) return read;
    parts.has_start = kind.start_picture && settings.start_picture != nullptr;
    parts.in_colour = parts.has_start && settings.colour;
    problem found;
    // Every input is opened before a refusal that reads one: a missing
    // picture is a missing picture, whatever the period.
    if ((found = open_start_pictures(settings, parts.has_start, inputs))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    if (settings.one_period && kind.one_period && (found = one_period_of(parts.sequence))) {
        print_problem(found);
        return outcome::refused;
    }
    if ((found = output_clash(output_name, kind, parts.sequence.total, inputs))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    const row_order picture_order = kind.upright_start ? row_order::top_down : settings.order;
    if (parts.has_start && (found = read_start_cells(settings, inputs, picture_order, parts.in_colour, parts.start))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    const bool any_outside = summarise_sequence(parts.sequence, settings.measure);
    if ((parts.in_colour && kind.palette && (found = make_palette(settings, parts.start, any_outside, parts.quantised))) ||
        (kind.is_folder() && (found = make_frame_folder(output_name)))) {
        print_problem(found);
        return outcome::cannot_use;
    }
    if (!kind.is_folder()) {
        if (!create_preview_output(output_name, kind, inputs, output)) return outcome::cannot_use;
        close_inputs(inputs);
    }
    return outcome::written;
}

// What the command line asks that cannot be made, before anything is
// opened: the kind of output and the run's own rules.
problem refusal_of_run(const char* output_name, const preview_settings& settings,
                       const std::vector<const char*>& tables, const output_kind*& kind) {
    if (problem found = kind_of_output(output_name, settings, kind)) return found;
    size_t from_standard_input = static_cast<size_t>(
        std::count_if(tables.begin(), tables.end(), [](const char* name) { return names_standard_stream(name); }));
    if (kind->start_picture && settings.start_picture != nullptr && names_standard_stream(settings.start_picture)) {
        ++from_standard_input;
    }
    if (from_standard_input > 1) return refusal(problem_kind::preview_standard_input_twice);
    return refusal_of(settings, *kind, tables.size());
}

outcome run_preview(const char* output_name, const std::vector<const char*>& tables, const preview_settings& settings,
                    preview_inputs& inputs) {
    // No name: nothing can be made, whatever the kind (checked before it).
    if (output_name[0] == '\0') {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, output_name));
        return outcome::cannot_use;
    }
    const output_kind* kind = nullptr;
    if (const problem refused = refusal_of_run(output_name, settings, tables, kind)) {
        print_refusal(refused, tablepreview_options(), base_name_of_run);
        return outcome::refused;
    }
    // A kind the build cannot make is no mistake of the command line.
    if (const problem unbuilt = unbuilt_kind_problem(*kind, settings)) {
        print_problem(unbuilt);
        return outcome::refused;
    }
    run_parts parts;
    parts.sequence.names = tables;
    output_file output;
    if (const outcome prepared = prepare(output_name, settings, *kind, parts, inputs, output);
        prepared != outcome::written) {
        return prepared;
    }
    std::fputs(ignored_switch_lines(*kind, settings, tables.size()).c_str(), stdout);
    if (settings.one_period && kind->one_period) std::fputs(one_period_line(parts.sequence).c_str(), stdout);
    const preview_run run{parts.sequence, output_name,     settings,         *kind,
                          inputs,         parts.has_start, parts.start,      parts.quantised,
                          parts.in_colour, TABLE_WIDTH * settings.zoom, TABLE_HEIGHT * settings.zoom};
    std::fputs(kind->announce(run).c_str(), stdout);
    std::fputs(summaries_text(run).c_str(), stdout);
    const outcome result = said_end(kind->write(run, output, print_frame_line));
    if (result == outcome::written && settings.json && !print_json_answer(run)) return outcome::write_failed;
    return result;
}

int run(int argc, char** argv, const char* base_name) {
    base_name_of_run = base_name;
    int first = 1;
    const preview_settings settings = read_preview_options(argc, argv, first);
    const char* output_name = argc - first >= 2 ? argv[argc - 1] : nullptr;
    const bool to_standard_output = output_name != nullptr && names_standard_stream(output_name);
    // Before anything is said: where data goes, the messages do not.
    if (!arrange_console({to_standard_output || settings.json, settings.quiet})) {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, "-"));
        return exit_status(TABLEPREVIEW_STATUSES, outcome::cannot_use);
    }
    problem refused = settings.refused;
    if (!refused && output_name == nullptr) refused = refusal(problem_kind::preview_operands);
    if (!refused && settings.json && to_standard_output) {
        refused = refusal(problem_kind::preview_json_and_standard_output);
    }
    if (refused) {
        print_refusal(refused, tablepreview_options(), base_name);
        return exit_status(TABLEPREVIEW_STATUSES, output_name == nullptr ? outcome::usage : outcome::refused);
    }
    preview_inputs inputs;
    const std::vector<const char*> tables(argv + first, argv + argc - 1);
    const outcome result = run_preview(output_name, tables, settings, inputs);
    close_inputs(inputs);
    return exit_status(TABLEPREVIEW_STATUSES, result);
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, {"tablepreview", print_help, 0, TABLEPREVIEW_STATUSES, true}, run);
}
