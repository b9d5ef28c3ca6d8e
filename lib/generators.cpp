// The three generators' whole tables (core/generator_tables.hpp): the
// programs' bytes for the same numbers.
#include <algorithm>
#include <mutex>
#include <string>

#include "generator_tables.hpp"
#include "library_calls.hpp"
#include "velumir/generators.h"

namespace {

// The number itself brought into the range (a program keeps the low 16
// bits of its word first): what the core's clamps then leave alone.
int16_t within(int value, int16_t low, int16_t high) {
    return static_cast<int16_t>(std::clamp(value, static_cast<int>(low), static_cast<int>(high)));
}

// The one random source is the core's global state, as in a program: one
// table at a time draws from it.
std::mutex& random_source_lock() {
    static std::mutex lock;
    return lock;
}

template <class Make>
velumir_status generated(velumir_table** table, Make make) {
    if (table == nullptr) return nothing_given("place for the table");
    table_entries entries;
    {
        const std::lock_guard<std::mutex> hold(random_source_lock());
        entries = make();
    }
    return hand_out(std::move(entries), table);
}

int16_t speed_of(int speed) { return within(speed, MIN_SPEED, MAX_SPEED); }
int16_t randomness_of(int randomness) { return within(randomness, MIN_RANDOMNESS, MAX_RANDOMNESS); }

}  // namespace

extern "C" {

velumir_status velumir_space_table(int speed, int randomness, int reverse, velumir_table** table) {
    return guarded([&] {
        return generated(table, [&] { return space_table(speed_of(speed), randomness_of(randomness), reverse != 0); });
    });
}

velumir_status velumir_smoke_table(int speed, int randomness, velumir_table** table) {
    return guarded([&] {
        return generated(table, [&] { return smoke_table(speed_of(speed), randomness_of(randomness)); });
    });
}

velumir_status velumir_hurricane_table(int speed, int randomness, int slowing, int center_x, int center_y,
                                       int reverse, velumir_table** table) {
    return guarded([&] {
        if ((slowing & ~(VELUMIR_SLOW_X | VELUMIR_SLOW_Y)) != 0) {
            problem found;
            found.kind = problem_kind::unknown_slowing;
            found.word = std::to_string(slowing);
            found.detail = "0 (none), VELUMIR_SLOW_X (1), VELUMIR_SLOW_Y (2) and both (3)";
            return fail(VELUMIR_REFUSED, found);
        }
        hurricane_switches switches;
        switches.slow_x = (slowing & VELUMIR_SLOW_X) != 0;
        switches.slow_y = (slowing & VELUMIR_SLOW_Y) != 0;
        switches.center_x = within(center_x, 0, TABLE_WIDTH - 1);
        switches.center_y = within(center_y, 0, TABLE_HEIGHT - 1);
        switches.reverse = reverse != 0;
        return generated(table, [&] { return hurricane_table(switches, speed_of(speed), randomness_of(randomness)); });
    });
}

}  // extern "C"
