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
#include "preview_model.hpp"
#include "program_frame.hpp"
#include "safe_output.hpp"
#include "start_pictures.hpp"
#include "table.hpp"
#include "table_algebra.hpp"
#include "table_files.hpp"
#include "whole_file.hpp"

namespace {

// Larger than any file a table can come from (a float64 field is 1 MB).
constexpr size_t MAX_FIELD_BYTES = 16u << 20;

output_file output_place;

void print_usage(const char* base_name) {
    std::fputs("Table algebra for VELUMIR.\n"
               "Composes, repeats, inverts, mirrors, shifts, scales, blends, masks and\n"
               "compares tables, exactly, cell by cell, and finds their period.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-w wrap|clamp|zero|self] [-s SEED] [-t] [-d SCALE]\n"
                "        [-o output.tab] OPERATION ARGUMENTS... [output.tab]\n"
                "        %s compare A B\n"
                "        %s period A\n",
                base_name, base_name, base_name);
    std::fputs("  then A B [C ...]     - A's frame, then B's, ... in one table (output by -o)\n"
               "  repeat N A           - N frames of A in one table, N = 1..10000\n"
               "  invert A             - undoes A where it can\n"
               "  mirror x|y|xy A      - A in a mirror: columns (x), rows (y) or both flipped\n"
               "  shift DX DY A        - A moved DX columns right and DY rows up the screen\n"
               "  scale K A            - every motion K times as long, K = -100..100\n"
               "  blend P A B          - P% of A's motion and (100 - P)% of B's, P = 0..100\n"
               "  mask PICTURE.png A B - A where the picture is light, B elsewhere\n"
               "  compare A B          - how two tables differ: status 0 equal, 1 not, 2 trouble\n"
               "  period A             - after how many frames A's animation repeats\n"
               "  A table may be a field of another tool: .npy, .flo, .png (an ST map, or\n"
               "  with -d a displacement map), its sources kept exact and rounded once.\n"
               "  In place of a table: identity, flip-x, flip-y, flip-xy (the picture\n"
               "  turned over), fold-x, fold-y, fold-xy (one half kept and mirrored)\n"
               "  -o    - The output (then takes it only so); otherwise the last word\n"
               "  -w    - A position outside the grid: wrap around (default), clamp to the\n"
               "          edge, cell 0 (zero) or the cell itself (self)\n"
               "  -s    - mask: a soft mask from this seed, grey g gives A with chance g/255\n"
               "  -t    - The mask picture, flows and fields in file order: row 0 first\n"
               "  -d    - A .png table is a displacement map of ImageMagick's Displace with\n"
               "          -define compose:args=SCALE (above 0, at most 32768)\n",
               stdout);
}

// Every input's device and inode, taken while it was open: then may have
// thousands of inputs, more than a process may keep open at once.
std::vector<file_identity> input_files;

// One table of an operation: a table as read (entries of 65280 and above as
// they are), or a field of another tool whose sources are exact positions.
struct math_input {
    math_table table;
    bool is_field = false;
    source_field field;
    bool picture_like = false;  // its row order followed -t
};

bool read_table_input(const std::string& name, math_table& table) {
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

// A field of another tool, read by tableconvert's reader of its kind, its
// sources kept exact.
bool read_field_input(const std::string& name, const math_request& request, math_input& input) {
    const char* shown = shown_name(name.c_str());
    std::string bytes;
    FILE* file = nullptr;
    switch (read_whole_file(name.c_str(), MAX_FIELD_BYTES, bytes, &file)) {
        case whole_file_read::ok: break;
        case whole_file_read::cannot_open: std::printf("*** Failed to open input file %s\n", shown); return false;
        case whole_file_read::too_large: std::printf("*** %s is larger than any file a table can come from\n", shown); return false;
        case whole_file_read::failed: std::printf("*** Failed to read input file %s\n", shown); return false;
    }
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (!known) {
        std::printf("*** Failed to read input file %s\n", shown);
        return false;
    }
    input_files.push_back(identity);
    format_choices choices;
    choices.file_order = request.top_down;
    choices.displacement_scale = request.displacement_scale;
    choices.exact_positions = true;
    const file_format* format = format_of_name(name.c_str(), request.displacement_scale > 0);
    cell_field field;
    const std::string problem =
        format->read(std::vector<uint8_t>(bytes.begin(), bytes.end()), choices, field);
    if (!problem.empty()) {
        std::printf("*** %s %s\n", shown, problem.c_str());
        return false;
    }
    input.picture_like = field.picture_like;
    if (field.exact) {
        input.table = std::move(field.entries);
        return true;
    }
    input.is_field = true;
    input.field.column = std::move(field.column);
    input.field.row = std::move(field.row);
    input.field.decided.assign(static_cast<size_t>(TABLE_CELLS), 0);
    return true;
}

bool read_input(const std::string& name, const math_request& request, math_input& input) {
    return names_a_field(name.c_str()) ? read_field_input(name, request, input) : read_table_input(name, input.table);
}

// The mask picture as grey per cell in file order, scaled as tablepreview
// scales start pictures.
bool read_mask_picture(const math_request& request, std::vector<uint8_t>& grey) {
    const char* shown = shown_name(request.picture.c_str());
    FILE* file = open_input_stream(request.picture.c_str());
    if (file == nullptr) {
        std::printf("*** Failed to open mask picture %s%s\n", shown, errno == EISDIR ? ": it is a folder" : "");
        return false;
    }
    // tablepreview's reader: the same grey, bounded memory, PNG or JPEG.
    start_picture picture;
    problem read = read_start_picture_file(file, request.top_down ? row_order::top_down : row_order::bottom_up, picture);
    file_identity identity{};
    const bool known = identify_open_file(fileno(file), identity);
    std::fclose(file);
    if (!known) {
        std::printf("*** Failed to open mask picture %s\n", shown);
        return false;
    }
    input_files.push_back(identity);
    if (read) {
        read.role = "mask picture";
        read.file = request.picture;
        print_problem(read);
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

// Every input in the grid: a table's entries brought in by the edge rule,
// and, where `placing`, a field rounded once into a table (for operations
// that need cells: its sources as tableconvert makes them a table). The
// marks say which cells an edge rule decided; `rounded` counts the cells
// whose source was no whole cell.
std::vector<edge_marks> into_grid(std::vector<math_input>& inputs, edge_rule rule, bool placing, long& rounded) {
    std::vector<edge_marks> marks(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        math_input& input = inputs[i];
        if (!input.is_field) {
            bring_into_grid(input.table, rule, &marks[i]);
        } else if (placing) {
            edge_marks rounded_cells;
            input.table = place_field(input.field, rule, marks[i], rounded_cells);
            rounded += marked_cells(rounded_cells);
            input.is_field = false;
        }
    }
    return marks;
}

// The result, the line that says what was made, and the cells an edge
// rule decided.
struct made_table {
    math_table table;
    long decided = 0;
    long rounded = 0;
    bool from_fields = false;  // say the cells rounded
    // The operation's own figures.
    int compositions = 0;
    inversion_figures inversion;
    long from_a = 0;
};

// The operations on motions and moves, on exact positions: every input a
// field (a table's whole cells), the output rounded once.
made_table compute_on_fields(const math_request& request, std::vector<math_input>& inputs,
                             const std::vector<edge_marks>& marks, const std::vector<uint8_t>& grey) {
    const edge_rule rule = request.edges;
    std::vector<source_field> fields;
    for (size_t i = 0; i < inputs.size(); ++i) {
        fields.push_back(inputs[i].is_field ? std::move(inputs[i].field) : field_of_table(inputs[i].table, &marks[i]));
    }
    source_field result;
    made_table made;
    switch (request.operation) {
        case math_operation::mirror: result = mirror_field(fields[0], request.axis); break;
        case math_operation::shift: result = shift_field(fields[0], request.dx, request.dy, rule); break;
        case math_operation::scale: result = scale_field(fields[0], request.factor, rule); break;
        case math_operation::blend: result = blend_fields(fields[0], fields[1], request.share, rule); break;
        case math_operation::mask:
            result = mask_fields(fields[0], fields[1], grey, request.soft, request.seed, made.from_a);
            break;
        default: break;  // the others need cells: their fields were placed
    }
    edge_marks placed, rounded_cells;
    made.table = place_field(result, rule, placed, rounded_cells);
    made.decided = marked_cells(placed);
    made.rounded = marked_cells(rounded_cells);
    made.from_fields = true;
    return made;
}

made_table compute_on_tables(const math_request& request, const std::vector<math_input>& inputs,
                             const std::vector<edge_marks>& marks, const std::vector<uint8_t>& grey) {
    made_table made;
    const edge_rule rule = request.edges;
    const math_table& a = inputs[0].table;
    switch (request.operation) {
        case math_operation::repeat:
            made.table = repeat_table(a, request.times, made.compositions, &marks[0], &made.decided);
            break;
        case math_operation::invert:
            made.table = invert_table(a, rule, made.inversion, &marks[0]);
            made.decided = made.inversion.outside;
            break;
        case math_operation::mirror: made.table = mirror_table(a, request.axis, &marks[0], &made.decided); break;
        case math_operation::shift: made.table = shift_table(a, request.dx, request.dy, rule, made.decided, &marks[0]); break;
        case math_operation::scale: made.table = scale_table(a, request.factor, rule, made.decided, &marks[0]); break;
        case math_operation::blend:
            made.table = blend_tables(a, inputs[1].table, request.share, rule, made.decided, &marks[0], &marks[1]);
            break;
        case math_operation::mask:
            made.table = mask_tables(a, inputs[1].table, grey, request.soft, request.seed, made.from_a, &marks[0],
                                     &marks[1], &made.decided);
            break;
        default: break;
    }
    return made;
}

// What was made, in words: the operation's own figures.
std::string made_words(const math_request& request, const made_table& made) {
    switch (request.operation) {
        case math_operation::then:
            return "Composed " + plural(static_cast<long>(request.tables.size()), "table", "tables");
        case math_operation::repeat:
            return "Repeated 1 table " + plural(request.times, "time", "times") + " in " +
                   plural(made.compositions, "composition", "compositions");
        case math_operation::invert:
            return "Inverted 1 table: " + plural(made.inversion.named, "cell", "cells") + " named, " +
                   plural(made.inversion.borrowed, "cell", "cells") + " took a neighbour's offset";
        case math_operation::mirror: return std::string("Mirrored 1 table in ") + axis_word(request.axis);
        case math_operation::shift:
            return "Shifted 1 table by " + plural(request.dx, "column", "columns") + " and " +
                   plural(request.dy, "row", "rows");
        case math_operation::scale: return "Scaled every motion of 1 table by " + request.factor_text;
        case math_operation::blend:
            return "Blended " + request.share_text + "% of one table with " + request.rest_text + "% of another";
        case math_operation::mask:
            return std::string(request.soft ? "Masked softly: " : "Masked: ") + plural(made.from_a, "cell", "cells") +
                   " from the first table, " + std::to_string(TABLE_CELLS - made.from_a) + " from the second";
        case math_operation::compare:
        case math_operation::period: break;
    }
    return "";
}

// compare's status: 0 equal, COMPARE_DIFFERENT when they differ.
int compare_run(const math_request& request, const std::vector<math_input>& inputs) {
    const char* a = shown_name(request.tables[0].c_str());
    const char* b = shown_name(request.tables[1].c_str());
    std::printf("Comparing %s with %s\n", a, b);
    const table_comparison comparison = compare_tables(inputs[0].table, inputs[1].table);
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
                static_cast<unsigned>(inputs[0].table[first]), a, static_cast<unsigned>(inputs[1].table[first]), b);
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

// then's tables composed as they come, each in one pass (nothing is
// written before all are read), so that thousands of them take the memory
// of two; a field is rounded once into a table first.
bool compose_inputs(const math_request& request, made_table& made) {
    table_composer composer;
    composer.rule = request.edges;
    for (const std::string& name : request.tables) {
        // The identity's frame changes nothing: it is left out (all of
        // them identity: the identity).
        if (name == "identity" && (composer.started || &name != &request.tables.back())) continue;
        math_input input;
        if (!read_input(name, request, input)) return false;
        if (!input.is_field) {
            compose_next(composer, input.table);
            continue;
        }
        edge_marks marks, rounded_cells;
        math_table placed = place_field(input.field, request.edges, marks, rounded_cells);
        made.from_fields = true;
        compose_next(composer, placed, &marks, &rounded_cells);
    }
    made.table = composed_table(composer, made.decided, made.rounded);
    return true;
}

int run_request(const math_request& request) {
    const bool comparing = request.operation == math_operation::compare;
    const bool composing = request.operation == math_operation::then;
    const int cannot_use = exit_status(statuses_of(request), outcome::cannot_use);
    for (const std::string& line : request.ignored) std::printf("%s\n", line.c_str());
    // Every input is read and checked whole before any work.
    std::vector<uint8_t> grey;
    if (request.operation == math_operation::mask && !read_mask_picture(request, grey)) return cannot_use;
    made_table made;
    std::vector<math_input> inputs;
    if (composing) {
        if (!compose_inputs(request, made)) return cannot_use;
    } else {
        for (const std::string& name : request.tables) {
            inputs.emplace_back();
            if (!read_input(name, request, inputs.back())) return cannot_use;
        }
    }
    // compare and period take a table as it is; a field is rounded once.
    long rounded = 0;
    if (comparing || request.operation == math_operation::period) {
        for (math_input& input : inputs) {
            if (!input.is_field) continue;
            edge_marks marks, rounded_cells;
            input.table = place_field(input.field, request.edges, marks, rounded_cells);
        }
        if (comparing) return compare_run(request, inputs);
        return period_run(request, inputs[0].table);
    }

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
    if (!composing) {
        bool fields = false;
        for (const math_input& input : inputs) fields = fields || input.is_field;
        const bool needs_cells = request.operation == math_operation::repeat || request.operation == math_operation::invert;
        const std::vector<edge_marks> marks = into_grid(inputs, request.edges, needs_cells, rounded);
        made = fields && !needs_cells ? compute_on_fields(request, inputs, marks, grey)
                                      : compute_on_tables(request, inputs, marks, grey);
        made.rounded += rounded;
        made.from_fields = made.from_fields || fields;
    }
    if (!write_whole_table(output_place, made.table)) {
        print_write_error();
        return exit_status(RULE_STATUSES, outcome::write_failed);
    }
    print_done_line();
    const std::string rounded_words = made.from_fields ? plural(made.rounded, "cell", "cells") + " rounded, " : "";
    std::printf("%s; %s%s\n", made_words(request, made).c_str(), rounded_words.c_str(),
                outside_words(made.decided, request.edges).c_str());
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
