/*
 * Scales pictures to the grid by box averaging. A plan fixes which rectangle of the picture goes
 * to which rectangle of cells, and start_scaling turns it into pixel ranges per cell column and
 * cell row. The row functions then bring each source row to grey (and alpha x colour) in the
 * scaler's row buffers and add it to the sums of the cells it touches. Once the last row is in,
 * scaled_grey or finish_scaling divides the sums by pixel counts. Those counts come from the
 * ranges, not from the rows received, so every row of the part must be added exactly once, top to
 * bottom.
 */
#include "grid_fitting.hpp"

#include <algorithm>

#include "table.hpp"

namespace {

// a * b / c rounded half up, for sides that must keep the grid's shape.
int scaled_side(long long a, long long b, long long c) {
    // Doubling both terms makes the half exact in whole numbers: 1000 * 320 / 204 is 1568.6, and
    // 640204 / 408 gives 1569. The floor of 1 keeps a very thin picture from losing a side
    // altogether.
    return static_cast<int>(std::max<long long>(1, (2 * a * b + c) / (2 * c)));
}

}  // namespace

// Both shapes are compared by cross-multiplying, so no ratio is rounded. A 1920 x 1080 frame is
// wider than the grid: cover uses the 1694 x 1080 pixels from x = 113 for all the cells, while fit
// puts the whole frame on 320 x 180 cells from row 12.
grid_plan plan_grid(int width, int height, frame_fitting fitting) {
    grid_plan plan;
    plan.frame_width = width;
    plan.frame_height = height;
    const long long w = width, h = height;
    const bool wider = w * TABLE_HEIGHT > h * TABLE_WIDTH;  // than the grid's 320:204
    if (fitting == frame_fitting::cover) {
        plan.source_width = wider ? std::min(width, scaled_side(h, TABLE_WIDTH, TABLE_HEIGHT)) : width;
        plan.source_height = wider ? height : std::min(height, scaled_side(w, TABLE_HEIGHT, TABLE_WIDTH));
        // When an odd number of pixels is cropped, the halving rounds down and the extra one goes
        // from the right or the bottom.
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
        // Each range starts where the one before ends when shrinking: 10 pixels over 4 cells give
        // 0-2, 2-5, 5-7 and 7-10, ends excluded. When enlarging, the quotients can coincide and
        // leave a range empty, so the end is raised to from + 1 and neighbours share a pixel: 2
        // pixels over 4 cells give 0, 0, 1, 1.
        const long from = static_cast<long>(i) * size / cells;
        first.push_back(from);
        last.push_back(std::max(from + 1, static_cast<long>(i + 1) * size / cells));
    }
}

// The row of the plan's part that row `y` of the picture is, or -1.
long part_row(const grid_scaler& scaler, int y) {
    const long row = static_cast<long>(y) - scaler.plan.source_y;
    return row >= 0 && row < scaler.plan.source_height ? row : -1;
}

// Adds row y of the part, given as per-pixel grey and alpha x colour, to
// every cell row that takes it.
void add_row_sums(grid_scaler& scaler, long y) {
    const std::vector<uint32_t>& grey = scaler.row_grey;
    const std::vector<uint32_t>& colour = scaler.row_colour;
    const int rows = scaler.plan.cells_height;
    const size_t columns = static_cast<size_t>(scaler.plan.cells_width);
    while (scaler.first_row < rows && scaler.bottom[static_cast<size_t>(scaler.first_row)] <= y) ++scaler.first_row;
    // Tops and bottoms never decrease down the grid, so the cell rows skipped above are finished
    // for good and the loop can stop at the first one that starts after y. When enlarging, several
    // cell rows take the same source row. A row given out of order would miss the cell rows
    // already passed.
    for (int row = scaler.first_row; row < rows && scaler.top[static_cast<size_t>(row)] <= y; ++row) {
        for (size_t x = 0; x < columns; ++x) {
            const size_t cell = static_cast<size_t>(row) * columns + x;
            for (long sx = scaler.left[x]; sx < scaler.right[x]; ++sx) {
                const size_t at = static_cast<size_t>(sx);
                scaler.grey_sums[cell] += grey[at];
                if (!scaler.colour) continue;
                for (size_t c = 0; c < 3; ++c) scaler.colour_sums[cell * 3 + c] += colour[at * 3 + c];
            }
        }
    }
}

// A row of `channels` bytes a pixel (RGB, or RGBA with alpha composed onto black).
void add_colour_row(grid_scaler& scaler, int y, const uint8_t* pixels, size_t channels) {
    const long row = part_row(scaler, y);
    if (row < 0) return;
    const size_t width = scaler.row_grey.size();
    // The caller passes the whole picture's row; the cropped pixels on its left are stepped over
    // here, and the width of the part ends the loop before those on its right.
    const uint8_t* p = pixels + static_cast<size_t>(scaler.plan.source_x) * channels;
    for (size_t x = 0; x < width; ++x, p += channels) {
        const uint8_t alpha = channels == 4 ? p[3] : uint8_t{255};
        scaler.row_grey[x] = grey_of(p[0], p[1], p[2], alpha);
        if (!scaler.colour) continue;
        for (size_t c = 0; c < 3; ++c) scaler.row_colour[x * 3 + c] = static_cast<uint32_t>(p[c]) * alpha;
    }
    add_row_sums(scaler, row);
}

// The rounded mean of a cell's sums: the count of its pixels, times 255 for colour.
uint8_t mean_of(uint64_t sum, uint64_t count) { return static_cast<uint8_t>((sum + count / 2) / count); }

// The ranges hold at least one pixel each way, so this is never 0 and mean_of can divide by it.
uint64_t pixels_of_cell(const grid_scaler& scaler, size_t x, size_t y) {
    return static_cast<uint64_t>((scaler.bottom[y] - scaler.top[y]) * (scaler.right[x] - scaler.left[x]));
}

}  // namespace

grid_scaler start_scaling(const grid_plan& plan, bool colour) {
    grid_scaler scaler;
    scaler.plan = plan;
    scaler.colour = colour;
    // The ranges count from 0 at the part's own corner, not the picture's, which is why the row
    // functions take off source_x and source_y first.
    source_ranges(plan.source_width, plan.cells_width, scaler.left, scaler.right);
    source_ranges(plan.source_height, plan.cells_height, scaler.top, scaler.bottom);
    const size_t cells = static_cast<size_t>(plan.cells_width) * static_cast<size_t>(plan.cells_height);
    scaler.grey_sums.assign(cells, 0);
    if (colour) scaler.colour_sums.assign(cells * 3, 0);
    // The row functions read the part's width back from this size, so it must stay source_width.
    scaler.row_grey.resize(static_cast<size_t>(plan.source_width));
    if (colour) scaler.row_colour.resize(static_cast<size_t>(plan.source_width) * 3);
    return scaler;
}

// Nothing is cropped and no bands are left, so the picture's shape is not kept: a square one is
// stretched to the grid's width.
grid_scaler start_scaling(int width, int height, bool colour) {
    grid_plan plan;
    plan.frame_width = plan.source_width = width;
    plan.frame_height = plan.source_height = height;
    plan.cells_width = TABLE_WIDTH;
    plan.cells_height = TABLE_HEIGHT;
    return start_scaling(plan, colour);
}

void add_source_row(grid_scaler& scaler, int y, const uint8_t* rgba) { add_colour_row(scaler, y, rgba, 4); }

void add_rgb_source_row(grid_scaler& scaler, int y, const uint8_t* rgb) { add_colour_row(scaler, y, rgb, 3); }

void add_grey_source_row(grid_scaler& scaler, int y, const uint8_t* grey) {
    const long row = part_row(scaler, y);
    if (row < 0) return;
    const size_t width = scaler.row_grey.size();
    const uint8_t* part = grey + scaler.plan.source_x;
    for (size_t x = 0; x < width; ++x) scaler.row_grey[x] = part[x];
    if (scaler.colour) {
        for (size_t x = 0; x < width; ++x) {
            // Scaled like the RGB and RGBA rows, because finish_scaling divides every colour sum
            // by 255 as well.
            const uint32_t value = static_cast<uint32_t>(part[x]) * 255;  // alpha x value, alpha 255
            for (size_t c = 0; c < 3; ++c) scaler.row_colour[x * 3 + c] = value;
        }
    }
    add_row_sums(scaler, row);
}

// Holds cells_width x cells_height values only, without the bands or any row order.
brightness_picture scaled_grey(const grid_scaler& scaler) {
    const size_t columns = static_cast<size_t>(scaler.plan.cells_width);
    brightness_picture grey(scaler.grey_sums.size());
    for (size_t y = 0; y < static_cast<size_t>(scaler.plan.cells_height); ++y) {
        for (size_t x = 0; x < columns; ++x) {
            grey[y * columns + x] = mean_of(scaler.grey_sums[y * columns + x], pixels_of_cell(scaler, x, y));
        }
    }
    return grey;
}

start_cells finish_scaling(const grid_scaler& scaler, row_order order) {
    const grid_plan& plan = scaler.plan;
    // Everything starts at 0, and only the plan's rectangle is written below, so the bands stay
    // black.
    start_cells cells{brightness_picture(static_cast<size_t>(TABLE_CELLS), 0),
                      colour_cells(scaler.colour ? static_cast<size_t>(TABLE_CELLS) * 3 : 0, 0)};
    const size_t columns = static_cast<size_t>(plan.cells_width);
    for (size_t y = 0; y < static_cast<size_t>(plan.cells_height); ++y) {
        const int grid_row = plan.cells_y + static_cast<int>(y);
        for (size_t x = 0; x < columns; ++x) {
            const size_t from = y * columns + x;
            // The sums are indexed within the rectangle, the result within the whole grid: the
            // rectangle's offset is added, and screen_row then places the row for the order asked
            // for.
            const size_t to = static_cast<size_t>(screen_row(grid_row, order)) * static_cast<size_t>(TABLE_WIDTH) +
                              static_cast<size_t>(plan.cells_x) + x;
            const uint64_t count = pixels_of_cell(scaler, x, y);
            cells.grey[to] = mean_of(scaler.grey_sums[from], count);
            for (size_t c = 0; c < (scaler.colour ? 3u : 0u); ++c) {
                // One pixel of value 200 and alpha 128 has the sum 25600, which over 255 gives
                // 100.
                cells.colour[to * 3 + c] = mean_of(scaler.colour_sums[from * 3 + c], count * 255);  // alpha x value
            }
        }
    }
    return cells;
}

// Needs at least width x height bytes in grey, without padding between rows.
brightness_picture scale_to_grid(const std::vector<uint8_t>& grey, int width, int height, row_order order) {
    grid_scaler scaler = start_scaling(width, height, false);
    for (int y = 0; y < height; ++y) add_grey_source_row(scaler, y, &grey[static_cast<size_t>(y) * static_cast<size_t>(width)]);
    return finish_scaling(scaler, order).grey;
}
