/*
 * Builds whole tables in memory from the per-cell formulas. Each entry point clamps its numbers,
 * works the settings out once and hands a function of x and y to one shared loop. That loop resets
 * the random source and then visits the cells row by row, so equal arguments give equal tables
 * whatever was drawn before.
 */
#include "generator_tables.hpp"

#include "random15.hpp"
#include "smoke_cell.hpp"
#include "space_cell.hpp"

namespace {

// Every cell in the programs' order, row 0 first, from a fresh random source.
template <class ComputeCell>
table_entries table_of_cells(ComputeCell compute_cell) {
    random15_reset();
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    size_t i = 0;
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) table[i++] = compute_cell(x, y);
    }
    return table;
}

int16_t clamped_speed(int16_t speed) { return clamped_number(speed, MIN_SPEED, MAX_SPEED); }
int16_t clamped_randomness(int16_t randomness) { return clamped_number(randomness, MIN_RANDOMNESS, MAX_RANDOMNESS); }

}  // namespace

table_entries space_table(int16_t speed, int16_t randomness, bool reverse) {
    const space_settings settings = make_space_settings(clamped_speed(speed), clamped_randomness(randomness), reverse);
    return table_of_cells([&](int16_t x, int16_t y) { return space_cell(settings, x, y); });
}

table_entries smoke_table(int16_t speed, int16_t randomness) {
    const smoke_settings settings = make_smoke_settings(clamped_speed(speed), clamped_randomness(randomness));
    return table_of_cells([&](int16_t x, int16_t y) { return smoke_cell(settings, x, y); });
}

table_entries hurricane_table(hurricane_switches switches, int16_t speed, int16_t randomness) {
    // The center always lands on a cell of the grid: a center_x of 400 becomes 319. The switches
    // are a copy, so the caller's own stay unclamped.
    switches.center_x = clamped_number(switches.center_x, 0, TABLE_WIDTH - 1);
    switches.center_y = clamped_number(switches.center_y, 0, TABLE_HEIGHT - 1);
    const hurricane_settings settings = make_hurricane_settings(switches, clamped_speed(speed), clamped_randomness(randomness));
    // The lambda is generic because the formula for each slowing has a type of its own.
    return with_hurricane_formula(settings, [](auto compute_cell) { return table_of_cells(compute_cell); });
}
