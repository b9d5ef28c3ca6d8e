// A PNG or JPEG picture as a frame in the grid, through the suite's picture
// readers: the same limits, the same grey, scaled as they are decoded.
#pragma once

#include <string>

#include "frame_grid.hpp"

struct picture_frame {
    int width = 0;
    int height = 0;
    grid_plan plan;
    grey_frame grey;
};

// Reads the picture on `fd` (which stays open): an empty string, or the
// problem ("is no readable PNG (...)").
std::string read_picture_frame(int fd, frame_fitting fitting, edge_rule edges, picture_frame& frame);
