// The three generators in the engine, for the npm package's scripts: the
// core's whole tables (generator_tables.hpp), the programs' bytes for the
// same numbers, each into the engine's one table buffer of its own.
#include <emscripten/emscripten.h>

#include <algorithm>

#include "generator_tables.hpp"

namespace {

table_entries& generated() {
    static table_entries table;
    return table;
}

// The number itself into the range, as the library takes it.
int16_t within(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, high)); }
int16_t speed_of(int speed) { return within(speed, MIN_SPEED, MAX_SPEED); }
int16_t randomness_of(int randomness) { return within(randomness, MIN_RANDOMNESS, MAX_RANDOMNESS); }

}  // namespace

extern "C" {

// spacegen's table (TABLE_CELLS entries, file order), backward when reverse is 1.
EMSCRIPTEN_KEEPALIVE const uint16_t* engine_space_table(int speed, int randomness, int reverse) {
    generated() = space_table(speed_of(speed), randomness_of(randomness), reverse != 0);
    return generated().data();
}

// smokegen's table.
EMSCRIPTEN_KEEPALIVE const uint16_t* engine_smoke_table(int speed, int randomness) {
    generated() = smoke_table(speed_of(speed), randomness_of(randomness));
    return generated().data();
}

// hurricanegen's table: slowing 1 along x, 2 along y, 3 both (-s), the
// center clamped into the grid (-c), the other way round with reverse (-r).
EMSCRIPTEN_KEEPALIVE const uint16_t* engine_hurricane_table(int speed, int randomness, int slowing, int center_x,
                                                            int center_y, int reverse) {
    hurricane_switches switches;
    switches.slow_x = (slowing & 1) != 0;
    switches.slow_y = (slowing & 2) != 0;
    switches.center_x = within(center_x, 0, TABLE_WIDTH - 1);
    switches.center_y = within(center_y, 0, TABLE_HEIGHT - 1);
    switches.reverse = reverse != 0;
    generated() = hurricane_table(switches, speed_of(speed), randomness_of(randomness));
    return generated().data();
}

}  // extern "C"
