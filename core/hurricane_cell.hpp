// The hurricane formula: every cell names a cell a short way around a center,
// at right angles to the line from the center, with optional slowing of the
// outer parts on either axis. Positions wrap around at all four edges.
#pragma once

#include <cstdint>

#include "speed_jitter.hpp"

inline constexpr int16_t DEFAULT_CENTER_X = 106;
inline constexpr int16_t DEFAULT_CENTER_Y = 92;

// What the switches -s, -c and -r set.
struct hurricane_switches {
    bool slow_x = false;
    bool slow_y = true;
    int16_t center_x = DEFAULT_CENTER_X;
    int16_t center_y = DEFAULT_CENTER_Y;
    bool reverse = false;
};

struct hurricane_settings {
    hurricane_switches switches;
    int16_t speed;
    int16_t randomness;
    speed_jitter jitter;  // from speed and randomness, negated when reversed
};

// The settings of a run, with the jittered speeds worked out once (negated
// when the rotation is reversed: the same as negating each speed as drawn).
hurricane_settings make_hurricane_settings(const hurricane_switches& switches, int16_t speed, int16_t randomness);

// The entry of the cell in column x and row y; one draw when randomness > 0.
uint16_t hurricane_cell(const hurricane_settings& settings, int16_t x, int16_t y);

// The same formula with the slowing fixed at compile time (settings' slow_x
// and slow_y are not read), so that a loop over the cells tests no flag.
template <bool SlowX, bool SlowY>
uint16_t hurricane_cell_slowed(const hurricane_settings& settings, int16_t x, int16_t y);

// Calls write(compute_cell) with the formula for settings' slowing and
// returns what it returns. Each formula holds a copy of the settings of its
// own: stores into the table buffer cannot touch it, so the loop keeps the
// center and the speeds in registers instead of loading them for every cell.
template <class Write>
auto with_hurricane_formula(const hurricane_settings& settings, Write write) {
    if (settings.switches.slow_x && settings.switches.slow_y) {
        return write([copy = settings](int16_t x, int16_t y) { return hurricane_cell_slowed<true, true>(copy, x, y); });
    }
    if (settings.switches.slow_x) {
        return write([copy = settings](int16_t x, int16_t y) { return hurricane_cell_slowed<true, false>(copy, x, y); });
    }
    if (settings.switches.slow_y) {
        return write([copy = settings](int16_t x, int16_t y) { return hurricane_cell_slowed<false, true>(copy, x, y); });
    }
    return write([copy = settings](int16_t x, int16_t y) { return hurricane_cell_slowed<false, false>(copy, x, y); });
}
