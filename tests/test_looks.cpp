// What the looks' own constants mean, each checked as it is meant rather
// than by the digest of a whole picture: the flow map's legend shows the
// colour of motion in each direction, the hues the manual names; the wave
// form burns at the two periods it is made of and within the band it is
// drawn in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "preview_model.hpp"
#include "table.hpp"

namespace {

// Every cell's picture comes from the cell (dx, dy) cells away on screen
// the other way: the picture moves by (dx, dy), dy downward on screen.
table_entries moving_by(int dx, int dy) {
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            // Row 0 is at the bottom: down on screen is toward row 0.
            const int source_x = (x - dx + TABLE_WIDTH) % TABLE_WIDTH;
            const int source_y = (y + dy + TABLE_HEIGHT) % TABLE_HEIGHT;
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] = static_cast<uint16_t>(source_y * TABLE_WIDTH + source_x);
        }
    }
    return table;
}

rgb pixel_at(const std::vector<uint8_t>& pixels, int width, int px, int py) {
    const size_t at = (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3;
    return rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
}

std::string text_of(rgb colour) {
    return std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b);
}

TEST(Looks, TheLegendShowsTheColourOfMotionInEachDirection) {
    const int zoom = 2, full = 6;
    const int width = TABLE_WIDTH * zoom, height = TABLE_HEIGHT * zoom;
    const int radius = LEGEND_RADIUS * zoom;
    const int cx = width - radius - LEGEND_MARGIN * zoom, cy = height - radius - LEGEND_MARGIN * zoom;
    const struct {
        int dx, dy;
    } motions[] = {{full, 0}, {0, full}, {-full, 0}, {0, -full}, {3, -3}, {-2, 4}, {full / 2, 0}};
    for (const auto& m : motions) {
        const std::vector<uint8_t> map = draw_flow_map(moving_by(m.dx, m.dy), zoom, full, row_order::bottom_up, 0);
        // A cell far from the legend shows the motion's colour; the legend's
        // pixel in that direction, as far out as the motion is long against
        // the full length, the same.
        const rgb cell = pixel_at(map, width, 40, 40);
        const double scale = static_cast<double>(radius) / full;
        const int lx = cx + static_cast<int>(std::lround(m.dx * scale)), ly = cy + static_cast<int>(std::lround(m.dy * scale));
        EXPECT_EQ(text_of(cell), text_of(pixel_at(map, width, lx, ly))) << m.dx << "," << m.dy;
        EXPECT_EQ(text_of(cell), text_of(flow_colour(m.dx, m.dy, full))) << m.dx << "," << m.dy;
    }
    // Ringed in grey just outside the rim.
    const std::vector<uint8_t> map = draw_flow_map(moving_by(1, 0), zoom, full, row_order::bottom_up, 0);
    EXPECT_EQ(text_of(pixel_at(map, width, cx + radius + 1, cy)), text_of(LEGEND_RING));
    EXPECT_EQ(text_of(pixel_at(map, width, cx, cy - radius - 1)), text_of(LEGEND_RING));
}

TEST(Looks, TheHuesAreTheOnesTheManualNames) {
    // Right red, down yellow, left cyan, up blue-violet, at full length.
    const rgb right = flow_colour(1, 0, 1), down = flow_colour(0, 1, 1), left = flow_colour(-1, 0, 1),
              up = flow_colour(0, -1, 1);
    EXPECT_GT(right.r, 200);
    EXPECT_LT(right.g, 80);
    EXPECT_LT(right.b, 80);
    EXPECT_GT(down.r, 180);
    EXPECT_GT(down.g, 180);
    EXPECT_LT(down.b, 80);
    EXPECT_LT(left.r, 80);
    EXPECT_GT(left.g, 150);
    EXPECT_GT(left.b, 150);
    EXPECT_GT(up.b, 180);
    EXPECT_LT(up.g, 80);
    // No motion is white; twice the full length darker than the full length.
    const rgb still = flow_colour(0, 0, 1), far = flow_colour(2, 0, 1);
    EXPECT_EQ(text_of(still), "255,255,255");
    EXPECT_LT(far.r, right.r);
}

std::vector<uint8_t> wave_of(int frame) {
    brightness_picture picture(static_cast<size_t>(TABLE_CELLS), 0);
    draw_wave(picture, frame);
    return picture;
}

TEST(Looks, TheWaveFormBurnsAtItsTwoPeriodsWithinItsBand) {
    // Two sines: one turn in 48 frames, the other in 31 the other way, so the
    // form comes back after 48 x 31 frames and not before either alone.
    const std::vector<uint8_t> first = wave_of(0);
    EXPECT_EQ(wave_of(48 * 31), first);
    EXPECT_NE(wave_of(48), first);
    EXPECT_NE(wave_of(31), first);
    EXPECT_NE(wave_of(1), first);
    // Every column lit, only within the base row and the sines' swing
    // (and the thickness), at the wave's brightness.
    const double low = TABLE_HEIGHT * (WAVE_BASE + WAVE_SWING) - WAVE_HALF_THICKNESS - 1;
    const double high = TABLE_HEIGHT * (WAVE_BASE - WAVE_SWING) + WAVE_HALF_THICKNESS + 1;
    for (int frame : {0, 7, 100, 1000}) {
        const std::vector<uint8_t> wave = wave_of(frame);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            bool lit = false;
            for (int y = 0; y < TABLE_HEIGHT; ++y) {
                const uint8_t value = wave[static_cast<size_t>(y * TABLE_WIDTH + x)];
                if (value == 0) continue;
                lit = true;
                EXPECT_EQ(value, WAVE_BRIGHTNESS);
                EXPECT_GE(y, low) << "frame " << frame << " column " << x;
                EXPECT_LE(y, high) << "frame " << frame << " column " << x;
            }
            EXPECT_TRUE(lit) << "frame " << frame << " column " << x;
        }
    }
}

}  // namespace
