// Decoding what tablepreview wrote, with the same libraries, for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A GIF as a player shows it: each image drawn over what the one before
// left (its rectangle, its transparent pixels left alone, then disposed as
// it says), through giflib.
struct decoded_gif {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool loops = false;                       // loops forever: a NETSCAPE2.0 extension with loop count 0
    int loop_count = -1;                      // the extension's count (0: forever), -1 without one
    std::vector<int> delays;                  // per frame, hundredths of a second
    std::vector<std::vector<uint8_t>> frames; // per frame, RGB rows top to bottom
    // Per frame, rows top to bottom, each pixel's index in the palette
    // tablepreview drew it with: the grey palette or the fire palette when
    // every colour the frames show is of it (each of their colours names
    // one index), else the file's own index (a colour GIF's palette).
    std::vector<std::vector<uint8_t>> indices;
    std::vector<std::vector<uint8_t>> file_indices;  // per frame, the file's own indices
};

decoded_gif decode_gif(const std::string& path);

// The same frames one at a time, for animations too long to hold: each
// frame's indices as decoded_gif's `indices` has them, where every colour
// is of the grey or the fire palette. False when giflib cannot read it.
bool for_each_gif_frame(const std::string& path, const std::function<void(const std::vector<uint8_t>& indices)>& take);

// Every rule of a GIF's blocks and code streams checked to the last bit,
// where decoders forgive: the blocks in their order and lengths, each
// image inside the screen and its transparent index inside the palette,
// each code stream starting with a clear code, each code as wide as a
// decoder reads it and naming a string it has, no index outside the
// palette, as many pixels as the image holds, then the end code, nothing
// but zero bits after it in its byte and no byte after that before the
// block's end. Empty when the file keeps them all, else the first broken
// rule and where.
std::string gif_stream_problem(const std::vector<uint8_t>& file);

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
