#include "frame_grid.hpp"

#include <algorithm>
#include <cstdio>

#include "preview_model.hpp"
#include "table.hpp"

namespace {

// The source range [first, last) of each of `cells` cells along `size`
// pixels, as tablepreview's scaler has it.
void source_ranges(long size, int cells, std::vector<long>& first, std::vector<long>& last) {
    first.clear();
    last.clear();
    for (int i = 0; i < cells; ++i) {
        const long from = static_cast<long>(i) * size / cells;
        first.push_back(from);
        last.push_back(std::max(from + 1, static_cast<long>(i + 1) * size / cells));
    }
}

// Where a cell outside the fitted rectangle takes its grey from, along one
// axis; -1 when the rule leaves it black.
int band_source(int position, int start, int size, edge_rule edges) {
    const int inside = position - start;
    if (inside >= 0 && inside < size) return inside;
    switch (edges) {
        case edge_rule::wrap: return ((inside % size) + size) % size;
        case edge_rule::clamp: return inside < 0 ? 0 : size - 1;
        case edge_rule::zero:
        case edge_rule::self: return -1;
    }
    return -1;
}

}  // namespace

frame_scaler start_frame(const grid_plan& plan) {
    frame_scaler scaler;
    scaler.plan = plan;
    source_ranges(plan.source_width, plan.cells_width, scaler.left, scaler.right);
    source_ranges(plan.source_height, plan.cells_height, scaler.top, scaler.bottom);
    scaler.sums.assign(static_cast<size_t>(plan.cells_width) * static_cast<size_t>(plan.cells_height), 0);
    scaler.row_grey.assign(static_cast<size_t>(plan.source_width), 0);
    return scaler;
}

void add_frame_row(frame_scaler& scaler, int y, const uint8_t* pixels, int channels) {
    const grid_plan& plan = scaler.plan;
    const long row = static_cast<long>(y) - plan.source_y;
    if (row < 0 || row >= plan.source_height) return;
    const uint8_t* p = pixels + static_cast<size_t>(plan.source_x) * static_cast<size_t>(channels);
    for (size_t x = 0; x < scaler.row_grey.size(); ++x, p += channels) {
        scaler.row_grey[x] = grey_of(p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t{255});
    }
    const size_t cells_width = static_cast<size_t>(plan.cells_width);
    while (scaler.first_row < plan.cells_height && scaler.bottom[static_cast<size_t>(scaler.first_row)] <= row) {
        ++scaler.first_row;
    }
    for (int r = scaler.first_row; r < plan.cells_height && scaler.top[static_cast<size_t>(r)] <= row; ++r) {
        uint64_t* sums = &scaler.sums[static_cast<size_t>(r) * cells_width];
        for (size_t x = 0; x < cells_width; ++x) {
            uint64_t sum = 0;
            for (long from = scaler.left[x]; from < scaler.right[x]; ++from) sum += scaler.row_grey[static_cast<size_t>(from)];
            sums[x] += sum;
        }
    }
}

grey_frame finish_frame(const frame_scaler& scaler, edge_rule edges) {
    const grid_plan& plan = scaler.plan;
    std::vector<uint8_t> inside(scaler.sums.size());
    for (int r = 0; r < plan.cells_height; ++r) {
        const long rows = scaler.bottom[static_cast<size_t>(r)] - scaler.top[static_cast<size_t>(r)];
        for (int x = 0; x < plan.cells_width; ++x) {
            const size_t i = static_cast<size_t>(r) * static_cast<size_t>(plan.cells_width) + static_cast<size_t>(x);
            const uint64_t count = static_cast<uint64_t>(rows * (scaler.right[static_cast<size_t>(x)] - scaler.left[static_cast<size_t>(x)]));
            inside[i] = static_cast<uint8_t>((scaler.sums[i] + count / 2) / count);
        }
    }
    grey_frame frame(static_cast<size_t>(TABLE_CELLS), 0);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        const int from_row = band_source(r, plan.cells_y, plan.cells_height, edges);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const int from_column = band_source(x, plan.cells_x, plan.cells_width, edges);
            if (from_row < 0 || from_column < 0) continue;
            frame[static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x)] =
                inside[static_cast<size_t>(from_row) * static_cast<size_t>(plan.cells_width) + static_cast<size_t>(from_column)];
        }
    }
    return frame;
}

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
