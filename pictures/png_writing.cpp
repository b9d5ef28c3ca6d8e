#include "png_writing.hpp"

#include <unistd.h>

#include "safe_output.hpp"

bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels) {
    std::vector<uint8_t> bytes;
    const bool written = encode_rgb_png(width, height, rgb_pixels, bytes) && write_all(fd, bytes.data(), bytes.size());
    // Closing is the verdict: that is where a full disk may show.
    return close(fd) == 0 && written;
}
