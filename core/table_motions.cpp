// The motions of an effect: scaled, and two blended, on tables (exactly,
// in whole cells and decimal factors) and on fields of exact positions.
#include <cstdlib>

#include "algebra_parts.hpp"
#include "maths/maths.hpp"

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

table_entries scale_table(const table_entries& table, decimal_number factor, edge_rule rule, long& outside, const edge_marks* marks) {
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

table_entries blend_tables(const table_entries& a, const table_entries& b, decimal_number share, edge_rule rule, long& outside,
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

// As offset_of(), between positions.
field_offset offset_in_field(const source_field& field, size_t c, edge_rule rule) {
    double dx = field.column[c] - column_of(static_cast<int32_t>(c));
    double dy = field.row[c] - row_of(static_cast<int32_t>(c));
    if (rule == edge_rule::wrap) {
        dx = short_way_of(dx, TABLE_WIDTH);
        dy = short_way_of(dy, TABLE_HEIGHT);
    }
    return {dx, dy};
}

}  // namespace

source_field scale_field(const source_field& field, decimal_number factor, edge_rule rule) {
    source_field result = empty_like(field);
    const double k = static_cast<double>(factor.numerator) / static_cast<double>(factor.denominator);
    for (size_t c = 0; c < CELLS; ++c) {
        const field_offset offset = offset_in_field(field, c, rule);
        result.column[c] = column_of(static_cast<int32_t>(c)) + k * offset.dx;
        result.row[c] = row_of(static_cast<int32_t>(c)) + k * offset.dy;
    }
    return result;
}

source_field blend_fields(const source_field& a, const source_field& b, decimal_number share, edge_rule rule) {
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
