// The speed jitter of spacegen and hurricanegen: a speed scaled by a random
// percentage drawn from random15.
#pragma once

#include <cstdint>

#include "random15.hpp"

inline constexpr int16_t MAX_JITTER_RANDOMNESS = 100;

// The speed scaled by a random percentage; with randomness 0 the speed itself
// and no draw (a draw would shift every later draw).
int32_t jittered_speed(int16_t speed, int16_t randomness);
// The jittered speed for one given draw (0..32767).
int32_t speed_for_draw(int16_t speed, int16_t randomness, int16_t draw);

// jittered_speed for a whole run: the speed for every percentage a draw can
// pick, worked out once, so that a cell costs one draw and one look-up.
struct speed_jitter {
    int16_t randomness;
    int32_t speeds[MAX_JITTER_RANDOMNESS + 1];  // by q = (randomness + 1) * draw div 32768
};

speed_jitter make_speed_jitter(int16_t speed, int16_t randomness);

// The same value and the same draws as jittered_speed(speed, randomness).
inline int32_t jittered_speed(const speed_jitter& jitter) {
    if (jitter.randomness == 0) return jitter.speeds[0];
    const uint32_t draw = static_cast<uint16_t>(random15());
    return jitter.speeds[(static_cast<uint32_t>(jitter.randomness + 1) * draw) >> 15];
}
