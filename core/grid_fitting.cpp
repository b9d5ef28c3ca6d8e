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

namespace {

// The source range [first, last) of each of `cells` cells along `size` pixels.
void source_ranges(long size, int cells, std::vector<long>& first, std::vector<long>& last) {
    for (int i = 0; i < cells; ++i) {
        const long from = static_cast<long>(i) * size / cells;
        first.push_back(from);
        last.push_back(std::max(from + 1, static_cast<long>(i + 1) * size / cells));
    }
}

// Adds one source row, given as per-pixel grey and alpha x colour, to every
// cell row that takes it.
void add_row_sums(grid_scaler& scaler, long y) {
    const std::vector<uint32_t>& grey = scaler.row_grey;
    const std::vector<uint32_t>& colour = scaler.row_colour;
    while (scaler.first_row < TABLE_HEIGHT && scaler.bottom[static_cast<size_t>(scaler.first_row)] <= y) ++scaler.first_row;
    for (int row = scaler.first_row; row < TABLE_HEIGHT && scaler.top[static_cast<size_t>(row)] <= y; ++row) {
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(TABLE_WIDTH) + x;
            for (long sx = scaler.left[x]; sx < scaler.right[x]; ++sx) {
                const size_t at = static_cast<size_t>(sx);
                scaler.grey_sums[cell] += grey[at];
                if (!scaler.colour) continue;
                for (size_t c = 0; c < 3; ++c) scaler.colour_sums[cell * 3 + c] += colour[at * 3 + c];
            }
        }
    }
}

}  // namespace

grid_scaler start_scaling(int width, int height, bool colour) {
    grid_scaler scaler;
    scaler.width = width;
    scaler.height = height;
    scaler.colour = colour;
    source_ranges(width, TABLE_WIDTH, scaler.left, scaler.right);
    source_ranges(height, TABLE_HEIGHT, scaler.top, scaler.bottom);
    scaler.grey_sums.assign(static_cast<size_t>(TABLE_CELLS), 0);
    if (colour) scaler.colour_sums.assign(static_cast<size_t>(TABLE_CELLS) * 3, 0);
    scaler.row_grey.resize(static_cast<size_t>(width));
    if (colour) scaler.row_colour.resize(static_cast<size_t>(width) * 3);
    return scaler;
}

void add_source_row(grid_scaler& scaler, int y, const uint8_t* rgba) {
    const size_t width = static_cast<size_t>(scaler.width);
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* p = rgba + 4 * x;
        scaler.row_grey[x] = grey_of(p[0], p[1], p[2], p[3]);
        if (!scaler.colour) continue;
        for (size_t c = 0; c < 3; ++c) scaler.row_colour[x * 3 + c] = static_cast<uint32_t>(p[c]) * p[3];
    }
    add_row_sums(scaler, y);
}

void add_grey_source_row(grid_scaler& scaler, int y, const uint8_t* grey) {
    const size_t width = static_cast<size_t>(scaler.width);
    for (size_t x = 0; x < width; ++x) scaler.row_grey[x] = grey[x];
    if (scaler.colour) {
        for (size_t x = 0; x < width; ++x) {
            const uint32_t value = static_cast<uint32_t>(grey[x]) * 255;  // alpha x value, alpha 255
            for (size_t c = 0; c < 3; ++c) scaler.row_colour[x * 3 + c] = value;
        }
    }
    add_row_sums(scaler, y);
}

start_cells finish_scaling(const grid_scaler& scaler, row_order order) {
    start_cells cells{brightness_picture(static_cast<size_t>(TABLE_CELLS)),
                      colour_cells(scaler.colour ? static_cast<size_t>(TABLE_CELLS) * 3 : 0)};
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        const long rows = scaler.bottom[static_cast<size_t>(y)] - scaler.top[static_cast<size_t>(y)];
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t from = static_cast<size_t>(y * TABLE_WIDTH + x);
            const size_t to = static_cast<size_t>(screen_row(y, order) * TABLE_WIDTH + x);
            const uint64_t count = static_cast<uint64_t>(rows * (scaler.right[static_cast<size_t>(x)] - scaler.left[static_cast<size_t>(x)]));
            cells.grey[to] = static_cast<uint8_t>((scaler.grey_sums[from] + count / 2) / count);
            for (size_t c = 0; c < (scaler.colour ? 3u : 0u); ++c) {
                const uint64_t weight = count * 255;  // the colour sums hold alpha x value
                cells.colour[to * 3 + c] = static_cast<uint8_t>((scaler.colour_sums[from * 3 + c] + weight / 2) / weight);
            }
        }
    }
    return cells;
}

brightness_picture scale_to_grid(const std::vector<uint8_t>& grey, int width, int height, row_order order) {
    grid_scaler scaler = start_scaling(width, height, false);
    const size_t row_size = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < row_size; ++x) scaler.row_grey[x] = grey[static_cast<size_t>(y) * row_size + x];
        add_row_sums(scaler, y);
    }
    return finish_scaling(scaler, order).grey;
}
