#include "gif_writing.hpp"

#include <gif_lib.h>
#include <unistd.h>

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
