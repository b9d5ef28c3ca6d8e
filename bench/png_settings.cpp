// What deflate's level and libpng's row filters cost and give for one of
// the suite's PNG pictures (tablepreview's flow map and still picture,
// tableconvert's maps), against libpng's defaults (level 6, every row filter
// tried): reads an RGB PNG as it is (8 or 16 bits a sample) and writes it in
// memory with each setting and with the defaults in turn, 20 couples, and
// prints a Markdown table, a row per setting: the medians, the least and
// the median of the couples' time ratios, and the file's size beside the
// defaults'.
//   bench_png_settings PICTURE.png
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct rgb_picture {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 8;
    std::vector<unsigned char> bytes;  // rows one after another, as in the file
    size_t row_bytes = 0;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

// libpng's errors end the program (a bench).
bool read_rgb_png(const char* name, rgb_picture& picture) {
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    std::fclose(file);
    const bool rgb = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB;
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.bit_depth = png_get_bit_depth(png, info);
    picture.row_bytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    for (png_uint_32 y = 0; rgb && y < picture.height; ++y) {
        picture.bytes.insert(picture.bytes.end(), rows[y], rows[y] + picture.row_bytes);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return rgb;
}

// One write in memory; its size.
size_t write_once(const rgb_picture& picture, int level, int filters) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        png_write_row(png, &picture.bytes[static_cast<size_t>(y) * picture.row_bytes]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

double milliseconds_of(const rgb_picture& picture, int level, int filters, size_t& size) {
    const auto start = std::chrono::steady_clock::now();
    size = write_once(picture, level, filters);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    rgb_picture picture;
    if (!read_rgb_png(argv[1], picture)) {
        std::printf("bench_png_settings: %s is no RGB PNG\n", argv[1]);
        return 1;
    }
    const struct {
        const char* name;
        int filters;
    } choices[] = {{"no filter", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"paeth", PNG_FILTER_PAETH},
                   {"every filter", PNG_ALL_FILTERS}};
    std::puts("| setting | median ms | defaults' median ms | time ratio min | time ratio median | bytes | size ratio |");
    std::puts("|---|---:|---:|---:|---:|---:|---:|");
    const int couples = 20;
    for (int level : {1, 3, 6, 9}) {
        for (const auto& choice : choices) {
            std::vector<double> times, default_times, ratios;
            size_t size = 0, default_size = 0;
            for (int couple = 0; couple < couples; ++couple) {
                times.push_back(milliseconds_of(picture, level, choice.filters, size));
                default_times.push_back(milliseconds_of(picture, 6, PNG_ALL_FILTERS, default_size));
                ratios.push_back(times.back() / default_times.back());
            }
            for (auto* values : {&times, &default_times, &ratios}) std::sort(values->begin(), values->end());
            std::printf("| level %d, %s | %.2f | %.2f | %.2f | %.2f | %zu | %.2f |\n", level, choice.name,
                        times[couples / 2], default_times[couples / 2], ratios.front(), ratios[couples / 2], size,
                        static_cast<double>(size) / static_cast<double>(default_size));
        }
    }
    return 0;
}
