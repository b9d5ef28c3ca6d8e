/*
 * Places the scaler's grey picture in the 320 x 204 grid and puts the same placement into words.
 * The plan gives a rectangle of cells; rows and columns are each mapped on their own from a grid
 * position to a position in that rectangle, and a cell takes a grey only when both give one. The
 * text follows the same plan and edge rule, so a change in how the bands are filled needs matching
 * words.
 */
#include "frame_grid.hpp"

#include <algorithm>
#include <cstdio>

#include "preview_model.hpp"
#include "table.hpp"

namespace {

// Where a cell outside the fitted rectangle takes its grey from, along one
// axis; -1 when the rule leaves it black.
int band_source(int position, int start, int size, edge_rule edges) {
    const int inside = position - start;
    if (inside >= 0 && inside < size) return inside;
    switch (edges) {
        // The remainder of a negative number is negative or zero in C++, so size is added before a
        // second remainder. With start 12 and size 180, position 0 gives -12, then 168; position
        // 195 gives 183, then 3.
        case edge_rule::wrap: return ((inside % size) + size) % size;
        case edge_rule::clamp: return inside < 0 ? 0 : size - 1;
        case edge_rule::zero:
        case edge_rule::self: return -1;
    }
    return -1;
}

}  // namespace

grey_frame finish_frame(const grid_scaler& scaler, edge_rule edges) {
    const grid_plan& plan = scaler.plan;
    const brightness_picture inside = scaled_grey(scaler);
    // Starts black, so a cell skipped below needs no write.
    grey_frame frame(static_cast<size_t>(TABLE_CELLS), 0);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        const int from_row = band_source(r, plan.cells_y, plan.cells_height, edges);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const int from_column = band_source(x, plan.cells_x, plan.cells_width, edges);
            if (from_row < 0 || from_column < 0) continue;
            // The strides differ: a row of the frame is TABLE_WIDTH long, a row of the scaled
            // picture cells_width.
            frame[static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x)] =
                inside[static_cast<size_t>(from_row) * static_cast<size_t>(plan.cells_width) + static_cast<size_t>(from_column)];
        }
    }
    return frame;
}

// The texts spell out the grid's size, so they must change together with TABLE_WIDTH and
// TABLE_HEIGHT.
std::string describe_plan(const grid_plan& plan, frame_fitting fitting, edge_rule edges) {
    char text[240];
    if (fitting == frame_fitting::cover) {
        const bool cropped = plan.source_width != plan.frame_width || plan.source_height != plan.frame_height;
        if (!cropped) {
            std::snprintf(text, sizeof text, "scaled to cover the grid: %d x %d to 320 x 204 cells", plan.frame_width,
                          plan.frame_height);
        } else {
            std::snprintf(text, sizeof text,
                          "scaled to cover the grid: %d x %d of %d x %d (from column %d, row %d) to 320 x 204 cells",
                          plan.source_width, plan.source_height, plan.frame_width, plan.frame_height, plan.source_x,
                          plan.source_y);
        }
    } else if (plan.cells_width == TABLE_WIDTH && plan.cells_height == TABLE_HEIGHT) {
        std::snprintf(text, sizeof text, "scaled to fit the grid: %d x %d to 320 x 204 cells", plan.frame_width,
                      plan.frame_height);
    } else {
        std::snprintf(text, sizeof text,
                      "scaled to fit the grid: %d x %d to %d x %d cells from column %d, row %d from the top; the rest %s",
                      plan.frame_width, plan.frame_height, plan.cells_width, plan.cells_height, plan.cells_x, plan.cells_y,
                      edges == edge_rule::wrap    ? "repeats the frame (-w wrap)"
                      : edges == edge_rule::clamp ? "repeats its edges (-w clamp)"
                                                  : "is black (-w zero and self)");
    }
    return text;
}
