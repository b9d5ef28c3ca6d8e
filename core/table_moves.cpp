// The moves of an effect: in a mirror, and shifted across the grid, on
// tables and on fields of exact positions.
#include <algorithm>

#include "algebra_parts.hpp"

namespace {

// The cell a mirror shows at `cell`: its columns, rows or both flipped.
inline uint16_t mirror_cell(int32_t cell, bool flip_x, bool flip_y) {
    const int x = column_of(cell), y = row_of(cell);
    return index_of(flip_x ? TABLE_WIDTH - 1 - x : x, flip_y ? TABLE_HEIGHT - 1 - y : y);
}

}  // namespace

namespace {

// Cell pairs that trade places, each entry mirrored on the way: the two
// sides are even, so no cell is its own mirror image.
template <class Mirror>
void trade(uint16_t* a, uint16_t* b, size_t count, Mirror mirrored) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t from_a = a[i], from_b = b[i];
        a[i] = mirrored(from_b);
        b[i] = mirrored(from_a);
    }
}

// Reversed: the cells of one row, or of the whole table.
template <class Mirror>
void trade_reversed(uint16_t* cells, size_t count, Mirror mirrored) {
    for (size_t i = 0, j = count - 1; i < j; ++i, --j) {
        const uint16_t from_i = cells[i], from_j = cells[j];
        cells[i] = mirrored(from_j);
        cells[j] = mirrored(from_i);
    }
}

}  // namespace

long mirror_in_place(table_entries& table, mirror_axis axis, const edge_marks* marks) {
    uint16_t* const cells = table.data();
    const size_t width = static_cast<size_t>(TABLE_WIDTH);
    switch (axis) {
        case mirror_axis::xy:  // the cell's index from the other end
            trade_reversed(cells, CELLS, [](uint16_t entry) { return static_cast<uint16_t>(TABLE_CELLS - 1 - entry); });
            break;
        case mirror_axis::x:
            for (size_t row = 0; row < CELLS; row += width) {
                trade_reversed(cells + row, width, [](uint16_t entry) {
                    return static_cast<uint16_t>(entry + (TABLE_WIDTH - 1) - 2 * (entry % TABLE_WIDTH));
                });
            }
            break;
        case mirror_axis::y:
            for (size_t y = 0; y < static_cast<size_t>(TABLE_HEIGHT / 2); ++y) {
                trade(cells + y * width, cells + (TABLE_HEIGHT - 1 - y) * width, width, [](uint16_t entry) {
                    return static_cast<uint16_t>(entry + TABLE_WIDTH * ((TABLE_HEIGHT - 1) - 2 * (entry / TABLE_WIDTH)));
                });
            }
            break;
    }
    marks = live(marks);
    return marks != nullptr ? marked_cells(*marks) : 0;
}

table_entries mirror_table(const table_entries& table, mirror_axis axis, const edge_marks* marks, long* decided) {
    table_entries result = table;
    const long mirrored_marks = mirror_in_place(result, axis, marks);
    if (decided != nullptr) *decided = mirrored_marks;
    return result;
}

source_field mirror_field(const source_field& field, mirror_axis axis) {
    source_field result = empty_like(field);
    const bool flip_x = flips_columns(axis), flip_y = flips_rows(axis);
    for (size_t c = 0; c < CELLS; ++c) {
        const size_t from = mirror_cell(static_cast<int32_t>(c), flip_x, flip_y);
        result.column[c] = flip_x ? (TABLE_WIDTH - 1) - field.column[from] : field.column[from];
        result.row[c] = flip_y ? (TABLE_HEIGHT - 1) - field.row[from] : field.row[from];
        result.decided[c] = field.decided[from];
    }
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

// A moved coordinate of one axis fitted by wrap or clamp (it is at most
// one size off the grid), and whether it left the grid: in 16 bits, which
// the compiler makes eight cells wide.
template <bool CLAMP>
inline int16_t fit_axis(int16_t moved, int16_t size) {
    if (CLAMP) return moved < 0 ? int16_t{0} : moved >= size ? static_cast<int16_t>(size - 1) : moved;
    return moved < 0 ? static_cast<int16_t>(moved + size) : moved >= size ? static_cast<int16_t>(moved - size) : moved;
}
inline uint16_t leaves_axis(int16_t moved, int16_t size) {
    return static_cast<uint16_t>(static_cast<uint16_t>(moved < 0) | static_cast<uint16_t>(moved >= size));
}

template <bool CLAMP>
void shift_every_cell(const table_entries& table, int dx, int dy, const axis_fit& columns, const axis_fit& rows,
                      table_entries& result, long& outside) {
    constexpr size_t WIDTH = static_cast<size_t>(TABLE_WIDTH);
    int16_t source_column[WIDTH];
    uint16_t source_column_left[WIDTH];
    for (size_t x = 0; x < WIDTH; ++x) {
        source_column[x] = static_cast<int16_t>(columns.at(static_cast<int>(x) - dx));
        source_column_left[x] = columns.leaves(static_cast<int>(x) - dx) ? 1 : 0;
    }
    const int16_t across = static_cast<int16_t>(dx), up = static_cast<int16_t>(dy);
    uint16_t moved[WIDTH];  // a row's entries, each from its source
    long count = 0;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const uint16_t* const from = table.data() + static_cast<size_t>(rows.at(y - dy)) * WIDTH;
        const uint16_t from_row_left = rows.leaves(y - dy) ? 1 : 0;
        uint16_t* const to = result.data() + static_cast<size_t>(y) * WIDTH;
        for (size_t x = 0; x < WIDTH; ++x) moved[x] = from[static_cast<size_t>(source_column[x])];
        uint16_t row_count = 0;  // at most a row's cells
        for (size_t x = 0; x < WIDTH; ++x) {
            const uint16_t entry = moved[x];
            const int16_t column = static_cast<int16_t>(static_cast<int16_t>(entry % 320u) + across);
            const int16_t row = static_cast<int16_t>(static_cast<int16_t>(entry / 320u) + up);
            const uint16_t fitted_row = static_cast<uint16_t>(fit_axis<CLAMP>(row, TABLE_HEIGHT));
            to[x] = static_cast<uint16_t>(fitted_row * 320u + static_cast<uint16_t>(fit_axis<CLAMP>(column, TABLE_WIDTH)));
            row_count = static_cast<uint16_t>(row_count + (from_row_left | source_column_left[x] | leaves_axis(column, TABLE_WIDTH) |
                                                           leaves_axis(row, TABLE_HEIGHT)));
        }
        count += row_count;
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
        if (rule == edge_rule::clamp) {
            shift_every_cell<true>(table, dx, dy, columns, rows, result, outside);
        } else {
            shift_every_cell<false>(table, dx, dy, columns, rows, result, outside);
        }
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

source_field shift_field(const source_field& field, int dx, int dy, edge_rule rule) {
    source_field result = empty_like(field);
    const bool gives_up = rule == edge_rule::zero || rule == edge_rule::self;
    const axis_fit columns(TABLE_WIDTH, rule), rows(TABLE_HEIGHT, rule);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t own = index_of(x, y);
            const bool left = rows.leaves(y - dy) || columns.leaves(x - dx);
            const size_t from = index_of(columns.at(x - dx), rows.at(y - dy));
            if (left && gives_up) {
                const uint16_t given_up = rule == edge_rule::zero ? uint16_t{0} : own;
                result.column[own] = cell_column(given_up);
                result.row[own] = cell_row(given_up);
            } else {
                // Moved, not fitted: the output's one rounding fits it.
                result.column[own] = field.column[from] + dx;
                result.row[own] = field.row[from] + dy;
            }
            result.decided[own] = left || field.decided[from] ? 1 : 0;
        }
    }
    return result;
}
