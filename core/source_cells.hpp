// Turning a fractional source position into a cell index, the same way for
// every program that takes motion from formulas or from other tools'
// fields: rounding (-r nearest|dither, -s SEED) and the rule for sources
// outside the grid or not finite (-w wrap|clamp|zero|self).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "maths/maths.hpp"
#include "problem.hpp"

enum class edge_rule { wrap, clamp, zero, self };
enum class rounding_rule { nearest, dither };


// The words of -w and -r; false for any other word.
bool read_edge_rule(const char* word, edge_rule& rule);
bool read_rounding_rule(const char* word, rounding_rule& rule);
const char* edge_rule_word(edge_rule rule);
const char* rounding_rule_word(rounding_rule rule);

// The three switches as the programs take them.
struct source_rules {
    edge_rule edges = edge_rule::wrap;
    rounding_rule rounding = rounding_rule::nearest;
    uint64_t seed = 1;
};

// Takes the word of -w, -r or -s (letter 'w', 'r' or 's') into rules; the
// problem of a word it cannot use (a seed is a whole number from 0 to
// 2^64 - 1, read_unsigned_number), no problem when it took the word.
problem read_source_switch(char letter, const char* word, source_rules& rules);

// The same for an option named by its long name, as the programs' option
// rows name the three (--edges, --rounding, --seed; common's
// source_rule_rows.hpp): false when the name is none of them, and the
// caller reads the option itself; true when it is one, with `found` the
// problem of a word it cannot use, which names the option by `letter`
// (a program may give the seed another letter).
bool read_source_option(const char* long_name, char letter, const char* word, source_rules& rules, problem& found);

// What happened to the cells, for the summary line.
struct source_counts {
    long rounded = 0;     // the source was not a whole cell
    long wrapped = 0;     // wrapped round an edge
    long clamped = 0;     // moved onto the nearest edge cell
    long not_finite = 0;  // NaN or infinite on an axis
    long zeroed = 0;      // became cell 0 (-w zero)
    long kept_self = 0;   // became the cell itself (-w self)
};

// The state of one table's placing, cell by cell in file order.
struct source_placer {
    edge_rule edges = edge_rule::wrap;
    rounding_rule rounding = rounding_rule::nearest;
    // Dithering diffuses each row's rounding error along the row, starting
    // from a seeded random error, so that the mean over any run of cells is
    // within a cell of the exact sum: right on average across space. The
    // same table runs every frame, so it cannot move slow motion over time.
    std::mt19937_64 dither_random;
    double carry_x = 0;
    double carry_y = 0;
    source_counts counts;
};

source_placer make_source_placer(edge_rule edges, rounding_rule rounding, uint64_t seed);
inline source_placer make_source_placer(const source_rules& rules) {
    return make_source_placer(rules.edges, rules.rounding, rules.seed);
}

// Call at the start of every row, before its first cell.
void start_source_row(source_placer& placer);

// The entry of the cell in column x, row y whose picture comes from the
// position (source_x, source_y), in cells. Rounded as a motion
// (round_motion): half-way offsets away from zero.
uint16_t place_source(source_placer& placer, int x, int y, double source_x, double source_y);

// round() as the programs round: half away from zero. Done here rather
// than through the library call, which costs more than the rest of a cell:
// below 2^52 the fraction value - trunc(value) is exact.
inline double round_half_away(double value) {
    if (!(maths::fabs(value) < 4503599627370496.0)) return value;  // whole already, or NaN
    const double whole = static_cast<double>(static_cast<long long>(value));
    const double fraction = value - whole;
    if (fraction >= 0.5) return whole + 1;
    if (fraction <= -0.5) return whole - 1;
    return whole;
}

// The whole cell nearest to a source position on one axis, for the cell
// at `own` there: the motion, not the position, is rounded half away from
// zero, so a position half-way between two cells goes to the one farther
// from `own`. Positions are never negative inside the grid, so rounding
// them half away from zero would send every half-way motion up, and an
// effect and its mirror image would round apart. Decided on the position
// itself, exactly: position - own can round onto a half that was none.
inline double round_motion(double position, double own) {
    if (!(maths::fabs(position) < 4503599627370496.0)) return position;  // whole already, or NaN
    const double whole = static_cast<double>(static_cast<long long>(position));  // toward zero
    const double fraction = position - whole;  // exact, between -1 and 1
    if (fraction > 0.5 || (fraction == 0.5 && position > own)) return whole + 1;
    if (fraction < -0.5 || (fraction == -0.5 && position < own)) return whole - 1;
    return whole;
}
