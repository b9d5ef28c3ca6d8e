/*
 * Makes libpng readers and writers whose errors leave their text in the caller's png_errors and
 * jump to its setjmp, which must therefore be set before further libpng calls.
 */
#include "png_library.hpp"

#include <cstdio>

namespace {

// Must not return, as libpng requires of an error handler; text beyond 199 characters is cut.
void png_failed(png_structp png, png_const_charp message) {
    auto* errors = static_cast<png_errors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    longjmp(errors->jump, 1);
}

void png_warned(png_structp, png_const_charp) {}

}  // namespace

png_structp create_png_reader(png_errors& errors) {
    errors.message[0] = '\0';
    return png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, png_failed, png_warned);
}

png_structp create_png_writer(png_errors& errors) {
    errors.message[0] = '\0';
    return png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, png_failed, png_warned);
}

void limit_png_reading(png_structp png, png_chunks needed, size_t chunk_bytes, png_uint_32 cached_chunks) {
    // The gamma, the palette and transparency matter to colours; these never do.
    static const png_byte NO_COLOUR_CHUNKS[] = "tEXt\0zTXt\0iTXt\0iCCP\0eXIf\0sPLT\0";
    if (needed == png_chunks::values) {
        // With -1 libpng also skips the ancillary chunks it knows, but still reads PLTE and tRNS.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    } else {
        // Five bytes a name with its NUL: 31 / 5 gives 6, the literal's own terminator dropping
        // out.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NO_COLOUR_CHUNKS,
                                    static_cast<int>(sizeof NO_COLOUR_CHUNKS / 5));
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, chunk_bytes);
    png_set_chunk_cache_max(png, cached_chunks);
}
