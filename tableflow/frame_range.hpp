// Which frames of a clip a run uses: the range that -f, -l and -o name in
// the clip as surveyed, checked before any frame is decoded.
#pragma once

#include "flow_arguments.hpp"
#include "problem.hpp"
#include "video_clip.hpp"

struct frame_range {
    long first = 0;
    long last = 0;
};

// The range the switches name (the whole clip when none is given), with
// room for -n's runs; or the problem, whose file the caller names.
problem resolve_frame_range(const flow_request& request, const clip_survey& survey, frame_range& range);
