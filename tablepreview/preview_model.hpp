// What tablepreview computes, apart from any file: a table's figures, one
// animation step of the display program, the palettes, and the colours of
// the flow map.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "table.hpp"

using table_entries = std::vector<uint16_t>;  // TABLE_CELLS entries in file order
using brightness_picture = std::vector<uint8_t>;  // TABLE_CELLS cells, 0 black .. 255 bright

struct table_summary {
    long self_cells = 0;        // cells that name themselves
    long zero_cells = 0;        // cells that name cell 0
    long outside_entries = 0;   // entries of 65280 or more
    double mean_offset = 0;     // over the entries inside the grid, in cells
    double longest_offset = 0;
};

table_summary summarise_table(const table_entries& table);

// One frame of the display program: every cell takes the brightness of the
// cell its entry names (black for an entry outside the grid).
void move_picture(const table_entries& table, const brightness_picture& from, brightness_picture& to);

// The trails die away: every cell loses an eighth of its brightness, and at
// least one step while it is not black.
void fade_picture(brightness_picture& picture);

// The burning wave form of frame `frame`: a bright curve across the picture,
// the sum of two sines that travel at different speeds.
void draw_wave(brightness_picture& picture, int frame);

using palette = std::array<std::array<uint8_t, 3>, 256>;

// Black, dark red, red, orange, yellow, white.
palette fire_palette();
palette grey_palette();

// Scales a grey picture of any size to the grid, each cell taking the mean of
// the source pixels that fall into it (or the nearest one when enlarging).
brightness_picture scale_to_grid(const std::vector<uint8_t>& grey, int width, int height);

struct rgb {
    uint8_t r, g, b;
};

// The optical-flow colour coding: hue from the direction of (dx, dy) (y
// downward), saturation from its length relative to full_length.
rgb flow_colour(double dx, double dy, double full_length);

// The flow map of the table at zoom, with a colour-wheel legend in the
// bottom right corner; RGB rows top to bottom.
std::vector<uint8_t> draw_flow_map(const table_entries& table, int zoom, double full_length);
