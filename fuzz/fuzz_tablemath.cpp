// tablemath's argument reader and operations on arbitrary words and
// tables: the first line holds the words after the program's name,
// separated by spaces; the rest fills the two tables (two bytes an entry,
// repeated to fill them) and the mask's grey. Every table made names a cell
// of the grid, and the laws that hold for every table hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_words.hpp"
#include "math_arguments.hpp"
#include "table_algebra.hpp"

namespace {

// A table from the bytes, repeated as often as needed; any entry at all,
// those of 65280 and above included.
math_table table_of(const uint8_t* data, size_t size, size_t offset) {
    math_table table(TABLE_CELLS);
    if (size < 2) return identity_entries();
    for (size_t i = 0; i < table.size(); ++i) {
        const size_t at = (offset + 2 * i) % (size - 1);
        table[i] = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    }
    return table;
}

void require_in_grid(const math_table& table) {
    if (table.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
    for (uint16_t entry : table) {
        if (entry >= TABLE_CELLS) std::abort();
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
    std::string problem;
    const argument_verdict verdict = read_math_arguments(static_cast<int>(words.size()), argv.data(), request, problem);
    if (verdict == argument_verdict::refused && (problem.rfind("*** ", 0) != 0 || problem.back() != '\n')) std::abort();
    if (verdict != argument_verdict::ok) return 0;

    const uint8_t* rest = data + (line_end < size ? line_end + 1 : size);
    const size_t rest_size = size - static_cast<size_t>(rest - data);
    math_table a = table_of(rest, rest_size, 0);
    math_table b = table_of(rest, rest_size, 1);
    const math_table raw_a = a;
    const long outside_a = bring_into_grid(a, request.edges);
    bring_into_grid(b, request.edges);
    if (outside_a < 0) std::abort();
    require_in_grid(a);
    require_in_grid(b);
    std::vector<uint8_t> grey(TABLE_CELLS, 0);
    for (size_t i = 0; i < grey.size() && rest_size > 0; ++i) grey[i] = rest[(i * 7) % rest_size];

    long outside = 0;
    int compositions = 0;
    inversion_figures figures;
    switch (request.operation) {
        case math_operation::then: {
            // As the run composes: the tables as read, one pass each; the
            // same table as composing them in the grid, counts in range.
            table_composer composer;
            composer.rule = request.edges;
            math_table first = raw_a, second = table_of(rest, rest_size, 1);
            compose_next(composer, first);
            compose_next(composer, second);
            long decided = 0, rounded = 0;
            const math_table composed = composed_table(composer, decided, rounded);
            if (composed != compose(a, b) || decided < 0 || decided > TABLE_CELLS || rounded != 0) std::abort();
            break;
        }
        case math_operation::repeat: {
            const math_table repeated = repeat_table(a, request.times, compositions);
            require_in_grid(repeated);
            if (compositions > 24) std::abort();  // squaring: at most 24 for N up to 10000 (8191)
            break;
        }
        case math_operation::invert: {
            const math_table inverse = invert_table(a, request.edges, figures);
            require_in_grid(inverse);
            if (figures.named + figures.borrowed != TABLE_CELLS) std::abort();
            // Where a cell is named, the table undoes its inverse there.
            const math_table undone = compose(a, inverse);
            for (int32_t s = 0; s < TABLE_CELLS && figures.named == TABLE_CELLS; ++s) {
                if (undone[static_cast<size_t>(s)] != s) std::abort();
            }
            break;
        }
        case math_operation::mirror:
            if (mirror_table(mirror_table(a, request.axis), request.axis) != a) std::abort();
            break;
        case math_operation::shift: require_in_grid(shift_table(a, request.dx, request.dy, request.edges, outside)); break;
        case math_operation::scale: require_in_grid(scale_table(a, request.factor, request.edges, outside)); break;
        case math_operation::blend: {
            require_in_grid(blend_tables(a, b, request.share, request.edges, outside));
            if (blend_tables(a, a, request.share, request.edges, outside) != a) std::abort();
            break;
        }
        case math_operation::mask: {
            long from_a = 0;
            require_in_grid(mask_tables(a, b, grey, request.soft, request.seed, from_a));
            if (from_a < 0 || from_a > TABLE_CELLS) std::abort();
            break;
        }
        case math_operation::compare: {
            const table_comparison comparison = compare_tables(a, b);
            if ((comparison.differing == 0) != (a == b)) std::abort();
            break;
        }
        case math_operation::period: {
            const table_period raw = period_of(raw_a);  // entries outside the grid as they are
            if (raw.cells_on_cycles < raw.cycles || raw.longest_cycle > raw.cells_on_cycles) std::abort();
            // In the grid, a short period is checked by its definition:
            // lead-in + cycle frames make the table of lead-in frames.
            const table_period period = period_of(a);
            long cycle = 0, lead_in = 0;
            if (period.fits_frames(300, cycle) && period.lead_in.size() <= 3 && (lead_in = std::stol(period.lead_in)) <= 300) {
                const math_table at_lead_in = repeat_table(a, static_cast<int>(lead_in), compositions);
                if (repeat_table(a, static_cast<int>(lead_in + cycle), compositions) != at_lead_in) std::abort();
            }
            break;
        }
    }
    if (outside < 0 || outside > TABLE_CELLS) std::abort();

    // The same operations on a field of exact positions (any doubles: NaN,
    // infinities, far outside the grid), rounded once into a table in the
    // grid, its counts within the grid.
    source_field field;
    field.column.resize(static_cast<size_t>(TABLE_CELLS));
    field.row.resize(static_cast<size_t>(TABLE_CELLS));
    field.decided.assign(static_cast<size_t>(TABLE_CELLS), 0);
    for (size_t i = 0; i < field.column.size(); ++i) {
        uint64_t bits = 0;
        for (size_t k = 0; k < 8 && rest_size > 0; ++k) bits |= uint64_t{rest[(i * 16 + k) % rest_size]} << (8 * k);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Mostly near the cell, now and then anything at all.
        const bool wild = (bits & 0xFF) == 0x7F;
        field.column[i] = wild ? value : static_cast<double>(i % TABLE_WIDTH) + static_cast<double>(static_cast<int8_t>(bits >> 8)) / 8;
        field.row[i] = wild ? value : static_cast<double>(i / TABLE_WIDTH) + static_cast<double>(static_cast<int8_t>(bits >> 16)) / 8;
    }
    const source_field other = field_of_table(b);
    long from_a = 0;
    source_field result = field;
    switch (request.operation) {
        case math_operation::scale: result = scale_field(field, request.factor, request.edges); break;
        case math_operation::blend: result = blend_fields(field, other, request.share, request.edges); break;
        case math_operation::mirror: result = mirror_field(field, request.axis); break;
        case math_operation::shift: result = shift_field(field, request.dx, request.dy, request.edges); break;
        case math_operation::mask: result = mask_fields(field, other, grey, request.soft, request.seed, from_a); break;
        default: break;  // the others round a field once first: the field as it is
    }
    edge_marks decided, rounded;
    require_in_grid(place_field(result, request.edges, decided, rounded));
    if (marked_cells(decided) > TABLE_CELLS || marked_cells(rounded) > TABLE_CELLS) std::abort();
    return 0;
}
