// PNG pictures to be looked at: flow maps and still frames.
#pragma once

#include <cstdint>
#include <vector>

// Writes RGB pixels as a PNG to a descriptor and closes it; false when any
// step failed, the close included (that is where a full disk shows).
bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels);
