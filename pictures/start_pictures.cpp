#include "start_pictures.hpp"

#include <cstdio>

#include "picture_readers.hpp"

namespace {

constexpr unsigned long long MAX_START_PICTURE_PIXELS = 64ull * 1024 * 1024;
// A side longer than JPEG allows costs a row buffer of its own length in
// libpng and in the scaler (8 KB of PNG made a 64-million-pixel row of 1.6
// GB), and a picture one pixel high adds that row to every one of the 204
// rows of cells: 13 s. Below this, a row costs at most 512 KB.
constexpr unsigned long long MAX_START_PICTURE_SIDE = 65535;

bool starts_like_jpeg(FILE* file) {
    unsigned char start[3] = {0, 0, 0};
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::rewind(file);
    return got == 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}


}  // namespace

const char* too_large(unsigned long long width, unsigned long long height) {
    if (width * height == 0) return "a picture without pixels";
    if (width > MAX_START_PICTURE_SIDE || height > MAX_START_PICTURE_SIDE) return "wider or taller than 65535 pixels";
    return width * height > MAX_START_PICTURE_PIXELS ? "larger than 64 million pixels" : nullptr;
}

picture_read read_picture_rows(FILE* file, const picture_rows& rows_of, picture_kind& kind, std::string& problem) {
    kind = starts_like_jpeg(file) ? picture_kind::jpeg : picture_kind::png;
    return kind == picture_kind::jpeg ? read_jpeg_rows_of(file, rows_of, problem) : read_png_rows_of(file, rows_of, problem);
}

picture_read read_start_picture_file(FILE* file, row_order order, start_picture& picture) {
    grid_scaler scaler;
    const picture_rows into_the_grid = [&](int width, int height) -> picture_row_taker {
        scaler = start_scaling(width, height, picture.colour);
        return [&scaler](int y, const uint8_t* rgba) { add_source_row(scaler, y, rgba); };
    };
    const picture_read read = read_picture_rows(file, into_the_grid, picture.kind, picture.problem);
    if (read == picture_read::ok) picture.cells = finish_scaling(scaler, order);
    return read;
}

picture_read read_start_picture_bytes(const void* bytes, size_t size, row_order order, start_picture& picture) {
    FILE* file = size > 0 ? fmemopen(const_cast<void*>(bytes), size, "rb") : nullptr;
    if (file == nullptr) {
        picture.problem = "no bytes";
        return picture_read::unreadable;
    }
    const picture_read result = read_start_picture_file(file, order, picture);
    std::fclose(file);
    return result;
}
