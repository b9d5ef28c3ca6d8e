// The motion between grey frames in the grid, measured by OpenCV's dense
// optical flow, combined over a clip and turned into a table.
//
// Directions: a table pulls (cell c shows what was at T[c]), and OpenCV's
// flow from frame I0 to I1 is, at each pixel p of I0, where its content went
// in I1: I0(p) ~ I1(p + flow(p)). So the flow measured from the later frame
// back to the earlier one is, at each cell of the later frame, the offset to
// its source in the earlier one: exactly the table that turns the earlier
// frame into the later. The flow the other way (earlier to later) is only
// used to check it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_grid.hpp"
#include "source_cells.hpp"

enum class flow_method { dis, farneback };
// DIS's presets, as OpenCV names them.
enum class dis_preset { ultrafast, fast, medium };
// What a cell whose flow is unreliable gets.
enum class unreliable_rule { flow, identity, nearest };

struct flow_settings {
    flow_method method = flow_method::dis;
    dis_preset preset = dis_preset::fast;
    int compose = 1;               // -n: frames composed into one step of the table
    double speed = 1;              // -s: the table's step as a multiple of the measured one
    double disagreement = 1;       // -c: cells; a round trip that misses by more is unreliable
    unreliable_rule unreliable = unreliable_rule::flow;  // -u
};

// A flow field over the grid in the pictures' own coordinates: the top
// row first, dx to the right, dy downwards, per cell, as OpenCV's CV_32FC2.
struct flow_field {
    std::vector<float> dx, dy;
};

// OpenCV's flow from `from` to `to`: at each cell of `from`, where its
// content is in `to`.
struct flow_measurer;
std::shared_ptr<flow_measurer> make_flow_measurer(const flow_settings& settings);
flow_field measure_flow(flow_measurer& measurer, const grey_frame& from, const grey_frame& to);

// The round-trip check at each cell of the later frame: its source p + b(p)
// in the earlier frame, and the forward flow there (bilinear) should lead
// back, f(p + b(p)) = -b(p). A cell misses when the two disagree by more
// than `limit` cells, or when its source lies outside the frame (what it
// shows was not in the earlier frame).
std::vector<uint8_t> round_trip_misses(const flow_field& backward, const flow_field& forward, double limit);

// The clip's pairs, combined as they come.
//
// Every frame pair's backward flow is the table of that pair. Without -n
// (compose 1) the table is the mean of those fields. With -n N, each run of
// N pairs (frames k to k + N, the runs one after another) is composed into
// the one field that follows every cell's path back through the N pairs,
// and the table is the mean of the runs' fields: a turn over N frames
// stays a turn, where N times the one-frame flow would point along its
// tangent.
struct flow_combination {
    int compose = 1;
    long pairs = 0;            // pairs measured
    long runs = 0;             // runs of `compose` pairs finished
    long pairs_in_runs = 0;    // pairs inside finished runs
    int run_length = 0;        // pairs in the run being composed
    std::vector<double> sum_dx, sum_dy;   // finished runs' displacements, summed
    std::vector<double> run_dx, run_dy;   // the run being composed
    std::vector<long> misses;             // per cell: pairs whose round trip missed
};
flow_combination start_combination(int compose);
void add_pair(flow_combination& combination, const flow_field& backward, const std::vector<uint8_t>& missed);

// The combined motion: per cell (top row first) the mean displacement to
// the source, in the pictures' coordinates, and whether it is reliable
// (its round trip held in at least half of the pairs).
struct combined_flow {
    std::vector<double> dx, dy;
    std::vector<uint8_t> reliable;
    long unreliable = 0;
};
combined_flow finish_combination(const flow_combination& combination);

// The source position of every cell, in table coordinates (row 0 at the
// bottom), table order: the combined flow times the speed, unreliable
// cells by the rule.
struct source_positions {
    std::vector<double> column, row;
    double mean_motion = 0;
    double longest_motion = 0;
    long borrowed = 0;  // unreliable cells that took a reliable one's offset
};
source_positions positions_of_flow(const combined_flow& flow, double speed, unreliable_rule rule);

// The table: each position rounded once by the placer's rule, outside the
// grid by its edge rule.
std::vector<uint16_t> table_of_positions(const source_positions& positions, source_placer& placer);
