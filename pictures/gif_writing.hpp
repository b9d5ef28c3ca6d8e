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

// Appends one frame of 8-bit palette indices as GIF stores an image's data:
// the minimum code size (8), the codes packed low bit first in sub-blocks of
// at most 255 bytes, and the empty block that ends them. The string table is
// cleared when it is full, as giflib does, so the data is as long as
// giflib's.
void compress_gif_indices(const uint8_t* indices, size_t count, std::vector<uint8_t>& out);

using gif_palette = std::array<std::array<uint8_t, 3>, 256>;

// The start of an animated GIF89a: the screen, one global palette of 256
// colours and the NETSCAPE2.0 extension that loops it forever.
std::vector<uint8_t> gif_header(int width, int height, const gif_palette& colours);

// Appends one frame that covers the whole screen: its delay in hundredths of
// a second (not disposed, no transparent colour), its image descriptor and
// its compressed indices, width x height of them, rows top to bottom.
void append_gif_frame(const uint8_t* indices, int width, int height, int delay_hundredths, std::vector<uint8_t>& out);

// The byte that ends the file.
inline constexpr uint8_t GIF_TRAILER = 0x3B;
