// The three generators' tables whole, for whoever holds a table in memory
// (the page, the library, the tests): the same clamps and the same draws
// in the same order as the programs, so the same numbers give the same
// bytes. The random source starts afresh for every table, as it does in
// every run of a program.
#pragma once

#include <cstdint>

#include "hurricane_cell.hpp"
#include "table.hpp"

// The generators' numbers: a speed and a randomness, with their defaults
// and the ranges they are clamped into.
inline constexpr int16_t DEFAULT_SPEED = 100;
inline constexpr int16_t MIN_SPEED = 30;
inline constexpr int16_t MAX_SPEED = 300;
inline constexpr int16_t DEFAULT_RANDOMNESS = 70;
inline constexpr int16_t MIN_RANDOMNESS = 0;
inline constexpr int16_t MAX_RANDOMNESS = MAX_JITTER_RANDOMNESS;

// Into low..high, raising first and then lowering, as the programs clamp.
inline int16_t clamped_number(int16_t value, int16_t low, int16_t high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

table_entries space_table(int16_t speed, int16_t randomness, bool reverse);
table_entries smoke_table(int16_t speed, int16_t randomness);
// The center is clamped into the grid as -c clamps it.
table_entries hurricane_table(hurricane_switches switches, int16_t speed, int16_t randomness);
