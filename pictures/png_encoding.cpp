// PNG pictures to be looked at, encoded in memory: no file is touched here,
// so that the page's engine encodes with the same code (png_writing.cpp
// writes them to a descriptor).
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "png_library.hpp"
#include "png_writing.hpp"

namespace {

// A picture written to be looked at: deflate's level 6 without row filters
// gave the smallest files of these pictures (cells repeated at zoom, flat
// areas) and took a third of the time of libpng's default, which tries
// every filter on every row (BENCHMARKS.md).
constexpr int LOOKED_AT_LEVEL = 6;
constexpr int LOOKED_AT_FILTERS = PNG_FILTER_NONE;

void append_png_bytes(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flush_nothing(png_structp) {}

bool encode_png_rows(png_structp png, png_infop info, png_errors& errors, std::vector<uint8_t>& bytes, int width,
                     int height, const std::vector<uint8_t>& rgb_pixels) {
    if (setjmp(errors.jump) != 0) return false;
    png_set_write_fn(png, &bytes, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_compression_level(png, LOOKED_AT_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, LOOKED_AT_FILTERS);
    png_write_info(png, info);
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) png_write_row(png, &rgb_pixels[static_cast<size_t>(y) * row_bytes]);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool encode_rgb_png(int width, int height, const std::vector<uint8_t>& rgb_pixels, std::vector<uint8_t>& bytes) {
    png_errors errors{};
    png_structp png = create_png_writer(errors);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bytes.clear();
    const bool written = info != nullptr && encode_png_rows(png, info, errors, bytes, width, height, rgb_pixels);
    png_destroy_write_struct(&png, &info);
    return written;
}
