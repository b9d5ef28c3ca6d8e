// tablemath: composes, repeats, inverts, mirrors, shifts, scales, blends,
// masks and compares tables, exactly, and finds their period. The algebra
// is in the core (table_algebra.cpp); this is the run: reading every input
// whole (tables, and the fields of other tools through tableconvert's
// formats), checking the output against them, writing the result whole or
// not at all.
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::printf("Usage:  %s [-w wrap|clamp|zero|self] [-s SEED] [-t] [-d SCALE]\n"
                "        [-o output.tab] OPERATION ARGUMENTS... [output.tab]\n",
                base_name);
    std::fputs((question_synopsis(base_name) + operation_usage() +
                wrapped_lines("A table may be a field of another tool: " + kinds_besides_tables() +
                                  ", its sources kept exact and rounded once.",
                              2, 74))
                   .c_str(),
               stdout);
    std::printf("  In place of a table: identity, flip-x, flip-y, flip-xy (the picture\n"
                "  turned over), fold-x, fold-y, fold-xy (one half kept and mirrored)\n"
                "  -o    - The output (then takes it only so); otherwise the last word\n"
                "  -w    - A position outside the grid: wrap around (default), clamp to the\n"
                "          edge, cell 0 (zero) or the cell itself (self)\n"
                "  -s    - mask: a soft mask from this seed, grey g gives A with chance g/255\n"
                "  -t    - The mask picture, flows and fields in file order: row 0 first\n"
                "  -d    - A %s table is a displacement map of ImageMagick's Displace with\n"
                "          -define compose:args=SCALE (above 0, at most 32768)\n",
                displacement_format().extension);
}

// Every input's device and inode, taken while it was open: then may have
// thousands of inputs, more than a process may keep open at once.
std::vector<file_identity> input_files;

// What the input layer's readers say about an input, as problems.
problem input_problem(whole_table_read read, const std::string& name, size_t bytes) {
    problem found = file_problem(problem_kind::none, "input file", name);
    switch (read) {
        case whole_table_read::ok:
        case whole_table_read::word: break;
        case whole_table_read::cannot_open: found.kind = problem_kind::cannot_open; break;
        case whole_table_read::failed: found.kind = problem_kind::cannot_read; break;
        case whole_table_read::long_file: found.kind = problem_kind::math_table_too_long; break;
        case whole_table_read::short_file:
            found.kind = problem_kind::table_wrong_size;
            found.number = static_cast<long long>(bytes);
            break;
    }
    return found;
}
problem input_problem(whole_file_read read, const std::string& name) {
    problem found = file_problem(problem_kind::none, "input file", name);
    switch (read) {
        case whole_file_read::ok: break;
        case whole_file_read::cannot_open: found.kind = problem_kind::cannot_open; break;
        case whole_file_read::too_large: found.kind = problem_kind::format_file_too_large; break;
        case whole_file_read::failed: found.kind = problem_kind::cannot_read; break;
    }
    return found;
}

problem read_table_input(const std::string& name, table_entries& table) {
    size_t bytes = 0;
    file_identity identity{};
    const whole_table_read read = read_whole_table(name.c_str(), table, bytes, identity);
    if (read == whole_table_read::ok) input_files.push_back(identity);
    return input_problem(read, name, bytes);
}

// A field of another tool, read by its format's reader, its sources kept
// exact.
problem read_field_input(const std::string& name, const file_format& format, const math_request& request,
                         math_input& input) {
    std::string bytes;
    FILE* file = nullptr;
    if (problem found = input_problem(read_whole_file(name.c_str(), MAX_FORMAT_FILE_BYTES, bytes, &file), name)) {
        return found;
    }
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (!known) return input_problem(whole_file_read::failed, name);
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
    const file_format* format = format_of_name(name.c_str(), request.displacement_scale > 0);
    const bool table = format == nullptr || format == &table_file_format();
    const problem found = table ? read_table_input(name, input.table) : read_field_input(name, *format, request, input);
    if (found) print_problem(found);
    return !found;
}

// The mask picture as grey per cell in file order, scaled as tablepreview
// scales start pictures.
problem read_mask_picture(const math_request& request, std::vector<uint8_t>& grey) {
    FILE* file = open_input_stream(request.picture.c_str());
    if (file == nullptr) {
        const problem_kind kind = errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open;
        return file_problem(kind, "mask picture", request.picture);
    }
    // tablepreview's reader: the same grey, bounded memory, PNG or JPEG.
    start_picture picture;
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

// A question answered: its lines, and compare's status when the tables differ.
int answer_run(const math_request& request, std::vector<math_input>& inputs) {
    const math_answer answer = answer_question(request, inputs);
    std::fputs(answer.lines.c_str(), stdout);
    return answer.differ ? COMPARE_DIFFERENT : exit_status(statuses_of(request), outcome::written);
}

// The output checked against the inputs and created, then the table made
// and written, and what was made said.
int make_run(const math_request& request, std::vector<math_input>& inputs, const std::vector<uint8_t>& grey,
             made_table& made) {
    const int cannot_use = exit_status(statuses_of(request), outcome::cannot_use);
    const char* output_name = request.output.c_str();
    if (names_one_of_files(output_name, input_files.data(), static_cast<int>(input_files.size()))) {
        print_would_overwrite(output_name);
        return cannot_use;
    }
    // An output that cannot be created is said before any work is done.
    if (!create_output(output_place, output_name)) {
        print_failed_to_create(output_name);
        return cannot_use;
    }
    std::printf("Making %s by %s, edges %s\n", shown_name(output_name), operation_words(request).c_str(),
                edge_rule_word(request.edges));
    if (request.operation->as_read == nullptr) made = make_table(request, inputs, grey);
    if (!write_whole_table(output_place, made.table)) {
        print_write_error();
        return exit_status(RULE_STATUSES, outcome::write_failed);
    }
    print_done_line();
    const std::string rounded_words = made.from_fields ? plural(made.rounded, "cell", "cells") + " rounded, " : "";
    std::printf("%s; %s%s\n", request.operation->made_words(request, made.figures).c_str(), rounded_words.c_str(),
                outside_words(made.decided, request.edges).c_str());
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
    math_request request;
    math_refusal refusal;
    const argument_verdict verdict = read_math_arguments(argc, argv, request, refusal);
    if (verdict == argument_verdict::usage) {
        print_usage(base_name);
        return exit_status(statuses_of(request), outcome::usage);
    }
    if (verdict == argument_verdict::refused) {
        if (refusal.found) print_problem(refusal.found);
        std::fputs(refusal.shared_line.c_str(), stdout);
        return exit_status(statuses_of(request), outcome::refused);
    }
    return run_request(request);
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tablemath", print_usage, 0, RULE_STATUSES}, run); }
