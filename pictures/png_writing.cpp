#include "png_writing.hpp"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include "png_library.hpp"

namespace {

// A picture written to be looked at: deflate's level 6 without row filters
// gave the smallest files of these pictures (cells repeated at zoom, flat
// areas) and took a third of the time of libpng's default, which tries
// every filter on every row (BENCHMARKS.md).
constexpr int LOOKED_AT_LEVEL = 6;
constexpr int LOOKED_AT_FILTERS = PNG_FILTER_NONE;

bool write_png_rows(png_structp png, png_infop info, png_errors& errors, FILE* file, int width, int height,
                    const std::vector<uint8_t>& rgb_pixels) {
    if (setjmp(errors.jump) != 0) return false;
    png_init_io(png, file);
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

bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels) {
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    png_errors errors{};
    png_structp png = create_png_writer(errors);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && write_png_rows(png, info, errors, file, width, height, rgb_pixels);
    png_destroy_write_struct(&png, &info);
    // The writer leaves the stream open and unflushed: closing is the verdict.
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}
