// Start pictures from PNG files, decoded row by row into the grid.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "picture_readers.hpp"
#include "png_image_data.hpp"
#include "png_library.hpp"

namespace {

// An interlaced PNG is decoded whole (its passes fill the rows in turn):
// RGBA at 4 bytes a pixel within 64 MB.
constexpr unsigned long long MAX_INTERLACED_PIXELS = 16ull * 1024 * 1024;

// Whether the picture is grey without any transparency: its rows can be
// read as grey bytes, each the value its RGBA row would give R, G and B.
bool opaque_grey(png_structp png, png_infop info) {
    return png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
}

// To 8-bit sRGB-encoded RGBA, or for an opaque grey picture whose rows are
// taken as they are, to 8-bit grey: palettes, low bit depths and tRNS
// expanded, grey made RGB, opaque pictures given alpha. The file's gamma
// (gAMA or sRGB) is honoured, on grey as on each of R, G and B; without one
// the values are taken as sRGB-encoded, 16 bits too, as every painting
// program writes them.
void transform_rows(png_structp png, png_infop info, bool grey_rows) {
    png_set_expand(png);
    if (!grey_rows) png_set_gray_to_rgb(png);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_scale_16(png);
    const png_byte colour = png_get_color_type(png, info);
    if (!grey_rows && (colour & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
}

// The file and what it has given of the image data so far; ran_out tells
// a stop of ours, the bytes running out, from one of libpng's own.
struct png_source {
    picture_source* bytes = nullptr;
    png_image_data_bound image_data{};
    bool ran_out = false;
};

struct png_reading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_errors errors{};
    png_source source{};
};

void read_png_bytes(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<png_source*>(png_get_io_ptr(png));
    count_image_data(png, source->image_data, length);
    if (read_picture_bytes(*source->bytes, data, length) != length) {
        source->ran_out = bytes_ran_out(*source->bytes);
        png_error(png, "Read Error");  // the file ended: said as libpng says it
    }
}

// Called by libpng after each row it read.
void tighten_near_the_end(png_structp png, png_uint_32 next_row, int pass) {
    tighten_image_data_bound(static_cast<png_source*>(png_get_io_ptr(png))->image_data, next_row, pass);
}

// Reads the header; false with the message when libpng stopped.
bool read_png_header(png_reading& r, picture_source& bytes) {
    if (setjmp(r.errors.jump) != 0) return false;
    r.source.bytes = &bytes;
    png_set_read_fn(r.png, &r.source, read_png_bytes);
    limit_png_reading(r.png, png_chunks::colours, MAX_DECODER_BYTES, 16);
    png_read_info(r.png, r.info);
    return true;
}

// Sets the transforms, which makes libpng allocate its row buffers: only
// once the picture's sides are known to be within bounds.
bool prepare_png_rows(png_reading& r, bool grey_rows) {
    if (setjmp(r.errors.jump) != 0) return false;
    start_image_data_bound(r.png, r.info, r.source.image_data);
    // The rest of the file: the image data and whatever chunks may follow.
    allow_picture_bytes(*r.source.bytes, r.source.image_data.limit + MAX_PICTURE_EXTRA_BYTES);
    png_set_read_status_fn(r.png, tighten_near_the_end);
    transform_rows(r.png, r.info, grey_rows);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

// Row by row to the taker; `rows` holds one row, or every row of an
// interlaced picture with `pointers` to each. Everything that lives across
// the setjmp is made by the caller, so that a longjmp skips no destructor.
bool read_png_rows(png_reading& r, const picture_row_taker& take, size_t row_bytes, int height,
                   std::vector<uint8_t>& rows, std::vector<png_bytep>& pointers, bool interlaced) {
    if (setjmp(r.errors.jump) != 0) return false;
    if (interlaced) {
        for (size_t y = 0; y < pointers.size(); ++y) pointers[y] = &rows[y * row_bytes];
        png_read_image(r.png, pointers.data());
        for (int y = 0; y < height; ++y) take(y, &rows[static_cast<size_t>(y) * row_bytes]);
    } else {
        for (int y = 0; y < height; ++y) {
            png_read_row(r.png, rows.data(), nullptr);
            take(y, rows.data());
        }
    }
    png_read_end(r.png, nullptr);
    return true;
}

// Why libpng stopped: the bytes running out for a reason of their own, or
// libpng's words.
problem why_libpng_stopped(const png_reading& r) {
    if (r.source.ran_out) return why_bytes_ran_out(*r.source.bytes, picture_kind::png);
    problem found = picture_problem(problem_kind::picture_unreadable, picture_kind::png);
    found.detail = r.errors.message;
    return found;
}

// Once the header is read: the rows, when the picture's sides may be read.
problem read_png_picture(png_reading& r, const picture_rows& rows_of) {
    const unsigned long long width = png_get_image_width(r.png, r.info);
    const unsigned long long height = png_get_image_height(r.png, r.info);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    if (problem found = too_large(width, height, picture_kind::png)) return found;
    if (interlaced && width * height > MAX_INTERLACED_PIXELS) {
        return picture_problem(problem_kind::picture_interlaced_too_many_pixels, picture_kind::png);
    }
    const int h = static_cast<int>(height);
    const picture_row_takers takers = rows_of(static_cast<int>(width), h);
    const bool grey_rows = takers.grey && opaque_grey(r.png, r.info);
    if (!prepare_png_rows(r, grey_rows)) return why_libpng_stopped(r);
    const size_t row_bytes = static_cast<size_t>(width) * (grey_rows ? 1 : 4);
    std::vector<uint8_t> rows(row_bytes * (interlaced ? static_cast<size_t>(height) : 1));
    std::vector<png_bytep> pointers(interlaced ? static_cast<size_t>(height) : 0);
    const picture_row_taker& take = grey_rows ? takers.grey : takers.rgba;
    if (!read_png_rows(r, take, row_bytes, h, rows, pointers, interlaced)) return why_libpng_stopped(r);
    return no_problem();
}

}  // namespace

problem read_png_rows_of(picture_source& source, const picture_rows& rows_of) {
    png_reading r;
    r.png = create_png_reader(r.errors);
    r.info = r.png != nullptr ? png_create_info_struct(r.png) : nullptr;
    problem found;
    if (r.info == nullptr) {
        found = picture_problem(problem_kind::picture_out_of_memory, picture_kind::png);
    } else if (!read_png_header(r, source)) {
        found = why_libpng_stopped(r);
    } else {
        found = read_png_picture(r, rows_of);
    }
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    return found;
}
