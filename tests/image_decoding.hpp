// Decoding what tablepreview wrote, with the same libraries, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct decoded_gif {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool loops = false;                       // loops forever: a NETSCAPE2.0 extension with loop count 0
    int loop_count = -1;                      // the extension's count (0: forever), -1 without one
    std::vector<int> delays;                  // per frame, hundredths of a second
    std::vector<std::vector<uint8_t>> frames; // per frame, RGB rows top to bottom
    std::vector<std::vector<uint8_t>> indices; // per frame, palette indices rows top to bottom
};

decoded_gif decode_gif(const std::string& path);

struct decoded_png {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

decoded_png decode_png(const std::string& path);
bool write_grey_png(const std::string& path, int width, int height, const std::vector<uint8_t>& grey);
// An 8-bit RGB PNG (with libpng's sRGB chunk), rows top to bottom.
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// A 16-bit grey PNG with no gamma chunk.
bool write_plain_grey16_png(const std::string& path, int width, int height, const std::vector<uint16_t>& grey);
