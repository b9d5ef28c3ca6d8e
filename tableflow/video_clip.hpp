// Reading a video clip through FFmpeg's libraries (libavformat, libavcodec,
// libswscale), from a descriptor the caller opened: only that file is read,
// never a name it mentions, a URL or a device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clip_orientation.hpp"
#include "frame_grid.hpp"
#include "problem.hpp"

// What a first pass over the clip finds before its frames are read: its
// packets, and its first frame for the way the frames are to be shown.
struct clip_survey {
    int width = 0;             // of a frame as players show it, turned as the clip says
    int height = 0;
    int stored_width = 0;      // of a frame as it is stored
    int stored_height = 0;
    // How players show the stored frames, as the clip's display matrix says
    // (a phone held upright records its frames on their side): a frame's
    // own, or the stream's for a frame that has none, as FFmpeg's own tools
    // take it; the first frame's for every frame (the frames that ask for
    // another way are refused as they are read).
    frame_orientation orientation;
    frame_orientation stream_orientation;
    bool stream_followed = true;  // false: the stream's matrix cannot be followed
    std::string codec;         // the decoder's short name
    std::string container;     // the demuxer's short name
    double frame_rate = 0;     // as the stream says; 0 when it says nothing
    // The start of every frame shown, in presentation order, in
    // microseconds from the first; its size is the clip's frame count. The
    // frames an edit list leaves out (a clip cut without re-encoding keeps
    // the frames before its cut that its first frame needs) are not shown.
    std::vector<int64_t> times;
};

// The clip on `fd` (a regular file, read from its start), surveyed; or
// the problem (no video FFmpeg can read, no video stream, a frame size
// beyond the picture readers' limits), whose file the caller names.
problem survey_clip(int fd, clip_survey& survey);

// Decodes frames first..last (the frames shown, in presentation order,
// counted from 0) and hands each one, turned as the survey says, brought to
// the grid by `plan` and made grey (transparent parts composed onto black),
// to `take`.
// The problem, if any (the clip ends early, a frame cannot be decoded, the
// frame size changes), whose file the caller names.
problem read_clip_frames(int fd, const clip_survey& survey, const grid_plan& plan, edge_rule edges, long first,
                             long last, const std::function<void(long index, const grey_frame& frame)>& take);

// The picture readers' bounds: a frame of more pixels, or wider or taller,
// is refused before anything is allocated for it.
inline constexpr long long MAX_FRAME_PIXELS = 64ll * 1024 * 1024;
inline constexpr long long MAX_FRAME_SIDE = 65535;
