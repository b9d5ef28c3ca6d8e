// What a run of tablepreview asks for, read from its options as GNU tools
// take them (common/option_rows.hpp: one row per option drives the reading,
// the usage line, the help, the manual's synopsis and the completions),
// the numbers strict (core/numbers.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "grid_fitting.hpp"
#include "option_rows.hpp"
#include "preview_model.hpp"
#include "problem.hpp"

inline constexpr long MAX_STEP_FRAMES = 1000;
inline constexpr long MAX_TOTAL_FRAMES = 10000;
inline constexpr int MAX_ZOOM = 4;
inline constexpr int MAX_DELAY = 100;  // hundredths of a second
inline constexpr int MAX_RATE = 120;   // frames per second

struct preview_settings {
    std::vector<long> step_frames{64};  // -f: one count for every table, or one per table
    int zoom = 2;
    int delay = 4;  // hundredths of a second between frames, unless -r gives a rate
    int rate = 0;   // -r: frames per second; 0 when not given
    const char* start_picture = nullptr;
    std::vector<const char*> earlier_pictures;  // -i given more than once: all but the last, unused
    // -g: how the start picture meets the grid. Covering is the default, as
    // tableflow's: a table measured from a clip then moves the clip's
    // frames where they were measured.
    frame_fitting fitting = frame_fitting::cover;
    bool colour = false;      // -c: the start picture in its colours
    bool flat = false;        // -cflat: a GIF's palette without dithering
    bool still = false;       // -s: a .png is the picture after -f frames
    bool lossless = false;    // -l: a lossless video
    bool one_period = false;  // -p: exactly one period of the table's animation
    double full_length = 0;   // 0: the default, default_full_length()
    int arrow_spacing = 0;    // 0: no arrows
    offset_measure measure = DEFAULT_OFFSET_MEASURE;  // -m: straight across the grid
    row_order order = row_order::bottom_up;
    const char* kind = nullptr;  // -k: the kind of an output "-" (its word, "gif"); null when not given
    bool quiet = false;          // -q
    bool json = false;           // --json
    // Which options were given, to say which of them do not apply.
    bool gave_frames = false;
    bool gave_delay = false;
    bool gave_full_length = false;
    bool gave_fitting = false;
    problem refused;  // the first option that cannot be used
};

// tablepreview's options, one row each.
const program_options& tablepreview_options();

// Reads the options of argv (entry 0 is the program; options may stand
// anywhere among the operands, which getopt moves behind them): the
// settings, settings.refused the first option that cannot be used, and the
// index of the first operand. The settings point into argv.
preview_settings read_preview_options(int argc, char** argv, int& first_operand);

// The time each frame is shown, a fraction of a second: d/100, or 1/r.
struct frame_time {
    int numerator;
    int denominator;
};
frame_time time_of_frames(const preview_settings& settings);

// The time in whole units of a second, the nearest and at least 1: a GIF
// counts in hundredths, a WebP in milliseconds.
int frame_time_in(frame_time time, int units_per_second);
