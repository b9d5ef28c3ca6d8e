// Undoing a table where it can: every named cell gets its nearest namer,
// every other cell a neighbour's offset.
#include <algorithm>
#include <limits>
#include <memory>

#include "algebra_parts.hpp"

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
