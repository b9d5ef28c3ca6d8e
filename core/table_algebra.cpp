#include "table_algebra.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "maths/maths.hpp"

namespace {

constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

inline int column_of(int32_t cell) { return static_cast<int>(cell % TABLE_WIDTH); }
inline int row_of(int32_t cell) { return static_cast<int>(cell / TABLE_WIDTH); }

inline uint16_t index_of(int x, int y) { return static_cast<uint16_t>(y * TABLE_WIDTH + x); }

// Marks that say something: none given, or none set (empty), are nullptr,
// so that the loops below ask one pointer.
inline const edge_marks* live(const edge_marks* marks) { return marks != nullptr && !marks->empty() ? marks : nullptr; }
inline bool marked(const edge_marks* marks, size_t cell) { return marks != nullptr && (*marks)[cell] != 0; }

// The remainder in 0..size-1, for negative values too.
inline int wrap_into(int value, int size) {
    const int rest = value % size;
    return rest < 0 ? rest + size : rest;
}

}  // namespace

table_entries identity_entries() {
    table_entries table(CELLS);
    for (size_t i = 0; i < CELLS; ++i) table[i] = static_cast<uint16_t>(i);
    return table;
}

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
    // Tables seldom hold such entries: one look at the largest first.
    if (*std::max_element(table.begin(), table.end()) < TABLE_CELLS) return 0;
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
    const bool outside = *std::max_element(table.begin(), table.end()) >= TABLE_CELLS;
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

namespace {

// An entry no cell of the grid has: a cell that nobody names, yet.
constexpr uint16_t NOT_NAMED = 0xFFFF;

// For every cell, the row of the nearest cell in its column that got an
// entry (ties: the lower row), or -1 when the column has none, into
// `nearest` (TABLE_CELLS values). Row by row, one pass up and one down, so
// that memory is read in order.
void nearest_named_rows(const table_entries& inverse, int32_t* nearest) {
    int32_t last[TABLE_WIDTH];
    std::fill(last, last + TABLE_WIDTH, -1);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const size_t row = static_cast<size_t>(y) * TABLE_WIDTH;
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            if (inverse[row + static_cast<size_t>(x)] != NOT_NAMED) last[x] = y;
            nearest[row + static_cast<size_t>(x)] = last[x];  // the nearest at or below
        }
    }
    std::fill(last, last + TABLE_WIDTH, -1);
    for (int y = TABLE_HEIGHT - 1; y >= 0; --y) {
        const size_t row = static_cast<size_t>(y) * TABLE_WIDTH;
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            if (inverse[row + static_cast<size_t>(x)] != NOT_NAMED) {
                last[x] = y;
                continue;  // named itself: nothing is nearer
            }
            const int below = nearest[row + static_cast<size_t>(x)];
            const int above = last[x];
            if (above >= 0 && (below < 0 || above - y < y - below)) nearest[row + static_cast<size_t>(x)] = last[x];
        }
    }
}

// The named cell nearest to (x, y), ties to the lowest index: the nearest
// one of every column, columns taken outward until none can be nearer.
int32_t nearest_named_cell(const int32_t* nearest_rows, int x, int y) {
    const int32_t* rows = nearest_rows + static_cast<size_t>(y) * TABLE_WIDTH;
    int best_distance = std::numeric_limits<int>::max();
    int32_t best = -1;
    const auto consider = [&](int column, int k) {
        const int row = rows[column];
        if (row < 0) return;
        const int distance = k * k + (row - y) * (row - y);
        if (distance > best_distance) return;
        const int32_t cell = row * TABLE_WIDTH + column;
        if (distance < best_distance || cell < best) {
            best_distance = distance;
            best = cell;
        }
    };
    consider(x, 0);
    for (int k = 1; k < TABLE_WIDTH && k * k <= best_distance; ++k) {
        if (x - k >= 0) consider(x - k, k);
        if (x + k < TABLE_WIDTH) consider(x + k, k);
    }
    return best;
}


}  // namespace

table_entries invert_table(const table_entries& table, edge_rule rule, inversion_figures& figures, const edge_marks* marks) {
    figures = inversion_figures{};
    marks = live(marks);
    // The cells in index order, so that of equally near ones the lowest
    // stays; a distance is read only where the cell is named already.
    table_entries result(CELLS, NOT_NAMED);
    // The distance to each named cell's nearest namer; then, in the same
    // memory, the nearest named rows.
    const std::unique_ptr<int32_t[]> scratch(new int32_t[CELLS]);
    int32_t* const distance_of = scratch.get();
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t s = table[static_cast<size_t>(y * TABLE_WIDTH + x)];
            const int dx = cell_column(s) - x, dy = cell_row(s) - y;
            const int distance = dx * dx + dy * dy;
            if (result[s] == NOT_NAMED || distance < distance_of[s]) {
                result[s] = index_of(x, y);
                distance_of[s] = distance;
            }
        }
    }
    figures.named = TABLE_CELLS - static_cast<long>(std::count(result.begin(), result.end(), NOT_NAMED));
    // A named cell was decided by the edge rule where the entry that names
    // it was.
    for (size_t s = 0; s < CELLS && marks != nullptr; ++s) {
        if (result[s] != NOT_NAMED && marked(marks, result[s])) ++figures.outside;
    }
    if (figures.named == TABLE_CELLS) return result;
    // The nearest named cells are found before any other cell gets an entry.
    int32_t* const nearest_rows = scratch.get();
    nearest_named_rows(result, nearest_rows);
    for (size_t s = 0; s < CELLS; ++s) {
        if (result[s] != NOT_NAMED) continue;  // named (borrowed ones are after s)
        const int x = column_of(static_cast<int32_t>(s)), y = row_of(static_cast<int32_t>(s));
        const int32_t neighbour = nearest_named_cell(nearest_rows, x, y);
        const int32_t back = result[static_cast<size_t>(neighbour)];
        const int dx = column_of(back) - column_of(neighbour), dy = row_of(back) - row_of(neighbour);
        long left = 0;
        result[s] = fit_position(x + dx, y + dy, static_cast<uint16_t>(s), rule, left);
        if (left > 0 || marked(marks, static_cast<size_t>(back))) ++figures.outside;
        ++figures.borrowed;
    }
    return result;
}

table_entries mirror_table(const table_entries& table, mirror_axis axis, const edge_marks* marks, long* decided) {
    marks = live(marks);
    const bool flip_x = flips_columns(axis), flip_y = flips_rows(axis);
    const auto flip = [&](int32_t cell) {
        const int x = column_of(cell), y = row_of(cell);
        return index_of(flip_x ? TABLE_WIDTH - 1 - x : x, flip_y ? TABLE_HEIGHT - 1 - y : y);
    };
    table_entries result(CELLS);
    long marked_cells_seen = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        const uint16_t from = flip(static_cast<int32_t>(c));
        result[c] = flip(table[from]);
        marked_cells_seen += marked(marks, from);
    }
    if (decided != nullptr) *decided = marked_cells_seen;
    return result;
}

namespace {

// One axis of the grid fitted by the edge rule for every position a shift
// can make, from one size below the grid to one size above it: the whole
// cell it becomes under wrap and clamp, and whether it left the grid. So
// that a shift looks its cells up instead of deciding each.
struct axis_fit {
    int size;
    std::vector<int16_t> cell;
    std::vector<uint8_t> left;
    axis_fit(int axis_size, edge_rule rule) : size(axis_size), cell(3 * static_cast<size_t>(axis_size)),
                                              left(3 * static_cast<size_t>(axis_size)) {
        for (int v = -size; v < 2 * size; ++v) {
            const size_t at = static_cast<size_t>(v + size);
            left[at] = v < 0 || v >= size;
            cell[at] = static_cast<int16_t>(rule == edge_rule::clamp ? std::clamp(v, 0, size - 1) : wrap_into(v, size));
        }
    }
    int at(int v) const { return cell[static_cast<size_t>(v + size)]; }
    bool leaves(int v) const { return left[static_cast<size_t>(v + size)] != 0; }
};

}  // namespace

namespace {

// The shift under wrap and clamp with no marks, the usual run: every cell
// keeps a source, so the loop has no branch; the same entries and count.
void shift_every_cell(const table_entries& table, int dx, int dy, const axis_fit& columns, const axis_fit& rows,
                      table_entries& result, long& outside) {
    std::vector<int16_t> source_column(static_cast<size_t>(TABLE_WIDTH));
    std::vector<uint8_t> source_column_left(static_cast<size_t>(TABLE_WIDTH));
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        source_column[static_cast<size_t>(x)] = static_cast<int16_t>(columns.at(x - dx));
        source_column_left[static_cast<size_t>(x)] = columns.leaves(x - dx) ? 1 : 0;
    }
    // The fitted cell and whether it left, indexed by the moved position.
    const int16_t* const column_cell = columns.cell.data() + TABLE_WIDTH + dx;
    const uint8_t* const column_left = columns.left.data() + TABLE_WIDTH + dx;
    const int16_t* const row_cell = rows.cell.data() + TABLE_HEIGHT + dy;
    const uint8_t* const row_left = rows.left.data() + TABLE_HEIGHT + dy;
    long count = 0;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const uint16_t* const from = table.data() + static_cast<size_t>(rows.at(y - dy)) * TABLE_WIDTH;
        const unsigned from_row_left = rows.leaves(y - dy) ? 1u : 0u;
        uint16_t* const to = result.data() + static_cast<size_t>(y) * TABLE_WIDTH;
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            const uint16_t entry = from[static_cast<size_t>(source_column[x])];
            const unsigned column = entry % 320u, row = entry / 320u;
            to[x] = static_cast<uint16_t>(row_cell[row] * TABLE_WIDTH + column_cell[column]);
            count += from_row_left | source_column_left[x] | column_left[column] | row_left[row];
        }
    }
    outside = count;
}

}  // namespace

table_entries shift_table(const table_entries& table, int dx, int dy, edge_rule rule, long& outside, const edge_marks* marks) {
    marks = live(marks);
    table_entries result(CELLS);
    outside = 0;
    const bool gives_up = rule == edge_rule::zero || rule == edge_rule::self;
    const axis_fit columns(TABLE_WIDTH, rule), rows(TABLE_HEIGHT, rule);
    if (!gives_up && marks == nullptr) {
        shift_every_cell(table, dx, dy, columns, rows, result, outside);
        return result;
    }
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const int from_row = rows.at(y - dy);
        const bool row_left = rows.leaves(y - dy);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t own = index_of(x, y);
            const bool source_left = row_left || columns.leaves(x - dx);
            const uint16_t given_up = rule == edge_rule::zero ? uint16_t{0} : own;
            if (source_left && gives_up) {
                // No source to move: the cell is given up whole, as -w says.
                result[own] = given_up;
                ++outside;
                continue;
            }
            const size_t from = static_cast<size_t>(from_row) * TABLE_WIDTH + static_cast<size_t>(columns.at(x - dx));
            const uint16_t entry = table[from];
            const int to_x = cell_column(entry) + dx, to_y = cell_row(entry) + dy;
            const bool target_left = columns.leaves(to_x) || rows.leaves(to_y);
            result[own] = target_left && gives_up ? given_up : index_of(columns.at(to_x), rows.at(to_y));
            outside += source_left || target_left || marked(marks, from);
        }
    }
    return result;
}

cell_offset offset_of(int32_t cell, uint16_t entry, edge_rule rule) {
    int dx = cell_column(entry) - column_of(cell);
    int dy = cell_row(entry) - row_of(cell);
    if (rule == edge_rule::wrap) {
        dx = short_way(dx, TABLE_WIDTH);
        dy = short_way(dy, TABLE_HEIGHT);
    }
    return cell_offset{dx, dy};
}

int64_t divide_rounding_half_away(int64_t n, int64_t d) {
    const int64_t magnitude = (2 * std::llabs(n) + d) / (2 * d);
    return n < 0 ? -magnitude : magnitude;
}

namespace {

// divide_rounding_half_away by one divisor for every cell, without a
// division per cell (an integer division costs more than the rest of a
// cell): the quotient from the reciprocal in floating point, which is
// within one of the exact one below 2^53, put right by multiplying back.
struct rounding_divider {
    int64_t d;
    double reciprocal;
    explicit rounding_divider(int64_t divisor) : d(divisor), reciprocal(1.0 / static_cast<double>(divisor)) {}
    int64_t operator()(int64_t n) const {
        const int64_t a = n < 0 ? -n : n;
        int64_t m = static_cast<int64_t>(static_cast<double>(a) * reciprocal + 0.5);
        const int64_t twice = 2 * a + d;  // m is (2a + d) div 2d
        if (twice < 2 * d * m) {
            --m;
        } else if (twice >= 2 * d * (m + 1)) {
            ++m;
        }
        return n < 0 ? -m : m;
    }
};

}  // namespace

table_entries scale_table(const table_entries& table, decimal_factor factor, edge_rule rule, long& outside, const edge_marks* marks) {
    marks = live(marks);
    table_entries result(CELLS);
    outside = 0;
    // An offset is a whole number of cells, less than the grid either way:
    // each one's scaled and rounded motion is worked out once.
    const int64_t d = factor.denominator;
    std::vector<int32_t> scaled(2 * static_cast<size_t>(TABLE_WIDTH) - 1);
    for (int o = -(TABLE_WIDTH - 1); o < TABLE_WIDTH; ++o) {
        scaled[static_cast<size_t>(o + TABLE_WIDTH - 1)] = static_cast<int32_t>(divide_rounding_half_away(factor.numerator * o, d));
    }
    const auto motion = [&](int o) { return scaled[static_cast<size_t>(o + TABLE_WIDTH - 1)]; };
    for (size_t c = 0; c < CELLS; ++c) {
        const int32_t cell = static_cast<int32_t>(c);
        const cell_offset offset = offset_of(cell, table[c], rule);
        const int64_t x = column_of(cell) + motion(offset.dx);
        const int64_t y = row_of(cell) + motion(offset.dy);
        long left = marked(marks, c) ? 1 : 0;
        result[c] = fit_position(static_cast<int>(x), static_cast<int>(y), static_cast<uint16_t>(c), rule, left);
        if (left > 0) ++outside;
    }
    return result;
}

namespace {

// The blend of every cell, dividing by `divide` (whose divisor is the
// weights' whole).
template <class Divide>
void blend_cells(const table_entries& a, const table_entries& b, int64_t weight_a, int64_t weight_b, Divide divide,
                 edge_rule rule, const edge_marks* a_marks, const edge_marks* b_marks, table_entries& result,
                 long& outside) {
    for (size_t c = 0; c < CELLS; ++c) {
        const int32_t cell = static_cast<int32_t>(c);
        const cell_offset from_a = offset_of(cell, a[c], rule);
        const cell_offset from_b = offset_of(cell, b[c], rule);
        const int64_t x = column_of(cell) + divide(weight_a * from_a.dx + weight_b * from_b.dx);
        const int64_t y = row_of(cell) + divide(weight_a * from_a.dy + weight_b * from_b.dy);
        long left = marked(a_marks, c) || marked(b_marks, c) ? 1 : 0;
        result[c] = fit_position(static_cast<int>(x), static_cast<int>(y), static_cast<uint16_t>(c), rule, left);
        if (left > 0) ++outside;
    }
}

}  // namespace

table_entries blend_tables(const table_entries& a, const table_entries& b, decimal_factor share, edge_rule rule, long& outside,
                        const edge_marks* a_marks, const edge_marks* b_marks) {
    a_marks = live(a_marks);
    b_marks = live(b_marks);
    table_entries result(CELLS);
    outside = 0;
    // share is a percentage: the weights are share / 100 and the rest.
    const int64_t whole = 100 * share.denominator;
    const int64_t weight_a = share.numerator, weight_b = whole - share.numerator;
    // Whole percentages, the usual ones, divide by a constant the compiler
    // turns into a multiplication; other shares through the reciprocal.
    if (whole == 100) {
        blend_cells(a, b, weight_a, weight_b, [](int64_t n) { return divide_rounding_half_away(n, 100); }, rule, a_marks,
                    b_marks, result, outside);
    } else {
        blend_cells(a, b, weight_a, weight_b, rounding_divider(whole), rule, a_marks, b_marks, result, outside);
    }
    return result;
}

uint64_t splitmix64_value(uint64_t seed, uint32_t i) {
    uint64_t z = seed + (uint64_t{i} + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t soft_mask_draw(uint64_t seed, uint32_t cell) {
    return static_cast<uint32_t>(((splitmix64_value(seed, cell) >> 32) * 255u) >> 32);
}

std::vector<uint8_t> mask_choice(const std::vector<uint8_t>& grey, bool soft, uint64_t seed, long& from_a) {
    std::vector<uint8_t> take_a(CELLS);
    from_a = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        take_a[c] = soft ? soft_mask_draw(seed, static_cast<uint32_t>(c)) < grey[c] : grey[c] >= 128;
        from_a += take_a[c];
    }
    return take_a;
}

table_entries mask_tables(const table_entries& a, const table_entries& b, const std::vector<uint8_t>& grey, bool soft,
                       uint64_t seed, long& from_a, const edge_marks* a_marks, const edge_marks* b_marks,
                       long* decided) {
    a_marks = live(a_marks);
    b_marks = live(b_marks);
    const std::vector<uint8_t> take_a = mask_choice(grey, soft, seed, from_a);
    table_entries result(CELLS);
    long marked_cells_seen = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        result[c] = take_a[c] ? a[c] : b[c];
        marked_cells_seen += marked(take_a[c] ? a_marks : b_marks, c);
    }
    if (decided != nullptr) *decided = marked_cells_seen;
    return result;
}

// --- fields: exact positions ------------------------------------------------

source_field field_of_table(const table_entries& table, const edge_marks* marks) {
    source_field field;
    field.column.resize(CELLS);
    field.row.resize(CELLS);
    for (size_t c = 0; c < CELLS; ++c) {
        field.column[c] = cell_column(table[c]);
        field.row[c] = cell_row(table[c]);
    }
    field.decided = marks_or_none(marks);
    return field;
}

namespace {

// An offset along an axis of `size` cells, of any length, the short way
// round: as short_way() for whole cells, and of exactly half the size the
// way it was written.
double short_way_of(double offset, double size) {
    double rest = maths::fmod(offset, size);  // between -size and size, the sign of the offset
    if (rest > size / 2) rest -= size;
    if (rest < -size / 2) rest += size;
    return rest;
}

struct field_offset {
    double dx, dy;
};

field_offset offset_in_field(const source_field& field, size_t c, edge_rule rule) {
    double dx = field.column[c] - column_of(static_cast<int32_t>(c));
    double dy = field.row[c] - row_of(static_cast<int32_t>(c));
    if (rule == edge_rule::wrap) {
        dx = short_way_of(dx, TABLE_WIDTH);
        dy = short_way_of(dy, TABLE_HEIGHT);
    }
    return {dx, dy};
}

source_field empty_like(const source_field& field) {
    source_field result;
    result.column.resize(CELLS);
    result.row.resize(CELLS);
    result.decided = field.decided;
    return result;
}

}  // namespace

source_field scale_field(const source_field& field, decimal_factor factor, edge_rule rule) {
    source_field result = empty_like(field);
    const double k = static_cast<double>(factor.numerator) / static_cast<double>(factor.denominator);
    for (size_t c = 0; c < CELLS; ++c) {
        const field_offset offset = offset_in_field(field, c, rule);
        result.column[c] = column_of(static_cast<int32_t>(c)) + k * offset.dx;
        result.row[c] = row_of(static_cast<int32_t>(c)) + k * offset.dy;
    }
    return result;
}

source_field blend_fields(const source_field& a, const source_field& b, decimal_factor share, edge_rule rule) {
    source_field result = empty_like(a);
    const double weight_a = static_cast<double>(share.numerator) / static_cast<double>(100 * share.denominator);
    const double weight_b = 1 - weight_a;
    for (size_t c = 0; c < CELLS; ++c) {
        const field_offset from_a = offset_in_field(a, c, rule), from_b = offset_in_field(b, c, rule);
        result.column[c] = column_of(static_cast<int32_t>(c)) + (weight_a * from_a.dx + weight_b * from_b.dx);
        result.row[c] = row_of(static_cast<int32_t>(c)) + (weight_a * from_a.dy + weight_b * from_b.dy);
        result.decided[c] = a.decided[c] | b.decided[c];
    }
    return result;
}

source_field mirror_field(const source_field& field, mirror_axis axis) {
    source_field result = empty_like(field);
    const bool flip_x = flips_columns(axis), flip_y = flips_rows(axis);
    for (size_t c = 0; c < CELLS; ++c) {
        const int x = column_of(static_cast<int32_t>(c)), y = row_of(static_cast<int32_t>(c));
        const size_t from = index_of(flip_x ? TABLE_WIDTH - 1 - x : x, flip_y ? TABLE_HEIGHT - 1 - y : y);
        result.column[c] = flip_x ? (TABLE_WIDTH - 1) - field.column[from] : field.column[from];
        result.row[c] = flip_y ? (TABLE_HEIGHT - 1) - field.row[from] : field.row[from];
        result.decided[c] = field.decided[from];
    }
    return result;
}

source_field shift_field(const source_field& field, int dx, int dy, edge_rule rule) {
    source_field result = empty_like(field);
    const bool gives_up = rule == edge_rule::zero || rule == edge_rule::self;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t own = index_of(x, y);
            long left = 0;
            const uint16_t from = fit_position(x - dx, y - dy, own, rule, left);
            if (left > 0 && gives_up) {
                const uint16_t given_up = rule == edge_rule::zero ? uint16_t{0} : own;
                result.column[own] = cell_column(given_up);
                result.row[own] = cell_row(given_up);
            } else {
                result.column[own] = field.column[from] + dx;
                result.row[own] = field.row[from] + dy;
            }
            result.decided[own] = left > 0 || field.decided[from] ? 1 : 0;
        }
    }
    return result;
}

source_field mask_fields(const source_field& a, const source_field& b, const std::vector<uint8_t>& grey, bool soft,
                         uint64_t seed, long& from_a) {
    const std::vector<uint8_t> take_a = mask_choice(grey, soft, seed, from_a);
    source_field result = empty_like(a);
    for (size_t c = 0; c < CELLS; ++c) {
        const source_field& taken = take_a[c] ? a : b;
        result.column[c] = taken.column[c];
        result.row[c] = taken.row[c];
        result.decided[c] = taken.decided[c];
    }
    return result;
}

table_entries place_field(const source_field& field, edge_rule rule, edge_marks& decided, edge_marks& rounded) {
    source_placer placer = make_source_placer(rule, rounding_rule::nearest, 1);
    table_entries table(CELLS);
    decided.assign(CELLS, 0);
    rounded.assign(CELLS, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t c = index_of(x, y);
            const source_counts before = placer.counts;
            table[c] = place_source(placer, x, y, field.column[c], field.row[c]);
            const source_counts& after = placer.counts;
            const bool fitted = after.wrapped + after.clamped + after.zeroed + after.kept_self + after.not_finite !=
                                before.wrapped + before.clamped + before.zeroed + before.kept_self + before.not_finite;
            decided[c] = fitted || field.decided[c] ? 1 : 0;
            rounded[c] = after.rounded != before.rounded ? 1 : 0;
        }
    }
    return table;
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

namespace {

// A number of any size as decimal limbs of nine digits, lowest first.
using big_number = std::vector<uint32_t>;
constexpr uint32_t LIMB = 1000000000u;

void multiply(big_number& number, uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : number) {
        const uint64_t product = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(product % LIMB);
        carry = product / LIMB;
    }
    while (carry > 0) {
        number.push_back(static_cast<uint32_t>(carry % LIMB));
        carry /= LIMB;
    }
}

std::string decimal_text(const big_number& number) {
    std::string text = std::to_string(number.back());
    for (size_t i = number.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(number[i]);
        text += std::string(9 - limb.size(), '0') + limb;
    }
    return text;
}

// The least common multiple of the lengths, exactly: the highest power of
// every prime that divides one of them.
std::string least_common_multiple(const std::vector<long>& all_lengths) {
    // Each length once: the identity has 65280 cycles, all of one length.
    std::vector<uint8_t> seen(static_cast<size_t>(TABLE_CELLS) + 1, 0);
    std::vector<long> lengths;
    for (long length : all_lengths) {
        if (!seen[static_cast<size_t>(length)]) lengths.push_back(length);
        seen[static_cast<size_t>(length)] = 1;
    }
    std::vector<uint32_t> highest_power(static_cast<size_t>(TABLE_CELLS) + 1, 1);
    for (long length : lengths) {
        long rest = length;
        for (long prime = 2; prime * prime <= rest; ++prime) {
            if (rest % prime != 0) continue;
            uint32_t power = 1;
            while (rest % prime == 0) {
                rest /= prime;
                power *= static_cast<uint32_t>(prime);
            }
            uint32_t& kept = highest_power[static_cast<size_t>(prime)];
            kept = std::max(kept, power);
        }
        if (rest > 1) {
            uint32_t& kept = highest_power[static_cast<size_t>(rest)];
            kept = std::max(kept, static_cast<uint32_t>(rest));
        }
    }
    big_number product{1};
    for (uint32_t power : highest_power) {
        if (power > 1) multiply(product, power);
    }
    return decimal_text(product);
}

}  // namespace

bool table_period::fits_frames(long limit, long& frames) const {
    long value = 0;
    for (char digit : cycle) {
        const long next = digit - '0';
        if (limit < next || value > (limit - next) / 10) return false;  // beyond the limit, before it overflows
        value = value * 10 + next;
    }
    frames = value;
    return true;
}

table_period period_of(const table_entries& table) {
    // The map of the cells, and one more node for the black of entries
    // outside the grid, which stays black.
    const int32_t black = TABLE_CELLS;
    const auto next = [&](int32_t node) {
        return node == black || table[static_cast<size_t>(node)] >= TABLE_CELLS ? black
                                                                                : int32_t{table[static_cast<size_t>(node)]};
    };
    // Every node once: the walk from it until a node already known, then
    // back along the walk, each node one frame further from its cycle than
    // the next one.
    constexpr int32_t UNSEEN = -1, ON_WALK = -2;
    std::vector<int32_t> run_in(static_cast<size_t>(TABLE_CELLS) + 1, UNSEEN);  // frames to the cycle
    std::vector<int32_t> walk;
    std::vector<long> lengths;
    table_period period;
    int32_t longest_run_in = 0;
    for (int32_t start = 0; start <= black; ++start) {
        if (run_in[static_cast<size_t>(start)] != UNSEEN) continue;
        walk.clear();
        int32_t node = start;
        while (run_in[static_cast<size_t>(node)] == UNSEEN) {
            run_in[static_cast<size_t>(node)] = ON_WALK;
            walk.push_back(node);
            node = next(node);
        }
        size_t end = walk.size();
        if (run_in[static_cast<size_t>(node)] == ON_WALK) {
            // A new cycle: from `node` to the end of the walk.
            const size_t first = static_cast<size_t>(std::find(walk.begin(), walk.end(), node) - walk.begin());
            for (size_t i = first; i < walk.size(); ++i) run_in[static_cast<size_t>(walk[i])] = 0;
            const long length = static_cast<long>(walk.size() - first);
            if (node != black) {
                lengths.push_back(length);
                ++period.cycles;
                period.cells_on_cycles += length;
                period.longest_cycle = std::max(period.longest_cycle, length);
            }
            end = first;
        }
        for (size_t i = end; i-- > 0;) {
            const int32_t steps = run_in[static_cast<size_t>(next(walk[i]))] + 1;
            run_in[static_cast<size_t>(walk[i])] = steps;
            longest_run_in = std::max(longest_run_in, steps);
        }
    }
    period.lead_in = std::to_string(longest_run_in);
    period.cycle = least_common_multiple(lengths);
    return period;
}
