// How a picture of any size meets the 320 x 204 grid: scaled to cover it
// (both sides fill the grid, the rest of the longer side cropped evenly from
// both ends) or to fit inside it (the whole picture, centred, with bands
// beside it). One plan for every program that brings pictures or frames to
// the grid, so that a table measured from a clip's frames lines up with
// that clip's frames when it moves them.
#pragma once

enum class frame_fitting { cover, fit };

// Which pixels of the picture land in which cells.
struct grid_plan {
    int frame_width = 0, frame_height = 0;
    int source_x = 0, source_y = 0, source_width = 0, source_height = 0;  // the part of the picture used
    int cells_x = 0, cells_y = 0, cells_width = 0, cells_height = 0;      // where it lands in the grid
};
grid_plan plan_grid(int width, int height, frame_fitting fitting);
