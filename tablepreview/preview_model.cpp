/*
 * Turns a table of cell indices into figures, animation pictures and a coloured map, with the
 * grids stored row by row. The animation functions work on pictures the caller owns: draw_wave
 * paints into one, fade_picture dims one in place, and move_picture gathers from one into another.
 * The map goes from draw_flow_map through flow_colour to the wheel, which is built once and then
 * kept. Entries of TABLE_CELLS or more name no cell, so the functions that read a table test for
 * them before using an entry as an index.
 */
#include "preview_model.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

double offset_length(int32_t cell, uint16_t entry) {
    const int dx = cell_column(entry) - static_cast<int>(cell % TABLE_WIDTH);
    const int dy = cell_row(entry) - static_cast<int>(cell / TABLE_WIDTH);
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

// The colour wheel of the flow coding: red, yellow, green, cyan, blue,
// magenta, with more steps where the eye tells hues apart more finely.
std::vector<std::array<double, 3>> colour_wheel() {
    // The steps add up to 55 entries. Each loop stops short of its end colour because the next one
    // starts with it: entry 15 is pure yellow, pushed by the second loop. The last loop runs back
    // towards red, so the wheel closes without a duplicate.
    const int RY = 15, YG = 6, GC = 4, CB = 11, BM = 13, MR = 6;
    std::vector<std::array<double, 3>> wheel;
    for (int i = 0; i < RY; ++i) wheel.push_back({255, 255.0 * i / RY, 0});
    for (int i = 0; i < YG; ++i) wheel.push_back({255 - 255.0 * i / YG, 255, 0});
    for (int i = 0; i < GC; ++i) wheel.push_back({0, 255, 255.0 * i / GC});
    for (int i = 0; i < CB; ++i) wheel.push_back({0, 255 - 255.0 * i / CB, 255});
    for (int i = 0; i < BM; ++i) wheel.push_back({255.0 * i / BM, 0, 255});
    for (int i = 0; i < MR; ++i) wheel.push_back({255, 0, 255 - 255.0 * i / MR});
    return wheel;
}

}  // namespace

table_summary summarise_table(const table_entries& table) {
    table_summary summary;
    double total = 0;
    long inside = 0;
    for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) {
        const uint16_t entry = table[static_cast<size_t>(cell)];
        // The two counts overlap: cell 0 with entry 0 adds to both.
        if (entry == cell) ++summary.self_cells;
        if (entry == 0) ++summary.zero_cells;
        if (entry >= TABLE_CELLS) {
            ++summary.outside_entries;
            continue;
        }
        const double length = offset_length(cell, entry);
        total += length;
        ++inside;
        summary.longest_offset = std::max(summary.longest_offset, length);
    }
    // Outside entries are left out of the divisor too; with none inside, the mean keeps its 0
    // instead of dividing by zero.
    if (inside > 0) summary.mean_offset = total / static_cast<double>(inside);
    return summary;
}

// The two pictures must be different buffers of TABLE_CELLS cells: in place, a later cell could
// read a value that has already been replaced.
void move_picture(const table_entries& table, const brightness_picture& from, brightness_picture& to) {
    for (size_t cell = 0; cell < static_cast<size_t>(TABLE_CELLS); ++cell) {
        const uint16_t entry = table[cell];
        to[cell] = entry < TABLE_CELLS ? from[entry] : 0;
    }
}

void fade_picture(brightness_picture& picture) {
    for (uint8_t& value : picture) {
        // Integer division alone would leave values 1 to 7 glowing for good, hence the least loss
        // of 1. So 200 loses 25, 7 loses 1 and 0 stays 0.
        const int loss = std::max(value / 8, value > 0 ? 1 : 0);
        value = static_cast<uint8_t>(value - loss);
    }
}

void draw_wave(brightness_picture& picture, int frame) {
    // -1 can stand for "no column yet" because the wave stays within -1 .. 1, which keeps row
    // between 0.40 and 0.84 of the height.
    int previous_row = -1;
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        // The opposite signs of frame make the sines travel against each other: the first moves
        // left by 160/48, about 3.3 columns a frame, the second right by 67/31, about 2.2.
        const double phase1 = 2 * PI * (x / 160.0 + frame / 48.0);
        const double phase2 = 2 * PI * (x / 67.0 - frame / 31.0);
        const double wave = 0.65 * std::sin(phase1) + 0.35 * std::sin(phase2);
        const int row = static_cast<int>(std::lround(TABLE_HEIGHT * (0.62 + 0.22 * wave)));
        // Join the columns so that steep parts stay one unbroken curve.
        const int from = previous_row < 0 ? row : std::min(row, previous_row + 1);
        const int to = previous_row < 0 ? row : std::max(row, previous_row - 1);
        // One more row on either side makes the curve at least three rows thick. Going from row
        // 100 to 104, from is 101 and to is 104, so rows 100 to 105 are painted.
        for (int y = from - 1; y <= to + 1; ++y) {
            if (y >= 0 && y < TABLE_HEIGHT) picture[static_cast<size_t>(y * TABLE_WIDTH + x)] = 255;
        }
        previous_row = row;
    }
}

palette fire_palette() {
    struct stop {
        int at;
        std::array<int, 3> colour;
    };
    const stop stops[] = {{0, {0, 0, 0}},        {64, {110, 0, 0}},    {128, {220, 30, 0}},
                          {176, {255, 140, 0}},  {224, {255, 230, 40}}, {255, {255, 255, 255}}};
    palette colours{};
    for (size_t s = 0; s + 1 < std::size(stops); ++s) {
        const stop& a = stops[s];
        const stop& b = stops[s + 1];
        // The stops rise strictly from 0 to 255, so every index gets a colour and b.at - a.at is
        // never zero. An inner stop is written twice, with the same colour.
        for (int i = a.at; i <= b.at; ++i) {
            for (size_t c = 0; c < 3; ++c) {
                // Multiplying before dividing keeps the fraction in integers: at i = 32, red is
                // 110 * 32 / 64 = 55.
                const int value = a.colour[c] + (b.colour[c] - a.colour[c]) * (i - a.at) / (b.at - a.at);
                colours[static_cast<size_t>(i)][c] = static_cast<uint8_t>(value);
            }
        }
    }
    return colours;
}

palette grey_palette() {
    palette colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return colours;
}

brightness_picture scale_to_grid(const std::vector<uint8_t>& grey, int width, int height) {
    brightness_picture picture(static_cast<size_t>(TABLE_CELLS));
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const long top = static_cast<long>(y) * height / TABLE_HEIGHT;
        // When enlarging, the slice could be empty, so it takes at least one source row. With a
        // source half as high as the grid, rows 0 and 1 both read source row 0. When shrinking,
        // each slice ends where the next begins, so no source row is missed or counted twice.
        const long bottom = std::max(top + 1, static_cast<long>(y + 1) * height / TABLE_HEIGHT);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const long left = static_cast<long>(x) * width / TABLE_WIDTH;
            const long right = std::max(left + 1, static_cast<long>(x + 1) * width / TABLE_WIDTH);
            unsigned long long sum = 0;
            for (long sy = top; sy < bottom; ++sy) {
                for (long sx = left; sx < right; ++sx) sum += grey[static_cast<size_t>(sy * width + sx)];
            }
            const unsigned long long count = static_cast<unsigned long long>((bottom - top) * (right - left));
            // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3.
            picture[static_cast<size_t>(y * TABLE_WIDTH + x)] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
    return picture;
}

rgb flow_colour(double dx, double dy, double full_length) {
    static const std::vector<std::array<double, 3>> wheel = colour_wheel();
    const double fx = dx / full_length;
    const double fy = dy / full_length;
    const double radius = std::sqrt(fx * fx + fy * fy);
    // With both signs turned, an offset to the right gives -1 and so position 0, red. One straight
    // down gives -0.5, position 13.5, halfway between entries 13 and 14. full_length must not be
    // zero, or the divisions above yield no usable angle.
    const double angle = std::atan2(-fy, -fx) / PI;  // -1 .. 1
    const double position = (angle + 1) / 2 * static_cast<double>(wheel.size() - 1);
    const size_t k0 = static_cast<size_t>(position);
    // Position can reach the last entry, whose neighbour is then entry 0.
    const size_t k1 = (k0 + 1) % wheel.size();
    const double f = position - static_cast<double>(k0);
    uint8_t channel[3];
    for (size_t c = 0; c < 3; ++c) {
        // Scaled to 0 .. 1. A channel that is 0 in the hue comes out as 0.5, stored as 128, at
        // half of full_length.
        double value = ((1 - f) * wheel[k0][c] + f * wheel[k1][c]) / 255;
        // White at length 0, the full hue at full_length; longer ones darker.
        value = radius <= 1 ? 1 - radius * (1 - value) : value * 0.75;
        channel[c] = static_cast<uint8_t>(std::lround(255 * value));
    }
    return rgb{channel[0], channel[1], channel[2]};
}

std::vector<uint8_t> draw_flow_map(const table_entries& table, int zoom, double full_length) {
    const int width = TABLE_WIDTH * zoom;
    const int height = TABLE_HEIGHT * zoom;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    auto put = [&](int px, int py, rgb colour) {
        uint8_t* p = &pixels[(static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    };
    for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) {
        const uint16_t entry = table[static_cast<size_t>(cell)];
        const int x = static_cast<int>(cell % TABLE_WIDTH);
        const int y = static_cast<int>(cell / TABLE_WIDTH);
        rgb colour{0, 0, 0};  // outside the grid: black
        if (entry == cell) {
            colour = rgb{255, 255, 255};
        } else if (entry < TABLE_CELLS) {
            colour = flow_colour(cell_column(entry) - x, cell_row(entry) - y, full_length);
        }
        for (int py = y * zoom; py < (y + 1) * zoom; ++py) {
            for (int px = x * zoom; px < (x + 1) * zoom; ++px) put(px, py, colour);
        }
    }
    // The legend: a disc of the wheel at full saturation on its rim, ringed in grey.
    const int radius = 12 * zoom;
    const int cx = width - radius - 3 * zoom;
    const int cy = height - radius - 3 * zoom;
    // The margin of 3 * zoom leaves room for the ring one pixel outside the disc; put checks no
    // bounds.
    for (int py = cy - radius - 1; py <= cy + radius + 1; ++py) {
        for (int px = cx - radius - 1; px <= cx + radius + 1; ++px) {
            const int dx = px - cx;
            const int dy = py - cy;
            const int squared = dx * dx + dy * dy;
            if (squared <= radius * radius) {
                // The disc's own radius serves as full_length, so the legend shows the whole range
                // whatever length the map uses.
                put(px, py, flow_colour(dx, dy, radius));
            } else if (squared <= (radius + 1) * (radius + 1)) {
                put(px, py, rgb{96, 96, 96});
            }
        }
    }
    return pixels;
}
