// What the PNG and JPEG readers of start pictures share, and nothing
// outside pictures/ sees: the limits, and the source of a picture's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "start_pictures.hpp"

// What a picture file may make the decoders allocate besides its rows: no
// chunk or decoder buffer beyond this, whatever the file's lengths claim.
inline constexpr size_t MAX_DECODER_BYTES = 8u * 1024 * 1024;

// What a picture file may hold besides its pixels' data and be read: its
// header, tables, profiles, comments and the like. Whatever it claims, a
// reader takes no more of a file than this and what its pixels take.
inline constexpr size_t MAX_PICTURE_EXTRA_BYTES = 16u * 1024 * 1024;

// Why a picture of these sides is not read, or no problem when it may be.
problem too_large(unsigned long long width, unsigned long long height, picture_kind picture);

// The bytes of a picture, handed to a decoder in order: from memory, or
// from a stream read once from its start and never seeked (a pipe reads as
// well as a file). At most `limit` bytes are taken; the decoders raise it
// to what the picture's pixels can take once its header is read.
struct picture_source {
    FILE* file = nullptr;            // a stream, or:
    const uint8_t* memory = nullptr;  // all of the bytes
    size_t memory_size = 0;
    long long size = -1;             // the whole size, when known (memory, a regular file)
    std::vector<uint8_t> buffer;     // a stream's bytes read: a decoder may hold
                                     // pointers into those not yet consumed
    std::vector<uint8_t> ahead;      // read ahead after the buffer (holds_at_least)
    size_t next = 0;                 // in buffer (a stream) or memory
    size_t taken = 0;                // bytes handed to the decoder
    size_t limit = MAX_PICTURE_EXTRA_BYTES;
    bool beyond_limit = false;       // the decoder wanted more than the limit
    int read_error = 0;              // errno of a failed read of the stream
};

picture_source stream_source(FILE* file);
picture_source memory_source(const void* bytes, size_t size);

// The next bytes, at most `most` (at least 1 when any are left within the
// limit), taken from the source: a pointer valid until the next call, and
// their count, 0 at the end, on a read error or at the limit.
size_t take_picture_bytes(picture_source& source, const uint8_t*& bytes, size_t most);
// Copies the next `size` bytes; how many there were.
size_t read_picture_bytes(picture_source& source, void* into, size_t size);
// The first `count` bytes (or fewer, when the file is shorter), not taken;
// before a decoder has taken any.
size_t peek_picture_bytes(picture_source& source, size_t count, const uint8_t*& bytes);
// Whether the whole file holds at least `bytes` bytes. A stream of unknown
// size is read ahead into memory to tell, as far as needed.
bool holds_at_least(picture_source& source, size_t bytes);
// From now on `more` bytes besides those taken so far may be taken.
void allow_picture_bytes(picture_source& source, size_t more);

// Whether the bytes ran out for a reason of their own, the limit or a read
// error, rather than at the end of the file: plain data, for a decoder's
// callbacks, which may leave by a longjmp.
bool bytes_ran_out(const picture_source& source);
// That reason as the picture's problem, or no problem (the file ended).
problem why_bytes_ran_out(const picture_source& source, picture_kind picture);

// A PNG or a JPEG, told apart by its first bytes (peeked, not taken),
// its rows handed to what rows_of gives once the size is known to be within
// the limits.
problem read_picture_rows_from(picture_source& source, const picture_rows& rows_of, picture_kind& kind);
problem read_png_rows_of(picture_source& source, const picture_rows& rows_of);
problem read_jpeg_rows_of(picture_source& source, const picture_rows& rows_of);
