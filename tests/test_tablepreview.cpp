// tablepreview's computations in memory.
#include <gtest/gtest.h>

#include <cmath>

#include "preview_model.hpp"
#include "table_support.hpp"

namespace {

TEST(PreviewSummary, IdentityAndAllZero) {
    const table_summary identity = summarise_table(identity_table());
    EXPECT_EQ(identity.self_cells, 65280);
    EXPECT_EQ(identity.zero_cells, 1);
    EXPECT_EQ(identity.outside_entries, 0);
    EXPECT_EQ(identity.mean_offset, 0);
    EXPECT_EQ(identity.longest_offset, 0);

    const table_summary zero = summarise_table(table_entries(TABLE_CELLS, 0));
    EXPECT_EQ(zero.self_cells, 1);
    EXPECT_EQ(zero.zero_cells, 65280);
    EXPECT_NEAR(zero.longest_offset, std::sqrt(319.0 * 319 + 203 * 203), 1e-9);

    table_entries stray = identity_table();
    stray[5] = 0xFFFF;
    stray[6] = 65280;
    const table_summary outside = summarise_table(stray);
    EXPECT_EQ(outside.outside_entries, 2);
    EXPECT_EQ(outside.self_cells, 65278);
}

TEST(PreviewAnimation, MoveTakesTheNamedCellAndBlackOutside) {
    table_entries table = identity_table();
    table[10] = 11;      // cell 10 takes cell 11's brightness
    table[12] = 0xFF00;  // outside the grid: black
    brightness_picture from(TABLE_CELLS, 0), to(TABLE_CELLS, 7);
    from[11] = 200;
    from[12] = 90;
    move_picture(table, from, to);
    EXPECT_EQ(to[10], 200);
    EXPECT_EQ(to[11], 200);
    EXPECT_EQ(to[12], 0);
    EXPECT_EQ(to[13], 0);
}

TEST(PreviewAnimation, FadeReachesBlack) {
    brightness_picture picture(TABLE_CELLS, 255);
    for (int i = 0; i < 100; ++i) fade_picture(picture);
    EXPECT_EQ(picture[0], 0);
    brightness_picture once{255, 8, 1, 0};
    fade_picture(once);
    EXPECT_EQ(once, (brightness_picture{224, 7, 0, 0}));
}

TEST(PreviewAnimation, WaveIsOneUnbrokenCurveThatMoves) {
    brightness_picture first(TABLE_CELLS, 0), later(TABLE_CELLS, 0);
    draw_wave(first, 0);
    draw_wave(later, 10);
    EXPECT_NE(first, later);
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        int lit = 0;
        for (int y = 0; y < TABLE_HEIGHT; ++y) lit += first[static_cast<size_t>(y * TABLE_WIDTH + x)] == 255;
        EXPECT_GE(lit, 3) << "column " << x;
    }
}

TEST(PreviewPalettes, FireRunsFromBlackToWhite) {
    const palette fire = fire_palette();
    EXPECT_EQ(fire[0], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fire[255], (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_GT(fire[128][0], fire[128][1]);  // red
    EXPECT_GT(fire[200][1], 100);           // orange to yellow
    EXPECT_EQ(grey_palette()[77], (std::array<uint8_t, 3>{77, 77, 77}));
}

TEST(PreviewPicture, ScalingAveragesAndEnlarges) {
    // 640 x 408 in blocks of 2 x 2: each cell gets the mean of its block.
    std::vector<uint8_t> large(640 * 408);
    for (int y = 0; y < 408; ++y) {
        for (int x = 0; x < 640; ++x) large[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>((x / 2 + y / 2) % 200 + (x % 2) * 10);
    }
    const brightness_picture scaled = scale_to_grid(large, 640, 408, row_order::top_down);
    EXPECT_EQ(scaled[static_cast<size_t>(3 * 320 + 7)], (7 + 3) % 200 + 5);
    // 1 x 1 enlarges to the whole grid.
    const brightness_picture one = scale_to_grid({123}, 1, 1, row_order::bottom_up);
    EXPECT_EQ(one, brightness_picture(TABLE_CELLS, 123));
}

TEST(FlowColour, DirectionsOfTheWheel) {
    EXPECT_EQ(flow_colour(0, 0, 10).r, 255);  // no movement: white
    EXPECT_EQ(flow_colour(0, 0, 10).b, 255);
    const struct {
        double dx, dy;
        int r, g, b;
    } cases[] = {
        {1, 0, 255, 0, 0},     // right: red
        {0, 1, 255, 230, 0},   // down: yellow
        {-1, 0, 0, 209, 255},  // left: cyan
        {0, -1, 88, 0, 255},   // up: blue-violet
    };
    for (const auto& c : cases) {
        const rgb colour = flow_colour(c.dx, c.dy, 1);
        EXPECT_NEAR(colour.r, c.r, 1) << c.dx << "," << c.dy;
        EXPECT_NEAR(colour.g, c.g, 1) << c.dx << "," << c.dy;
        EXPECT_NEAR(colour.b, c.b, 1) << c.dx << "," << c.dy;
    }
    // Half the full length: halfway to white.
    const rgb half = flow_colour(5, 0, 10);
    EXPECT_NEAR(half.g, 128, 1);
    // Longer than the full length: the hue, darkened.
    EXPECT_EQ(flow_colour(20, 0, 10).r, 191);
}

}  // namespace
