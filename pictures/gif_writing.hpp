// GIF's own compression, LZW with codes of up to 12 bits, and the few blocks
// of an animated GIF around it. GIF's compression is a small, exactly
// specified part of a tiny format; giflib's encoder looks every string up in
// a small hash table and was most of an animation's run. Each frame is
// compressed apart from the others, so several frames can be compressed at
// once (frame_pipeline.hpp), and the bytes are the same whatever the number
// of cores. giflib stays the reader in the tests. What an animation stores
// of each frame (only what changed) is gif_animation.hpp's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A frame of palette indices given as a picture of cells, each cell shown
// as zoom x zoom pixels: `rows` rows of `columns` cells, the first row first
// in memory. On screen the first row is at the top, or the last one when
// bottom_up. The compressor reads the cells themselves, so that a zoomed
// frame is never made. Every index is below 2^min_code_size (2 to 8): the
// codes of a frame of few colours start narrower.
struct gif_frame {
    const uint8_t* cells = nullptr;
    int columns = 0;
    int rows = 0;
    int zoom = 1;
    bool bottom_up = false;
    int min_code_size = 8;
};

// The least code size (2 to 8) for frames whose indices are at most
// `largest_index`: GIF has no code size below 2.
int gif_code_size_for(unsigned largest_index);

// Appends one frame's image data as GIF stores it: the minimum code size,
// the codes packed low bit first in sub-blocks of at most 255 bytes, and
// the empty block that ends them. The string table is cleared when it is
// full, as giflib does, so the data is as long as giflib's.
void compress_gif_frame(const gif_frame& frame, std::vector<uint8_t>& out);

// Two frames at once, of any sizes, into their own outputs, each in the
// bytes compress_gif_frame gives it. One string lookup depends on the one
// before, so a frame alone keeps a core waiting for its memory; two
// frames side by side fill those waits with each other's work.
void compress_gif_frames(const gif_frame& first, const gif_frame& second, std::vector<uint8_t>& first_out,
                         std::vector<uint8_t>& second_out);

// Several frames at once, each into the bytes compress_gif_frame gives it:
// many frames side by side in the processor's lanes where it has them
// (gif_lanes.hpp), else two at a time.
void compress_gif_frame_batch(const gif_frame* frames, size_t count, std::vector<uint8_t>* const* outs);
// How many frames a batch takes to good effect: the lanes' width where the
// processor has them, else two.
size_t gif_batch_width();

using gif_palette = std::array<std::array<uint8_t, 3>, 256>;

// The start of an animated GIF89a: the screen, one global palette of the
// first 2^colour_bits colours (1 to 8 bits) and the NETSCAPE2.0 extension
// that loops it forever.
std::vector<uint8_t> gif_header(int width, int height, const gif_palette& colours, int colour_bits = 8);

// Where a frame is drawn on the screen and how: its delay in hundredths of
// a second, and the index its pixels leave transparent (-1: none), so that
// what the frame before showed stays there.
struct gif_frame_place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay_hundredths = 0;
    int transparent = -1;
};

// Appends the blocks that come before a frame's image data: its graphic
// control (the delay, the transparent index, left in place afterwards) and
// its image descriptor (no palette of its own, not interlaced).
void append_gif_frame_start(const gif_frame_place& place, std::vector<uint8_t>& out);

// The same for a frame covering the whole screen of width x height,
// without a transparent index.
void append_gif_frame_start(int width, int height, int delay_hundredths, std::vector<uint8_t>& out);

// Appends one whole frame of width x height indices, rows top to bottom.
void append_gif_frame(const uint8_t* indices, int width, int height, int delay_hundredths, std::vector<uint8_t>& out);

// The byte that ends the file.
inline constexpr uint8_t GIF_TRAILER = 0x3B;
