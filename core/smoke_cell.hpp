// The smoke formula: every cell names a cell a few columns to its left and a
// few rows nearer row 0, both distances drawn afresh for every cell.
#pragma once

#include <cstdint>

struct smoke_settings {
    int16_t speed;
    int16_t amplitude;  // randomness * 12 / 100: how much the steps vary
};

smoke_settings make_smoke_settings(int16_t speed, int16_t randomness);

// The step length for one draw: ((amplitude * draw / 32768) + 5) * speed / 100.
int16_t smoke_step(const smoke_settings& settings, int16_t draw);

// The entry of the cell in column x and row y; always two draws, column first.
uint16_t smoke_cell(const smoke_settings& settings, int16_t x, int16_t y);
