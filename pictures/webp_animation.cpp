/*
 * Turns frames of RGB pixels into a looping lossless WebP animation. Which of two sets of
 * definitions is built depends on TABLES_HAVE_WEBP: one calls libwebp, the other has stubs that
 * report false. Frames are first encoded one by one, then the encoded pictures go in showing order
 * to the muxer. The functions share no state, and a caller's output vector is written only on
 * success.
 */
#include "webp_animation.hpp"

#ifdef TABLES_HAVE_WEBP
#include <webp/encode.h>
#include <webp/mux.h>
#endif

#ifdef TABLES_HAVE_WEBP

namespace {

// Lossless effort: method 1 at quality 25 made files within 6 % of the
// size of libwebp's defaults (method 4, quality 75) for a photo moved by a
// table, in a tenth of the time (BENCHMARKS.md).
constexpr int LOSSLESS_METHOD = 1;
// With lossless set, libwebp reads quality as effort, so this value trades size against time and
// leaves the pixels alone.
constexpr float LOSSLESS_EFFORT = 25;

}  // namespace

bool webp_is_built() { return true; }

bool encode_webp_frame(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& encoded) {
    WebPConfig config;
    WebPPicture picture;
    // Both initialisers return 0 when the library's version does not fit the headers. Nothing is
    // allocated yet, so a plain return leaks nothing.
    if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) return false;
    config.lossless = 1;
    config.method = LOSSLESS_METHOD;
    config.quality = LOSSLESS_EFFORT;
    config.exact = 1;
    picture.width = width;
    picture.height = height;
    // Must be set before the import: otherwise libwebp would convert the pixels to YUV with halved
    // colour resolution, which is not lossless.
    picture.use_argb = 1;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The steps run in this order and stop at the first failure. The stride is width * 3 bytes
    // without padding, 960 for a width of 320, so rgb must hold height such rows.
    const bool ok = WebPValidateConfig(&config) != 0 && WebPPictureImportRGB(&picture, rgb.data(), width * 3) != 0 &&
                    WebPEncode(&config, &picture) != 0;
    if (ok) encoded.assign(writer.mem, writer.mem + writer.size);
    // Reached on success and failure alike. Picture and writer own separate memory, so each needs
    // its own release, after the bytes were copied out.
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return ok;
}

bool assemble_webp_animation(const std::vector<std::vector<uint8_t>>& frames, int width, int height, int duration_ms,
                             std::vector<uint8_t>& file) {
    WebPMux* mux = WebPMuxNew();
    if (mux == nullptr) return false;
    const WebPMuxAnimParams looping{0xFF000000u, 0};  // a black background, looping forever
    bool ok = WebPMuxSetCanvasSize(mux, width, height) == WEBP_MUX_OK &&
              WebPMuxSetAnimationParams(mux, &looping) == WEBP_MUX_OK;
    for (const std::vector<uint8_t>& frame : frames) {
        // Leaving here keeps a failure from being overwritten by a later frame that succeeds.
        if (!ok) break;
        WebPMuxFrameInfo info{};
        info.bitstream.bytes = frame.data();
        info.bitstream.size = frame.size();
        info.id = WEBP_CHUNK_ANMF;
        info.duration = duration_ms;
        // Every frame is whole and opaque: drawn over the last, not blended.
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        // The 0 tells the muxer not to copy the bitstream. It keeps pointers into frames, which
        // must therefore stay unchanged until the file is assembled below.
        ok = WebPMuxPushFrame(mux, &info, 0) == WEBP_MUX_OK;
    }
    // Initialised even when assembling is skipped, so that the clearing below is valid on every
    // path.
    WebPData assembled;
    WebPDataInit(&assembled);
    ok = ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    if (ok) file.assign(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return ok;
}

#else

bool webp_is_built() { return false; }
// Leaves the output untouched and returns false, so callers link and run the same way without
// libwebp.
bool encode_webp_frame(const std::vector<uint8_t>&, int, int, std::vector<uint8_t>&) { return false; }
bool assemble_webp_animation(const std::vector<std::vector<uint8_t>>&, int, int, int, std::vector<uint8_t>&) {
    return false;
}

#endif
