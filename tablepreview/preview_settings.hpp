// What a run of tablepreview asks for, read from its switches as they have
// always been read: glued to their letter, anywhere among the arguments
// (extract_switch), the numbers strict (core/numbers.hpp).
#pragma once

#include <cstdint>
#include <vector>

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
    bool colour = false;      // -c: the start picture in its colours
    bool flat = false;        // -cflat: a GIF's palette without dithering
    bool still = false;       // -s: a .png is the picture after -f frames
    bool lossless = false;    // -l: a lossless video
    bool one_period = false;  // -p: exactly one period of the table's animation
    double full_length = 0;   // 0: the default, default_full_length()
    int arrow_spacing = 0;    // 0: no arrows
    offset_measure measure = DEFAULT_OFFSET_MEASURE;  // -m: straight across the grid
    row_order order = row_order::bottom_up;
    // Which switches were given, to say which of them do not apply.
    bool gave_frames = false;
    bool gave_delay = false;
    bool gave_full_length = false;
    problem refused;  // the first switch that cannot be used
};

// Takes every switch of tablepreview out of the arguments (count is
// lowered to the words that are left) and reads them; settings.refused
// says why the first switch that cannot be used cannot.
preview_settings read_preview_switches(int16_t& count, char** arguments);

// The time each frame is shown, a fraction of a second: d/100, or 1/r.
struct frame_time {
    int numerator;
    int denominator;
};
frame_time time_of_frames(const preview_settings& settings);

// The time in whole units of a second, the nearest and at least 1: a GIF
// counts in hundredths, a WebP in milliseconds.
int frame_time_in(frame_time time, int units_per_second);
