// Start pictures: a PNG or a JPEG read into the grid, in grey and, when
// asked for, in colour, with bounded memory whatever the file claims. One
// reader for every program that takes a picture (tablepreview's start
// pictures, tablemath's masks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
// that stays open, scaled to the grid row by row in `order`. The stream is
// read once, in order, from where it stands: a pipe reads as a file does.
// PNG values are taken as sRGB-encoded unless the file's gamma says
// otherwise, 16-bit data included; a CMYK JPEG is Adobe's inverted CMYK.
// Pictures of more than 64 Mi pixels are refused rather than allocated, no
// chunk or decoder buffer may take more than a few MB, and no more of the
// file is read than its pixels take and 16 MiB besides, whatever the file
// claims.
picture_read read_start_picture_file(FILE* file, row_order order, start_picture& picture);
// The same from bytes in memory (for the fuzzer and the page's engine).
picture_read read_start_picture_bytes(const void* bytes, size_t size, row_order order, start_picture& picture);
