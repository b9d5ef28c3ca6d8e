#include "random15.hpp"

uint32_t random15_state = RANDOM15_START_STATE;

uint32_t random15_draws() { return random15_draws_since(RANDOM15_START_STATE); }

uint32_t random15_draws_since(uint32_t from) {
    // The generator's period is 2^32, so walking from `from` finds the
    // current state; tests never take more than a few hundred thousand draws.
    uint32_t state = from;
    uint32_t draws = 0;
    while (state != random15_state) {
        state = random15_next_state(state);
        ++draws;
    }
    return draws;
}
