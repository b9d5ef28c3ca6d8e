#include "image_decoding.hpp"

#include <gif_lib.h>
#include <png.h>

#include <cstring>

decoded_gif decode_gif(const std::string& path) {
    decoded_gif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return result;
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
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                result.loops = true;
            }
        }
        GraphicsControlBlock control{};
        result.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<uint8_t> rgb;
        const size_t pixels = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
        for (size_t p = 0; p < pixels; ++p) {
            const GifColorType& colour = map->Colors[image.RasterBits[p]];
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
        result.frames.push_back(std::move(rgb));
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

decoded_png decode_png(const std::string& path) {
    decoded_png result;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return result;
    png.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(png));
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
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}
