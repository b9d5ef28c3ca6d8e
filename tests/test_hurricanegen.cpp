// The hurricane formula and its switches, computed in memory.
#include <gtest/gtest.h>

#include <string>

#include "generator_tables.hpp"
#include "hurricane_cell.hpp"
#include "hurricane_switches.hpp"
#include "random15.hpp"
#include "table_support.hpp"

namespace {

TEST(HurricaneSwitches, SlowingText) {
    const struct {
        const char* text;
        bool slow_x, slow_y;
    } cases[] = {
        {nullptr, false, true},  // absent: the default -sy
        {"", false, false},      // -s alone slows nothing
        {"x", true, false},
        {"y", false, true},
        {"xy", true, true},
        {"yx", true, true},
        {"xfooy", true, true},
        {"X", false, false},
        {"foox", true, false},
    };
    for (const auto& c : cases) {
        hurricane_switches settings;
        apply_slowing_switch(settings, c.text);
        EXPECT_EQ(settings.slow_x, c.slow_x) << (c.text ? c.text : "(none)");
        EXPECT_EQ(settings.slow_y, c.slow_y) << (c.text ? c.text : "(none)");
    }
}

TEST(HurricaneSwitches, CenterText) {
    const struct {
        const char* text;
        int16_t x, y;
    } cases[] = {
        {nullptr, 106, 92}, {"", 0, 92},        {":", 0, 0},         {"50", 50, 92},
        {":50", 0, 50},     {"500:-3", 319, 0}, {"10:20:30", 10, 20}, {"65636:65739", 100, 203},
    };
    for (const auto& c : cases) {
        hurricane_switches settings;
        apply_center_switch(settings, c.text);
        EXPECT_EQ(settings.center_x, c.x) << (c.text ? c.text : "(none)");
        EXPECT_EQ(settings.center_y, c.y) << (c.text ? c.text : "(none)");
    }
}

hurricane_settings calm(int16_t speed, bool slow_y, bool reverse, bool slow_x = false, int16_t center_x = 106,
                        int16_t center_y = 92) {
    hurricane_switches switches;
    switches.slow_x = slow_x;
    switches.slow_y = slow_y;
    switches.reverse = reverse;
    switches.center_x = center_x;
    switches.center_y = center_y;
    return make_hurricane_settings(switches, speed, 0);
}

const hurricane_settings DEFAULTS = make_hurricane_settings({}, DEFAULT_SPEED, DEFAULT_RANDOMNESS);

TEST(HurricaneCell, WorkedCells) {
    const struct {
        hurricane_settings settings;
        int16_t x, y;
        uint16_t entry;
    } cases[] = {
        {calm(100, false, false), 116, 92, 29236},  // -s: one row up
        {calm(100, false, true), 116, 92, 29876},   // -s -r: one row down
        {calm(100, true, false), 107, 92, 37867},   // a = 1250, row 92 - 178 wraps to 118
        {calm(300, false, false), 0, 0, 14681},     // -s, both edges wrap
    };
    random15_reset();
    for (const auto& c : cases) EXPECT_EQ(hurricane_cell(c.settings, c.x, c.y), c.entry) << c.x << "," << c.y;
    EXPECT_EQ(random15_draws(), 0u);
}

TEST(HurricaneCell, DefaultsFirstCell) {
    const auto table = compute_table([&](int16_t x, int16_t y) { return hurricane_cell(DEFAULTS, x, y); });
    EXPECT_EQ(table[0], 630);  // column 310 of row 1
    EXPECT_EQ(random15_draws(), 65280u);
}

TEST(HurricaneCell, CenterNamesItself) {
    for (bool slow_x : {false, true}) {
        for (bool slow_y : {false, true}) {
            const hurricane_settings settings = calm(300, slow_y, false, slow_x, 17, 190);
            EXPECT_EQ(hurricane_cell(settings, 17, 190), cell_index(17, 190));
        }
    }
}

TEST(HurricaneCell, NoDrawWithoutRandomness) {
    const hurricane_settings settings = calm(100, true, false);
    const auto table = compute_table([&](int16_t x, int16_t y) { return hurricane_cell(settings, x, y); });
    EXPECT_EQ(random15_draws(), 0u);
    for (uint16_t entry : table) ASSERT_LT(entry, TABLE_CELLS);
}

TEST(HurricaneCell, ReverseMirrorsEveryMoveWithTheSameDraws) {
    // Truncation toward zero is symmetric, so with the same draws a reversed
    // table moves every cell by exactly the opposite offset (modulo the grid).
    hurricane_switches switches;
    switches.slow_x = true;
    const hurricane_settings forward = make_hurricane_settings(switches, DEFAULT_SPEED, DEFAULT_RANDOMNESS);
    switches.reverse = true;
    const hurricane_settings backward = make_hurricane_settings(switches, DEFAULT_SPEED, DEFAULT_RANDOMNESS);
    const auto there = compute_table([&](int16_t x, int16_t y) { return hurricane_cell(forward, x, y); });
    const auto back = compute_table([&](int16_t x, int16_t y) { return hurricane_cell(backward, x, y); });
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t a = entry_at(there, x, y), b = entry_at(back, x, y);
            ASSERT_EQ((cell_column(a) - x + cell_column(b) - x + 2 * TABLE_WIDTH) % TABLE_WIDTH, 0) << x << "," << y;
            ASSERT_EQ((cell_row(a) - y + cell_row(b) - y + 2 * TABLE_HEIGHT) % TABLE_HEIGHT, 0) << x << "," << y;
        }
    }
    EXPECT_NE(there, back);
}

TEST(HurricaneCell, EachSlowingTouchesOnlyItsOwnAxis) {
    // Slowing x changes only the column a cell names, slowing y only the row.
    auto table = [](bool slow_x, bool slow_y) {
        const hurricane_settings settings = calm(100, slow_y, false, slow_x);
        return compute_table([&](int16_t x, int16_t y) { return hurricane_cell(settings, x, y); });
    };
    const auto none = table(false, false), only_x = table(true, false), only_y = table(false, true),
               both = table(true, true);
    for (size_t i = 0; i < none.size(); ++i) {
        ASSERT_EQ(cell_row(only_x[i]), cell_row(none[i])) << i;
        ASSERT_EQ(cell_column(only_y[i]), cell_column(none[i])) << i;
        ASSERT_EQ(cell_column(both[i]), cell_column(only_x[i])) << i;
        ASSERT_EQ(cell_row(both[i]), cell_row(only_y[i])) << i;
    }
    EXPECT_NE(only_x, none);
    EXPECT_NE(only_y, none);
}

// Slowing scales a move by 2500 / (dx^2 + dy^2 + 1): below 1 beyond 50
// cells from the center, where the outer parts turn slowly, and above 1
// within, where the cells move faster than without it.
TEST(HurricaneCell, SlowingSpeedsUpTheCellsNearTheCenter) {
    const struct {
        int16_t distance;  // to the right of the center, on its row
        int16_t rows_without, rows_slowed;
    } cases[] = {
        {10, 0, 10},  // 30 x 10 / 700 = 0; slowed 30 x (25000 / 101) / 700 = 10
        {40, 1, 2},
        {60, 2, 1},
        {100, 4, 1},  // 30 x 100 / 700 = 4; slowed 30 x (250000 / 10001) / 700 = 1
    };
    for (const auto& c : cases) {
        const int16_t x = static_cast<int16_t>(106 + c.distance);
        EXPECT_EQ(92 - cell_row(hurricane_cell(calm(30, false, false), x, 92)), c.rows_without) << c.distance;
        EXPECT_EQ(92 - cell_row(hurricane_cell(calm(30, true, false), x, 92)), c.rows_slowed) << c.distance;
    }
}

TEST(HurricaneCell, TurnsCounterclockwise) {
    // In grid terms: the cell right of the center names a smaller row, the
    // cell above it (a larger row) a larger column, and so on round; with
    // row 0 at the bottom, as the display shows it, that turns the picture
    // counterclockwise.
    const hurricane_settings settings = calm(300, false, false);
    EXPECT_LT(cell_row(hurricane_cell(settings, 156, 92)), 92);
    EXPECT_GT(cell_column(hurricane_cell(settings, 106, 142)), 106);
    EXPECT_GT(cell_row(hurricane_cell(settings, 56, 92)), 92);
    EXPECT_LT(cell_column(hurricane_cell(settings, 106, 42)), 106);
}

}  // namespace
