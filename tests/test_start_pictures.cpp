// The start pictures' reader in memory: where its limits on a picture's
// sides lie (64 Mi pixels, 16 Mi when interlaced, 65535 a side: 8192 x 8192
// is read), and that a picture reads the same from a stream that comes a
// few bytes at a time and cannot seek (a pipe) as from memory.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "grid_fitting.hpp"
#include "start_pictures.hpp"

namespace {

void append_bytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// A 1-bit grey PNG of these sides, white on its left half, written row by
// row (a picture of 64 million pixels is then 8 MB of rows, deflated).
std::vector<uint8_t> grey_png(png_uint_32 width, png_uint_32 height, bool interlaced) {
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the picture";
        return {};
    }
    png_set_write_fn(png, &bytes, append_bytes, flush_nothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (png_uint_32 x = 0; x < width / 2; ++x) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A JPEG of a colour gradient through libjpeg: RGB (YCbCr in the file),
// progressive or not, or CMYK (written as the RGB's inverted CMYK, as
// Adobe's are).
std::vector<uint8_t> gradient_jpeg(int width, int height, bool progressive, bool cmyk) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &memory, &size);
    jpeg.image_width = static_cast<JDIMENSION>(width);
    jpeg.image_height = static_cast<JDIMENSION>(height);
    jpeg.input_components = cmyk ? 4 : 3;
    jpeg.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&jpeg);
    if (progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t rgb[3] = {static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height), 90};
            uint8_t* p = &row[static_cast<size_t>(x) * static_cast<size_t>(jpeg.input_components)];
            for (int c = 0; c < 3; ++c) p[c] = rgb[c];
            if (cmyk) p[3] = 255;  // no black ink: inverted C, M, Y are R, G, B
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&jpeg, &line, 1);
    }
    jpeg_finish_compress(&jpeg);
    std::vector<uint8_t> bytes(memory, memory + size);
    jpeg_destroy_compress(&jpeg);
    free(memory);
    return bytes;
}

TEST(StartPictures, TheSidesThatAreRead) {
    const struct {
        png_uint_32 width;
        png_uint_32 height;
        bool interlaced;
        const char* problem;  // null: read
    } cases[] = {
        {8192, 8192, false, nullptr},  // 64 Mi pixels exactly
        {8193, 8192, false, "more than 64 Mi (67108864) pixels"},
        {65535, 1, false, nullptr},
        {65536, 1, false, "wider or taller than 65535 pixels"},
        {1, 65536, false, "wider or taller than 65535 pixels"},
        {4096, 4096, true, nullptr},  // 16 Mi pixels exactly
        {4097, 4096, true, "interlaced and more than 16 Mi (16777216) pixels"},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 (c.interlaced ? ", interlaced" : "");
        // A picture that is refused needs no rows: its header says enough.
        const std::vector<uint8_t> bytes =
            c.problem == nullptr ? grey_png(c.width, c.height, c.interlaced) : grey_png(c.width, 1, c.interlaced);
        std::vector<uint8_t> header = bytes;
        if (c.problem != nullptr) {
            // The height in the IHDR chunk, and its CRC made right again.
            for (int i = 0; i < 4; ++i) header[20 + i] = static_cast<uint8_t>(c.height >> (24 - 8 * i));
            const png_uint_32 crc = static_cast<png_uint_32>(crc32(0, header.data() + 12, 17));
            for (int i = 0; i < 4; ++i) header[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        start_picture picture;
        const problem read = read_start_picture_bytes(header.data(), header.size(), row_order::top_down, picture);
        if (c.problem == nullptr) {
            ASSERT_FALSE(read) << what << ": " << problem_text(read);
            // The left half white, the right half black, whatever the scale.
            EXPECT_EQ(picture.cells.grey[0], 255) << what;
            EXPECT_EQ(picture.cells.grey[319], 0) << what;
        } else {
            EXPECT_EQ(picture_problem_words(read), "is no readable PNG (" + std::string(c.problem) + ")") << what;
        }
    }
}

// The bytes down a pipe, `piece` at a time, as a stream that cannot seek.
FILE* stream_of(const std::vector<uint8_t>& bytes, size_t piece, std::thread& writer) {
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    writer = std::thread([&bytes, piece, out = ends[1]] {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t size = std::min(piece, bytes.size() - at);
            if (write(out, bytes.data() + at, size) != static_cast<ssize_t>(size)) break;
        }
        close(out);
    });
    return fdopen(ends[0], "rb");
}

TEST(StartPictures, AStreamThatCannotSeekReadsAsMemoryDoes) {
    signal(SIGPIPE, SIG_IGN);  // a reader may stop before the writer is done
    const std::vector<uint8_t> png = grey_png(97, 61, false);
    std::vector<uint8_t> truncated = png;
    truncated.resize(png.size() / 2);
    std::vector<uint8_t> truncated_jpeg = gradient_jpeg(97, 61, false, false);
    truncated_jpeg.resize(truncated_jpeg.size() / 2);
    const std::vector<std::vector<uint8_t>> pictures = {
        png, grey_png(97, 61, true), truncated, gradient_jpeg(97, 61, false, false), gradient_jpeg(97, 61, true, false),
        gradient_jpeg(97, 61, false, true), truncated_jpeg, {}, {0xFF, 0xD8},
    };
    for (const std::vector<uint8_t>* bytes = pictures.data(); bytes != pictures.data() + pictures.size(); ++bytes) {
        start_picture from_memory;
        from_memory.colour = true;
        const problem in_memory = read_start_picture_bytes(bytes->data(), bytes->size(), row_order::bottom_up, from_memory);
        for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
            std::thread writer;
            FILE* file = stream_of(*bytes, piece, writer);
            ASSERT_NE(file, nullptr);
            start_picture from_stream;
            from_stream.colour = true;
            const problem streamed = read_start_picture_file(file, row_order::bottom_up, from_stream);
            std::fclose(file);
            writer.join();
            const std::string what = std::to_string(bytes->size()) + " bytes, " + std::to_string(piece) + " at a time";
            EXPECT_EQ(problem_text(streamed), problem_text(in_memory)) << what;
            EXPECT_EQ(from_stream.cells.grey, from_memory.cells.grey) << what;
            EXPECT_EQ(from_stream.cells.colour, from_memory.cells.colour) << what;
        }
    }
}

// Adobe's CMYK is inverted: 255 is no ink. The CMYK gradient, written as
// the RGB one's inverse with no black, reads as the RGB one does, within
// what the two ways of coding lose.
TEST(StartPictures, ACmykJpegReadsAsItsColours) {
    const std::vector<uint8_t> rgb = gradient_jpeg(320, 204, false, false);
    const std::vector<uint8_t> cmyk = gradient_jpeg(320, 204, false, true);
    start_picture from_rgb, from_cmyk;
    from_rgb.colour = from_cmyk.colour = true;
    ASSERT_FALSE(read_start_picture_bytes(rgb.data(), rgb.size(), row_order::top_down, from_rgb));
    const problem read = read_start_picture_bytes(cmyk.data(), cmyk.size(), row_order::top_down, from_cmyk);
    ASSERT_FALSE(read) << problem_text(read);
    int worst = 0;
    for (size_t i = 0; i < from_rgb.cells.colour.size(); ++i) {
        worst = std::max(worst, std::abs(from_rgb.cells.colour[i] - from_cmyk.cells.colour[i]));
    }
    EXPECT_LE(worst, 6) << "the largest difference of a colour sample";
    // Column 319 is red, row 203 (the bottom of the picture) green.
    EXPECT_GT(from_cmyk.cells.colour[319 * 3], 240);
    EXPECT_GT(from_cmyk.cells.colour[(203 * 320) * 3 + 1], 240);
}

// A PNG of pseudo-random samples of a colour type and depth, with the
// chunks a file may carry that change what its samples mean.
struct png_kind {
    const char* what;
    int colour_type;
    int depth;
    bool interlaced = false;
    double gamma = 0;    // gAMA, when not 0
    bool srgb = false;   // an sRGB chunk
    bool trns = false;   // tRNS: one grey value (or one RGB colour) transparent
    bool opaque_grey;    // read as grey rows
};

std::vector<uint8_t> sample_png(const png_kind& kind, png_uint_32 width, png_uint_32 height, uint32_t seed) {
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << kind.what;
        return {};
    }
    png_set_write_fn(png, &bytes, append_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colour_type,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours(static_cast<size_t>(1) << kind.depth);
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)};
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (kind.trns) {
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (kind.trns) {
        png_color_16 transparent{};
        transparent.gray = transparent.red = transparent.green = transparent.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (kind.gamma > 0) png_set_gAMA(png, info, kind.gamma);
    if (kind.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> row(row_bytes);
    uint32_t state = seed;
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        state = seed;
        for (png_uint_32 y = 0; y < height; ++y) {
            for (uint8_t& byte : row) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<uint8_t>(state >> 24);
            }
            // Smooth runs too, so that rows compress as pictures do.
            if (y % 3 == 0) std::fill(row.begin(), row.begin() + static_cast<long>(row_bytes / 2), static_cast<uint8_t>(y));
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The cells of a picture read row by row through read_picture_rows, as
// RGBA rows only or, where the reader gives them, as grey rows.
struct read_cells {
    problem found;
    start_cells cells;
    long grey_rows = 0;
};

read_cells cells_through_rows(const std::vector<uint8_t>& bytes, bool take_grey_rows) {
    read_cells read;
    FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) {
        read.found.kind = problem_kind::picture_out_of_memory;
        return read;
    }
    grid_scaler scaler;
    const picture_rows rows_of = [&](int width, int height) -> picture_row_takers {
        scaler = start_scaling(width, height, true);
        picture_row_taker grey = [&](int y, const uint8_t* row) {
            ++read.grey_rows;
            add_grey_source_row(scaler, y, row);
        };
        return {[&](int y, const uint8_t* rgba) { add_source_row(scaler, y, rgba); }, take_grey_rows ? grey : nullptr};
    };
    picture_kind kind = picture_kind::png;
    read.found = read_picture_rows(file, rows_of, kind);
    std::fclose(file);
    if (!read.found) read.cells = finish_scaling(scaler, row_order::bottom_up);
    return read;
}

// An opaque grey PNG is read as grey rows, never made RGBA, and its cells
// (grey and colour) are exactly those of its RGBA rows, whatever its
// depth, gamma, interlacing and size; a picture of any other kind is read
// through RGBA as before. Start pictures and masks read so.
TEST(StartPictures, AGreyPngReadAsGreyRowsGivesTheCellsOfItsRgbaRows) {
    const png_kind kinds[] = {
        {.what = "grey 8", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8, .opaque_grey = true},
        {.what = "grey 8, interlaced", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8,
          .interlaced = true, .opaque_grey = true},
        {.what = "grey 1", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 1, .opaque_grey = true},
        {.what = "grey 2", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 2, .opaque_grey = true},
        {.what = "grey 4, interlaced", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 4,
          .interlaced = true, .opaque_grey = true},
        {.what = "grey 16", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 16, .opaque_grey = true},
        {.what = "grey 8, gamma 1/2.2", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8,
          .gamma = 1 / 2.2, .opaque_grey = true},
        {.what = "grey 8, linear", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8, .gamma = 1.0, .opaque_grey = true},
        {.what = "grey 16, linear", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 16, .gamma = 1.0, .opaque_grey = true},
        {.what = "grey 4, gamma 0.8", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 4,
          .gamma = 0.8, .opaque_grey = true},
        {.what = "grey 8, sRGB", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8, .srgb = true, .opaque_grey = true},
        {.what = "grey 8, a transparent value", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 8,
          .trns = true, .opaque_grey = false},
        {.what = "grey 16, a transparent value, linear", .colour_type = PNG_COLOR_TYPE_GRAY, .depth = 16,
          .gamma = 1.0, .trns = true, .opaque_grey = false},
        {.what = "grey and alpha 8", .colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .depth = 8, .opaque_grey = false},
        {.what = "grey and alpha 16, linear", .colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .depth = 16,
          .gamma = 1.0, .opaque_grey = false},
        {.what = "palette 4", .colour_type = PNG_COLOR_TYPE_PALETTE, .depth = 4, .opaque_grey = false},
        {.what = "palette 8, transparent entries", .colour_type = PNG_COLOR_TYPE_PALETTE, .depth = 8,
          .trns = true, .opaque_grey = false},
        {.what = "RGB 8", .colour_type = PNG_COLOR_TYPE_RGB, .depth = 8, .opaque_grey = false},
        {.what = "RGB 16, gamma 1/2.2", .colour_type = PNG_COLOR_TYPE_RGB, .depth = 16,
          .gamma = 1 / 2.2, .opaque_grey = false},
        {.what = "RGBA 8, interlaced", .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .depth = 8,
          .interlaced = true, .opaque_grey = false},
    };
    const struct {
        png_uint_32 width, height;
    } sizes[] = {{97, 61}, {320, 204}, {641, 409}, {3, 2}, {1000, 7}};
    uint32_t seed = 1;
    for (const png_kind& kind : kinds) {
        for (const auto& size : sizes) {
            const std::vector<uint8_t> bytes = sample_png(kind, size.width, size.height, seed++);
            const std::string what = std::string(kind.what) + ", " + std::to_string(size.width) + " x " +
                                     std::to_string(size.height);
            const read_cells through_rgba = cells_through_rows(bytes, false);
            const read_cells as_read = cells_through_rows(bytes, true);
            ASSERT_FALSE(through_rgba.found) << what << ": " << problem_text(through_rgba.found);
            ASSERT_FALSE(as_read.found) << what << ": " << problem_text(as_read.found);
            EXPECT_EQ(as_read.grey_rows, kind.opaque_grey ? static_cast<long>(size.height) : 0) << what;
            EXPECT_EQ(as_read.cells.grey, through_rgba.cells.grey) << what;
            EXPECT_EQ(as_read.cells.colour, through_rgba.cells.colour) << what;
            // The start pictures' reader gives those cells too.
            start_picture picture;
            picture.colour = true;
            ASSERT_FALSE(read_start_picture_bytes(bytes.data(), bytes.size(), row_order::bottom_up, picture)) << what;
            EXPECT_EQ(picture.cells.grey, through_rgba.cells.grey) << what;
            EXPECT_EQ(picture.cells.colour, through_rgba.cells.colour) << what;
        }
    }
}

}  // namespace
