// Bringing a frame of any size to the 320 x 204 grid, in the suite's grey:
// either scaled to cover the grid (both sides fill it, the rest of the
// longer side cropped evenly from both ends) or scaled to fit inside it,
// the bands beside it filled by the edge rule of -w. Each cell is the
// rounded mean of the grey of the frame's pixels that fall into it (the
// nearest one when enlarging), as tablepreview scales its start pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid_fitting.hpp"
#include "source_cells.hpp"

// A grey frame in the grid: TABLE_CELLS values, the top row first, as
// pictures and OpenCV have it.
using grey_frame = std::vector<uint8_t>;

// Adds the frame row by row, so that no frame is held twice.
struct frame_scaler {
    grid_plan plan;
    std::vector<long> left, right, top, bottom;  // the source range of each cell column and row
    std::vector<uint64_t> sums;                  // per cell of the plan's rectangle
    std::vector<uint8_t> row_grey;               // one source row's grey
    int first_row = 0;
};
frame_scaler start_frame(const grid_plan& plan);
// Row y of the whole frame (0 at the top), `channels` bytes a pixel: RGB or
// RGBA (alpha composed onto black). Rows outside the plan's part are passed over.
void add_frame_row(frame_scaler& scaler, int y, const uint8_t* pixels, int channels);
// The frame in the grid; cells outside the plan's rectangle (fit) take the
// grey of the cell the edge rule gives, black for zero and self.
grey_frame finish_frame(const frame_scaler& scaler, edge_rule edges);

// "scaled to cover the grid: 565 x 360 of 640 x 360 (from column 37, row 0)
// to 320 x 204 cells" and the like.
std::string describe_plan(const grid_plan& plan, frame_fitting fitting, edge_rule edges);
