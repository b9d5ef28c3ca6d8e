// Videos of an animation through FFmpeg's libavcodec and libavformat: VP9
// in WebM and H.264 in MP4, lossy in 4:2:0 (plays everywhere) or lossless in
// RGB, whose decoded frames are the frames given, bit for bit.
//
// Those libraries bring some 130 others along, and loading them took 70 ms
// of every run, a flow map's too. So the video writer is a module of its
// own (video_module.cpp, tablepreview-video.so), loaded only when a video is
// asked for: beside the program in the build, or in the library folder of
// the prefix it is installed into.
#pragma once

#include <cstdint>
#include <string>

// The core's problem type (problem.hpp), which the callers include: the
// module itself is built apart from the core.
struct problem;

enum class video_container { webm, mp4 };

struct video_settings {
    video_container container = video_container::webm;
    bool lossless = false;
    int width = 0;
    int height = 0;
    // Each frame's time on screen, a fraction of a second: 4/100, 1/60.
    int seconds_per_frame_numerator = 1;
    int seconds_per_frame_denominator = 25;
};

// Whether this build can write such a video: no problem when it can, else
// the pictures' row that says why ("no VP9 encoder in this libavcodec").
problem video_unavailable(const video_settings& settings);

// The codec and its quality, as the summary states them ("VP9, lossless in
// RGB (4:4:4)").
std::string describe_video(const video_settings& settings);

// A video written frame by frame to a descriptor that it owns from then on.
// Null when it cannot be started, with the problem, which is none when
// writing the file's start failed.
struct video_file;
video_file* open_video(int fd, const video_settings& settings, problem& found);
// One frame of RGB pixels, rows top to bottom.
bool add_video_frame(video_file* video, const uint8_t* rgb);
// One frame given as its cells, RGB triples: `columns` x `rows` cells, the
// first row at the top of the screen (at the bottom when bottom_up), each
// cell zoom x zoom pixels of the video. At an even zoom a cell covers
// whole samples of 4:2:0's colour, so each cell's colour is converted once
// (a quarter of the work at zoom 2) and its samples are copies; otherwise,
// and in RGB, the frame is as add_video_frame makes it of the same pixels.
bool add_video_cells(video_file* video, const uint8_t* cells, int columns, int rows, int zoom, bool bottom_up);
// Flushes the encoder, ends the file and closes the descriptor; false when
// anything failed on the way.
bool close_video(video_file* video);

// What the module hands over: the same functions, in one table, with the
// reasons as its own words.
inline constexpr int VIDEO_MODULE_VERSION = 2;
struct video_module_functions {
    int version;
    std::string (*unavailable)(const video_settings&);
    std::string (*describe)(const video_settings&);
    video_file* (*open)(int, const video_settings&, std::string&);
    bool (*add_frame)(video_file*, const uint8_t*);
    bool (*add_cells)(video_file*, const uint8_t*, int, int, int, bool);
    bool (*close)(video_file*);
};
extern "C" const video_module_functions* tablepreview_video_functions();
