/*
 * Scales a speed by a random percentage, either at once for one draw or ahead of time into a table
 * indexed by q; both ways go through speed_for_percentage, so they agree.
 */
#include "speed_jitter.hpp"

int32_t jittered_speed(int16_t speed, int16_t randomness) {
    if (randomness == 0) return speed;
    return speed_for_draw(speed, randomness, random15());
}

namespace {

// The speed scaled by the percentage 100 + q - randomness div 3.
int32_t speed_for_percentage(int16_t speed, int16_t randomness, int16_t q) {
    // With randomness 30, q runs from 0 to 30 and k from -10 to 20, so speed 50 becomes 45 to 60.
    const int16_t k = static_cast<int16_t>(q - randomness / 3);
    return ((int32_t{k} + 100) * int32_t{speed}) / 100;
}

}  // namespace

int32_t speed_for_draw(int16_t speed, int16_t randomness, int16_t draw) {
    const int16_t q = static_cast<int16_t>(((int32_t{randomness} + 1) * int32_t{draw}) / 32768);
    return speed_for_percentage(speed, randomness, q);
}

speed_jitter make_speed_jitter(int16_t speed, int16_t randomness) {
    speed_jitter jitter{randomness, {}};
    if (randomness == 0) {
        jitter.speeds[0] = speed;
        return jitter;
    }
    // `speeds` ends at MAX_JITTER_RANDOMNESS, so randomness must not exceed it.
    for (int16_t q = 0; q <= randomness; ++q) jitter.speeds[q] = speed_for_percentage(speed, randomness, q);
    return jitter;
}
