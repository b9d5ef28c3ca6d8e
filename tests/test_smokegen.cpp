// The smoke formula, computed in memory.
#include <gtest/gtest.h>

#include "random15.hpp"
#include "smoke_cell.hpp"
#include "table_support.hpp"

namespace {

std::vector<uint16_t> smoke_table(int16_t speed, int16_t randomness) {
    const smoke_settings settings = make_smoke_settings(speed, randomness);
    // The cell callback draws from the shared random15 sequence, so an entry depends on the cells
    // computed before it.
    return compute_table([&](int16_t x, int16_t y) { return smoke_cell(settings, x, y); });
}

TEST(SmokeStep, AmplitudeAndStepLengths) {
    EXPECT_EQ(make_smoke_settings(100, 8).amplitude, 0);
    EXPECT_EQ(make_smoke_settings(100, 9).amplitude, 1);
    EXPECT_EQ(make_smoke_settings(100, 70).amplitude, 8);
    EXPECT_EQ(make_smoke_settings(100, 100).amplitude, 12);
    // The lengths below fit (5 + k) * speed / 100, truncated, with k from 0 to amplitude - 1:
    // speed 300 at amplitude 12 gives 16 * 3 = 48, and speed 30 gives 4.8, so 4.
    EXPECT_EQ(smoke_step(make_smoke_settings(30, 100), 0), 1);
    EXPECT_EQ(smoke_step(make_smoke_settings(30, 100), 32767), 4);
    EXPECT_EQ(smoke_step(make_smoke_settings(300, 100), 0), 15);
    EXPECT_EQ(smoke_step(make_smoke_settings(300, 100), 32767), 48);
    // Without randomness the longest is 15 cells: 48 needs randomness 100.
    EXPECT_EQ(smoke_step(make_smoke_settings(300, 0), 32767), 15);
    EXPECT_EQ(smoke_step(make_smoke_settings(30, 0), 32767), 1);
    EXPECT_EQ(smoke_step(make_smoke_settings(100, 70), 32767), 12);
}

TEST(SmokeCell, SlowWithoutRandomness) {
    const auto table = smoke_table(30, 0);
    EXPECT_EQ(random15_draws(), 130560u) << "two draws per cell, always";
    EXPECT_EQ(entry_at(table, 0, 10), 0);
    // 2880 is 9 * 320 + 0: one column left and one row down from (1, 10). Column 0 has no such
    // source and gets 0.
    EXPECT_EQ(entry_at(table, 1, 10), 2880);
    EXPECT_EQ(entry_at(table, 2, 10), 2881);
    EXPECT_EQ(entry_at(table, 3, 10), 2882);
    EXPECT_EQ(entry_at(table, 1, 1), 0);  // names cell 0 itself
    // Row 0 and column 0 hold 320 + 204 - 1 = 523 cells without a source; cell (1, 1), which truly
    // names cell 0, is the 524th.
    EXPECT_EQ(count_value(table, 0), 524);
}

TEST(SmokeCell, DefaultSettings) {
    const auto table = smoke_table(100, 70);
    for (int x = 0; x <= 6; ++x) EXPECT_EQ(entry_at(table, x, 10), 0) << x;
    // 1601 is column 1 of row 5, so this cell stepped 6 columns but 5 rows: the two draws set the
    // two lengths separately.
    EXPECT_EQ(entry_at(table, 7, 10), 1601);
    EXPECT_EQ(entry_at(table, 100, 100), 29853);
    EXPECT_EQ(entry_at(table, 319, 203), 61749);
    EXPECT_EQ(count_value(table, 0), 4410);
}

TEST(SmokeCell, FastAndRandom) {
    const auto table = smoke_table(300, 100);
    // The shortest step at speed 300 is 15 cells, so these rows and columns have no source
    // whatever is drawn. Longer steps, up to 48, empty further cells.
    for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < TABLE_WIDTH; ++j) ASSERT_EQ(entry_at(table, j, i), 0) << j << "," << i;
        for (int j = 0; j < TABLE_HEIGHT; ++j) ASSERT_EQ(entry_at(table, i, j), 0) << i << "," << j;
    }
    EXPECT_EQ(entry_at(table, 100, 100), 23433);
    EXPECT_EQ(count_value(table, 0), 15402);
}

TEST(SmokeCell, LowRandomnessGivesTheSameTable) {
    const auto reference = smoke_table(100, 0);
    // Randomness 9 already has amplitude 1, but that leaves a single possible length, so the table
    // equals the one without randomness.
    for (int16_t randomness : {8, 9, 16}) EXPECT_EQ(smoke_table(100, randomness), reference) << randomness;
    EXPECT_EQ(entry_at(reference, 10, 10), cell_index(5, 5));
}

}  // namespace
