#include "grid_fitting.hpp"

#include <algorithm>

#include "table.hpp"

namespace {

// a * b / c rounded half up, for sides that must keep the grid's shape.
int scaled_side(long long a, long long b, long long c) {
    return static_cast<int>(std::max<long long>(1, (2 * a * b + c) / (2 * c)));
}

}  // namespace

grid_plan plan_grid(int width, int height, frame_fitting fitting) {
    grid_plan plan;
    plan.frame_width = width;
    plan.frame_height = height;
    const long long w = width, h = height;
    const bool wider = w * TABLE_HEIGHT > h * TABLE_WIDTH;  // than the grid's 320:204
    if (fitting == frame_fitting::cover) {
        plan.source_width = wider ? std::min(width, scaled_side(h, TABLE_WIDTH, TABLE_HEIGHT)) : width;
        plan.source_height = wider ? height : std::min(height, scaled_side(w, TABLE_HEIGHT, TABLE_WIDTH));
        plan.source_x = (width - plan.source_width) / 2;
        plan.source_y = (height - plan.source_height) / 2;
        plan.cells_width = TABLE_WIDTH;
        plan.cells_height = TABLE_HEIGHT;
    } else {
        plan.source_width = width;
        plan.source_height = height;
        plan.cells_width = wider ? TABLE_WIDTH : std::min<int>(TABLE_WIDTH, scaled_side(w, TABLE_HEIGHT, h));
        plan.cells_height = wider ? std::min<int>(TABLE_HEIGHT, scaled_side(h, TABLE_WIDTH, w)) : TABLE_HEIGHT;
        plan.cells_x = (TABLE_WIDTH - plan.cells_width) / 2;
        plan.cells_y = (TABLE_HEIGHT - plan.cells_height) / 2;
    }
    return plan;
}
