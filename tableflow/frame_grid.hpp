// Bringing a frame of any size to the 320 x 204 grid, in the suite's grey,
// by the plan and the scaler that start pictures meet the grid by
// (grid_fitting.hpp): scaled to cover the grid or to fit inside it, the
// bands beside it filled by the edge rule of -w.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid_fitting.hpp"
#include "source_cells.hpp"

// A grey frame in the grid: TABLE_CELLS values, the top row first, as
// pictures and OpenCV have it.
using grey_frame = std::vector<uint8_t>;

// The frame in the grid once every row went into the scaler (the core's,
// grid_fitting.hpp, by the frame's plan): cells outside the plan's
// rectangle (fit) take the grey of the cell the edge rule gives, black for
// zero and self.
grey_frame finish_frame(const grid_scaler& scaler, edge_rule edges);

// "scaled to cover the grid: 565 x 360 of 640 x 360 (from column 37, row 0)
// to 320 x 204 cells" and the like.
std::string describe_plan(const grid_plan& plan, frame_fitting fitting, edge_rule edges);
