// The one random source of every program: a 32-bit linear congruential
// generator that starts from state 1 in every run and is never reseeded, so
// the same arguments always give the same table.
#pragma once

#include <cstdint>

inline constexpr uint32_t RANDOM15_START_STATE = 1;

inline uint32_t random15_next_state(uint32_t state) { return state * 22695477u + 1u; }

extern uint32_t random15_state;

// One draw, 0..32767.
inline int16_t random15() {
    random15_state = random15_next_state(random15_state);
    return static_cast<int16_t>((random15_state >> 16) & 0x7FFFu);
}

// Back to the start state; a program never needs this, tests do.
inline void random15_reset() { random15_state = RANDOM15_START_STATE; }

// How many draws were taken since the start state (tests count draws this
// way, so that a draw costs the programs nothing extra).
uint32_t random15_draws();
// How many draws lead from the state `from` to the current one.
uint32_t random15_draws_since(uint32_t from);

// (draw * n) div 32768 with the product in 32 bits: 0..n-1. Draw and n are
// never negative, so the division is a plain shift.
inline int16_t scale_draw(int16_t draw, int16_t n) {
    return static_cast<int16_t>((static_cast<uint32_t>(draw) * static_cast<uint32_t>(n)) >> 15);
}
