#include "image_files.hpp"

#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include <jerror.h>
#include <jpeglib.h>
#include <libimagequant.h>

#include "png_image_data.hpp"

namespace {

constexpr unsigned long long MAX_START_PICTURE_PIXELS = 64ull * 1024 * 1024;
// What a picture file may make the decoders allocate besides its rows: no
// chunk or decoder buffer beyond this, whatever the file's lengths claim.
constexpr size_t MAX_DECODER_BYTES = 8u * 1024 * 1024;
// libjpeg holds a progressive picture's coefficients whole, 3 to 6 bytes a
// pixel, and a photo's file has well under a byte a pixel: a bound that grows
// with the file takes the progressive photos of any camera, but not a 1 MB
// file of 64 million flat pixels.
constexpr long MAX_JPEG_MEMORY = 64l * 1024 * 1024;
constexpr long JPEG_MEMORY_PER_FILE_BYTE = 16;

long jpeg_memory_for(FILE* file) {
    struct stat status {};
    const int fd = fileno(file);
    const long size = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? static_cast<long>(status.st_size) : 0;
    return MAX_JPEG_MEMORY + std::min(size, MAX_JPEG_MEMORY) * JPEG_MEMORY_PER_FILE_BYTE;
}
// An interlaced PNG is decoded whole (its passes fill the rows in turn):
// RGBA at 4 bytes a pixel within 64 MB.
constexpr unsigned long long MAX_INTERLACED_PIXELS = 16ull * 1024 * 1024;
// A side longer than JPEG allows costs a row buffer of its own length in
// libpng and in the scaler (8 KB of PNG made a 64-million-pixel row of 1.6
// GB), and a picture one pixel high adds that row to every one of the 204
// rows of cells: 13 s. Below this, a row costs at most 512 KB.
constexpr unsigned long long MAX_START_PICTURE_SIDE = 65535;

const char* too_large(unsigned long long width, unsigned long long height) {
    if (width * height == 0) return "a picture without pixels";
    if (width > MAX_START_PICTURE_SIDE || height > MAX_START_PICTURE_SIDE) return "wider or taller than 65535 pixels";
    return width * height > MAX_START_PICTURE_PIXELS ? "larger than 64 million pixels" : nullptr;
}

// libpng reports an error by calling this, which returns to the setjmp of
// the read in progress. Only plain data lives across those setjmps.
struct png_errors {
    jmp_buf jump;
    char message[200];
};

void png_failed(png_structp png, png_const_charp message) {
    auto* errors = static_cast<png_errors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    longjmp(errors->jump, 1);
}

void png_warned(png_structp, png_const_charp) {}

// Ancillary chunks that the picture does not need: skipped unread, so that
// their claimed lengths cost nothing.
const png_byte SKIPPED_CHUNKS[] = "tEXt\0zTXt\0iTXt\0iCCP\0eXIf\0sPLT\0";

void limit_png(png_structp png) {
    png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);  // the pixel count is checked below
    png_set_chunk_malloc_max(png, MAX_DECODER_BYTES);
    png_set_chunk_cache_max(png, 16);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, SKIPPED_CHUNKS,
                                static_cast<int>(sizeof SKIPPED_CHUNKS / 5));
}

// To 8-bit sRGB-encoded RGBA: palettes, low bit depths and tRNS expanded,
// grey made RGB, opaque pictures given alpha. The file's gamma (gAMA or
// sRGB) is honoured; without one the values are taken as sRGB-encoded, 16
// bits too, as every painting program writes them.
void transform_to_rgba(png_structp png, png_infop info) {
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_scale_16(png);
    const png_byte colour = png_get_color_type(png, info);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
}

// The file and what it has given of the image data so far.
struct png_source {
    FILE* file = nullptr;
    png_image_data_bound image_data{};
};

struct png_reading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_errors errors{};
    png_source source{};
};

void read_png_bytes(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<png_source*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, source->file) != length) png_error(png, "Read Error");
    count_image_data(png, source->image_data, length);
}

// Called by libpng after each row it read.
void tighten_near_the_end(png_structp png, png_uint_32 next_row, int pass) {
    tighten_image_data_bound(static_cast<png_source*>(png_get_io_ptr(png))->image_data, next_row, pass);
}

// Reads the header; false with the message when libpng stopped.
bool read_png_header(png_reading& r, FILE* file) {
    if (setjmp(r.errors.jump) != 0) return false;
    r.source.file = file;
    png_set_read_fn(r.png, &r.source, read_png_bytes);
    limit_png(r.png);
    png_read_info(r.png, r.info);
    return true;
}

// Sets the transforms, which makes libpng allocate its row buffers: only
// once the picture's sides are known to be within bounds.
bool prepare_png_rows(png_reading& r) {
    if (setjmp(r.errors.jump) != 0) return false;
    start_image_data_bound(r.png, r.info, r.source.image_data);
    png_set_read_status_fn(r.png, tighten_near_the_end);
    transform_to_rgba(r.png, r.info);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

// Row by row into the scaler; `rows` holds one row, or every row of an
// interlaced picture with `pointers` to each. Everything that lives across
// the setjmp is made by the caller, so that a longjmp skips no destructor.
bool read_png_rows(png_reading& r, grid_scaler& scaler, std::vector<uint8_t>& rows, std::vector<png_bytep>& pointers,
                   bool interlaced) {
    if (setjmp(r.errors.jump) != 0) return false;
    const size_t row_bytes = static_cast<size_t>(scaler.width) * 4;
    if (interlaced) {
        for (size_t y = 0; y < pointers.size(); ++y) pointers[y] = &rows[y * row_bytes];
        png_read_image(r.png, pointers.data());
        for (int y = 0; y < scaler.height; ++y) add_source_row(scaler, y, &rows[static_cast<size_t>(y) * row_bytes]);
    } else {
        for (int y = 0; y < scaler.height; ++y) {
            png_read_row(r.png, rows.data(), nullptr);
            add_source_row(scaler, y, rows.data());
        }
    }
    png_read_end(r.png, nullptr);
    return true;
}

picture_read read_png_picture(FILE* file, row_order order, bool colour, start_cells& cells, std::string& problem) {
    png_reading r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.errors, png_failed, png_warned);
    r.info = r.png != nullptr ? png_create_info_struct(r.png) : nullptr;
    picture_read result = picture_read::unreadable;
    if (r.info == nullptr) {
        problem = "out of memory";
    } else if (!read_png_header(r, file)) {
        problem = r.errors.message;
    } else {
        const unsigned long long width = png_get_image_width(r.png, r.info);
        const unsigned long long height = png_get_image_height(r.png, r.info);
        const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
        if (too_large(width, height) != nullptr) {
            problem = too_large(width, height);
        } else if (interlaced && width * height > MAX_INTERLACED_PIXELS) {
            problem = "interlaced and larger than 16 million pixels";
        } else if (!prepare_png_rows(r)) {
            problem = r.errors.message;
        } else {
            grid_scaler scaler = start_scaling(static_cast<int>(width), static_cast<int>(height), colour);
            std::vector<uint8_t> rows(static_cast<size_t>(width) * 4 * (interlaced ? static_cast<size_t>(height) : 1));
            std::vector<png_bytep> pointers(interlaced ? static_cast<size_t>(height) : 0);
            if (read_png_rows(r, scaler, rows, pointers, interlaced)) {
                cells = finish_scaling(scaler, order);
                result = picture_read::ok;
            } else {
                problem = r.errors.message;
            }
        }
    }
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    return result;
}

// libjpeg's errors return to the setjmp of the read in progress, like libpng's.
struct jpeg_errors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_failed(j_common_ptr jpeg) {
    auto* errors = reinterpret_cast<jpeg_errors*>(jpeg->err);
    (*jpeg->err->format_message)(jpeg, errors->message);
    longjmp(errors->jump, 1);
}

// libjpeg makes up the rest of a file that ends early and only warns:
// such a picture is refused, as a PNG that ends early is. Other warnings
// (stray bytes between markers) leave a picture that browsers show too.
void jpeg_warned(j_common_ptr jpeg, int level) {
    if (level < 0 && jpeg->err->msg_code == JWRN_JPEG_EOF) jpeg_failed(jpeg);
}

bool read_jpeg_header(jpeg_decompress_struct& jpeg, jpeg_errors& errors, FILE* file) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_decompress(&jpeg);
    jpeg.mem->max_memory_to_use = jpeg_memory_for(file);
    jpeg_stdio_src(&jpeg, file);
    jpeg_save_markers(&jpeg, JPEG_COM, 0);  // comments and the like are skipped, not kept
    for (int marker = 0; marker < 16; ++marker) jpeg_save_markers(&jpeg, JPEG_APP0 + marker, 0);
    jpeg_read_header(&jpeg, TRUE);
    jpeg.out_color_space = JCS_EXT_RGBA;
    return true;
}

bool read_jpeg_rows(jpeg_decompress_struct& jpeg, jpeg_errors& errors, grid_scaler& scaler, std::vector<uint8_t>& row) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_start_decompress(&jpeg);
    for (int y = 0; y < scaler.height; ++y) {
        JSAMPROW line = row.data();
        if (jpeg_read_scanlines(&jpeg, &line, 1) != 1) ERREXIT(&jpeg, JERR_INPUT_EOF);
        add_source_row(scaler, y, row.data());
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

picture_read read_jpeg_picture(FILE* file, row_order order, bool colour, start_cells& cells, std::string& problem) {
    jpeg_decompress_struct jpeg{};
    jpeg_errors errors{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_warned;
    picture_read result = picture_read::unreadable;
    if (!read_jpeg_header(jpeg, errors, file)) {
        problem = errors.message;
    } else {
        if (too_large(jpeg.image_width, jpeg.image_height) != nullptr) {
            problem = too_large(jpeg.image_width, jpeg.image_height);
        } else {
            grid_scaler scaler =
                start_scaling(static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height), colour);
            std::vector<uint8_t> row(static_cast<size_t>(jpeg.image_width) * 4);
            if (read_jpeg_rows(jpeg, errors, scaler, row)) {
                cells = finish_scaling(scaler, order);
                result = picture_read::ok;
            } else if (errors.manager.msg_code == JERR_NO_BACKING_STORE) {
                problem = "progressive and needing more memory than 64 MB and 16 times its size";
            } else {
                problem = errors.message;
            }
        }
    }
    jpeg_destroy_decompress(&jpeg);
    return result;
}

bool starts_like_jpeg(FILE* file) {
    unsigned char start[3] = {0, 0, 0};
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::rewind(file);
    return got == 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}


}  // namespace

picture_read read_start_picture_file(FILE* file, row_order order, start_picture& picture) {
    picture.kind = starts_like_jpeg(file) ? picture_kind::jpeg : picture_kind::png;
    return picture.kind == picture_kind::jpeg
               ? read_jpeg_picture(file, order, picture.colour, picture.cells, picture.problem)
               : read_png_picture(file, order, picture.colour, picture.cells, picture.problem);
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

// libimagequant runs in OpenMP threads; for the 65280 cells of one picture
// their start and their spinning cost ten times the work (5 s of processor
// time for a 0.4 s run on 15 cores). One thread does it all. The function
// belongs to libgomp, which libimagequant loads; weak, so that a library
// built without OpenMP leaves it unset.
extern "C" void omp_set_num_threads(int threads) __attribute__((weak));

bool quantise_colours(const colour_cells& cells, bool keep_black, quantised_picture& picture) {
    if (omp_set_num_threads != nullptr) omp_set_num_threads(1);
    const size_t count = cells.size() / 3;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&rgba[i * 4], &cells[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    liq_attr* attributes = liq_attr_create();
    liq_image* image = attributes != nullptr ? liq_image_create_rgba(attributes, rgba.data(), TABLE_WIDTH, TABLE_HEIGHT, 0)
                                             : nullptr;
    liq_result* result = nullptr;
    bool made = image != nullptr && liq_set_max_colors(attributes, 256) == LIQ_OK &&
                (!keep_black || liq_image_add_fixed_color(image, liq_color{0, 0, 0, 255}) == LIQ_OK) &&
                liq_image_quantize(image, attributes, &result) == LIQ_OK;
    picture.indices.assign(count, 0);
    made = made && liq_write_remapped_image(result, image, picture.indices.data(), picture.indices.size()) == LIQ_OK;
    if (made) {
        const liq_palette* colours = liq_get_palette(result);
        picture.count = static_cast<int>(colours->count);
        picture.colours = palette{};
        int black = -1;
        for (unsigned int i = 0; i < colours->count; ++i) {
            const liq_color& colour = colours->entries[i];
            picture.colours[i] = {colour.r, colour.g, colour.b};
            if (black < 0 && colour.r == 0 && colour.g == 0 && colour.b == 0) black = static_cast<int>(i);
        }
        // The entries outside the grid become index 0 as the picture moves.
        if (keep_black && black > 0) {
            std::swap(picture.colours[0], picture.colours[static_cast<size_t>(black)]);
            for (uint8_t& index : picture.indices) {
                index = index == 0 ? static_cast<uint8_t>(black) : index == black ? uint8_t{0} : index;
            }
        }
        made = !keep_black || black >= 0;
    }
    if (!made) picture.problem = "libimagequant could not make a palette";
    if (result != nullptr) liq_result_destroy(result);
    if (image != nullptr) liq_image_destroy(image);
    if (attributes != nullptr) liq_attr_destroy(attributes);
    return made;
}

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
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, png_failed, png_warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && write_png_rows(png, info, errors, file, width, height, rgb_pixels);
    png_destroy_write_struct(&png, &info);
    // The writer leaves the stream open and unflushed: closing is the verdict.
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

struct gif_animation {
    GifFileType* file = nullptr;
    int width = 0;
    int height = 0;
    bool failed = false;
};

gif_animation* open_gif_animation(int fd, int width, int height, const palette& colours) {
    int error = 0;
    GifFileType* file = EGifOpenFileHandle(fd, &error);
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    auto* gif = new gif_animation{file, width, height, false};
    GifColorType entries[256];
    for (size_t i = 0; i < 256; ++i) entries[i] = GifColorType{colours[i][0], colours[i][1], colours[i][2]};
    ColorMapObject* map = GifMakeMapObject(256, entries);
    EGifSetGifVersion(file, true);
    // The application extension that makes viewers loop the animation forever.
    const unsigned char loop_forever[] = {1, 0, 0};
    gif->failed = map == nullptr || EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_ERROR ||
                  EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                  EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") == GIF_ERROR ||
                  EGifPutExtensionBlock(file, 3, loop_forever) == GIF_ERROR ||
                  EGifPutExtensionTrailer(file) == GIF_ERROR;
    GifFreeMapObject(map);
    return gif;
}

bool add_gif_frame(gif_animation* gif, const std::vector<uint8_t>& indices, int delay_hundredths) {
    if (gif->failed) return false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay_hundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    gif->failed = EGifPutExtension(gif->file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
                  EGifPutImageDesc(gif->file, 0, 0, gif->width, gif->height, false, nullptr) == GIF_ERROR;
    for (int row = 0; row < gif->height && !gif->failed; ++row) {
        auto* line = const_cast<GifPixelType*>(&indices[static_cast<size_t>(row) * static_cast<size_t>(gif->width)]);
        gif->failed = EGifPutLine(gif->file, line, gif->width) == GIF_ERROR;
    }
    return !gif->failed;
}

bool close_gif_animation(gif_animation* gif) {
    int error = 0;
    // giflib reports a failed write only here, and frees the handle whatever happens.
    const bool closed = EGifCloseFile(gif->file, &error) != GIF_ERROR;
    const bool ok = closed && !gif->failed;
    delete gif;
    return ok;
}
