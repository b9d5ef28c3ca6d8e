// tablemath's argument reader and operations on arbitrary words and
// tables: the first line holds the words after the program's name,
// separated by spaces; the rest fills the two tables (two bytes an entry,
// repeated to fill them), the mask's grey and a field of positions. Every
// operation runs through its row as the program runs it, on tables and
// with a field among its inputs: every table made names a cell of the
// grid, the counts stay within the cells, and the laws that hold for every
// table hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_words.hpp"
#include "math_arguments.hpp"
#include "math_operations.hpp"
#include "table_algebra.hpp"

namespace {

// A table from the bytes, repeated as often as needed; any entry at all,
// those of 65280 and above included.
table_entries table_of(const uint8_t* data, size_t size, size_t offset) {
    table_entries table(TABLE_CELLS);
    if (size < 2) return identity_entries();
    for (size_t i = 0; i < table.size(); ++i) {
        const size_t at = (offset + 2 * i) % (size - 1);
        table[i] = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    }
    return table;
}

// Positions mostly near their cells, now and then any double at all (NaN,
// infinities, far outside the grid).
source_field field_of(const uint8_t* data, size_t size) {
    source_field field;
    field.column.resize(static_cast<size_t>(TABLE_CELLS));
    field.row.resize(static_cast<size_t>(TABLE_CELLS));
    field.decided.assign(static_cast<size_t>(TABLE_CELLS), 0);
    for (size_t i = 0; i < field.column.size(); ++i) {
        uint64_t bits = 0;
        for (size_t k = 0; k < 8 && size > 0; ++k) bits |= uint64_t{data[(i * 16 + k) % size]} << (8 * k);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        const bool wild = (bits & 0xFF) == 0x7F;
        field.column[i] = wild ? value : static_cast<double>(i % TABLE_WIDTH) + static_cast<double>(static_cast<int8_t>(bits >> 8)) / 8;
        field.row[i] = wild ? value : static_cast<double>(i / TABLE_WIDTH) + static_cast<double>(static_cast<int8_t>(bits >> 16)) / 8;
    }
    return field;
}

void require(bool holds) {
    if (!holds) std::abort();
}

void require_in_grid(const table_entries& table) {
    require(table.size() == static_cast<size_t>(TABLE_CELLS));
    for (uint16_t entry : table) require(entry < TABLE_CELLS);
}

void require_counts(const made_table& made) {
    require_in_grid(made.table);
    require(made.decided >= 0 && made.decided <= TABLE_CELLS && made.rounded >= 0 && made.rounded <= TABLE_CELLS);
}

// The tables of the run, as read: a, b, a, b, ...; with `field`, the first
// input a field.
struct fuzz_inputs {
    table_entries a, b;
    source_field field;
    bool with_field = false;
    std::vector<table_entries> given;  // the tables handed out, for then's law
    std::vector<math_input> held(size_t count) {
        std::vector<math_input> inputs(count);
        for (size_t i = 0; i < count; ++i) next(inputs[i]);
        return inputs;
    }
    void next(math_input& input) {
        if (with_field && given.empty()) {
            input.is_field = true;
            input.field = field;
            given.push_back(table_entries());
            return;
        }
        input.table = given.size() % 2 == 0 ? a : b;
        given.push_back(input.table);
    }
};

// Runs the operation through its row as the program does.
void run_through_row(const math_request& request, fuzz_inputs& tables, const std::vector<uint8_t>& grey) {
    const math_operation& operation = *request.operation;
    if (operation.as_read != nullptr) {
        made_table made;
        const input_reader read = [&](const std::string&, math_input& input) {
            tables.next(input);
            return true;
        };
        require(operation.as_read(request, read, made));
        require_counts(made);
        if (tables.with_field) return;
        require(made.rounded == 0);
        // The same table as composing the tables brought into the grid.
        table_entries expected;
        for (table_entries table : tables.given) {
            bring_into_grid(table, request.edges);
            expected = expected.empty() ? table : compose(expected, table);
        }
        require(tables.given.empty() || made.table == expected);
        return;
    }
    std::vector<math_input> inputs = tables.held(request.tables.size());
    if (operation.answer != nullptr) {
        const math_answer answer = answer_question(request, inputs);
        require(!answer.lines.empty() && answer.lines.back() == '\n');
        return;
    }
    require_counts(make_table(request, inputs, grey));
}

// Laws of single operations that hold for every table (in the grid).
void check_laws(const math_request& request, const table_entries& raw_a, const table_entries& a, const table_entries& b,
                const std::vector<uint8_t>& grey) {
    const std::string word = request.operation->word;
    long outside = 0;
    int compositions = 0;
    if (word == "repeat") {
        require_in_grid(repeat_table(a, request.times, compositions));
        require(compositions <= 24);  // squaring: at most 24 for N up to 10000 (8191)
    } else if (word == "invert") {
        inversion_figures figures;
        const table_entries inverse = invert_table(a, request.edges, figures);
        require(figures.named + figures.borrowed == TABLE_CELLS);
        // Where every cell is named, the table undoes its inverse.
        const table_entries undone = compose(a, inverse);
        for (int32_t s = 0; s < TABLE_CELLS && figures.named == TABLE_CELLS; ++s) require(undone[static_cast<size_t>(s)] == s);
    } else if (word == "mirror") {
        require(mirror_table(mirror_table(a, request.axis), request.axis) == a);
    } else if (word == "blend") {
        require(blend_tables(a, a, request.share, request.edges, outside) == a);
    } else if (word == "mask") {
        long from_a = 0;
        mask_tables(a, b, grey, request.soft, request.seed, from_a);
        require(from_a >= 0 && from_a <= TABLE_CELLS);
    } else if (word == "compare") {
        require((compare_tables(a, b).differing == 0) == (a == b));
    } else if (word == "period") {
        const table_period raw = period_of(raw_a);  // entries outside the grid as they are
        require(raw.cells_on_cycles >= raw.cycles && raw.longest_cycle <= raw.cells_on_cycles);
        // A short period is checked by its definition: lead-in + cycle
        // frames make the table of lead-in frames.
        const table_period period = period_of(a);
        long cycle = 0, lead_in = 0;
        if (period.fits_frames(300, cycle) && period.lead_in.size() <= 3 && (lead_in = std::stol(period.lead_in)) <= 300) {
            const table_entries at_lead_in = repeat_table(a, static_cast<int>(lead_in), compositions);
            require(repeat_table(a, static_cast<int>(lead_in + cycle), compositions) == at_lead_in);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t line_end = 0;
    while (line_end < size && data[line_end] != '\n') ++line_end;
    std::vector<std::string> words = words_of_bytes("tablemath", data, line_end, word_breaks::blanks);
    if (words.size() > 64) return 0;
    std::vector<char*> argv = argv_of(words);
    math_request request;
    math_refusal refusal;
    const argument_verdict verdict = read_math_arguments(static_cast<int>(words.size()), argv.data(), request, refusal);
    const std::string refused = refusal_text(refusal);
    // Every refusal, words that do not fit included, is a line of its own.
    if (verdict != argument_verdict::ok) {
        require(refused.rfind("*** ", 0) == 0 && refused.back() == '\n' &&
                refused.find('\n') == refused.size() - 1);
    }
    if (verdict != argument_verdict::ok) return 0;

    const uint8_t* rest = data + (line_end < size ? line_end + 1 : size);
    const size_t rest_size = size - static_cast<size_t>(rest - data);
    std::vector<uint8_t> grey(TABLE_CELLS, 0);
    for (size_t i = 0; i < grey.size() && rest_size > 0; ++i) grey[i] = rest[(i * 7) % rest_size];
    fuzz_inputs tables;
    tables.a = table_of(rest, rest_size, 0);
    tables.b = table_of(rest, rest_size, 1);
    tables.field = field_of(rest, rest_size);
    run_through_row(request, tables, grey);
    tables.with_field = true;
    tables.given.clear();
    run_through_row(request, tables, grey);

    table_entries a = tables.a, b = tables.b;
    const long outside_a = bring_into_grid(a, request.edges);
    bring_into_grid(b, request.edges);
    require(outside_a >= 0);
    require_in_grid(a);
    require_in_grid(b);
    check_laws(request, tables.a, a, b, grey);
    return 0;
}
