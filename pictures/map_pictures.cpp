// PNG through libpng's own reader and writer, in memory, for pictures whose
// values are numbers: tableconvert's ST maps and displacement maps.
#include "map_pictures.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "png_image_data.hpp"
#include "png_library.hpp"

namespace {

struct png_memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
    png_image_data_bound image_data{};
};

// Called by libpng after each row it read (rows of other passes skipped).
void tighten_near_the_end(png_structp png, png_uint_32 next_row, int pass) {
    tighten_image_data_bound(static_cast<png_memory*>(png_get_io_ptr(png))->image_data, next_row, pass);
}

void read_from_memory(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<png_memory*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at) png_error(png, "the file ends early");
    count_image_data(png, source->image_data, length);
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

void write_to_memory(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

// The most bytes a row can take once read: RGBA, 16 bits a channel.
constexpr size_t MAX_ROW_BYTES = static_cast<size_t>(TABLE_WIDTH) * 4 * 2;


// Reads the header, and the pixels of a picture of the table's size,
// every colour type and depth brought to RGB of 8 or 16 bits. Only plain
// data crosses the jump: the caller owns every buffer, so that
// nothing allocated after setjmp can be lost by a longjmp.
bool read_png_rows(const std::vector<uint8_t>* bytes, png_picture* picture, uint16_t* rgb, png_bytep row_bytes,
                   png_errors& errors) {
    png_structp png = create_png_reader(errors);
    if (png == nullptr) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    png_memory source{bytes, 0};
    volatile bool read = false;
    if (info != nullptr && setjmp(errors.jump) == 0) {
        png_set_read_fn(png, &source, read_from_memory);
        // No ancillary chunk is needed (the values are not colours). No row
        // is read unless the picture has the table's size, so any width and
        // height libpng takes may be stated: a photo-sized map is named by
        // its size, not called unreadable.
        limit_png_reading(png, png_chunks::values, 1u << 20, 64);
        png_read_info(png, info);
        picture->width = png_get_image_width(png, info);
        picture->height = png_get_image_height(png, info);
        picture->depth = png_get_bit_depth(png, info);
        picture->colour = png_get_color_type(png, info);
        const bool table_sized = picture->width == static_cast<png_uint_32>(TABLE_WIDTH) &&
                                 picture->height == static_cast<png_uint_32>(TABLE_HEIGHT);
        if (table_sized) {
            start_image_data_bound(png, info, source.image_data);
            png_set_read_status_fn(png, tighten_near_the_end);
            png_set_palette_to_rgb(png);
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
            png_set_strip_alpha(png);
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            const size_t stride = png_get_rowbytes(png, info);
            if (stride > MAX_ROW_BYTES) png_error(png, "rows longer than a table's");
            const bool sixteen = png_get_bit_depth(png, info) == 16;
            png_bytep rows[TABLE_HEIGHT];
            for (int y = 0; y < TABLE_HEIGHT; ++y) rows[y] = row_bytes + stride * static_cast<size_t>(y);
            png_read_image(png, rows);
            constexpr size_t SAMPLES = static_cast<size_t>(TABLE_WIDTH) * 3;
            for (size_t y = 0; y < static_cast<size_t>(TABLE_HEIGHT); ++y) {
                uint16_t* out = rgb + y * SAMPLES;
                const png_bytep p = rows[y];
                if (sixteen) {
                    for (size_t i = 0; i < SAMPLES; ++i) out[i] = static_cast<uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
                } else {
                    for (size_t i = 0; i < SAMPLES; ++i) out[i] = static_cast<uint16_t>(p[i] * 257);
                }
            }
        }
        read = true;
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return read;
}

bool write_png_rows(const uint16_t* rgb, png_bytep row, int filter, std::vector<uint8_t>* out) {
    png_errors errors{};
    png_structp png = create_png_writer(errors);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    volatile bool ok = false;
    if (info != nullptr && setjmp(errors.jump) == 0) {
        png_set_write_fn(png, out, write_to_memory, flush_nothing);
        // A map is read once by a tool: zlib's fastest level, and the one
        // row filter that suits the map; the slower levels, and libpng
        // trying every filter, cost two to four times the run for files a
        // fifth smaller (BENCHMARKS.md).
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        png_set_IHDR(png, info, TABLE_WIDTH, TABLE_HEIGHT, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < TABLE_HEIGHT; ++y) {
            for (size_t i = 0; i < static_cast<size_t>(TABLE_WIDTH) * 3; ++i) {
                const uint16_t value = rgb[static_cast<size_t>(y) * TABLE_WIDTH * 3 + i];
                row[2 * i] = static_cast<png_byte>(value >> 8);  // PNG is big-endian
                row[2 * i + 1] = static_cast<png_byte>(value & 0xFF);
            }
            png_write_row(png, row);
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok;
}

}  // namespace

problem read_png(const std::vector<uint8_t>& bytes, png_picture& picture) {
    picture.rgb.assign(CELLS * 3, 0);
    std::vector<png_byte> row_bytes(MAX_ROW_BYTES * static_cast<size_t>(TABLE_HEIGHT));
    png_errors errors{};
    if (!read_png_rows(&bytes, &picture, picture.rgb.data(), row_bytes.data(), errors)) {
        problem found = picture_problem(problem_kind::picture_unreadable, picture_kind::png);
        found.detail = errors.message;
        return found;
    }
    return no_problem();
}

bool png_is_rgb(const png_picture& picture) {
    return picture.colour == PNG_COLOR_TYPE_RGB || picture.colour == PNG_COLOR_TYPE_RGB_ALPHA;
}

std::vector<uint8_t> write_png_rgb16(const std::vector<uint16_t>& rgb, png_row_filter filter) {
    std::vector<uint8_t> bytes;
    std::vector<png_byte> row(static_cast<size_t>(TABLE_WIDTH) * 6);
    const int libpng_filter = filter == png_row_filter::sub ? PNG_FILTER_SUB : PNG_FILTER_NONE;
    if (!write_png_rows(rgb.data(), row.data(), libpng_filter, &bytes)) bytes.clear();
    return bytes;
}
