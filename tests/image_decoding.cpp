/*
 * Reads GIF and PNG files into plain pixel arrays and writes PNG files from them, using giflib and
 * libpng. The readers copy what they need into a result and then release the library's data, and
 * report success through its ok field. Three of the four PNG functions use libpng's simplified
 * interface; the 16-bit writer uses the classic one with its setjmp error path.
 */
#include "image_decoding.hpp"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

decoded_gif decode_gif(const std::string& path) {
    decoded_gif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return result;
    // Reads the whole file into memory. The handle is still open after a failure and has to be
    // closed here as well.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The extension's data sub-block follows it: 1, then the count, low byte first.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                // The count spans two bytes: 0x2C and 0x01 give 300. Zero means looping without
                // end, which sets loops below; a file without this block keeps loop_count's
                // starting value.
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                if (data.ByteCount == 3 && data.Bytes[0] == 1) result.loop_count = data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
        GraphicsControlBlock control{};
        // A frame without timing gets -1, so that delays, frames and indices keep the same
        // positions. giflib gives the delay in hundredths of a second.
        result.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        // A frame's own colour map takes precedence over the one shared by the file.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<uint8_t> rgb;
        // The size of the frame's own rectangle, which may be smaller than the screen size in
        // width and height. Frames are not laid over each other, and a transparent index gets its
        // map colour.
        const size_t pixels = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
        for (size_t p = 0; p < pixels; ++p) {
            const GifColorType& colour = map->Colors[image.RasterBits[p]];
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
        result.frames.push_back(std::move(rgb));
        // Copied, because closing the file frees the raster.
        result.indices.emplace_back(image.RasterBits, image.RasterBits + pixels);
    }
    DGifCloseFile(gif, &error);
    result.loops = result.loop_count == 0;
    result.ok = true;
    return result;
}

decoded_png decode_png(const std::string& path) {
    decoded_png result;
    png_image png;
    // libpng expects the structure zeroed with its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return result;
    // Must be set after the header is read and before the size is computed, since PNG_IMAGE_SIZE
    // depends on it. libpng then converts whatever the file holds to three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows without padding. With no background given, transparent pixels
    // are blended onto the buffer, which resize filled with black.
    result.ok = png_image_finish_read(&png, nullptr, result.rgb.data(), 0, nullptr) != 0;
    result.width = static_cast<int>(png.width);
    result.height = static_cast<int>(png.height);
    png_image_free(&png);
    return result;
}

bool write_grey_png(const std::string& path, int width, int height, const std::vector<uint8_t>& grey) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_GRAY;
    // Rows are taken as packed, so grey must hold width * height bytes.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    // Needs three bytes a pixel, width * height * 3 in all.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Through libpng's own writer, so that the file holds only IHDR, IDAT and
// IEND: no gamma information, as many tools write 16-bit files.
bool write_plain_grey16_png(const std::string& path, int width, int height, const std::vector<uint16_t>& grey) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Stays null if either structure could not be made, so one test below covers both.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so that a jump back from libpng skips no destructor. grey must not hold
    // more than width * height values.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    for (size_t i = 0; i < grey.size(); ++i) {
        rows[2 * i] = static_cast<uint8_t>(grey[i] >> 8);  // PNG is big-endian
        rows[2 * i + 1] = static_cast<uint8_t>(grey[i] & 0xFF);
    }
    bool ok = false;
    // An error inside libpng jumps back here with a nonzero value, which skips the block and
    // leaves ok false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * static_cast<size_t>(width) * 2]);
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that the file is closed in either case; its result matters too, as
    // buffered data may fail to be written only now.
    return std::fclose(file) == 0 && ok;
}
