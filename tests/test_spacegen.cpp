// The space-flight formula, computed in memory.
#include <gtest/gtest.h>

#include "random15.hpp"
#include "space_cell.hpp"
#include "table_support.hpp"

namespace {

std::vector<uint16_t> space_table(int16_t speed, int16_t randomness, bool reverse) {
    const space_settings settings = make_space_settings(speed, randomness, reverse);
    return compute_table([&](int16_t x, int16_t y) { return space_cell(settings, x, y); });
}

TEST(SpaceCell, DefaultForwardTableBegins) {
    const auto table = space_table(100, 70, false);
    EXPECT_EQ(table[0], 3537);  // v 77: column 0 + 17, row 0 + 11, truncating
    EXPECT_EQ(table[1], 3538);
    EXPECT_EQ(table[2], 4504);
    EXPECT_EQ(table[3], 3540);
    // The count fits 2301 cells drawing once to choose a random source: 502 take one with two more
    // draws, and the other 65280 - 502 draw a jitter, so 2301 + 1004 + 64778 = 68083.
    EXPECT_EQ(random15_draws(), 68083u);
}

TEST(SpaceCell, ForwardWithoutRandomness) {
    const auto table = space_table(100, 0, false);
    EXPECT_EQ(entry_at(table, 0, 0), 4502);  // truncation toward zero, not flooring (4823)
    // 60777 is column 297 of row 189: 22 columns and 14 rows toward the center, the same move as
    // the opposite corner makes.
    EXPECT_EQ(entry_at(table, 319, 203), 60777);
    EXPECT_EQ(random15_draws(), 3315u) << "only the central block draws";
}

// Counts the cells that took a random source: only they take three draws.
int random_source_cells(int16_t randomness) {
    const space_settings settings = make_space_settings(100, randomness, false);
    random15_reset();
    int count = 0;
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) {
            // The state is saved before each cell so that its own draws can be counted. The scan
            // must run row by row as a table does, since every draw shifts what later cells get.
            const uint32_t before = random15_state;
            space_cell(settings, x, y);
            if (random15_draws_since(before) == 3) ++count;
        }
    }
    return count;
}

TEST(SpaceCell, RandomSourcesInTheCentralBlock) {
    // The counts differ because jitter draws, made only with randomness above 0, move the choices
    // to other places in the sequence.
    EXPECT_EQ(random_source_cells(0), 507);
    EXPECT_EQ(random_source_cells(70), 502);
}

TEST(SpaceCell, DrawCountDoesNotDependOnSettings) {
    const struct {
        int16_t speed, randomness;
    } cases[] = {{30, 1}, {100, 70}, {300, 100}, {217, 33}};
    for (const auto& c : cases) {
        space_table(c.speed, c.randomness, false);
        EXPECT_EQ(random15_draws(), 68083u) << c.speed << " " << c.randomness;
    }
}

TEST(SpaceCell, BackwardWithoutRandomness) {
    const auto table = space_table(100, 0, true);
    EXPECT_EQ(random15_draws(), 0u);
    EXPECT_EQ(entry_at(table, 0, 0), 0);  // its source lies outside the grid
    EXPECT_EQ(entry_at(table, 160, 102), 32800);
    // 13965 is column 205 of row 43: backward, the source lies farther from the center (160, 102),
    // here by 5 columns and 7 rows.
    EXPECT_EQ(entry_at(table, 200, 50), 13965);
    EXPECT_EQ(count_value(table, 0), 14881);
}

TEST(SpaceCell, BackwardFastAndRandom) {
    const auto table = space_table(300, 100, true);
    EXPECT_EQ(random15_draws(), 65280u) << "one jitter draw per cell";
    EXPECT_EQ(count_value(table, 0), 35479);
}

TEST(SpaceCell, CenterAlwaysTakesARandomSourceForward) {
    random15_reset();
    // The center has no offset to move by and would name itself, as it does backward; three draws
    // show it took a random source instead.
    space_cell(make_space_settings(100, 70, false), 160, 102);
    EXPECT_EQ(random15_draws(), 3u);
}

}  // namespace
