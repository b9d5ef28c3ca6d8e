// tablemath: composes, repeats, inverts, mirrors, shifts, scales, blends,
// masks and compares tables, exactly, and finds their period. The algebra
// is in the core (table_algebra.cpp); this is the run: reading every input
// whole (tables, and the fields of other tools through tableconvert's
// formats), checking the output against them, writing the result whole or
// not at all.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "formats.hpp"
#include "input_file.hpp"
#include "math_arguments.hpp"
#include "math_operations.hpp"
#include "preview_model.hpp"
#include "problem.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "standard_streams.hpp"
#include "start_pictures.hpp"
#include "table.hpp"
#include "table_algebra.hpp"
#include "table_files.hpp"
#include "whole_file.hpp"

namespace {

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table algebra for VELUMIR.\n"
               "Composes, repeats, inverts, mirrors, shifts, scales, blends, masks and\n"
               "compares tables, exactly, cell by cell, and finds their period.\n"
               "\n",
               stdout);
    std::fputs(usage_line(tablemath_options(), base_name).c_str(), stdout);
    std::fputs((option_help(tablemath_options()) + "Operations:\n" + operation_usage() +
                wrapped_lines("Options come before the operation, so that negative numbers after it stay numbers. "
                              "A table may be a field of another tool: " + kinds_besides_tables() +
                                  ", its sources kept exact and rounded once. In place of a table: " +
                                  table_words_joined(", ", ", ", table_word_kind::identity) + ", " +
                                  table_words_joined(", ", ", ", table_word_kind::flip) + " (the picture turned over), " +
                                  table_words_joined(", ", ", ", table_word_kind::fold) +
                                  " (one half kept and mirrored). - is standard input as a table or the mask picture (one of them), "
                                  "and standard output as OUTPUT (messages then go to standard error).",
                              0, 79))
                   .c_str(),
               stdout);
}

// Every input's device and inode, taken while it was open: then may have
// thousands of inputs, more than a process may keep open at once.
std::vector<file_identity> input_files;

// What the input layer's readers say about an input, as the run's
// problems: the input by the name it was given.
problem input_problem(const problem_fields& read, const std::string& name) {
    problem found = problem_of(read);
    found.role = "input file";
    found.file = name;
    if (found.kind == problem_kind::file_too_large) found.kind = problem_kind::format_file_too_large;
    return found;
}

// The file a name opens: "-" is standard input.
const char* file_of(const std::string& name) { return names_standard_stream(name.c_str()) ? "/dev/stdin" : name.c_str(); }

// Standard input on a terminal would wait for bytes typed in: refused.
problem terminal_input(const char* role, const std::string& name) {
    if (!names_standard_stream(name.c_str()) || isatty(STDIN_FILENO) == 0) return no_problem();
    return file_problem(problem_kind::math_input_terminal, role, name);
}

problem read_table_input(const std::string& name, table_entries& table) {
    if (problem found = terminal_input("input file", name)) return found;
    std::optional<file_identity> identity;
    const problem_fields read = read_whole_table(file_of(name), table, identity);
    if (!read && identity) input_files.push_back(*identity);
    return input_problem(read, name);
}

// A field of another tool, read by its format's reader, its sources kept
// exact.
problem read_field_input(const std::string& name, const file_format& format, const math_request& request,
                         math_input& input) {
    if (problem found = terminal_input("input file", name)) return found;
    std::string bytes;
    FILE* file = nullptr;
    if (problem found = input_problem(read_whole_file(file_of(name), MAX_FORMAT_FILE_BYTES, bytes, &file), name)) {
        return found;
    }
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (!known) return file_problem(problem_kind::cannot_read, "input file", name);
    input_files.push_back(identity);
    format_choices choices;
    choices.file_order = request.top_down;
    choices.displacement_scale = request.displacement_scale;
    choices.exact_positions = true;
    cell_field field;
    problem found = format.read(std::vector<uint8_t>(bytes.begin(), bytes.end()), choices, field);
    found.file = name;
    if (found) return found;
    if (field.exact) {
        input.table = std::move(field.entries);
        return found;
    }
    input.is_field = true;
    input.field.column = std::move(field.column);
    input.field.row = std::move(field.row);
    input.field.decided.assign(static_cast<size_t>(TABLE_CELLS), 0);
    return found;
}

// A table file, a word or a name of no format is read as a table; every
// other format through its reader. False after saying why it cannot be.
bool read_input(const std::string& name, const math_request& request, math_input& input) {
    const file_format* format = input_format(name, request);
    const bool table = format == nullptr || format == &table_file_format();
    const problem found = table ? read_table_input(name, input.table) : read_field_input(name, *format, request, input);
    if (found) print_problem(found);
    return !found;
}

// The mask picture as grey per cell, brought to the grid by -g as
// tablepreview brings start pictures (and tableflow a clip's frames).
problem read_mask_picture(const math_request& request, std::vector<uint8_t>& grey) {
    if (problem found = terminal_input("mask picture", request.picture)) return found;
    FILE* file = open_input_stream(file_of(request.picture));
    if (file == nullptr) {
        const problem_kind kind = errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open;
        return file_problem(kind, "mask picture", request.picture);
    }
    // tablepreview's reader: the same grey, bounded memory, PNG or JPEG.
    start_picture picture;
    picture.fitting = request.fitting;
    problem read = read_start_picture_file(file, request.top_down ? row_order::top_down : row_order::bottom_up, picture);
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (!known) return file_problem(problem_kind::cannot_open, "mask picture", request.picture);
    input_files.push_back(identity);
    if (read) {
        read.role = "mask picture";
        read.file = request.picture;
        return read;
    }
    grey = std::move(picture.cells.grey);
    return no_problem();
}

std::string plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "212 cells wrapped", in the words of the edge rule.
std::string outside_words(long count, edge_rule rule) {
    const char* what = "wrapped";
    switch (rule) {
        case edge_rule::wrap: what = "wrapped"; break;
        case edge_rule::clamp: what = "clamped"; break;
        case edge_rule::zero: what = "set to cell 0"; break;
        case edge_rule::self: what = count == 1 ? "left naming itself" : "left naming themselves"; break;
    }
    return plural(count, "cell", "cells") + " " + what;
}

std::string operation_words(const math_request& request) {
    std::string words;
    for (const std::string& word : request.words) {
        if (!words.empty()) words += ' ';
        words += shown_name(word.c_str());
    }
    return words;
}

const char* base_name_of_run = "tablemath";

// The run's object on standard output, where the console kept it (--json);
// false after saying that it could not be written.
bool print_json(const math_request& request, const std::string& object) {
    if (!request.json || write_data_answer(object)) return true;
    problem unwritten;
    unwritten.kind = problem_kind::answer_unwritable;
    print_problem(unwritten);
    return false;
}

// A question answered: its lines, and compare's status when the tables differ.
int answer_run(const math_request& request, std::vector<math_input>& inputs) {
    const math_answer answer = answer_question(request, inputs);
    std::fputs(answer.lines.c_str(), stdout);
    if (!print_json(request, answer_json(request, answer))) return exit_status(statuses_of(request), outcome::write_failed);
    return answer.differ ? COMPARE_DIFFERENT : exit_status(statuses_of(request), outcome::written);
}

// Creates the output, a file or standard output, which may be neither a
// terminal nor one of the inputs; false after saying why not.
bool create_math_output(const char* output_name) {
    const int inputs = static_cast<int>(input_files.size());
    if (!names_standard_stream(output_name)) {
        if (names_one_of_files(output_name, input_files.data(), inputs)) {
            print_would_overwrite(output_name);
            return false;
        }
        const problem_fields trouble = open_output(output_place, output_name);
        if (trouble) print_problem_fields(trouble);
        return !trouble;
    }
    problem_fields trouble = open_standard_output(output_place, input_files.data(), inputs);
    if (trouble.cause == problem_kind::standard_output_is_terminal) trouble.cause = problem_kind::math_output_terminal;
    if (trouble) print_problem_fields(trouble);
    return !trouble;
}

// The output checked against the inputs and created, then the table made
// and written, and what was made said.
int make_run(const math_request& request, std::vector<math_input>& inputs, const std::vector<uint8_t>& grey,
             made_table& made) {
    const char* output_name = request.output.c_str();
    // An output that cannot be created is said before any work is done.
    if (!create_math_output(output_name)) return exit_status(statuses_of(request), outcome::cannot_use);
    std::printf("Making %s by %s, edges %s\n", shown_name(output_name), operation_words(request).c_str(),
                edge_rule_word(request.edges));
    if (request.operation->as_read == nullptr) made = make_table(request, inputs, grey);
    if (const problem_fields trouble = write_whole_table(output_place, made.table)) {
        print_problem_fields(trouble);
        return exit_status(RULE_STATUSES, outcome::write_failed);
    }
    print_done_line();
    const std::string rounded_words = made.from_fields ? plural(made.rounded, "cell", "cells") + " rounded, " : "";
    std::printf("%s; %s%s\n", request.operation->made_words(request, made.figures).c_str(), rounded_words.c_str(),
                outside_words(made.decided, request.edges).c_str());
    if (!print_json(request, made_json(request, made))) return exit_status(RULE_STATUSES, outcome::write_failed);
    return exit_status(RULE_STATUSES, outcome::written);
}

int run_request(const math_request& request) {
    const math_operation& operation = *request.operation;
    const int cannot_use = exit_status(statuses_of(request), outcome::cannot_use);
    for (const std::string& line : request.ignored) std::printf("%s\n", line.c_str());
    // Every input is read and checked whole before any work.
    std::vector<uint8_t> grey;
    if (operation.reads_picture) {
        if (const problem found = read_mask_picture(request, grey)) {
            print_problem(found);
            return cannot_use;
        }
    }
    const input_reader read = [&](const std::string& name, math_input& input) { return read_input(name, request, input); };
    made_table made;
    std::vector<math_input> inputs;
    if (operation.as_read != nullptr) {
        if (!operation.as_read(request, read, made)) return cannot_use;
    } else {
        for (const std::string& name : request.tables) {
            inputs.emplace_back();
            if (!read(name, inputs.back())) return cannot_use;
        }
    }
    if (operation.answer != nullptr) return answer_run(request, inputs);
    return make_run(request, inputs, grey, made);
}

int run(int argc, char** argv, const char* base_name) {
    base_name_of_run = base_name;
    math_request request;
    math_refusal refusal;
    const argument_verdict verdict = read_math_arguments(argc, argv, request, refusal);
    // Before anything is said: where data goes, the messages do not.
    const bool data_out = request.json || names_standard_stream(request.output.c_str());
    if (!arrange_console({data_out, request.quiet})) {
        print_problem(file_problem(problem_kind::failed_to_create, nullptr, "-"));
        return exit_status(statuses_of(request), outcome::cannot_use);
    }
    if (verdict != argument_verdict::ok) {
        print_refusal(refusal.found, tablemath_options(), base_name);
        return exit_status(statuses_of(request), verdict == argument_verdict::usage ? outcome::usage : outcome::refused);
    }
    return run_request(request);
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tablemath", print_usage, 0, RULE_STATUSES, true}, run); }
