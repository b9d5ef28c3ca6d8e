// Pictures whose values are numbers (coordinates, offsets), not colours:
// read and written through libpng in memory, without colour conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_problems.hpp"
#include "table.hpp"

// A PNG read without colour conversion (the values are coordinates and
// offsets, not colours), with its header as found. The pixels are decoded
// only for a 320 x 204 picture: red, green and blue of each pixel in file
// order, on the 16-bit scale (an 8-bit value w as w * 257, as ImageMagick
// scales it); grey gives all three, alpha is dropped.
struct png_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;   // bits a channel, as the file says
    int colour = 0;  // libpng's colour type, as the file says
    std::vector<uint16_t> rgb;
};

// No problem, or the pictures' row of a PNG that is unreadable, with
// libpng's words (the caller names the file). No chunk makes it allocate
// more than the file's size: ancillary chunks are skipped unread.
problem read_png(const std::vector<uint8_t>& bytes, png_picture& picture);
bool png_is_rgb(const png_picture& picture);  // RGB or RGB with alpha

// A 16-bit RGB PNG of the table's size from its samples (file order),
// made for a tool that reads it once: zlib's fastest level and one row
// filter. SUB suits the ST map's ramps; none suits the displacement map's
// runs of equal offsets, which zlib finds as they are (BENCHMARKS.md).
// Empty if libpng failed.
enum class png_row_filter { none, sub };
std::vector<uint8_t> write_png_rgb16(const std::vector<uint16_t>& rgb, png_row_filter filter);
