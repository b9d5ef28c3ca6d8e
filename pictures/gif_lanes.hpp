// GIF's compression of many frames at once on one core: a frame in each
// lane of the processor's 16-wide vectors (AVX-512), each lane's string
// lookups gathered from its own table in one instruction. One frame's
// lookups wait for each other, so one core alone keeps waiting for its
// memory; sixteen frames side by side keep it busy. The codes are those of
// the one-frame parse (gif_writing.cpp), string for string.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t GIF_LANES = 16;

// Whether this processor has the lanes (checked once, the processor's own
// answer, not the build's) and they are allowed; when not, parse_in_lanes
// must not be called.
bool gif_lanes_available();

// Whether the GIF's code may use the processor's AVX-512 where it has it
// (here and in gif_change_wide.hpp; true at the start). The tests turn it
// off to hold the portable code to the same bytes on the same machine; the
// bytes never depend on it.
bool gif_wide_allowed();
void gif_allow_wide(bool allowed);

// One frame's pixels for a lane, and what the parse made of them: the
// codes as the one-frame parse gives them (a clear code first, the end
// code last), in memory of the parse's own that lasts until the next
// call on the same thread.
struct lane_frame {
    const uint8_t* pixels = nullptr;
    size_t count = 0;  // at least 1
    int min_code_size = 8;
    const uint16_t* codes = nullptr;
    size_t code_count = 0;
};

// Parses up to GIF_LANES frames at once.
void parse_in_lanes(lane_frame* frames, size_t count);
