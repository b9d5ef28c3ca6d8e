#include "image_files.hpp"

#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long long MAX_START_PICTURE_PIXELS = 64ull * 1024 * 1024;

// Finishes a read that png_image_begin_read_* has started, as grey.
picture_read finish_grey_read(png_image& png, bool begun, grey_image& image) {
    picture_read result = picture_read::unreadable;
    if (!begun) {
        image.problem = png.message;
    } else {
        png.format = PNG_FORMAT_GRAY;
        // 16-bit data without gamma information is sRGB-encoded like 8-bit
        // data, as every painting program writes it; libpng would take it
        // as linear and brighten it.
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
        const unsigned long long pixels = static_cast<unsigned long long>(png.width) * png.height;
        if (pixels == 0 || pixels > MAX_START_PICTURE_PIXELS) {
            image.problem = "larger than 64 million pixels";
        } else {
            image.width = static_cast<int>(png.width);
            image.height = static_cast<int>(png.height);
            image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
            // Transparent parts are composed onto black, the empty display.
            const png_color black{0, 0, 0};
            if (png_image_finish_read(&png, &black, image.pixels.data(), 0, nullptr) != 0) {
                result = picture_read::ok;
            } else {
                image.problem = png.message;
            }
        }
    }
    png_image_free(&png);
    return result;
}

png_image fresh_png_image() {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    return png;
}

}  // namespace

// The simplified png_image API reports errors through its result and never
// longjmps into this code, so C++ objects are safe around it.
picture_read read_grey_png(FILE* file, grey_image& image) {
    png_image png = fresh_png_image();
    const bool begun = png_image_begin_read_from_stdio(&png, file) != 0;
    return finish_grey_read(png, begun, image);
}

picture_read read_grey_png_from_memory(const void* bytes, size_t size, grey_image& image) {
    png_image png = fresh_png_image();
    const bool begun = png_image_begin_read_from_memory(&png, bytes, size) != 0;
    return finish_grey_read(png, begun, image);
}

bool write_rgb_png(int fd, int width, int height, const std::vector<uint8_t>& rgb_pixels) {
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    png_image png = fresh_png_image();
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&png, file, 0, rgb_pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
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
