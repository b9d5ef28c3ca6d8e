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
enum class picture_kind { png, jpeg };

struct start_picture {
    bool colour = false;                    // asked for: the colours are kept too
    picture_kind kind = picture_kind::png;  // by the file's first bytes
    start_cells cells;
    std::string problem;  // what the decoder said when it could not read
};

// Reads a PNG or a JPEG (told apart by its first bytes) from an open stream
// that stays open, scaled to the grid row by row in `order`. PNG values are
// taken as sRGB-encoded unless the file's gamma says otherwise, 16-bit data
// included. Pictures of more than 64 million pixels are refused rather than
// allocated, and no chunk or decoder buffer may take more than a few MB,
// whatever the file claims.
picture_read read_start_picture_file(FILE* file, row_order order, start_picture& picture);
// The same from bytes in memory (for the fuzzer).
picture_read read_start_picture_bytes(const void* bytes, size_t size, row_order order, start_picture& picture);

// A colour picture in at most 256 colours, made once by libimagequant from
// the cells of a start picture: every frame of a colour animation moves the
// indices, so it needs no colour that the first frame lacks. With
// keep_black, black is one of the colours and index 0, for the entries
// outside the grid.
struct quantised_picture {
    brightness_picture indices;  // TABLE_CELLS palette indices in file order
    palette colours{};           // unused entries black
    int count = 0;               // colours in use
    std::string problem;
};
bool quantise_colours(const colour_cells& cells, bool keep_black, quantised_picture& picture);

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
