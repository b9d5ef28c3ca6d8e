// Fields of exact positions: a table as one, and one rounded once into a
// table.
#include "algebra_parts.hpp"

// Each entry gives one whole column and row, so `table` must hold CELLS entries.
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

// Only the sizes and the marks carry over; the positions of `field` are not copied, so the caller
// fills them in.
source_field empty_like(const source_field& field) {
    source_field result;
    result.column.resize(CELLS);
    result.row.resize(CELLS);
    result.decided = field.decided;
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
            // A copy, because place_source changes placer.counts; a reference would already show
            // the new counts below, and no change would be seen.
            const source_counts before = placer.counts;
            table[c] = place_source(placer, x, y, field.column[c], field.row[c]);
            const source_counts& after = placer.counts;
            // The counts run on over the whole table, so a changed sum means that this very cell
            // met the edge rule or was not finite.
            const bool fitted = after.wrapped + after.clamped + after.zeroed + after.kept_self + after.not_finite !=
                                before.wrapped + before.clamped + before.zeroed + before.kept_self + before.not_finite;
            // A mark the field already had stays, even when the position now lies inside the grid.
            decided[c] = fitted || field.decided[c] ? 1 : 0;
            rounded[c] = after.rounded != before.rounded ? 1 : 0;
        }
    }
    return table;
}
