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

table_entries mirror_table(const table_entries& table, mirror_axis axis, const edge_marks* marks, long* decided) {
    marks = live(marks);
    const bool flip_x = flips_columns(axis), flip_y = flips_rows(axis);
    table_entries result(CELLS);
    long marked_cells_seen = 0;
    for (size_t c = 0; c < CELLS; ++c) {
        const uint16_t from = mirror_cell(static_cast<int32_t>(c), flip_x, flip_y);
        result[c] = mirror_cell(table[from], flip_x, flip_y);
        marked_cells_seen += marked(marks, from);
    }
    if (decided != nullptr) *decided = marked_cells_seen;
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
