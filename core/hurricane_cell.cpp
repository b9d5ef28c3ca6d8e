/*
 * Computes which cell each cell of a hurricane table names. The settings carry the jittered
 * speeds, already negated for a reversed rotation, so the formula itself has no case for
 * direction. The offset from the center, swapped between the axes, is multiplied by a drawn speed
 * and added to the position, which then wraps into the grid.
 */
#include "hurricane_cell.hpp"

#include "table.hpp"

namespace {

constexpr int32_t SLOWING_SCALE = 2500;
constexpr int32_t MOVE_DIVISOR = 700;

// The non-negative remainder, as adding size while negative and then taking
// the remainder gives it. Most positions lie inside the grid already.
int16_t wrap(int16_t value, int16_t size) {
    // A negative value turns into a large unsigned one, so a single comparison checks both ends.
    // Otherwise -5 in 320 leaves the remainder -5 and becomes 315.
    if (static_cast<uint16_t>(value) < static_cast<uint16_t>(size)) return value;
    const int16_t remainder = static_cast<int16_t>(value % size);
    return remainder < 0 ? static_cast<int16_t>(remainder + size) : remainder;
}

}  // namespace

hurricane_settings make_hurricane_settings(const hurricane_switches& switches, int16_t speed, int16_t randomness) {
    hurricane_settings settings{switches, speed, randomness, make_speed_jitter(speed, randomness)};
    if (switches.reverse) {
        for (int16_t q = 0; q <= randomness; ++q) settings.jitter.speeds[q] = -settings.jitter.speeds[q];
    }
    return settings;
}

template <bool SlowX, bool SlowY>
uint16_t hurricane_cell_slowed(const hurricane_settings& settings, int16_t x, int16_t y) {
    const int32_t s = jittered_speed(settings.jitter);  // negative when reversed
    const int16_t dx = static_cast<int16_t>(x - settings.switches.center_x);
    const int16_t dy = static_cast<int16_t>(y - settings.switches.center_y);
    int16_t a = dx;  // moves the row
    int16_t b = dy;  // moves the column
    if constexpr (SlowX || SlowY) {
        // The 1 keeps the divisor above 0 at the center itself. The sum needs 32 bits, as 319
        // squared alone exceeds int16_t.
        const int32_t d = int32_t{dx} * dx + int32_t{dy} * dy + 1;
        // With dy = 0, a dx of 100 becomes 250000 / 10001 = 24, so at speed 100 the row moves by 3
        // instead of 14.
        if constexpr (SlowY) a = static_cast<int16_t>((SLOWING_SCALE * dx) / d);
        if constexpr (SlowX) b = static_cast<int16_t>((SLOWING_SCALE * dy) / d);
    }
    const int16_t column = static_cast<int16_t>(x + static_cast<int16_t>((s * b) / MOVE_DIVISOR));
    const int16_t row = static_cast<int16_t>(y - static_cast<int16_t>((s * a) / MOVE_DIVISOR));
    return cell_index(wrap(column, TABLE_WIDTH), wrap(row, TABLE_HEIGHT));
}

// The header only declares the template, so the four forms that with_hurricane_formula calls are
// instantiated here for other files to link to.
template uint16_t hurricane_cell_slowed<false, false>(const hurricane_settings&, int16_t, int16_t);
template uint16_t hurricane_cell_slowed<false, true>(const hurricane_settings&, int16_t, int16_t);
template uint16_t hurricane_cell_slowed<true, false>(const hurricane_settings&, int16_t, int16_t);
template uint16_t hurricane_cell_slowed<true, true>(const hurricane_settings&, int16_t, int16_t);

uint16_t hurricane_cell(const hurricane_settings& settings, int16_t x, int16_t y) {
    return with_hurricane_formula(settings, [&](auto compute_cell) { return compute_cell(x, y); });
}
