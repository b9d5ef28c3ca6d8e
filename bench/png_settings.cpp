// What deflate's level and libpng's row filters cost and give for one of
// tablepreview's pictures: reads a PNG, writes it in memory with each
// setting ten times, and prints a Markdown row per setting (mean time of a
// write, file size).
//   bench_png_settings PICTURE.png
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

// One write in memory; its size. libpng's errors end the program (a bench).
size_t write_once(const std::vector<unsigned char>& rgb, png_uint_32 width, png_uint_32 height, int level, int filters) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) return 1;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return 1;
    const struct {
        const char* name;
        int filters;
    } choices[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"paeth", PNG_FILTER_PAETH},
                   {"every filter (libpng's default)", PNG_ALL_FILTERS}};
    for (int level : {1, 3, 6, 9}) {
        for (const auto& choice : choices) {
            size_t size = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int run = 0; run < 10; ++run) size = write_once(rgb, image.width, image.height, level, choice.filters);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 10;
            std::printf("| %d | %s | %.1f | %zu |\n", level, choice.name, ms, size);
        }
    }
    return 0;
}
