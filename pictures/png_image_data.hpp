// A bound on the compressed pixels (the IDAT data) libpng may read from a
// PNG: every row stored as it is (the worst a deflate encoder does, in
// practice) and a quarter more. libpng inflates all of the image data to
// its end after the last row, so without a bound a file of a few MB holding
// gigabytes of extra deflated zeros keeps a reader busy for a minute. Near
// the end the bound is tightened to the rows still to come (and one read of
// libpng's ahead), so that what follows the last row costs little to
// inflate. Shared by every reader of PNG files (tableconvert's maps,
// tablepreview's and tablemath's pictures).
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

struct png_image_data_bound {
    size_t read = 0;          // bytes of IDAT chunks read so far
    size_t limit = SIZE_MAX;  // set once the picture's size is known
    size_t row_data = 0;      // a stored row's bytes, its filter byte included
    int last_pass = 0;
    png_uint_32 height = 0;
};

// Once the header is read: the bound for this picture's size.
inline void start_image_data_bound(png_structp png, png_infop info, png_image_data_bound& bound) {
    bound.height = png_get_image_height(png, info);
    bound.row_data = png_get_rowbytes(png, info) + 1;
    bound.last_pass = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 6 : 0;
    const size_t raw = static_cast<size_t>(bound.height) * bound.row_data;
    bound.limit = raw + raw / 4 + 4096;
}

// From libpng's read-status callback, after each row it read.
inline void tighten_image_data_bound(png_image_data_bound& bound, png_uint_32 next_row, int pass) {
    if (pass != bound.last_pass || next_row + 2 < bound.height) return;
    const size_t rest = bound.read + 3 * bound.row_data + 16384;
    if (rest < bound.limit) bound.limit = rest;
}

// From the read callback, for every `length` bytes it hands libpng: stops
// the reading (png_error) once the image data passes the bound.
inline void count_image_data(png_structp png, png_image_data_bound& bound, size_t length) {
    constexpr png_uint_32 IDAT_TYPE = 0x49444154;  // "IDAT"
    if ((png_get_io_state(png) & PNG_IO_CHUNK_DATA) == 0 || png_get_io_chunk_type(png) != IDAT_TYPE) return;
    bound.read += length;
    if (bound.read > bound.limit) png_error(png, "more image data than its pixels take");
}
