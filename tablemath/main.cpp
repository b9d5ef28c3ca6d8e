// tablemath: composes, repeats, inverts, mirrors, shifts, scales, blends,
// masks and compares tables, exactly. The algebra is in table_algebra.cpp;
// this is the run: reading every input whole, checking the output against
// them, writing the result whole or not at all.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console.hpp"
#include "exit_status.hpp"
#include "file_identity.hpp"
#include "input_file.hpp"
#include "math_arguments.hpp"
#include "preview_model.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "start_pictures.hpp"
#include "table.hpp"
#include "table_algebra.hpp"
#include "table_files.hpp"

namespace {

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table algebra for VELUMIR.\n"
               "Composes, repeats, inverts, mirrors, shifts, scales, blends, masks and\n"
               "compares tables, exactly, cell by cell.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-w wrap|clamp|zero|self] [-s SEED] [-t]\n"
                "        OPERATION ARGUMENTS... output.tab\n"
                "        %s compare A B\n"
                "        %s period A\n",
                base_name, base_name, base_name);
    std::fputs("  then A B [C ...]     - A's frame, then B's, ... in one table\n"
               "  repeat N A           - N frames of A in one table, N = 1..10000\n"
               "  invert A             - undoes A where it can\n"
               "  mirror x|y|xy A      - A in a mirror: columns (x), rows (y) or both flipped\n"
               "  shift DX DY A        - A moved DX columns right and DY rows up the screen\n"
               "  scale K A            - every motion K times as long, K = -100..100\n"
               "  blend P A B          - P% of A's motion and (100 - P)% of B's, P = 0..100\n"
               "  mask PICTURE.png A B - A where the picture is light, B elsewhere\n"
               "  compare A B          - how two tables differ: status 0 equal, 1 not, 2 trouble\n"
               "  period A             - after how many frames A's animation repeats\n"
               "  In place of a table: identity, flip-x, flip-y, flip-xy (the picture\n"
               "  turned over), fold-x, fold-y, fold-xy (one half kept and mirrored)\n"
               "  -w    - A position outside the grid: wrap around (default), clamp to the\n"
               "          edge, cell 0 (zero) or the cell itself (self)\n"
               "  -s    - mask: a soft mask from this seed, grey g gives A with chance g/255\n"
               "  -t    - mask: the picture's top row is row 0 (file order), not row 203\n",
               stdout);
}

// Every input's device and inode, taken while it was open: then may have
// thousands of inputs, more than a process may keep open at once.
std::vector<file_identity> input_files;

// Notes the input's identity and closes it; false when it cannot be known.
bool note_and_close(FILE* file) {
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (known) input_files.push_back(identity);
    return known;
}

// A whole table, or the table a word stands for; false after saying why not.
bool read_input_table(const std::string& name, math_table& table) {
    size_t bytes = 0;
    file_identity identity{};
    const char* shown = shown_name(name.c_str());
    switch (read_whole_table(name.c_str(), table, bytes, identity)) {
        case whole_table_read::ok: input_files.push_back(identity); return true;
        case whole_table_read::word: return true;
        case whole_table_read::cannot_open: std::printf("*** Failed to open input file %s\n", shown); return false;
        case whole_table_read::failed: std::printf("*** Failed to read input file %s\n", shown); return false;
        case whole_table_read::long_file: std::printf("*** %s is no table: more than 130560 bytes\n", shown); return false;
        case whole_table_read::short_file:
            std::printf("*** %s is no table: %zu bytes, not 130560\n", shown, bytes);
            return false;
    }
    return false;
}

// The mask picture as grey per cell in file order, scaled as tablepreview
// scales start pictures.
bool read_mask_picture(const math_request& request, std::vector<uint8_t>& grey) {
    FILE* file = open_input_stream(request.picture.c_str());
    if (file == nullptr) {
        std::printf("*** Failed to open mask picture %s%s\n", shown_name(request.picture.c_str()),
                    errno == EISDIR ? ": it is a folder" : "");
        return false;
    }
    // tablepreview's reader: the same grey, bounded memory, PNG or JPEG.
    start_picture picture;
    const picture_read read =
        read_start_picture_file(file, request.top_down ? row_order::top_down : row_order::bottom_up, picture);
    if (!note_and_close(file)) {
        std::printf("*** Failed to open mask picture %s\n", shown_name(request.picture.c_str()));
        return false;
    }
    if (read != picture_read::ok) {
        std::printf("*** Mask picture %s is no readable %s (%s)\n", shown_name(request.picture.c_str()),
                    picture.kind == picture_kind::jpeg ? "JPEG" : "PNG", picture.problem.c_str());
        return false;
    }
    grey = std::move(picture.cells.grey);
    return true;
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

const char* axis_word(mirror_axis axis) {
    switch (axis) {
        case mirror_axis::x: return "x";
        case mirror_axis::y: return "y";
        case mirror_axis::xy: return "xy";
    }
    return "x";
}

// The result and the line that says what was made.
struct made_table {
    math_table table;
    std::string what;
};

made_table compute(const math_request& request, const std::vector<math_table>& tables,
                   const std::vector<uint8_t>& grey, long outside_inputs) {
    made_table made;
    long outside = 0;
    const edge_rule rule = request.edges;
    switch (request.operation) {
        case math_operation::then:  // composed while the tables were read
            made.table = tables[0];
            made.what = "Composed " + plural(static_cast<long>(request.tables.size()), "table", "tables");
            break;
        case math_operation::repeat: {
            int compositions = 0;
            made.table = repeat_table(tables[0], request.times, compositions);
            made.what = "Repeated 1 table " + plural(request.times, "time", "times") + " in " +
                        plural(compositions, "composition", "compositions");
            break;
        }
        case math_operation::invert: {
            inversion_figures figures;
            made.table = invert_table(tables[0], rule, figures);
            outside = figures.outside;
            made.what = "Inverted 1 table: " + plural(figures.named, "cell", "cells") + " named, " +
                        plural(figures.borrowed, "cell", "cells") + " took a neighbour's offset";
            break;
        }
        case math_operation::mirror:
            made.table = mirror_table(tables[0], request.axis);
            made.what = std::string("Mirrored 1 table in ") + axis_word(request.axis);
            break;
        case math_operation::shift:
            made.table = shift_table(tables[0], request.dx, request.dy, rule, outside);
            made.what = "Shifted 1 table by " + plural(request.dx, "column", "columns") + " and " +
                        plural(request.dy, "row", "rows");
            break;
        case math_operation::scale:
            made.table = scale_table(tables[0], request.factor, rule, outside);
            made.what = "Scaled every motion of 1 table by " + request.factor_text;
            break;
        case math_operation::blend:
            made.table = blend_tables(tables[0], tables[1], request.percent, rule, outside);
            made.what = "Blended " + std::to_string(request.percent) + "% of one table with " +
                        std::to_string(100 - request.percent) + "% of another";
            break;
        case math_operation::mask: {
            long from_a = 0;
            made.table = mask_tables(tables[0], tables[1], grey, request.soft, request.seed, from_a);
            made.what = std::string(request.soft ? "Masked softly: " : "Masked: ") +
                        plural(from_a, "cell", "cells") + " from the first table, " +
                        std::to_string(TABLE_CELLS - from_a) + " from the second";
            break;
        }
        case math_operation::compare:
        case math_operation::period: break;
    }
    made.what += "; " + outside_words(outside + outside_inputs, rule);
    return made;
}

// compare's status: 0 equal, COMPARE_DIFFERENT when they differ.
int compare_run(const math_request& request, const std::vector<math_table>& tables) {
    const char* a = shown_name(request.tables[0].c_str());
    const char* b = shown_name(request.tables[1].c_str());
    std::printf("Comparing %s with %s\n", a, b);
    const table_comparison comparison = compare_tables(tables[0], tables[1]);
    std::printf("Cells that differ: %ld of %d\n", comparison.differing, TABLE_CELLS);
    if (comparison.differing == 0) {
        std::puts("The tables are equal.");
        return exit_status(COMPARE_STATUSES, outcome::written);
    }
    std::printf("Distance between the cells they name: mean %.2f cells, longest %.2f cells\n",
                comparison.mean_distance, comparison.longest_distance);
    const size_t first = static_cast<size_t>(comparison.first);
    std::printf("First differing cell: %ld (column %d, row %d), naming %u in %s and %u in %s\n", comparison.first,
                static_cast<int>(comparison.first % TABLE_WIDTH), static_cast<int>(comparison.first / TABLE_WIDTH),
                static_cast<unsigned>(tables[0][first]), a, static_cast<unsigned>(tables[1][first]), b);
    return COMPARE_DIFFERENT;
}

// The period of the table as it is: an entry outside the grid turns its
// cell black for good, as the previews draw it.
int period_run(const math_request& request, const math_table& table) {
    const table_period period = period_of(table);
    std::printf("Period of %s\n", shown_name(request.tables[0].c_str()));
    std::printf("Lead-in: %s %s\n", period.lead_in.c_str(), period.lead_in == "1" ? "frame" : "frames");
    std::printf("Cycle: %s %s\n", period.cycle.c_str(), period.cycle == "1" ? "frame" : "frames");
    std::printf("Cycles of the cells: %ld, holding %ld of %d cells, the longest %s long\n", period.cycles,
                period.cells_on_cycles, TABLE_CELLS, plural(period.longest_cycle, "cell", "cells").c_str());
    return exit_status(RULE_STATUSES, outcome::written);
}

std::string operation_words(const math_request& request) {
    std::string words;
    for (const std::string& word : request.words) {
        if (!words.empty()) words += ' ';
        words += shown_name(word.c_str());
    }
    return words;
}

// Trouble in compare's words or files is status 2, as cmp has it: 1 means "differ".
const program_statuses& statuses_of(const math_request& request) {
    return std::strcmp(request.operation_word, "compare") == 0 ? COMPARE_STATUSES : RULE_STATUSES;
}

int run_request(const math_request& request) {
    const bool comparing = request.operation == math_operation::compare;
    const int cannot_use = exit_status(statuses_of(request), outcome::cannot_use);
    for (const std::string& line : request.ignored) std::printf("%s\n", line.c_str());
    // Every input is read and checked whole before any work. then's tables
    // are composed as they come (nothing is written before all are read),
    // so that thousands of them take the memory of two.
    const bool composing = request.operation == math_operation::then;
    std::vector<math_table> tables;
    long outside_inputs = 0;
    std::vector<uint8_t> grey;
    if (request.operation == math_operation::mask && !read_mask_picture(request, grey)) return cannot_use;
    for (const std::string& name : request.tables) {
        math_table table;
        if (!read_input_table(name, table)) return cannot_use;
        if (composing) outside_inputs += bring_into_grid(table, request.edges);
        if (composing && !tables.empty()) {
            tables[0] = compose(tables[0], table);
        } else {
            tables.push_back(std::move(table));
        }
    }
    if (comparing) return compare_run(request, tables);
    if (request.operation == math_operation::period) return period_run(request, tables[0]);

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
    // (then's tables are in the grid already.)
    for (math_table& table : tables) outside_inputs += bring_into_grid(table, request.edges);
    std::printf("Making %s by %s, edges %s\n", shown_name(output_name), operation_words(request).c_str(),
                edge_rule_word(request.edges));
    const made_table made = compute(request, tables, grey, outside_inputs);
    if (!write_whole_table(output_place, made.table)) {
        print_write_error();
        return exit_status(RULE_STATUSES, outcome::write_failed);
    }
    print_done_line();
    std::printf("%s\n", made.what.c_str());
    return exit_status(RULE_STATUSES, outcome::written);
}

int run(int argc, char** argv, const char* base_name) {
    math_request request;
    std::string problem;
    const argument_verdict verdict = read_math_arguments(argc, argv, request, problem);
    if (verdict == argument_verdict::usage) {
        print_usage(base_name);
        return exit_status(statuses_of(request), outcome::usage);
    }
    if (verdict == argument_verdict::refused) {
        std::fputs(problem.c_str(), stdout);
        return exit_status(statuses_of(request), outcome::refused);
    }
    return run_request(request);
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, {"tablemath", print_usage, 0, RULE_STATUSES}, run); }
