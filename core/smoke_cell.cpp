/*
 * Finds a cell's entry by subtracting two random steps, in integer arithmetic that truncates. At
 * speed 100 and randomness 50 the amplitude is 6, so draw 32767 gives q = 5 and a step of 10.
 */
#include "smoke_cell.hpp"

#include "random15.hpp"
#include "table.hpp"

smoke_settings make_smoke_settings(int16_t speed, int16_t randomness) {
    return smoke_settings{speed, static_cast<int16_t>((randomness * 12) / 100)};
}

int16_t smoke_step(const smoke_settings& settings, int16_t draw) {
    const int16_t q = static_cast<int16_t>((int32_t{settings.amplitude} * int32_t{draw}) / 32768);
    return static_cast<int16_t>(((q + 5) * settings.speed) / 100);
}

uint16_t smoke_cell(const smoke_settings& settings, int16_t x, int16_t y) {
    // Separate statements fix the order of the draws.
    const int16_t column = static_cast<int16_t>(x - smoke_step(settings, random15()));
    const int16_t row = static_cast<int16_t>(y - smoke_step(settings, random15()));
    // Steps are always subtracted, so only the lower edges can be crossed.
    if (!inside_grid(column, row)) return 0;
    return cell_index(column, row);
}
