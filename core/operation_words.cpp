/*
 * Turns an operation's word into a value, or into a problem that carries its kind and the refused
 * word. Whole numbers and decimals go through the strict readers of numbers.hpp with this header's
 * limits, and axes through one table that serves both directions. The caller learns of success
 * from the returned problem, not from the value.
 */
#include "operation_words.hpp"

#include <cstring>

namespace {

problem refused_word(problem_kind kind, const char* word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

// The words of mirror's axes.
constexpr struct {
    const char* word;
    mirror_axis axis;
} AXES[] = {{"x", mirror_axis::x}, {"y", mirror_axis::y}, {"xy", mirror_axis::xy}};

// A decimal number with at most `decimals` decimals from -most to most
// (low_zero: from 0).
bool read_bounded_decimal(const char* word, int decimals, int64_t most, bool low_zero, decimal_number& value) {
    if (!read_decimal_number(word, decimals, value)) return false;
    // Both bounds are scaled by the denominator, so the comparison is exact, in integers. For
    // "100.5" and most 100, 1005 is above 100 * 10 and is refused. With low_zero, "-0" still
    // passes, its numerator being 0. The value is already written when the range refuses it.
    const int64_t low = low_zero ? 0 : -most * value.denominator;
    return value.numerator >= low && value.numerator <= most * value.denominator;
}

}  // namespace

problem read_repeat_count(const char* word, int& times) {
    if (read_whole_number_into(word, 1, MAX_REPEAT, times)) return no_problem();
    return refused_word(problem_kind::math_repeat_count, word);
}

problem read_mirror_axis(const char* word, mirror_axis& axis) {
    for (const auto& known : AXES) {
        // The whole word must match, case included: "X" or "yx" is refused.
        if (std::strcmp(word, known.word) != 0) continue;
        axis = known.axis;
        return no_problem();
    }
    return refused_word(problem_kind::math_mirror_axis, word);
}

const char* mirror_axis_word(mirror_axis axis) {
    for (const auto& known : AXES) {
        if (known.axis == axis) return known.word;
    }
    return "";
}

problem read_shift_columns(const char* word, int& dx) {
    if (read_whole_number_into(word, -MAX_SHIFT_X, MAX_SHIFT_X, dx)) return no_problem();
    return refused_word(problem_kind::math_shift_columns, word);
}

problem read_shift_rows(const char* word, int& dy) {
    if (read_whole_number_into(word, -MAX_SHIFT_Y, MAX_SHIFT_Y, dy)) return no_problem();
    return refused_word(problem_kind::math_shift_rows, word);
}

problem read_scale_factor(const char* word, decimal_number& factor) {
    if (read_bounded_decimal(word, MAX_SCALE_DECIMALS, MAX_SCALE, false, factor)) return no_problem();
    return refused_word(problem_kind::math_scale_factor, word);
}

problem read_blend_share(const char* word, decimal_number& share) {
    if (read_bounded_decimal(word, MAX_SHARE_DECIMALS, 100, true, share)) return no_problem();
    return refused_word(problem_kind::math_blend_share, word);
}
