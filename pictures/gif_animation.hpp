// An animated GIF of frames of cells that stores of each frame only what
// it changes: the rectangle of cells that changed since the frame before,
// drawn over what that frame left, with the cells that did not change
// written as a transparent index where that makes the stream shorter. The
// file's palette holds only the indices the frames may show, numbered in
// the order they first may appear, so that frames of few colours take
// narrower codes. Every frame decodes to the same pixels as the whole
// frame would; only the bytes are fewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gif_change.hpp"
#include "gif_writing.hpp"

struct gif_animation_settings {
    int columns = 0;  // cells of a frame, each zoom x zoom pixels
    int rows = 0;
    int zoom = 1;
    bool bottom_up = false;  // the first row of cells is at the bottom of the screen
    int delay_hundredths = 4;
    gif_palette colours{};  // the cells' palette
    // Every index a frame may hold, each once, in the order they may first
    // appear; the file's palette is these colours alone, in this order.
    std::vector<uint8_t> indices;
};

// The whole file: `next` fills each frame's cells (columns x rows, the
// first row first) in order on the calling thread, the frames are encoded
// on `threads` threads (1: on the calling one), and `write` takes the
// file's bytes in order. False when a write failed, or when a frame holds
// an index that settings.indices lacks (the file is then not whole).
bool write_gif_animation(const gif_animation_settings& settings, int frames, int threads,
                         const std::function<void(std::vector<uint8_t>& cells)>& next,
                         const std::function<bool(const uint8_t* bytes, size_t size)>& write);

// How a frame is stored (gif_change.hpp), for the tests: `previous` is null
// for the first frame, which is stored whole; both frames are in the
// file's numbering, every index below 2^colour_bits.
stored_gif_frame store_frame_change(const uint8_t* previous, const uint8_t* current, int columns, int rows,
                                    bool bottom_up, int colour_bits);
