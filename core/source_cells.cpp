/*
 * Turns a computed source position, given as two doubles, into the table entry for one cell, and
 * reads the option words that choose how. The words fill a source_rules, while make_source_placer
 * builds a placer from an edge rule, a rounding rule and a seed. With dither, start_source_row has
 * to run before a row's cells go through place_source. The placer keeps the rounding error of each
 * axis, the random engine and the counts between calls, so dithered results depend on the order in
 * which cells are placed.
 */
#include "source_cells.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "maths/maths.hpp"
#include "numbers.hpp"
#include "table.hpp"

// Matching against edge_rule_word gives reading and printing one spelling; a new rule must join
// this list as well. An unknown word leaves rule untouched.
bool read_edge_rule(const char* word, edge_rule& rule) {
    for (edge_rule candidate : {edge_rule::wrap, edge_rule::clamp, edge_rule::zero, edge_rule::self}) {
        if (std::strcmp(word, edge_rule_word(candidate)) == 0) {
            rule = candidate;
            return true;
        }
    }
    return false;
}

bool read_rounding_rule(const char* word, rounding_rule& rule) {
    for (rounding_rule candidate : {rounding_rule::nearest, rounding_rule::dither}) {
        if (std::strcmp(word, rounding_rule_word(candidate)) == 0) {
            rule = candidate;
            return true;
        }
    }
    return false;
}

const char* edge_rule_word(edge_rule rule) {
    switch (rule) {
        case edge_rule::wrap: return "wrap";
        case edge_rule::clamp: return "clamp";
        case edge_rule::zero: return "zero";
        case edge_rule::self: return "self";
    }
    return "wrap";
}

const char* rounding_rule_word(rounding_rule rule) {
    return rule == rounding_rule::dither ? "dither" : "nearest";
}

problem read_source_switch(char letter, const char* word, source_rules& rules) {
    problem found;
    found.letter = letter;
    found.word = word;
    switch (letter) {
        case 'w':
            if (read_edge_rule(word, rules.edges)) return no_problem();
            found.kind = problem_kind::unknown_edge_rule;
            return found;
        case 'r':
            if (read_rounding_rule(word, rules.rounding)) return no_problem();
            found.kind = problem_kind::unknown_rounding;
            return found;
        case 's':
            if (read_unsigned_number(word, rules.seed)) return no_problem();
            found.kind = problem_kind::seed_not_a_number;
            return found;
        default:
            found.kind = problem_kind::unknown_option;
            return found;
    }
}

// The result tells whether the long name belongs here, not whether its word was valid: a bad word
// returns true with the problem in found.
bool read_source_option(const char* long_name, char letter, const char* word, source_rules& rules, problem& found) {
    static constexpr struct {
        const char* name;
        char letter;  // read_source_switch's
    } OPTIONS[] = {{"edges", 'w'}, {"rounding", 'r'}, {"seed", 's'}};
    for (const auto& option : OPTIONS) {
        if (std::strcmp(long_name, option.name) != 0) continue;
        found = read_source_switch(option.letter, word, rules);
        // The table's letter only selects the case in read_source_switch; the problem carries the
        // letter the caller passed.
        if (found) found.letter = letter;
        return true;
    }
    return false;
}

source_placer make_source_placer(edge_rule edges, rounding_rule rounding, uint64_t seed) {
    source_placer placer;
    placer.edges = edges;
    placer.rounding = rounding;
    placer.dither_random.seed(seed);
    return placer;
}

namespace {

// Uniform in [-0.5, 0.5), from the top 53 bits of one draw.
double centred_draw(std::mt19937_64& random) {
    // The shift leaves 53 bits, which a double holds exactly, and the divisor is 2^53, so the
    // result stays below 0.5.
    return static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0) - 0.5;
}

// The whole cell for one axis of the cell at `own`, the error carried to
// the next cell.
double round_axis(source_placer& placer, double value, int own, double& carry) {
    if (placer.rounding == rounding_rule::nearest) return round_motion(value, own);
    const double wanted = value + carry;
    const double whole = round_motion(wanted, own);
    // What rounding took away is owed to the next cell: value 4.4 with carry 0.3 wants 4.7, and if
    // that rounds to 5 the new carry is -0.3.
    carry = wanted - whole;
    return whole;
}

enum class axis_fate { inside, wrapped, clamped, lost };

// Brings one whole coordinate into 0..size-1 by the edge rule; `lost` when
// the rule gives up the whole cell (zero, self).
axis_fate fit_axis(edge_rule rule, double& value, int size) {
    if (value >= 0 && value < size) return axis_fate::inside;
    switch (rule) {
        case edge_rule::wrap: {
            value = maths::fmod(value, static_cast<double>(size));
            // A remainder may keep the sign of value: with size 10, -3 becomes 7.
            if (value < 0) value += size;
            return axis_fate::wrapped;
        }
        case edge_rule::clamp:
            value = value < 0 ? 0 : size - 1;
            return axis_fate::clamped;
        case edge_rule::zero:
        case edge_rule::self:
            return axis_fate::lost;
    }
    return axis_fate::lost;
}

}  // namespace

void start_source_row(source_placer& placer) {
    // Nearest rounding takes no draws. For dither, fresh carries replace the error left by the row
    // before, x drawn before y, so the same seed and cell order repeat the same result.
    if (placer.rounding != rounding_rule::dither) return;
    placer.carry_x = centred_draw(placer.dither_random);
    placer.carry_y = centred_draw(placer.dither_random);
}

uint16_t place_source(source_placer& placer, int x, int y, double source_x, double source_y) {
    // Most sources round to a cell inside the grid: that path first.
    if (placer.rounding == rounding_rule::nearest) {
        const double whole_x = round_motion(source_x, x), whole_y = round_motion(source_y, y);
        if (whole_x >= 0 && whole_x < TABLE_WIDTH && whole_y >= 0 && whole_y < TABLE_HEIGHT) {
            // Counted only when this path returns; a cell that falls through is rounded again from
            // its original source and counted below, so never twice.
            if (whole_x != source_x || whole_y != source_y) ++placer.counts.rounded;
            return cell_index(static_cast<int16_t>(whole_x), static_cast<int16_t>(whole_y));
        }
    }
    const uint16_t own = cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y));
    const uint16_t given_up = placer.edges == edge_rule::zero ? uint16_t{0} : own;
    bool lost = false;
    bool wrapped = false;
    bool clamped = false;
    double axis[2] = {source_x, source_y};
    double* carries[2] = {&placer.carry_x, &placer.carry_y};
    const int sizes[2] = {TABLE_WIDTH, TABLE_HEIGHT};
    const int own_axis[2] = {x, y};
    bool rounded = false;
    bool not_finite = false;
    for (int a = 0; a < 2; ++a) {
        // Tested before rounding, because an infinity or NaN added to the carry would spoil the
        // later cells of a dithered row.
        if (!std::isfinite(axis[a])) {
            // No position on this axis: clamping takes the edge an infinity
            // points to; wrapping has nothing to wrap and keeps the cell's own.
            not_finite = true;
            if (placer.edges == edge_rule::clamp && std::isinf(axis[a])) {
                axis[a] = axis[a] < 0 ? 0 : sizes[a] - 1;
                clamped = true;
            } else if (placer.edges == edge_rule::wrap || placer.edges == edge_rule::clamp) {
                // A NaN under clamp also ends here, since it points to no edge.
                axis[a] = own_axis[a];
            } else {
                lost = true;
            }
            continue;
        }
        const double whole = round_axis(placer, axis[a], own_axis[a], *carries[a]);
        // Compared before fit_axis moves the coordinate, so wrapping or clamping alone doesn't
        // count as rounding.
        if (whole != axis[a]) rounded = true;
        axis[a] = whole;
        switch (fit_axis(placer.edges, axis[a], sizes[a])) {
            case axis_fate::inside: break;
            case axis_fate::wrapped: wrapped = true; break;
            case axis_fate::clamped: clamped = true; break;
            // The loop goes on after a lost axis, so with dither the other axis still updates its
            // carry.
            case axis_fate::lost: lost = true; break;
        }
    }
    // The flags gather both axes, so a cell adds at most one to each count: wrapping in x and y
    // adds 1 to wrapped. A lost cell can still count as rounded or not finite.
    if (rounded) ++placer.counts.rounded;
    if (not_finite) ++placer.counts.not_finite;
    if (wrapped) ++placer.counts.wrapped;
    if (clamped) ++placer.counts.clamped;
    if (lost) {
        if (placer.edges == edge_rule::zero) {
            ++placer.counts.zeroed;
        } else {
            ++placer.counts.kept_self;
        }
        return given_up;
    }
    return cell_index(static_cast<int16_t>(axis[0]), static_cast<int16_t>(axis[1]));
}
