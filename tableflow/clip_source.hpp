// Opening a clip with FFmpeg's libraries from a descriptor the caller
// opened: only that file is read, never a file it names, a URL or a
// device; and the reason FFmpeg gives when it cannot go on, in its own
// words.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "problem.hpp"

// The file behind libavformat's reads: pread from our own offset, so that
// the descriptor's position does not matter.
struct descriptor_source {
    int fd = -1;
    int64_t offset = 0;
    int64_t size = 0;
};

// One open clip; everything is freed by the destructor.
struct open_clip {
    descriptor_source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    open_clip() = default;
    open_clip(const open_clip&) = delete;
    open_clip& operator=(const open_clip&) = delete;
    ~open_clip();
};

// The clip on `fd` (a regular file) opened, its video stream found and its
// frames' sides within the picture readers' bounds; or the problem.
problem open_container(int fd, open_clip& clip);

// The decoder of the clip's video stream, on one thread; or the problem.
problem open_decoder(open_clip& clip);

// Forgets what FFmpeg said before: called before each call that can fail.
void listen_to_ffmpeg();

// A problem whose {detail} is the reason: FFmpeg's own message of the
// failure since listen_to_ffmpeg() (its error codes alone can mislead: a
// picture size it refuses comes back as "Device or resource busy"), or the
// text of the code when it said nothing.
problem ffmpeg_problem(problem_kind kind, int code);
