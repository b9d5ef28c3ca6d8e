// PNG pictures to be looked at: flow maps and still frames.
#pragma once

#include <cstdint>
#include <vector>

// RGB pixels (rows top to bottom) as the bytes of a PNG file.
bool encode_rgb_png(int width, int height, const std::vector<uint8_t>& rgb_pixels, std::vector<uint8_t>& bytes);
// Writes RGB pixels as a PNG to a descriptor and closes it; false when any
// step failed, the close included (that is where a full disk shows).
bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels);
