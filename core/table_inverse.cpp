// Undoing a table where it can: every named cell gets its nearest namer,
// every other cell a neighbour's offset.
#include <algorithm>
#include <limits>
#include <vector>

#include "algebra_parts.hpp"

namespace {

// An entry no cell of the grid has: a cell that nobody names, yet.
constexpr uint16_t NOT_NAMED = 0xFFFF;
// A column that holds no named cell, in the nearest rows below.
constexpr uint8_t NO_ROW = 0xFF;

inline int squared_distance(unsigned a, unsigned b) {
    const int dx = static_cast<int>(a % 320u) - static_cast<int>(b % 320u);
    const int dy = static_cast<int>(a / 320u) - static_cast<int>(b / 320u);
    return dx * dx + dy * dy;
}

// Every named cell gets the cell that names it, the nearest of several
// (the cells come in index order, so of equally near ones the lowest
// stays). Both distances are measured every time and the namer chosen
// without a branch: whether a cell is named already is too irregular for
// the processor to guess. (A namer's distance is measured again rather
// than kept: a table of distances would be twice the result's memory.)
void name_the_named(const table_entries& table, table_entries& inverse) {
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t c = index_of(x, y);
            const uint16_t s = table[c];
            const uint16_t namer = inverse[s];
            const int dx = cell_column(s) - x, dy = cell_row(s) - y;
            const bool nearer = (namer == NOT_NAMED) | (dx * dx + dy * dy < squared_distance(namer, s));
            // By a mask, not a choice, which the compiler would make a branch again.
            const uint16_t take = static_cast<uint16_t>(nearer ? 0xFFFF : 0);
            inverse[s] = static_cast<uint16_t>(namer ^ ((namer ^ c) & take));
        }
    }
}

// For every cell, the row of the nearest cell in its column that got an
// entry (ties: the lower row), or NO_ROW when the column has none, into
// `nearest` (TABLE_CELLS bytes). Row by row, one pass up and one down, so
// that memory is read in order, without a branch the compiler cannot make
// wide.
void nearest_named_rows(const table_entries& inverse, uint8_t* nearest) {
    constexpr size_t WIDTH = static_cast<size_t>(TABLE_WIDTH);
    uint8_t last[WIDTH];
    std::fill(last, last + WIDTH, NO_ROW);
    for (size_t y = 0; y < static_cast<size_t>(TABLE_HEIGHT); ++y) {
        const uint16_t* const named = inverse.data() + y * WIDTH;
        uint8_t* const row = nearest + y * WIDTH;
        for (size_t x = 0; x < WIDTH; ++x) {
            last[x] = named[x] != NOT_NAMED ? static_cast<uint8_t>(y) : last[x];
            row[x] = last[x];  // the nearest at or below
        }
    }
    std::fill(last, last + WIDTH, NO_ROW);
    for (size_t y = static_cast<size_t>(TABLE_HEIGHT); y-- > 0;) {
        const uint16_t* const named = inverse.data() + y * WIDTH;
        uint8_t* const row = nearest + y * WIDTH;
        const int16_t here = static_cast<int16_t>(y);
        for (size_t x = 0; x < WIDTH; ++x) {
            const int16_t below = row[x], above = last[x];  // NO_ROW is above every row
            const bool nearer_above = above != NO_ROW && (below == NO_ROW || above - here < here - below);
            row[x] = nearer_above ? static_cast<uint8_t>(above) : static_cast<uint8_t>(below);
            last[x] = named[x] != NOT_NAMED ? static_cast<uint8_t>(y) : last[x];  // a named cell is its own nearest
        }
    }
}

// The nearest named cell of each column to a row's cells, as one key each:
// the squared distance above, the cell's index below, so that the least
// key is the nearest cell and of equally near ones the lowest index (the
// tie rule) without a branch. A column's width of "none" on either side
// lets a search look past the grid's edges without asking.
class row_distances {
public:
    explicit row_distances(const uint8_t* nearest_rows) : nearest_rows_(nearest_rows), key_(3 * WIDTH, NONE) {}

    void take_row(int y) {
        const uint8_t* const rows = nearest_rows_ + static_cast<size_t>(y) * WIDTH;
        for (size_t u = 0; u < WIDTH; ++u) {
            const uint64_t dy = static_cast<uint64_t>(rows[u] > y ? rows[u] - y : y - rows[u]);
            const uint64_t cell = static_cast<uint64_t>(rows[u]) * WIDTH + u;
            key_[WIDTH + u] = rows[u] == NO_ROW ? NONE : (dy * dy) << 32 | cell;
        }
    }

    // The named cell nearest to column x of the row, ties to the lowest
    // index: the nearest one of every column, columns taken outward until
    // none can be nearer.
    int32_t nearest(int x) const {
        const uint64_t* const key = key_.data() + WIDTH + static_cast<size_t>(x);
        uint64_t best = key[0];
        for (size_t k = 1; k < WIDTH && k * k <= best >> 32; ++k) {
            const uint64_t further = static_cast<uint64_t>(k * k) << 32;
            best = std::min(best, *(key - k) + further);
            best = std::min(best, key[k] + further);
        }
        return static_cast<int32_t>(best & 0xFFFFFFFFu);
    }

private:
    static constexpr size_t WIDTH = static_cast<size_t>(TABLE_WIDTH);
    static constexpr uint64_t NONE = uint64_t{1} << 60;  // beyond any key, even with k * k added

    const uint8_t* nearest_rows_;
    std::vector<uint64_t> key_;
};

}  // namespace

table_entries invert_table(const table_entries& table, edge_rule rule, inversion_figures& figures, const edge_marks* marks) {
    figures = inversion_figures{};
    marks = live(marks);
    table_entries result(CELLS, NOT_NAMED);
    name_the_named(table, result);
    figures.named = TABLE_CELLS - static_cast<long>(std::count(result.begin(), result.end(), NOT_NAMED));
    // A named cell was decided by the edge rule where the entry that names
    // it was.
    for (size_t s = 0; s < CELLS && marks != nullptr; ++s) {
        if (result[s] != NOT_NAMED && marked(marks, result[s])) ++figures.outside;
    }
    if (figures.named == TABLE_CELLS) return result;
    // The nearest named cells are found before any other cell gets an entry.
    std::vector<uint8_t> nearest_rows(CELLS);
    nearest_named_rows(result, nearest_rows.data());
    row_distances distances(nearest_rows.data());
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        bool row_taken = false;
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t s = index_of(x, y);
            if (result[s] != NOT_NAMED) continue;  // named (borrowed ones are after s)
            if (!row_taken) distances.take_row(y);
            row_taken = true;
            const int32_t neighbour = distances.nearest(x);
            const int32_t back = result[static_cast<size_t>(neighbour)];
            const int to_x = x + column_of(back) - column_of(neighbour), to_y = y + row_of(back) - row_of(neighbour);
            long left = 0;
            const bool inside = to_x >= 0 && to_x < TABLE_WIDTH && to_y >= 0 && to_y < TABLE_HEIGHT;
            result[s] = inside ? index_of(to_x, to_y) : fit_position(to_x, to_y, s, rule, left);
            if (left > 0 || marked(marks, static_cast<size_t>(back))) ++figures.outside;
            ++figures.borrowed;
        }
    }
    return result;
}
