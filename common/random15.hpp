// The one random source of every program: a 32-bit linear congruential
// generator that starts from state 1 in every run and is never reseeded, so
// the same arguments always give the same table.
#pragma once

#include <cstdint>

struct random15_source {
    uint32_t state = 1;
    uint32_t draws = 0;  // how many draws were taken; tests count them
};

extern random15_source random15_global;

// One draw, 0..32767.
inline int16_t random15() {
    random15_global.state = random15_global.state * 22695477u + 1u;
    ++random15_global.draws;
    return static_cast<int16_t>((random15_global.state >> 16) & 0x7FFFu);
}

// Back to the start state; a program never needs this, tests do.
inline void random15_reset() { random15_global = random15_source{}; }

inline uint32_t random15_draws() { return random15_global.draws; }

// (draw * n) div 32768 with the product in 32 bits: 0..n-1.
inline int16_t scale_draw(int16_t draw, int16_t n) {
    return static_cast<int16_t>((int32_t{draw} * int32_t{n}) / 32768);
}
