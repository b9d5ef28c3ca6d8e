// The grid and its marks, composing (then, repeat) and comparing tables.
#include <algorithm>
#include <memory>

#include "algebra_parts.hpp"
#include "maths/maths.hpp"

table_entries identity_entries() {
    table_entries table(CELLS);
    for (size_t i = 0; i < CELLS; ++i) table[i] = static_cast<uint16_t>(i);
    return table;
}

namespace {

// Whether some entry names no cell of the grid (65280 and above). Tables
// seldom hold one, so every table is asked, in one pass without a branch
// that the compiler makes wide: the largest entry.
bool names_outside(const table_entries& table) {
    uint16_t largest = 0;
    for (const uint16_t entry : table) largest = entry > largest ? entry : largest;
    return largest >= TABLE_CELLS;
}

}  // namespace

uint16_t fit_position(int x, int y, uint16_t own, edge_rule rule, long& outside) {
    if (x >= 0 && x < TABLE_WIDTH && y >= 0 && y < TABLE_HEIGHT) return index_of(x, y);
    ++outside;
    switch (rule) {
        case edge_rule::wrap: return index_of(wrap_into(x, TABLE_WIDTH), wrap_into(y, TABLE_HEIGHT));
        case edge_rule::clamp:
            return index_of(std::clamp(x, 0, TABLE_WIDTH - 1), std::clamp(y, 0, TABLE_HEIGHT - 1));
        case edge_rule::zero: return 0;
        case edge_rule::self: return own;
    }
    return own;
}

long bring_into_grid(table_entries& table, edge_rule rule, edge_marks* marks) {
    long outside = 0;
    if (marks != nullptr) marks->clear();  // left empty while no entry is outside
    if (!names_outside(table)) return 0;
    if (marks != nullptr) marks->assign(CELLS, 0);
    for (size_t i = 0; i < CELLS; ++i) {
        const uint16_t entry = table[i];
        if (entry < TABLE_CELLS) continue;
        table[i] = fit_position(cell_column(entry), cell_row(entry), static_cast<uint16_t>(i), rule, outside);
        if (marks != nullptr) (*marks)[i] = 1;
    }
    return outside;
}

long marked_cells(const edge_marks& marks) { return static_cast<long>(std::count(marks.begin(), marks.end(), 1)); }

edge_marks marks_or_none(const edge_marks* marks) { return live(marks) != nullptr ? *marks : edge_marks(CELLS, 0); }

table_entries compose(const table_entries& first, const table_entries& second) {
    table_entries result(CELLS);
    for (size_t i = 0; i < CELLS; ++i) result[i] = first[second[i]];
    return result;
}

namespace {

// An entry and its mark in one word, so that composing looks both up at
// once: the entry in the low 16 bits, the mark above them.
constexpr uint32_t DECIDED = uint32_t{1} << 16;
constexpr uint32_t ROUNDED = uint32_t{1} << 17;
constexpr uint32_t ENTRY = DECIDED - 1;
constexpr uint32_t MARKS = DECIDED | ROUNDED;

// first[second]: each cell's entry and mark from the cell second names,
// the cell marked also where second's own entry was decided.
void compose_marked(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second, std::vector<uint32_t>& result) {
    result.resize(CELLS);
    for (size_t i = 0; i < CELLS; ++i) result[i] = first[second[i] & ENTRY] | (second[i] & MARKS);
}

std::vector<uint32_t> marked_entries(const table_entries& table, const edge_marks* marks) {
    marks = live(marks);
    std::vector<uint32_t> packed(CELLS);
    for (size_t i = 0; i < CELLS; ++i) packed[i] = table[i] | (marks != nullptr && (*marks)[i] != 0 ? DECIDED : 0);
    return packed;
}

table_entries entries_of(const std::vector<uint32_t>& packed, long& decided, long& rounded) {
    table_entries table(CELLS);
    decided = rounded = 0;
    for (size_t i = 0; i < CELLS; ++i) {
        table[i] = static_cast<uint16_t>(packed[i] & ENTRY);
        decided += (packed[i] & DECIDED) != 0;
        rounded += (packed[i] & ROUNDED) != 0;
    }
    return table;
}

}  // namespace

void compose_next(table_composer& composer, table_entries& table, const edge_marks* decided,
                  const edge_marks* rounded) {
    decided = live(decided);
    rounded = live(rounded);
    const bool first = !composer.started;
    composer.started = true;
    const bool outside = names_outside(table);
    if (!outside && decided == nullptr && rounded == nullptr && composer.packed.empty()) {
        // No marks so far, none here: the entries alone, looked up in place.
        if (!first) {
            const uint16_t* before = composer.composed.data();
            for (size_t i = 0; i < CELLS; ++i) table[i] = before[table[i]];
        }
        composer.composed.swap(table);
        return;
    }
    // Marks from now on: entry and marks in one word, in one pass: the
    // entry as read, into the grid, looked up in what was composed so far.
    if (composer.packed.empty() && !first) composer.packed = marked_entries(composer.composed, nullptr);
    std::vector<uint32_t> into(CELLS);
    const uint32_t* before = composer.packed.data();
    long left = 0;
    for (size_t i = 0; i < CELLS; ++i) {
        uint32_t entry = table[i];
        uint32_t mark = (marked(decided, i) ? DECIDED : 0) | (marked(rounded, i) ? ROUNDED : 0);
        if (entry >= static_cast<uint32_t>(TABLE_CELLS)) {
            entry = fit_position(cell_column(static_cast<uint16_t>(entry)), cell_row(static_cast<uint16_t>(entry)),
                                 static_cast<uint16_t>(i), composer.rule, left);
            mark |= DECIDED;
        }
        into[i] = (first ? entry : before[entry]) | mark;
    }
    composer.packed.swap(into);
    composer.composed.clear();  // the packed words hold it from now on
}

table_entries composed_table(table_composer& composer, long& decided, long& rounded) {
    if (!composer.packed.empty()) return entries_of(composer.packed, decided, rounded);
    decided = rounded = 0;
    return std::move(composer.composed);
}

table_entries repeat_table(const table_entries& table, int times, int& compositions, const edge_marks* marks, long* decided) {
    compositions = 0;
    // Powers of one table commute, so the bits may be taken from the lowest.
    std::vector<uint32_t> power = marked_entries(table, marks);
    std::vector<uint32_t> result, scratch;
    bool have_result = false;
    for (int rest = times; rest > 0; rest >>= 1) {
        if (rest & 1) {
            if (have_result) {
                compose_marked(result, power, scratch);
                result.swap(scratch);
                ++compositions;
            } else {
                result = power;
                have_result = true;
            }
        }
        if (rest > 1) {
            compose_marked(power, power, scratch);
            power.swap(scratch);
            ++compositions;
        }
    }
    long marked = 0, rounded = 0;
    const table_entries repeated = have_result ? entries_of(result, marked, rounded) : identity_entries();
    if (decided != nullptr) *decided = marked;
    return repeated;
}

table_comparison compare_tables(const table_entries& a, const table_entries& b) {
    table_comparison comparison;
    double total = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        if (a[c] == b[c]) continue;
        if (comparison.first < 0) comparison.first = static_cast<long>(c);
        ++comparison.differing;
        const double dx = cell_column(a[c]) - cell_column(b[c]);
        const double dy = cell_row(a[c]) - cell_row(b[c]);
        const double distance = maths::sqrt(dx * dx + dy * dy);
        total += distance;
        comparison.longest_distance = std::max(comparison.longest_distance, distance);
    }
    if (comparison.differing > 0) comparison.mean_distance = total / static_cast<double>(comparison.differing);
    return comparison;
}
