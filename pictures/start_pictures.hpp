// Start pictures: a PNG or a JPEG read into the grid, in grey and, when
// asked for, in colour, with bounded memory whatever the file claims. One
// reader for every program that takes a picture (tablepreview's start
// pictures, tablemath's masks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "grid_fitting.hpp"
#include "picture_problems.hpp"
#include "preview_model.hpp"

struct start_picture {
    bool colour = false;                    // asked for: the colours are kept too
    // How the picture meets the grid (grid_fitting.hpp): covering it or
    // fitting inside it, black beside it; unset, each side is scaled to the
    // grid's own.
    std::optional<frame_fitting> fitting;
    picture_kind kind = picture_kind::png;  // by the file's first bytes
    start_cells cells;
};

// Every reader below returns no problem when the picture was read, else
// one of the pictures' rows (problem_table.hpp) with the picture's kind
// and the decoder's words; the caller fills in the role and the file
// ("start picture", the name it was given), which the reader does not know.

// Reads a PNG or a JPEG (told apart by its first bytes) from an open stream
// that stays open, scaled to the grid row by row in `order`. The stream is
// read once, in order, from where it stands: a pipe reads as a file does.
// PNG values are taken as sRGB-encoded unless the file's gamma says
// otherwise, 16-bit data included; a CMYK JPEG is Adobe's inverted CMYK.
// Pictures of more than 64 Mi pixels are refused rather than allocated, no
// chunk or decoder buffer may take more than a few MB, and no more of the
// file is read than its pixels take and 16 MiB besides, whatever the file
// claims.
problem read_start_picture_file(FILE* file, row_order order, start_picture& picture);
// The same from bytes in memory (for the fuzzer and the page's engine).
problem read_start_picture_bytes(const void* bytes, size_t size, row_order order, start_picture& picture);

// The rows of a PNG or a JPEG as they are decoded, within the same limits
// and converted as for start pictures, for a reader that brings them to the
// grid its own way (tableflow's frames): `rows_of` learns the picture's
// size and gives the function that takes each row (0 at the top, in order),
// RGBA at 8 bits a sample, and may give one that takes the rows of an
// opaque grey picture as they are stored, a byte a pixel (g for the RGBA
// g, g, g, 255): a grey PNG's rows are then never made RGBA.
using picture_row_taker = std::function<void(int y, const uint8_t* pixels)>;
struct picture_row_takers {
    picture_row_taker rgba;
    picture_row_taker grey;  // empty: every picture's rows as RGBA
    picture_row_takers(picture_row_taker rgba_rows, picture_row_taker grey_rows = nullptr)  // NOLINT: a taker is takers
        : rgba(std::move(rgba_rows)), grey(std::move(grey_rows)) {}
};
using picture_rows = std::function<picture_row_takers(int width, int height)>;
problem read_picture_rows(FILE* file, const picture_rows& rows_of, picture_kind& kind);

