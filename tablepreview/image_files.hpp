// Reading and writing the picture files of tablepreview through libpng and
// giflib. Every library call's result is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "preview_model.hpp"

enum class picture_read { ok, unreadable };

struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // one byte per pixel, rows top to bottom
    std::string problem;          // what libpng said when it could not read
};

// Reads any PNG as grey, from an open stream that stays open. 16-bit data
// without gamma information is taken as sRGB-encoded, like 8-bit data;
// transparent parts are composed onto black. Pictures of more than 64
// million pixels are refused as unreadable rather than allocated.
picture_read read_grey_png(FILE* file, grey_image& image);
picture_read read_grey_png_from_memory(const void* bytes, size_t size, grey_image& image);

// Writes RGB pixels as a PNG to a descriptor and closes it; false when any
// step failed, the close included (that is where a full disk shows).
bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels);

// An animated, looping GIF written frame by frame. open() takes a file
// descriptor that it owns from then on.
struct gif_animation;
gif_animation* open_gif_animation(int fd, int width, int height, const palette& colours);
bool add_gif_frame(gif_animation* gif, const std::vector<uint8_t>& indices, int delay_hundredths);
// Closes and frees; false when anything failed, the close included.
bool close_gif_animation(gif_animation* gif);
