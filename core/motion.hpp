// The motion parameters of a cell and the source position they give; the
// figures of a table's motion that tablegen's summary line prints.
#pragma once

#include <string>

#include "source_cells.hpp"

// The cell's neutral motion parameters and fixed values (see the manual).
struct effect_variables {
    double x = 0, y = 0, w = 320, h = 204, rad = 0, ang = 0;
    double zoom = 1, zoomexp = 1, rot = 0, cx = 160, cy = 102, dx = 0, dy = 0, sx = 1, sy = 1, warp = 0;
    double srcx = 0, srcy = 0;
};

// The source of the cell from the motion parameters alone: zoom about the
// center (its exponent applied by distance), stretch, warp, rotation, then
// translation.
struct source_position {
    double x;
    double y;
};
// The cosine and sine of the last rotation, kept while rot stays the same.
struct rotation_memory {
    double rotation = 0;
    double cosine = 1;
    double sine = 0;
    bool known = false;
};
source_position motion_source(const effect_variables& variables, rotation_memory* turning = nullptr);

// The length of the exact motion, from the source position to the cell,
// before rounding and edges, over the cells whose source is finite. Kept in
// units of 2^32 cells, so that no sum or length of finite positions can
// overflow (and, being a power of two, with the very bits of cells).
struct motion_figures {
    double total = 0;    // in MOTION_UNIT cells
    double longest = 0;  // in MOTION_UNIT cells
    long cells = 0;
};
constexpr double MOTION_UNIT = 4294967296.0;

// The mean and the longest motion in cells, as the summary prints them:
// "%.2f", or "%.3g" from 10 million cells on.
std::string motion_mean_text(const motion_figures& figures);
std::string motion_longest_text(const motion_figures& figures);

// The line tablegen prints after the table, with its line feed: the cells
// wrapped, clamped and not finite (and those -w zero or self gave up on),
// the mean and longest motion.
std::string summary_line(const source_counts& counts, edge_rule edges, const motion_figures& figures);

// Adds the motion (dx, dy) from a source to its cell, when finite.
void add_motion(motion_figures& figures, double dx, double dy);
