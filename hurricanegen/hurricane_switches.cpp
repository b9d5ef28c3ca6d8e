/*
 * Turns the text of two switches into settings; null text leaves the earlier values standing.
 */
#include "hurricane_switches.hpp"

#include <cstring>

#include "arguments.hpp"
#include "table.hpp"

void apply_slowing_switch(hurricane_switches& switches, const char* text) {
    if (text == nullptr) return;
    // Both flags are set anew: "y" clears slow_x, and empty text clears both.
    switches.slow_x = std::strchr(text, 'x') != nullptr;
    switches.slow_y = std::strchr(text, 'y') != nullptr;
}

void apply_center_switch(hurricane_switches& switches, const char* text) {
    if (text == nullptr) return;
    switches.center_x = clamp_number(read_number(text), 0, TABLE_WIDTH - 1);
    // Without a colon, center_y keeps its value.
    const char* colon = std::strchr(text, ':');
    if (colon != nullptr) switches.center_y = clamp_number(read_number(colon + 1), 0, TABLE_HEIGHT - 1);
}
