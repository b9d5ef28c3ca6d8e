/*
 * Measures motion between frames of the grid's size with OpenCV, averages it over a clip and turns
 * it into a source for each cell. The steps build on each other: measure_flow gives the flow of a
 * pair in either direction, round_trip_misses compares the two, add_pair gathers the backward flow
 * and the misses, and finish_combination takes the mean. positions_of_flow then applies the speed
 * and the rule for unreliable cells, and table_of_positions has the placer turn positions into
 * entries. Rows run from the picture's top up to finish_combination, and from the bottom in
 * everything positions_of_flow returns.
 */
#include "flow_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include "table.hpp"

namespace {

constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

int opencv_preset(dis_preset preset) {
    switch (preset) {
        case dis_preset::ultrafast: return cv::DISOpticalFlow::PRESET_ULTRAFAST;
        case dis_preset::fast: return cv::DISOpticalFlow::PRESET_FAST;
        case dis_preset::medium: return cv::DISOpticalFlow::PRESET_MEDIUM;
    }
    // Reached only by a value outside the three presets.
    return cv::DISOpticalFlow::PRESET_FAST;
}

// A field's value at a fractional position, bilinear between the four
// cells around it, positions outside the grid taking the nearest edge's.

template <typename Value>
void sample(const std::vector<Value>& across, const std::vector<Value>& down, double x, double y, double& out_x,
            double& out_y) {
    x = std::clamp(x, 0.0, static_cast<double>(TABLE_WIDTH - 1));
    y = std::clamp(y, 0.0, static_cast<double>(TABLE_HEIGHT - 1));
    // The corner stops one short of the last column and row, so that its right and upper
    // neighbours in memory exist. At x = 319 this gives x0 = 318 and fx = 1, which takes the last
    // column in full.
    const int x0 = std::min(static_cast<int>(x), TABLE_WIDTH - 2), y0 = std::min(static_cast<int>(y), TABLE_HEIGHT - 2);
    const double fx = x - x0, fy = y - y0;
    const size_t i = static_cast<size_t>(y0) * TABLE_WIDTH + static_cast<size_t>(x0);
    // Both components are mixed with the same corner and weights, as they belong to the same
    // position.
    const auto mix = [&](const std::vector<Value>& v) {
        const double top = v[i] * (1 - fx) + v[i + 1] * fx;
        const double bottom = v[i + TABLE_WIDTH] * (1 - fx) + v[i + TABLE_WIDTH + 1] * fx;
        return top * (1 - fy) + bottom * fy;
    };
    out_x = mix(across);
    out_y = mix(down);
}

// For every cell (table order), the row of the nearest reliable cell in its
// column (ties: the lower row), or -1 when the column has none.
std::vector<int> nearest_reliable_rows(const std::vector<uint8_t>& reliable_in_table_order) {
    // Two sweeps: the first, by rising row, notes the last reliable row at or below each cell; the
    // second, by falling row, replaces it where one above is nearer.
    std::vector<int> nearest(CELLS, -1);
    std::vector<int> last(static_cast<size_t>(TABLE_WIDTH), -1);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            if (reliable_in_table_order[i]) last[static_cast<size_t>(x)] = y;
            nearest[i] = last[static_cast<size_t>(x)];
        }
    }
    // Forget the first sweep, or its last rows would pass for rows above.
    std::fill(last.begin(), last.end(), -1);
    for (int y = TABLE_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            if (reliable_in_table_order[i]) last[static_cast<size_t>(x)] = y;
            const int below = nearest[i], above = last[static_cast<size_t>(x)];
            // Strictly nearer, so a tie keeps the lower row. With rows 2 and 6 reliable, row 4 is
            // two away from both and keeps 2, while row 5 takes 6.
            if (above >= 0 && (below < 0 || above - y < y - below)) nearest[i] = above;
        }
    }
    return nearest;
}

// The reliable cell nearest to (x, y) (ties: the lowest index), or -1.
long nearest_reliable_cell(const std::vector<int>& nearest_rows, int x, int y) {
    // One candidate per column is enough: at a fixed sideways distance, the nearest row of that
    // column can't be beaten by another one there.
    const int* rows = &nearest_rows[static_cast<size_t>(y) * TABLE_WIDTH];
    long best_distance = std::numeric_limits<long>::max();
    long best = -1;
    const auto consider = [&](int column, long k) {
        const int row = rows[column];
        if (row < 0) return;
        const long distance = k * k + static_cast<long>(row - y) * (row - y);
        const long cell = static_cast<long>(row) * TABLE_WIDTH + column;
        // The columns are not visited in index order, so ties need the explicit comparison of
        // cells.
        if (distance < best_distance || (distance == best_distance && cell < best)) {
            best_distance = distance;
            best = cell;
        }
    };
    consider(x, 0);
    // Moves outward on both sides until the sideways distance alone exceeds the best found.
    // Equality must still be looked at: with a best of 9 from three rows above, a cell three
    // columns away in the same row ties and wins by its lower index. While nothing is found, all
    // columns are searched.
    for (long k = 1; k < TABLE_WIDTH && k * k <= best_distance; ++k) {
        if (x - k >= 0) consider(static_cast<int>(x - k), k);
        if (x + k < TABLE_WIDTH) consider(static_cast<int>(x + k), k);
    }
    return best;
}

}  // namespace

// Holds the algorithm between pairs, so that it is created once. Only the pointer that belongs to
// `method` is set. The flow picture is reused by each call of measure_flow, so one measurer can't
// serve two calls at the same time.
struct flow_measurer {
    flow_method method = flow_method::dis;
    cv::Ptr<cv::DISOpticalFlow> dis;
    cv::Ptr<cv::FarnebackOpticalFlow> farneback;
    cv::Mat flow;
};

std::shared_ptr<flow_measurer> make_flow_measurer(const flow_settings& settings) {
    auto measurer = std::make_shared<flow_measurer>();
    measurer->method = settings.method;
    if (settings.method == flow_method::dis) {
        measurer->dis = cv::DISOpticalFlow::create(opencv_preset(settings.preset));
    } else {
        measurer->farneback = cv::FarnebackOpticalFlow::create();
    }
    return measurer;
}

// Gives, for each cell of `from`, the offset to its match in `to`, in picture order. Both frames
// must hold a full grid of bytes: the matrices merely point at them and can't check the length.
flow_field measure_flow(flow_measurer& measurer, const grey_frame& from, const grey_frame& to) {
    // OpenCV reads the frames in place; it writes only the flow.
    const cv::Mat first(TABLE_HEIGHT, TABLE_WIDTH, CV_8UC1, const_cast<uint8_t*>(from.data()));
    const cv::Mat second(TABLE_HEIGHT, TABLE_WIDTH, CV_8UC1, const_cast<uint8_t*>(to.data()));
    // OpenCV's DIS takes a flow of fitting size as its first guess. Without the release, the
    // result of the pair before would leak into this one.
    measurer.flow.release();
    if (measurer.method == flow_method::dis) {
        measurer.dis->calc(first, second, measurer.flow);
    } else {
        measurer.farneback->calc(first, second, measurer.flow);
    }
    flow_field field;
    field.dx.resize(CELLS);
    field.dy.resize(CELLS);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        // Each pixel holds two floats, the offset across and the offset down. The row pointer is
        // fetched anew for each row, so nothing depends on the rows lying end to end.
        const cv::Vec2f* row = measurer.flow.ptr<cv::Vec2f>(r);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x);
            field.dx[i] = row[x][0];
            field.dy[i] = row[x][1];
        }
    }
    return field;
}

// Follows the backward flow from each cell to its source and the forward flow from there; where
// the two agree, this leads back to the start. Returns 1 for each cell that ends more than `limit`
// cells away.
std::vector<uint8_t> round_trip_misses(const flow_field& backward, const flow_field& forward, double limit) {
    std::vector<uint8_t> missed(CELLS, 0);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x);
            const double source_x = x + static_cast<double>(backward.dx[i]);
            const double source_y = r + static_cast<double>(backward.dy[i]);
            // A source beyond the edge can't be checked, as sample would answer with the edge's
            // flow, so it counts as missed. So does one that is not a number, since each
            // comparison is then false.
            const bool inside = source_x >= 0 && source_x <= TABLE_WIDTH - 1 && source_y >= 0 && source_y <= TABLE_HEIGHT - 1;
            if (!inside) {
                missed[i] = 1;
                continue;
            }
            double back_x = 0, back_y = 0;
            sample(forward.dx, forward.dy, source_x, source_y, back_x, back_y);
            // The two offsets should cancel. A backward -3 and a forward 2.5 leave -0.5, whose
            // square 0.25 is within a limit of 1.
            const double miss_x = back_x + backward.dx[i], miss_y = back_y + backward.dy[i];
            // Written as "not within" so that a result that is not a number counts as a miss.
            missed[i] = !(miss_x * miss_x + miss_y * miss_y <= limit * limit);
        }
    }
    return missed;
}

flow_combination start_combination(int compose) {
    flow_combination combination;
    // At least 1: the run length is raised before it is compared, so with 0 no run would ever be
    // complete.
    combination.compose = std::max(1, compose);
    combination.sum_dx.assign(CELLS, 0);
    combination.sum_dy.assign(CELLS, 0);
    combination.run_dx.assign(CELLS, 0);
    combination.run_dy.assign(CELLS, 0);
    combination.misses.assign(CELLS, 0);
    return combination;
}

// Adds one pair of frames. Pairs must come in the order of the clip, because `compose` of them in
// a row are chained into one run, and only complete runs enter the sums. Misses are counted for
// each pair by itself.
void add_pair(flow_combination& combination, const flow_field& backward, const std::vector<uint8_t>& missed) {
    ++combination.pairs;
    for (size_t i = 0; i < CELLS; ++i) combination.misses[i] += missed[i];
    // The first pair of a run overwrites the arrays, which still hold the run before.
    if (combination.run_length == 0) {
        for (size_t i = 0; i < CELLS; ++i) {
            combination.run_dx[i] = backward.dx[i];
            combination.run_dy[i] = backward.dy[i];
        }
    } else {
        // The run so far leads from the frame before this pair's later
        // frame back to the run's first: follow this pair's flow there, and
        // the run's displacement from that point on.
        std::vector<double> next_dx(CELLS), next_dy(CELLS);
        for (int r = 0; r < TABLE_HEIGHT; ++r) {
            for (int x = 0; x < TABLE_WIDTH; ++x) {
                const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + static_cast<size_t>(x);
                double before_x = 0, before_y = 0;
                // The run is read where this pair's flow leads, not at the cell itself. If the
                // pair moves cell 100 by -3 and the run has -5 at column 97, the new displacement
                // is -8. That point is rarely a whole cell, hence sample.
                sample(combination.run_dx, combination.run_dy, x + static_cast<double>(backward.dx[i]),
                       r + static_cast<double>(backward.dy[i]), before_x, before_y);
                next_dx[i] = backward.dx[i] + before_x;
                next_dy[i] = backward.dy[i] + before_y;
            }
        }
        // Swapped in only after the whole grid is done, since sample reads cells all over the old
        // run.
        combination.run_dx.swap(next_dx);
        combination.run_dy.swap(next_dy);
    }
    if (++combination.run_length == combination.compose) {
        for (size_t i = 0; i < CELLS; ++i) {
            combination.sum_dx[i] += combination.run_dx[i];
            combination.sum_dy[i] += combination.run_dy[i];
        }
        ++combination.runs;
        combination.pairs_in_runs += combination.run_length;
        combination.run_length = 0;
    }
}

// Takes the mean over the complete runs. Pairs of a run that was never completed are left out of
// the motion, though their misses still count: five pairs with a compose of 2 give two runs from
// four pairs, while reliability is judged on all five.
combined_flow finish_combination(const flow_combination& combination) {
    combined_flow flow;
    flow.dx.resize(CELLS);
    flow.dy.resize(CELLS);
    flow.reliable.resize(CELLS);
    // Without a complete run the sums are zero, and dividing by 1 gives no motion.
    const double runs = static_cast<double>(std::max<long>(1, combination.runs));
    for (size_t i = 0; i < CELLS; ++i) {
        flow.dx[i] = combination.sum_dx[i] / runs;
        flow.dy[i] = combination.sum_dy[i] / runs;
        // A cell is reliable if it missed in at most half of the pairs: 2 of 4 will do, 3 of 4
        // won't.
        flow.reliable[i] = 2 * combination.misses[i] <= combination.pairs;
        if (!flow.reliable[i]) ++flow.unreliable;
    }
    return flow;
}

source_positions positions_of_flow(const combined_flow& flow, double speed, unreliable_rule rule) {
    source_positions positions;
    positions.column.resize(CELLS);
    positions.row.resize(CELLS);
    // Table order (row 0 at the bottom) from the pictures' (top row first).
    std::vector<uint8_t> reliable(CELLS);
    std::vector<double> across(CELLS), up(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        // Table row 0 comes from picture row 203, the bottom one.
        const size_t from = static_cast<size_t>(TABLE_HEIGHT - 1 - y) * TABLE_WIDTH;
        const size_t to = static_cast<size_t>(y) * TABLE_WIDTH;
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            reliable[to + x] = flow.reliable[from + x];
            across[to + x] = speed * flow.dx[from + x];
            // The sign turns along with the rows: an offset down the picture leads to a lower
            // table row.
            up[to + x] = -speed * flow.dy[from + x];
        }
    }
    std::vector<int> nearest_rows;
    // The search is prepared only if it can be needed. The loop below uses these rows just for
    // unreliable cells, so the count in the flow must agree with its marks.
    if (rule == unreliable_rule::nearest && flow.unreliable > 0) nearest_rows = nearest_reliable_rows(reliable);
    double total = 0;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            double dx = across[i], dy = up[i];
            // Under the rule `flow` neither branch applies, and an unreliable cell keeps its
            // measured motion.
            if (!reliable[i] && rule == unreliable_rule::identity) {
                dx = dy = 0;
            } else if (!reliable[i] && rule == unreliable_rule::nearest) {
                const long neighbour = nearest_reliable_cell(nearest_rows, x, y);
                // The neighbour lends its displacement, not its source; the cell still adds it to
                // its own place. With no reliable cell in the grid there is nothing to lend, and
                // the cell stays put without counting as borrowed.
                dx = neighbour < 0 ? 0 : across[static_cast<size_t>(neighbour)];
                dy = neighbour < 0 ? 0 : up[static_cast<size_t>(neighbour)];
                if (neighbour >= 0) ++positions.borrowed;
            }
            positions.column[i] = x + dx;
            positions.row[i] = y + dy;
            // Measured after the speed and the rule are applied, so the mean and the longest
            // motion describe what the table will show.
            const double length = std::sqrt(dx * dx + dy * dy);
            total += length;
            positions.longest_motion = std::max(positions.longest_motion, length);
        }
    }
    positions.mean_motion = total / static_cast<double>(CELLS);
    return positions;
}

std::vector<uint16_t> table_of_positions(const source_positions& positions, source_placer& placer) {
    std::vector<uint16_t> table(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        // The placer is told of each new row before that row's cells. It also carries its state
        // from cell to cell, so the grid has to be walked row by row and not in parallel.
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            table[i] = place_source(placer, x, y, positions.column[i], positions.row[i]);
        }
    }
    return table;
}
