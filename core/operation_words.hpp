// The words tablemath's operations take before their tables, read
// strictly, for tablemath and the page alike: the count of repeat, the
// axis of mirror, the columns and rows of shift, the factor of scale and
// the share of blend. Each refusal is a row of the tablemath group of
// problem_table.hpp, whose texts give these limits.
#pragma once

#include <cstdint>

#include "numbers.hpp"
#include "problem.hpp"
#include "table.hpp"
#include "table_words.hpp"

inline constexpr int MAX_REPEAT = 10000;
inline constexpr int MAX_SCALE_DECIMALS = 6;
inline constexpr int64_t MAX_SCALE = 100;
inline constexpr int MAX_SHARE_DECIMALS = 6;  // blend's percentage
// Beyond these every cell's source leaves the grid.
inline constexpr int MAX_SHIFT_X = TABLE_WIDTH - 1;
inline constexpr int MAX_SHIFT_Y = TABLE_HEIGHT - 1;

// repeat's count, 1 to MAX_REPEAT.
problem read_repeat_count(const char* word, int& times);
// mirror's axis: x, y or xy; and the word of an axis.
problem read_mirror_axis(const char* word, mirror_axis& axis);
const char* mirror_axis_word(mirror_axis axis);
// shift's columns (-319 to 319) and rows (-203 to 203).
problem read_shift_columns(const char* word, int& dx);
problem read_shift_rows(const char* word, int& dy);
// scale's factor, -100 to 100 with at most 6 decimals, exactly.
problem read_scale_factor(const char* word, decimal_number& factor);
// blend's share in per cent, 0 to 100 with at most 6 decimals, exactly.
problem read_blend_share(const char* word, decimal_number& share);
