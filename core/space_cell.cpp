/*
 * Computes one table entry at a time by shifting the cell along its line to the center, in
 * proportion to its distance and the jittered speed. make_space_settings works the speeds out
 * beforehand, and space_cell looks one up for each cell that takes no random source. All draws
 * come from random15, so the order in which cells are computed also shapes the table.
 */
#include "space_cell.hpp"

#include <cstdlib>

#include "random15.hpp"
#include "table.hpp"

namespace {

constexpr int16_t CENTER_COLUMN = 160;
constexpr int16_t CENTER_ROW = 102;
constexpr int16_t BLOCK_COLUMN_BOUND = 30;
constexpr int16_t BLOCK_ROW_BOUND = 20;
constexpr int32_t RANDOM_SOURCE_THRESHOLD = 4;
constexpr int32_t DISTANCE_DIVISOR = 700;

}  // namespace

space_settings make_space_settings(int16_t speed, int16_t randomness, bool reverse) {
    return space_settings{speed, randomness, reverse, make_speed_jitter(speed, randomness)};
}

uint16_t space_cell(const space_settings& settings, int16_t x, int16_t y) {
    const int16_t dx = static_cast<int16_t>(x - CENTER_COLUMN);
    const int16_t dy = static_cast<int16_t>(y - CENTER_ROW);
    const int16_t distance_x = static_cast<int16_t>(std::abs(dx));
    const int16_t distance_y = static_cast<int16_t>(std::abs(dy));

    if (!settings.reverse && distance_x < BLOCK_COLUMN_BOUND && distance_y < BLOCK_ROW_BOUND) {
        const int32_t test = random15();
        const int32_t closeness = int32_t{distance_x} + distance_y;
        // Up to closeness 4 every draw passes; at the farthest, 29 + 19 = 48, only draws up to
        // 2730 do, about 1 in 12.
        if ((test * closeness) / 32768 < RANDOM_SOURCE_THRESHOLD) {
            // Separate statements fix the order of the two draws.
            const int16_t column = scale_draw(random15(), TABLE_WIDTH);
            const int16_t row = scale_draw(random15(), TABLE_HEIGHT);
            return cell_index(column, row);
        }
    }

    int32_t v = jittered_speed(settings.jitter);
    if (settings.reverse) v = -v;
    // With v 70 and dx 100 the shift is 7000 / 700 = 10, so column 260 takes column 250; a product
    // below 700 in size gives no shift.
    const int16_t column = static_cast<int16_t>(x - static_cast<int16_t>((v * dx) / DISTANCE_DIVISOR));
    const int16_t row = static_cast<int16_t>(y - static_cast<int16_t>((v * dy) / DISTANCE_DIVISOR));
    if (!inside_grid(column, row)) return 0;
    return cell_index(column, row);
}
