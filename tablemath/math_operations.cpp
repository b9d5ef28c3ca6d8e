// The rows of tablemath's operations and each one's words and work; the
// algebra itself is in the core (table_algebra.hpp).
#include "math_operations.hpp"

#include <cstdio>
#include <cstring>
#include <utility>

#include "console.hpp"

namespace {

// Only exactly 1 takes the singular: 0 and negative counts take the plural, so a shift by -1 reads
// "-1 columns".
std::string plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// --- reading an operation's words ---------------------------------------------

problem read_count(char** words, math_request& request) { return read_repeat_count(words[0], request.times); }

problem read_axis(char** words, math_request& request) { return read_mirror_axis(words[0], request.axis); }

problem read_shift(char** words, math_request& request) {
    // The first problem ends the reading: when the columns are refused, the rows are not looked at
    // and dy keeps its default.
    if (problem found = read_shift_columns(words[0], request.dx)) return found;
    return read_shift_rows(words[1], request.dy);
}

problem read_factor(char** words, math_request& request) {
    if (problem found = read_scale_factor(words[0], request.factor)) return found;
    // Kept as typed for scaled_words, so the message repeats the user's own spelling of the
    // factor.
    request.factor_text = words[0];
    return no_problem();
}

problem read_share(char** words, math_request& request) {
    if (problem found = read_blend_share(words[0], request.share)) return found;
    const decimal_number& share = request.share;
    // Both texts are made from the number and not from the typed word.
    request.share_text = decimal_text(share);
    // The rest is taken over the same denominator, so it is exact and has as many decimals as the
    // share: 12.5 is 125/10, the rest (1000 - 125)/10, written "87.5".
    request.rest_text = decimal_text({100 * share.denominator - share.numerator, share.denominator});
    return no_problem();
}

problem read_picture(char** words, math_request& request) {
    request.picture = words[0];
    return no_problem();
}

// --- the work ----------------------------------------------------------------

// then's tables composed as they come, each in one pass (nothing is
// written before all are read), so that thousands of them take the memory
// of two; a field is rounded once into a table first.
bool compose_as_read(const math_request& request, const input_reader& read, made_table& made) {
    table_composer composer;
    composer.rule = request.edges;
    // One input for all: its table's memory, once read into, is read into
    // again (composing swaps it with what was composed so far).
    math_input input;
    for (const std::string& name : request.tables) {
        // The identity's frame changes nothing: it is left out (all of
        // them identity: the identity).
        if (name == "identity" && (composer.started || &name != &request.tables.back())) continue;
        // The input is used again for every name, so a field read before would otherwise make the
        // next table look like a field.
        input.is_field = false;
        if (!read(name, input)) return false;
        if (!input.is_field) {
            compose_next(composer, input.table);
            continue;
        }
        // New marks for each field, handed to the composer with the placed table, so that cells
        // decided by the edge rule or rounded here can still be counted in the result.
        edge_marks marks, rounded_cells;
        table_entries placed = place_field(input.field, request.edges, marks, rounded_cells);
        made.from_fields = true;
        compose_next(composer, placed, &marks, &rounded_cells);
    }
    // The counts come from the composer at the end, not from sums over the inputs.
    made.table = composed_table(composer, made.decided, made.rounded);
    return true;
}

using tables_in = std::vector<table_entries>&;
using marks_in = const std::vector<edge_marks>&;
using grey_in = const std::vector<uint8_t>&;
using fields_in = const std::vector<source_field>&;

// This and the functions like it below share one signature, so that make_table can call whichever
// the row names; what an operation does not need stays unnamed. The tables come already brought
// into the grid, with marks[i] belonging to tables[i], and may be used up.
void repeat_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    made.table = repeat_table(tables[0], request.times, made.figures.compositions, &marks[0], &made.decided);
}

void invert_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    made.table = invert_table(tables[0], request.edges, made.figures.inversion, &marks[0]);
    // For an inversion the decided cells are those its own figures count as outside.
    made.decided = made.figures.inversion.outside;
}

void mirror_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    // Works in the input's own memory, so the table is moved out only afterwards; moving it first
    // would leave nothing to mirror.
    made.decided = mirror_in_place(tables[0], request.axis, &marks[0]);
    made.table = std::move(tables[0]);
}

// The counterpart of mirror_tables for fields. Functions of this kind return a field and leave the
// rounding and the counts of cells to make_on_fields.
source_field mirror_fields(const math_request& request, fields_in fields, grey_in, operation_figures&) {
    return mirror_field(fields[0], request.axis);
}

void shift_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    made.table = shift_table(tables[0], request.dx, request.dy, request.edges, made.decided, &marks[0]);
}

source_field shift_fields(const math_request& request, fields_in fields, grey_in, operation_figures&) {
    return shift_field(fields[0], request.dx, request.dy, request.edges);
}

void scale_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    made.table = scale_table(tables[0], request.factor, request.edges, made.decided, &marks[0]);
}

source_field scale_fields(const math_request& request, fields_in fields, grey_in, operation_figures&) {
    return scale_field(fields[0], request.factor, request.edges);
}

// The order of the tables matters: the share belongs to tables[0], and tables[1] gets what is left
// of 100.
void blend_two_tables(const math_request& request, tables_in tables, marks_in marks, grey_in, made_table& made) {
    made.table = blend_tables(tables[0], tables[1], request.share, request.edges, made.decided, &marks[0], &marks[1]);
}

source_field blend_two_fields(const math_request& request, fields_in fields, grey_in, operation_figures&) {
    return blend_fields(fields[0], fields[1], request.share, request.edges);
}

void mask_two_tables(const math_request& request, tables_in tables, marks_in marks, grey_in grey, made_table& made) {
    // A's table is overwritten with the result, which saves a third table. The call also fills in
    // from_a, which masked_words and masked_json report.
    made.decided = mask_in_place(tables[0], tables[1], grey, request.soft, request.seed, made.figures.from_a, &marks[0],
                                 &marks[1]);
    made.table = std::move(tables[0]);
}

source_field mask_two_fields(const math_request& request, fields_in fields, grey_in grey, operation_figures& figures) {
    // Fills the same from_a figure as the table version, so the message and the JSON members do
    // not depend on which of the two ran.
    return mask_fields(fields[0], fields[1], grey, request.soft, request.seed, figures.from_a);
}

// --- questions ---------------------------------------------------------------

std::string two_decimals(double value) {
    char text[64];
    // Bounded by the buffer's size: a longer number would be cut, not written past its end.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Builds the printed lines and the JSON members side by side from one comparison, so that they
// cannot disagree. Tables are compared with their entries as read, and fields after
// answer_question has placed them.
math_answer compare_answer(const math_request& request, const std::vector<table_entries>& tables) {
    const std::string a = shown_name(request.tables[0].c_str()), b = shown_name(request.tables[1].c_str());
    const table_comparison comparison = compare_tables(tables[0], tables[1]);
    math_answer answer;
    answer.lines = "Comparing " + a + " with " + b + "\n";
    answer.lines += "Cells that differ: " + std::to_string(comparison.differing) + " of " + std::to_string(TABLE_CELLS) + "\n";
    json_member(answer.json, "equal", comparison.differing == 0);
    json_member_integer(answer.json, "cells", TABLE_CELLS);
    json_member_integer(answer.json, "differing", comparison.differing);
    if (comparison.differing == 0) {
        answer.lines += "The tables are equal.\n";
        // Equal tables have no distance and no first cell. The members are still written, as null,
        // so the object has the same keys in both cases.
        json_member(answer.json, "mean_distance", nullptr);
        json_member(answer.json, "longest_distance", nullptr);
        json_member(answer.json, "first", nullptr);
        return answer;
    }
    // Set only here, past the return for equal tables, so it agrees with "equal" being false.
    answer.differ = true;
    answer.lines += "Distance between the cells they name: mean " + two_decimals(comparison.mean_distance) +
                    " cells, longest " + two_decimals(comparison.longest_distance) + " cells\n";
    // Valid as an index only because at least one cell differs by now.
    const size_t first = static_cast<size_t>(comparison.first);
    // Cells are numbered row by row, so the remainder is the column and the quotient the row: cell
    // 2 * TABLE_WIDTH + 5 is column 5 in row 2.
    answer.lines += "First differing cell: " + std::to_string(comparison.first) + " (column " +
                    std::to_string(comparison.first % TABLE_WIDTH) + ", row " +
                    std::to_string(comparison.first / TABLE_WIDTH) + "), naming " + std::to_string(tables[0][first]) +
                    " in " + a + " and " + std::to_string(tables[1][first]) + " in " + b + "\n";
    json_member(answer.json, "mean_distance", comparison.mean_distance);
    json_member(answer.json, "longest_distance", comparison.longest_distance);
    json_answer cell;
    json_member_integer(cell, "cell", comparison.first);
    json_member_integer(cell, "column", comparison.first % TABLE_WIDTH);
    json_member_integer(cell, "row", comparison.first / TABLE_WIDTH);
    json_member_integer(cell, "in_first", tables[0][first]);
    json_member_integer(cell, "in_second", tables[1][first]);
    json_member(answer.json, "first", cell);
    return answer;
}

// The period of the table as it is: an entry outside the grid turns its
// cell black for good, as the previews draw it.
math_answer period_answer(const math_request& request, const std::vector<table_entries>& tables) {
    const table_period period = period_of(tables[0]);
    math_answer answer;
    answer.lines = "Period of " + std::string(shown_name(request.tables[0].c_str())) + "\n";
    // The lengths are text, so the singular is found by comparing with "1"; plural takes a number
    // and cannot serve here.
    answer.lines += "Lead-in: " + period.lead_in + (period.lead_in == "1" ? " frame\n" : " frames\n");
    answer.lines += "Cycle: " + period.cycle + (period.cycle == "1" ? " frame\n" : " frames\n");
    answer.lines += "Cycles of the cells: " + std::to_string(period.cycles) + ", holding " +
                    std::to_string(period.cells_on_cycles) + " of " + std::to_string(TABLE_CELLS) + " cells, the longest " +
                    plural(period.longest_cycle, "cell", "cells") + " long\n";
    // The lead-in and the cycle as text: they may have hundreds of digits.
    json_member(answer.json, "lead_in", period.lead_in);
    json_member(answer.json, "cycle", period.cycle);
    json_member_integer(answer.json, "cycles", period.cycles);
    json_member_integer(answer.json, "cells_on_cycles", period.cells_on_cycles);
    json_member_integer(answer.json, "longest_cycle", period.longest_cycle);
    return answer;
}

// --- what was made -------------------------------------------------------------

std::string composed_words(const math_request& request, const operation_figures&) {
    // Counts the names given, including any identity that compose_as_read left out.
    return "Composed " + plural(static_cast<long>(request.tables.size()), "table", "tables");
}

std::string repeated_words(const math_request& request, const operation_figures& figures) {
    return "Repeated 1 table " + plural(request.times, "time", "times") + " in " +
           plural(figures.compositions, "composition", "compositions");
}

std::string inverted_words(const math_request&, const operation_figures& figures) {
    return "Inverted 1 table: " + plural(figures.inversion.named, "cell", "cells") + " named, " +
           plural(figures.inversion.borrowed, "cell", "cells") + " took a neighbour's offset";
}

std::string mirrored_words(const math_request& request, const operation_figures&) {
    return std::string("Mirrored 1 table in ") + mirror_axis_word(request.axis);
}

std::string shifted_words(const math_request& request, const operation_figures&) {
    return "Shifted 1 table by " + plural(request.dx, "column", "columns") + " and " + plural(request.dy, "row", "rows");
}

std::string scaled_words(const math_request& request, const operation_figures&) {
    // Uses the factor as typed, while scaled_json gives its value as a number.
    return "Scaled every motion of 1 table by " + request.factor_text;
}

std::string blended_words(const math_request& request, const operation_figures&) {
    return "Blended " + request.share_text + "% of one table with " + request.rest_text + "% of another";
}

std::string masked_words(const math_request& request, const operation_figures& figures) {
    // A cell comes from one table or the other, so only A's count is kept and B's is the remainder
    // of TABLE_CELLS.
    return std::string(request.soft ? "Masked softly: " : "Masked: ") + plural(figures.from_a, "cell", "cells") +
           " from the first table, " + std::to_string(TABLE_CELLS - figures.from_a) + " from the second";
}

// --- what was made, as members of the JSON object ----------------------------

void composed_json(const math_request& request, const operation_figures&, json_answer& answer) {
    json_member_integer(answer, "tables", request.tables.size());
}

void repeated_json(const math_request& request, const operation_figures& figures, json_answer& answer) {
    json_member_integer(answer, "times", request.times);
    json_member_integer(answer, "compositions", figures.compositions);
}

void inverted_json(const math_request&, const operation_figures& figures, json_answer& answer) {
    json_member_integer(answer, "named", figures.inversion.named);
    json_member_integer(answer, "borrowed", figures.inversion.borrowed);
}

void mirrored_json(const math_request& request, const operation_figures&, json_answer& answer) {
    json_member(answer, "axis", mirror_axis_word(request.axis));
}

void shifted_json(const math_request& request, const operation_figures&, json_answer& answer) {
    json_member_integer(answer, "columns", request.dx);
    json_member_integer(answer, "rows", request.dy);
}

// For JSON numbers only. The operations work with the exact fraction, since a double cannot hold
// most decimals exactly: 1/10 is already rounded.
double value_of(decimal_number number) {
    return static_cast<double>(number.numerator) / static_cast<double>(number.denominator);
}

void scaled_json(const math_request& request, const operation_figures&, json_answer& answer) {
    json_member(answer, "factor", value_of(request.factor));
}

void blended_json(const math_request& request, const operation_figures&, json_answer& answer) {
    json_member(answer, "share", value_of(request.share));
}

void masked_json(const math_request& request, const operation_figures& figures, json_answer& answer) {
    json_member(answer, "soft", request.soft);
    // The same split as in masked_words: the two members add up to TABLE_CELLS.
    json_member_integer(answer, "from_first", figures.from_a);
    json_member_integer(answer, "from_second", TABLE_CELLS - figures.from_a);
}

}  // namespace

const std::vector<math_operation>& math_operations() {
    using out = operation_output;
    // In each row exactly one of as_read, on_tables and answer is set, and it decides how the
    // operation is run; on_fields stands only beside on_tables, for work that can keep exact
    // positions. A row with an output needs made_words, which made_json calls without a test. The
    // order of the rows is the order in the usage text, the list of operations and the
    // completions. The vector is static and never changed, so pointers to its rows stay valid.
    static const std::vector<math_operation> operations = {
        {.word = "then", .arguments = "A B [C ...]", .summary = "A's frame, then B's, ... in one table (output by -o)",
         .tables = -1, .words_before = 0, .takes = nullptr, .output = out::by_option, .reads_picture = false, .read_words = nullptr,
         .as_read = compose_as_read, .on_tables = nullptr, .on_fields = nullptr, .answer = nullptr,
         .made_words = composed_words, .made_json = composed_json, .statuses = &RULE_STATUSES},
        {.word = "repeat", .arguments = "N A", .summary = "N frames of A in one table, N = 1..10000", .tables = 1,
         .words_before = 1, .takes = "a count", .output = out::last_word, .reads_picture = false, .read_words = read_count,
         .as_read = nullptr, .on_tables = repeat_tables, .on_fields = nullptr, .answer = nullptr,
         .made_words = repeated_words, .made_json = repeated_json, .statuses = &RULE_STATUSES},
        {.word = "invert", .arguments = "A", .summary = "undoes A where it can", .tables = 1, .words_before = 0, .takes = nullptr,
         .output = out::last_word, .reads_picture = false, .read_words = nullptr, .as_read = nullptr,
         .on_tables = invert_tables, .on_fields = nullptr, .answer = nullptr, .made_words = inverted_words, .made_json = inverted_json,
         .statuses = &RULE_STATUSES},
        {.word = "mirror", .arguments = "x|y|xy A", .summary = "A in a mirror: columns (x), rows (y) or both flipped",
         .tables = 1, .words_before = 1, .takes = "an axis (x, y or xy)", .output = out::last_word, .reads_picture = false, .read_words = read_axis,
         .as_read = nullptr, .on_tables = mirror_tables, .on_fields = mirror_fields, .answer = nullptr,
         .made_words = mirrored_words, .made_json = mirrored_json, .statuses = &RULE_STATUSES},
        {.word = "shift", .arguments = "DX DY A", .summary = "A moved DX columns right and DY rows up the screen",
         .tables = 1, .words_before = 2, .takes = "columns, rows", .output = out::last_word, .reads_picture = false, .read_words = read_shift,
         .as_read = nullptr, .on_tables = shift_tables, .on_fields = shift_fields, .answer = nullptr,
         .made_words = shifted_words, .made_json = shifted_json, .statuses = &RULE_STATUSES},
        {.word = "scale", .arguments = "K A", .summary = "every motion K times as long, K = -100..100", .tables = 1,
         .words_before = 1, .takes = "a factor", .output = out::last_word, .reads_picture = false, .read_words = read_factor,
         .as_read = nullptr, .on_tables = scale_tables, .on_fields = scale_fields, .answer = nullptr,
         .made_words = scaled_words, .made_json = scaled_json, .statuses = &RULE_STATUSES},
        {.word = "blend", .arguments = "P A B", .summary = "P% of A's motion and (100 - P)% of B's, P = 0..100",
         .tables = 2, .words_before = 1, .takes = "a share", .output = out::last_word, .reads_picture = false, .read_words = read_share,
         .as_read = nullptr, .on_tables = blend_two_tables, .on_fields = blend_two_fields, .answer = nullptr,
         .made_words = blended_words, .made_json = blended_json, .statuses = &RULE_STATUSES},
        {.word = "mask", .arguments = "PICTURE.png A B", .summary = "A where the picture is light, B elsewhere",
         .tables = 2, .words_before = 1, .takes = "a picture", .output = out::last_word, .reads_picture = true, .read_words = read_picture,
         .as_read = nullptr, .on_tables = mask_two_tables, .on_fields = mask_two_fields, .answer = nullptr,
         .made_words = masked_words, .made_json = masked_json, .statuses = &RULE_STATUSES},
        {.word = "compare", .arguments = "A B", .summary = "how two tables differ: status 0 equal, 1 not, 2 trouble",
         .tables = 2, .words_before = 0, .takes = nullptr, .output = out::none, .reads_picture = false, .read_words = nullptr,
         .as_read = nullptr, .on_tables = nullptr, .on_fields = nullptr, .answer = compare_answer,
         .made_words = nullptr, .made_json = nullptr, .statuses = &COMPARE_STATUSES},
        {.word = "period", .arguments = "A", .summary = "after how many frames A's animation repeats", .tables = 1,
         .words_before = 0, .takes = nullptr, .output = out::none, .reads_picture = false, .read_words = nullptr, .as_read = nullptr,
         .on_tables = nullptr, .on_fields = nullptr, .answer = period_answer, .made_words = nullptr, .made_json = nullptr,
         .statuses = &RULE_STATUSES},
    };
    return operations;
}

const math_operation* operation_of_word(const char* word) {
    // The whole word has to match, in the same case; abbreviations are not found.
    for (const math_operation& operation : math_operations()) {
        if (std::strcmp(word, operation.word) == 0) return &operation;
    }
    return nullptr;
}

std::string operation_list() {
    const std::vector<math_operation>& operations = math_operations();
    std::string text;
    for (size_t i = 0; i < operations.size(); ++i) {
        // The last name gets " or " and the others a comma: "then, repeat, ... compare or period".
        if (i > 0) text += i + 1 == operations.size() ? " or " : ", ";
        text += operations[i].word;
    }
    return text;
}

// The text for a wrong number of words, in the order in which they are typed. For shift it is
// "columns, rows, one table and an output", or with -o "columns, rows and one table (the output by
// -o)".
std::string operands_wanted(const math_operation& operation, bool gave_output) {
    std::vector<std::string> wanted;
    if (operation.takes != nullptr) wanted.emplace_back(operation.takes);
    wanted.emplace_back(operation.tables < 0 ? "two tables or more" : operation.tables == 1 ? "one table" : "two tables");
    // The same condition as in read_operation: the two must agree, or the message would ask for
    // words that the count does not expect.
    const bool output_word = operation.output == operation_output::last_word && !gave_output;
    if (output_word) wanted.emplace_back("an output");
    std::string text;
    for (size_t i = 0; i < wanted.size(); ++i) text += (i == 0 ? "" : i + 1 == wanted.size() ? " and " : ", ") + wanted[i];
    // Questions have no output at all, so they get no hint about -o.
    if (operation.output != operation_output::none && !output_word) text += " (the output by -o)";
    return text;
}

std::string operation_usage() {
    std::string text;
    for (const math_operation& operation : math_operations()) {
        std::string words = std::string(operation.word) + " " + operation.arguments;
        // Pads to 20 columns so that the dashes line up; "invert A" gets 12 spaces. The test is
        // needed because resize would cut a longer text short.
        if (words.size() < 20) words.resize(20, ' ');
        text += "  " + words + " - " + operation.summary + "\n";
    }
    return text;
}

const program_statuses& statuses_of(const math_request& request) {
    // Without a known operation the common statuses apply. read_math_arguments looks the operation
    // up even when an option is refused, so compare keeps its own statuses then.
    return request.operation != nullptr ? *request.operation->statuses : RULE_STATUSES;
}

namespace {

// Every input in the grid: a table's entries brought in by the edge rule,
// and, where `placing`, a field rounded once into a table (for operations
// that need cells: its sources as tableconvert makes them a table). The
// marks say which cells an edge rule decided; `rounded` counts the cells
// whose source was no whole cell.
std::vector<edge_marks> into_grid(std::vector<math_input>& inputs, edge_rule rule, bool placing, long& rounded) {
    // One entry for each input, in the same order. A field that is not placed leaves its entry
    // empty.
    std::vector<edge_marks> marks(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        math_input& input = inputs[i];
        if (!input.is_field) {
            // Changes the entries in place; afterwards only the marks tell which of them the edge
            // rule decided.
            bring_into_grid(input.table, rule, &marks[i]);
        } else if (placing) {
            edge_marks rounded_cells;
            input.table = place_field(input.field, rule, marks[i], rounded_cells);
            // Added up over the inputs, so a cell rounded in two of them counts twice.
            rounded += marked_cells(rounded_cells);
            // The input is a plain table from here on. Whoever needs to know that it was a field
            // has to look before this call, as make_table does.
            input.is_field = false;
        }
    }
    return marks;
}

// The operation on exact positions: every input a field (a table's whole
// cells), the output rounded once.
made_table make_on_fields(const math_request& request, std::vector<math_input>& inputs,
                          const std::vector<edge_marks>& marks, const std::vector<uint8_t>& grey) {
    std::vector<source_field> fields;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // A field is moved out of its input, which must not be read again. A table becomes a field
        // together with its marks, so its cells decided by the edge rule are not forgotten.
        fields.push_back(inputs[i].is_field ? std::move(inputs[i].field) : field_of_table(inputs[i].table, &marks[i]));
    }
    made_table made;
    const source_field result = request.operation->on_fields(request, fields, grey, made.figures);
    // The only rounding on this path. Rounding the inputs as well would add their errors to the
    // result's, which is why into_grid leaves fields alone when on_fields exists.
    edge_marks placed, rounded_cells;
    made.table = place_field(result, request.edges, placed, rounded_cells);
    made.decided = marked_cells(placed);
    made.rounded = marked_cells(rounded_cells);
    made.from_fields = true;
    return made;
}

}  // namespace

// For operations whose row has on_tables; "then" and the questions leave it null and are run
// through as_read and answer instead. The inputs are used up: their tables and fields are moved
// out.
made_table make_table(const math_request& request, std::vector<math_input>& inputs, const std::vector<uint8_t>& grey) {
    const math_operation& operation = *request.operation;
    bool fields = false;
    // Has to come before into_grid, which clears is_field on the fields it places.
    for (const math_input& input : inputs) fields = fields || input.is_field;
    long rounded = 0;
    // Fields are placed as tables only where the operation has no on_fields, as with repeat and
    // invert.
    const std::vector<edge_marks> marks = into_grid(inputs, request.edges, operation.on_fields == nullptr, rounded);
    made_table made;
    // One field among the inputs is enough to work on exact positions: blending a table with a
    // flow turns the table into a field. With tables alone the work stays on whole cells.
    if (fields && operation.on_fields != nullptr) {
        made = make_on_fields(request, inputs, marks, grey);
    } else {
        std::vector<table_entries> tables;
        for (math_input& input : inputs) tables.push_back(std::move(input.table));
        operation.on_tables(request, tables, marks, grey, made);
    }
    // Added after the work, because make_on_fields replaces made as a whole. On that path nothing
    // was placed beforehand and the sum is 0.
    made.rounded += rounded;
    // repeat and invert do not know that their table was once a field, so it is noted here for
    // them.
    made.from_fields = made.from_fields || fields;
    return made;
}

// For rows with an answer. A field becomes a table by the edge rule, while a table keeps its
// entries as read, even those outside the grid; make_table would bring them in first. The inputs'
// tables are moved out.
math_answer answer_question(const math_request& request, std::vector<math_input>& inputs) {
    std::vector<table_entries> tables;
    for (math_input& input : inputs) {
        if (input.is_field) {
            // Needed by the call only: answers do not report decided or rounded cells.
            edge_marks marks, rounded_cells;
            input.table = place_field(input.field, request.edges, marks, rounded_cells);
        }
        tables.push_back(std::move(input.table));
    }
    return request.operation->answer(request, tables);
}

namespace {

// What every object says: the operation, its words, its inputs.
json_answer asked_json(const math_request& request) {
    json_answer answer;
    json_member(answer, "program", "tablemath");
    json_member(answer, "operation", request.operation->word);
    json_member(answer, "words", request.words);
    json_member(answer, "tables", request.tables);
    // Only mask reads a picture; for the other operations the two members are left out instead of
    // being written empty.
    if (request.operation->reads_picture) {
        json_member(answer, "picture", request.picture);
        json_member(answer, "fitting", request.fitting == frame_fitting::cover ? "cover" : "fit");
    }
    json_member(answer, "edges", edge_rule_word(request.edges));
    return answer;
}

}  // namespace

std::string made_json(const math_request& request, const made_table& made) {
    const math_operation& operation = *request.operation;
    json_answer answer = asked_json(request);
    json_member(answer, "output", request.output);
    // The same sentence as in the plain output, from the same function and figures. Questions have
    // no made_words, so this must not be called for them.
    json_member(answer, "made", operation.made_words(request, made.figures));
    // Members particular to the operation go into an object of their own, so their names cannot
    // clash with the common ones; the counts of cells below are kept apart in the same way.
    json_answer figures;
    if (operation.made_json != nullptr) operation.made_json(request, made.figures, figures);
    json_member(answer, "figures", figures);
    json_answer cells;
    json_member_integer(cells, "decided", made.decided);
    json_member_integer(cells, "rounded", made.rounded);
    json_member(cells, "from_fields", made.from_fields);
    json_member(answer, "cells", cells);
    return json_text(answer);
}

// Takes the members that the answer function collected and leaves out its printed lines. There is
// no "output" member, as a question writes no table.
std::string answer_json(const math_request& request, const math_answer& answer) {
    json_answer object = asked_json(request);
    json_member(object, "answer", answer.json);
    return json_text(object);
}
