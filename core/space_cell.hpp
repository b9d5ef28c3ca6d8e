// The space-flight formula: every cell names a cell on the line through it
// and the center, nearer the center when flying forward, farther when
// flying backward; cells near the center often take a random cell.
#pragma once

#include <cstdint>

#include "speed_jitter.hpp"

struct space_settings {
    int16_t speed;
    int16_t randomness;
    bool reverse;
    speed_jitter jitter;  // from speed and randomness
};

space_settings make_space_settings(int16_t speed, int16_t randomness, bool reverse);

// The entry of the cell in column x and row y. Takes its draws of random15
// in the order that fixes the table: test, then column and row of a random
// source, or the jitter of the speed.
uint16_t space_cell(const space_settings& settings, int16_t x, int16_t y);
