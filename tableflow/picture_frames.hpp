// A PNG or JPEG picture as a frame in the grid, through the suite's picture
// readers: the same limits, the same grey, scaled as they are decoded.
#pragma once

#include "frame_grid.hpp"
#include "problem.hpp"

struct picture_frame {
    int width = 0;
    int height = 0;
    grid_plan plan;
    grey_frame grey;
};

// Reads the picture on `fd` (which stays open); or the problem (no readable
// PNG, and why), whose file the caller names.
problem read_picture_frame(int fd, frame_fitting fitting, edge_rule edges, picture_frame& frame);
