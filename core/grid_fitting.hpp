// How a picture of any size meets the 320 x 204 grid: scaled to cover it
// (both sides fill the grid, the rest of the longer side cropped evenly from
// both ends) or to fit inside it (the whole picture, centred, with bands
// beside it). One plan for every program that brings pictures or frames to
// the grid, so that a table measured from a clip's frames lines up with
// that clip's frames when it moves them.
#pragma once

#include <cstdint>
#include <vector>

#include "preview_model.hpp"

enum class frame_fitting { cover, fit };

// Which pixels of the picture land in which cells.
struct grid_plan {
    int frame_width = 0, frame_height = 0;
    int source_x = 0, source_y = 0, source_width = 0, source_height = 0;  // the part of the picture used
    int cells_x = 0, cells_y = 0, cells_width = 0, cells_height = 0;      // where it lands in the grid
};
grid_plan plan_grid(int width, int height, frame_fitting fitting);

// Scales a picture to the grid row by row as it is decoded, by a plan, so
// that no picture is ever held whole: each cell of the plan's rectangle is
// the rounded mean of the pixels of the plan's part that fall into it (the
// nearest one when enlarging). Along a side of s pixels, cell i of n takes
// the pixels from floor(i s / n) up to floor((i + 1) s / n), at least one.
struct grid_scaler {
    grid_plan plan;
    std::vector<long> left, right;  // the source columns of each cell column, within the plan's part
    std::vector<long> top, bottom;  // the source rows of each cell row
    int first_row = 0;              // the first cell row still taking source rows
    bool colour = false;            // the colour sums are kept too
    std::vector<uint64_t> grey_sums;    // per cell of the rectangle
    std::vector<uint64_t> colour_sums;  // per cell and channel, of alpha x value
    std::vector<uint32_t> row_grey, row_colour;  // one source row's values, across the part
};
grid_scaler start_scaling(const grid_plan& plan, bool colour);
// The whole picture onto the whole grid, each side scaled on its own.
grid_scaler start_scaling(int width, int height, bool colour);
// Source row `y` of the whole picture (0 at the top; rows in order), RGBA
// or RGB, 8 bits a sample; a row outside the plan's part is passed over.
void add_source_row(grid_scaler& scaler, int y, const uint8_t* rgba);
void add_rgb_source_row(grid_scaler& scaler, int y, const uint8_t* rgb);
// The same for a picture that is opaque grey, a byte a pixel: the grey of
// (g, g, g) is g, so the cells are those of the RGBA row of g, g, g, 255.
void add_grey_source_row(grid_scaler& scaler, int y, const uint8_t* grey);
// The grey of the plan's rectangle of cells, its top row first.
brightness_picture scaled_grey(const grid_scaler& scaler);
// The grid, upright on screen in `order`: the plan's rectangle, and black
// beside it (the empty display) where the picture fits inside the grid.
start_cells finish_scaling(const grid_scaler& scaler, row_order order);

// A grey picture of any size (rows top to bottom) scaled to the grid in
// the same way, the whole picture onto the whole grid.
brightness_picture scale_to_grid(const std::vector<uint8_t>& grey, int width, int height, row_order order);
