// The one way this suite calls libpng: errors that return to the setjmp of
// the read or write in progress with libpng's message kept, warnings kept
// quiet, and limits on what a file may make libpng allocate.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>

// Only plain data lives across the setjmp of a read or write.
struct png_errors {
    jmp_buf jump;
    char message[200];
};

// A reader or writer whose errors go to errors.jump, their message to
// errors.message; null when libpng has no memory for one.
png_structp create_png_reader(png_errors& errors);
png_structp create_png_writer(png_errors& errors);

// Bounds what a hostile file can make libpng allocate: any width and height
// libpng takes (the caller checks the sides it can use), no chunk read
// beyond chunk_bytes, at most cached_chunks ancillary chunks. Chunks that
// are not needed are skipped unread, so that their claimed lengths cost
// nothing: text, profiles and the like, or every ancillary chunk when the
// values are no colours (maps of coordinates and offsets).
enum class png_chunks { colours, values };
void limit_png_reading(png_structp png, png_chunks needed, size_t chunk_bytes, png_uint_32 cached_chunks);
