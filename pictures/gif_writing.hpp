// GIF's own compression, LZW with codes of 9 to 12 bits, and the few blocks
// of an animated GIF around it. GIF's compression is a small, exactly
// specified part of a tiny format; giflib's encoder looks every string up in
// a small hash table and was most of an animation's run. Each frame is
// compressed apart from the others, so several frames can be compressed at
// once (frame_pipeline.hpp), and the bytes are the same whatever the number
// of cores. giflib stays the reader in the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A frame of 8-bit palette indices given as a picture of cells, each cell
// shown as zoom x zoom pixels: `rows` rows of `columns` cells, the first row
// first in memory. On screen the first row is at the top, or the last one
// when bottom_up. The compressor reads the cells themselves, so that a
// zoomed frame is never made.
struct gif_frame {
    const uint8_t* cells = nullptr;
    int columns = 0;
    int rows = 0;
    int zoom = 1;
    bool bottom_up = false;
};

// Appends one frame's image data as GIF stores it: the minimum code size
// (8), the codes packed low bit first in sub-blocks of at most 255 bytes,
// and the empty block that ends them. The string table is cleared when it
// is full, as giflib does, so the data is as long as giflib's.
void compress_gif_frame(const gif_frame& frame, std::vector<uint8_t>& out);

// Two frames of the same size at once, into their own outputs, each in the
// bytes compress_gif_frame gives it. One string lookup depends on the one
// before, so a frame alone keeps a core waiting for its memory; two
// frames side by side fill those waits with each other's work.
void compress_gif_frames(const gif_frame& first, const gif_frame& second, std::vector<uint8_t>& first_out,
                         std::vector<uint8_t>& second_out);

using gif_palette = std::array<std::array<uint8_t, 3>, 256>;

// The start of an animated GIF89a: the screen, one global palette of 256
// colours and the NETSCAPE2.0 extension that loops it forever.
std::vector<uint8_t> gif_header(int width, int height, const gif_palette& colours);

// Appends the blocks that come before a frame's image data: its delay in
// hundredths of a second (not disposed, no transparent colour) and its
// image descriptor, covering the whole screen of width x height.
void append_gif_frame_start(int width, int height, int delay_hundredths, std::vector<uint8_t>& out);

// Appends one whole frame of width x height indices, rows top to bottom.
void append_gif_frame(const uint8_t* indices, int width, int height, int delay_hundredths, std::vector<uint8_t>& out);

// The byte that ends the file.
inline constexpr uint8_t GIF_TRAILER = 0x3B;
