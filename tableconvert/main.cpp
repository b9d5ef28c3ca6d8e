// tableconvert: converts tables to and from the files of other tools. The
// options are rows (convert_options.hpp); this is the run: the files, every
// line printed and the status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.hpp"
#include "convert_options.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "formats.hpp"
#include "problem.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "source_cells.hpp"
#include "standard_streams.hpp"
#include "table_words.hpp"
#include "whole_file.hpp"

namespace {

output_file output_place;
const char* base_name_of_run = "tableconvert";

void print_help(const char* base_name) {
    std::fputs("Table converter for VELUMIR.\n"
               "Converts between tables and the files of other tools: numpy arrays,\n"
               "optical-flow files, 16-bit ST map pictures and displacement maps.\n"
               "\n",
               stdout);
    std::fputs(usage_line(tableconvert_options(), base_name).c_str(), stdout);
    std::fputs(option_help(tableconvert_options()).c_str(), stdout);
    std::fputs(wrapped_lines("The kind of each file comes from its extension: " + kinds_of_file() +
                                 ". Pictures, flows and fields are upright: their first row is the display's top row. "
                                 "- is standard input as INPUT and standard output as OUTPUT, of the kind -F or -T "
                                 "names (messages then go to standard error). The words " + table_words_text() +
                                 " stand for tables as INPUT.",
                             0, 79)
                   .c_str(),
               stdout);
}

problem refusal(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

// What the whole-file reader says about the input, as the run's problem:
// the input by the name it was given ("-" for standard input).
problem input_problem(const problem_fields& read, const char* name) {
    if (!read) return no_problem();
    if (read.kind == problem_kind::file_too_large) return file_problem(problem_kind::format_file_too_large, nullptr, name);
    return file_problem(read.kind, "input file", name);
}

// Reads the whole input into a field and keeps it open (the output is
// checked against it), or gives the problem. "-" is standard input, which
// a terminal cannot be: it would wait for bytes typed in.
problem read_input(const char* name, const file_format& format, const format_choices& choices, FILE*& file,
                   cell_field& field) {
    const bool standard = names_standard_stream(name);
    if (standard && isatty(STDIN_FILENO)) return file_problem(problem_kind::convert_input_terminal, "input file", name);
    std::string text;
    const problem_fields read = read_whole_file(standard ? "/dev/stdin" : name, MAX_FORMAT_FILE_BYTES, text, &file);
    if (problem found = input_problem(read, name)) return found;
    problem found = format.read(std::vector<uint8_t>(text.begin(), text.end()), choices, field);
    found.file = name;
    return found;
}

// Creates the output, a file or standard output, which may be neither a
// terminal nor the input; false after saying why not.
bool create_convert_output(const char* name, const file_identity* input) {
    if (!names_standard_stream(name)) {
        if (input != nullptr && names_one_of_files(name, input, 1)) {
            print_would_overwrite(name);
            return false;
        }
        const problem_fields trouble = open_output(output_place, name);
        if (trouble) print_problem_fields(trouble);
        return !trouble;
    }
    problem_fields trouble = open_standard_output(output_place, input, input != nullptr ? 1 : 0);
    if (trouble.cause == problem_kind::standard_output_is_terminal) trouble.cause = problem_kind::convert_output_terminal;
    if (trouble) print_problem_fields(trouble);
    return !trouble;
}

// The lines of options that do not apply to these files.
std::vector<std::string> ignored_options(const convert_settings& settings, const char* input_name, const char* output_name,
                                         const file_format& input, const file_format& output, const cell_field& field,
                                         const format_choices& choices) {
    std::vector<std::string> notes;
    if (settings.gave_kind && !output.chooses_kind) {
        notes.push_back(std::string("Switch -k applies to a ") + kind_format().extension + " output only and is ignored");
    }
    if (settings.displacement && !input.displacement && !output.displacement) {
        notes.push_back(std::string("Switch -d applies to a ") + displacement_format().extension +
                        " input or output only and is ignored");
    }
    if (settings.gave_order && !field.picture_like && !output.picture_like(choices)) {
        notes.emplace_back("Switch -t applies to pictures, flows and fields only and is ignored");
    }
    // A table's entries are whole cells: nothing is rounded or dithered.
    if (&input == &table_file_format()) {
        if (settings.gave_rounding) notes.emplace_back("Switch -r does not apply to a table input and is ignored");
        if (settings.gave_seed) notes.emplace_back("Switch -s does not apply to a table input and is ignored");
    }
    if (settings.from != nullptr && !names_standard_stream(input_name)) {
        notes.emplace_back("Switch -F applies to an input - only and is ignored");
    }
    if (settings.to != nullptr && !names_standard_stream(output_name)) {
        notes.emplace_back("Switch -T applies to an output - only and is ignored");
    }
    return notes;
}

// The input's field and format, read and checked, or the outcome of why not.
struct read_input_file {
    cell_field field;
    const file_format* format = &table_file_format();
    file_identity identity{};
    bool is_file = false;  // not a word
};

outcome read_convert_input(const char* input_name, const format_choices& choices, read_input_file& input) {
    FILE* file = nullptr;
    if (const problem unusable = read_input(input_name, *input.format, choices, file, input.field)) {
        print_problem(unusable);
        if (file != nullptr) std::fclose(file);
        return outcome::cannot_use;
    }
    input.is_file = identify_open_file(fileno(file), input.identity);
    std::fclose(file);
    return outcome::written;
}

// The summary line after "Done.": the cells the rules decided.
void print_counts(const source_counts& counts, const convert_settings& settings) {
    std::printf("Cells rounded: %ld, wrapped: %ld, clamped: %ld, not finite: %ld", counts.rounded, counts.wrapped,
                counts.clamped, counts.not_finite);
    // The cells that -w zero or self gave up on, as tablegen names them.
    if (settings.rules.edges == edge_rule::zero) std::printf(", sent to cell 0: %ld", counts.zeroed);
    if (settings.rules.edges == edge_rule::self) std::printf(", kept in place: %ld", counts.kept_self);
    std::putchar('\n');
}

outcome convert(const char* input_name, const char* output_name, const convert_settings& settings) {
    // No name: nothing can be made, whatever the input (checked before its kind).
    if (output_name[0] == '\0') {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, output_name));
        return outcome::cannot_use;
    }
    read_input_file input;
    // A word (identity, a flip, a fold) stands for its table and is no file.
    const bool word = table_of_word(input_name, input.field.entries);
    input.field.exact = word;
    const file_format* output_format = nullptr;
    problem refused;
    if (!word) refused = format_of_file(input_name, settings.from, settings.displacement, input.format);
    if (!refused) refused = format_of_file(output_name, settings.to, settings.displacement, output_format);
    if (refused) {
        print_refusal(refused, tableconvert_options(), base_name_of_run);
        return outcome::refused;
    }
    format_choices choices = settings.choices;
    choices.rounding = settings.rules.rounding;
    if (!word) {
        if (const outcome read = read_convert_input(input_name, choices, input); read != outcome::written) return read;
    }
    // Created before any work, so that a place that cannot take the output
    // is known at once.
    if (!create_convert_output(output_name, input.is_file ? &input.identity : nullptr)) return outcome::cannot_use;
    conversion_summary summary;
    summary.input = input_name;
    summary.input_kind = input.format->word;
    summary.output = output_name;
    summary.output_kind = output_format->description(choices);
    summary.notes = ignored_options(settings, input_name, output_name, *input.format, *output_format, input.field, choices);
    for (const std::string& note : summary.notes) std::printf("%s\n", note.c_str());
    std::printf("Converting %s (%s) into %s (%s)\n", shown_name(input_name), input.format->word, shown_name(output_name),
                summary.output_kind.c_str());

    source_placer placer = make_source_placer(settings.rules);
    const table_entries table = table_from_field(input.field, placer);
    const std::vector<uint8_t> out = output_format->write(table, choices, placer);
    const bool written = !out.empty() && write_all(output_place.fd, out.data(), out.size());
    if (const problem_fields trouble = close_and_end_output(output_place, written)) {
        print_problem_fields(trouble);
        return outcome::write_failed;
    }
    print_done_line();
    print_counts(placer.counts, settings);
    summary.bytes = out.size();
    summary.counts = placer.counts;
    if (settings.json && !write_data_answer(conversion_json(summary, settings))) {
        problem unwritten;
        unwritten.kind = problem_kind::answer_unwritable;
        print_problem(unwritten);
        return outcome::write_failed;
    }
    return outcome::written;
}

int run(int argc, char** argv, const char* base_name) {
    base_name_of_run = base_name;
    convert_settings settings;
    const options_read read = read_convert_options(argc, argv, settings);
    const int operands = argc - read.first_operand;
    const char* output_name = operands == 2 ? argv[argc - 1] : nullptr;
    const bool to_standard_output = output_name != nullptr && names_standard_stream(output_name);
    // Before anything is said: where data goes, the messages do not.
    if (!arrange_console({to_standard_output || settings.json, settings.quiet})) {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, "-"));
        return exit_status(RULE_STATUSES, outcome::cannot_use);
    }
    problem refused = read.trouble;
    if (!refused && operands != 2) refused = refusal(problem_kind::convert_operands);
    if (!refused && settings.json && to_standard_output) refused = refusal(problem_kind::convert_json_and_standard_output);
    if (refused) {
        print_refusal(refused, tableconvert_options(), base_name);
        return exit_status(RULE_STATUSES, !read.trouble && operands != 2 ? outcome::usage : outcome::refused);
    }
    return exit_status(RULE_STATUSES, convert(argv[read.first_operand], output_name, settings));
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tableconvert", print_help, 0, RULE_STATUSES, true}, run); }
