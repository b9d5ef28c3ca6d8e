#include "start_pictures.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "grid_fitting.hpp"
#include "picture_readers.hpp"

namespace {

constexpr unsigned long long MAX_START_PICTURE_PIXELS = 64ull * 1024 * 1024;
// A side longer than JPEG allows costs a row buffer of its own length in
// libpng and in the scaler (8 KB of PNG made a 64-million-pixel row of 1.6
// GB), and a picture one pixel high adds that row to every one of the 204
// rows of cells: 13 s. Below this, a row costs at most 512 KB.
constexpr unsigned long long MAX_START_PICTURE_SIDE = 65535;

// A stream is read in pieces of this size.
constexpr size_t STREAM_PIECE = 65536;

bool starts_like_jpeg(picture_source& source) {
    const uint8_t* start = nullptr;
    return peek_picture_bytes(source, 3, start) == 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

// Reads more of the stream onto the end of `into`: false at its end or on a
// read error.
bool read_more(picture_source& source, std::vector<uint8_t>& into, size_t wanted) {
    if (source.file == nullptr || source.read_error != 0) return false;
    const size_t kept = into.size();
    into.resize(kept + wanted);
    const size_t got = std::fread(into.data() + kept, 1, wanted, source.file);
    into.resize(kept + got);
    if (got == 0 && std::ferror(source.file) != 0) source.read_error = errno != 0 ? errno : EIO;
    return got > 0;
}

// The bytes not yet taken: of the memory, or of the stream's buffer.
size_t untaken(const picture_source& source) {
    return (source.file != nullptr ? source.buffer.size() : source.memory_size) - source.next;
}

const uint8_t* untaken_bytes(const picture_source& source) {
    return (source.file != nullptr ? source.buffer.data() : source.memory) + source.next;
}

}  // namespace

const char* picture_kind_word(picture_kind kind) { return kind == picture_kind::jpeg ? "JPEG" : "PNG"; }

problem picture_problem(problem_kind kind, picture_kind picture) {
    problem found;
    found.kind = kind;
    found.other = picture_kind_word(picture);
    return found;
}

std::string picture_problem_words(problem found) {
    // Every picture row starts "{Role} {file} ": with neither, what is left
    // after their two spaces is the rest.
    found.role = nullptr;
    found.file.clear();
    const std::string text = problem_text(found);
    return text.size() >= 2 ? text.substr(2) : text;
}

problem too_large(unsigned long long width, unsigned long long height, picture_kind picture) {
    if (width * height == 0) return picture_problem(problem_kind::picture_without_pixels, picture);
    if (width > MAX_START_PICTURE_SIDE || height > MAX_START_PICTURE_SIDE) {
        return picture_problem(problem_kind::picture_too_wide, picture);
    }
    if (width * height > MAX_START_PICTURE_PIXELS) return picture_problem(problem_kind::picture_too_many_pixels, picture);
    return no_problem();
}

picture_source stream_source(FILE* file) {
    picture_source source;
    source.file = file;
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) source.size = static_cast<long long>(status.st_size);
    return source;
}

picture_source memory_source(const void* bytes, size_t size) {
    picture_source source;
    source.memory = static_cast<const uint8_t*>(bytes);
    source.memory_size = size;
    source.size = static_cast<long long>(size);
    return source;
}

size_t take_picture_bytes(picture_source& source, const uint8_t*& bytes, size_t most) {
    if (untaken(source) == 0 && source.file != nullptr) {
        // Everything buffered was taken (and consumed, as the decoder asks
        // for more): the bytes read ahead, or a new piece of the stream.
        source.buffer.clear();
        source.buffer.swap(source.ahead);
        source.next = 0;
        if (source.buffer.empty()) read_more(source, source.buffer, STREAM_PIECE);
    }
    size_t count = std::min(most, untaken(source));
    if (count > source.limit - std::min(source.limit, source.taken)) {
        count = source.limit - std::min(source.limit, source.taken);
        if (count == 0) source.beyond_limit = true;
    }
    bytes = untaken_bytes(source);
    source.next += count;
    source.taken += count;
    return count;
}

size_t read_picture_bytes(picture_source& source, void* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const uint8_t* bytes = nullptr;
        const size_t got = take_picture_bytes(source, bytes, size - done);
        if (got == 0) break;
        std::memcpy(static_cast<uint8_t*>(into) + done, bytes, got);
        done += got;
    }
    return done;
}

size_t peek_picture_bytes(picture_source& source, size_t count, const uint8_t*& bytes) {
    while (untaken(source) < count && read_more(source, source.buffer, STREAM_PIECE)) {
    }
    bytes = untaken_bytes(source);
    return std::min(count, untaken(source));
}

bool holds_at_least(picture_source& source, size_t bytes) {
    if (source.size >= 0) return static_cast<unsigned long long>(source.size) >= bytes;
    // A stream: what was taken, what is buffered, and what is read ahead
    // of that (never into the buffer, into which a decoder holds pointers).
    const auto seen = [&] { return source.taken + untaken(source) + source.ahead.size(); };
    while (seen() < bytes && read_more(source, source.ahead, std::min(STREAM_PIECE * 16, bytes - seen()))) {
    }
    return seen() >= bytes;
}

void allow_picture_bytes(picture_source& source, size_t more) { source.limit = source.taken + more; }

bool bytes_ran_out(const picture_source& source) { return source.beyond_limit || source.read_error != 0; }

problem why_bytes_ran_out(const picture_source& source, picture_kind picture) {
    if (source.beyond_limit) return picture_problem(problem_kind::picture_more_data_than_pixels, picture);
    if (source.read_error == 0) return no_problem();
    problem found = picture_problem(problem_kind::picture_reading_failed, picture);
    found.error = source.read_error;
    return found;
}

namespace {

// A start picture: the rows scaled into the grid as they come.
problem read_start_picture(picture_source& source, row_order order, start_picture& picture) {
    grid_scaler scaler;
    const picture_rows into_the_grid = [&](int width, int height) -> picture_row_takers {
        scaler = picture.fitting ? start_scaling(plan_grid(width, height, *picture.fitting), picture.colour)
                                 : start_scaling(width, height, picture.colour);
        return {[&scaler](int y, const uint8_t* rgba) { add_source_row(scaler, y, rgba); },
                [&scaler](int y, const uint8_t* grey) { add_grey_source_row(scaler, y, grey); }};
    };
    problem found = read_picture_rows_from(source, into_the_grid, picture.kind);
    if (!found) picture.cells = finish_scaling(scaler, order);
    return found;
}

}  // namespace

problem read_start_picture_file(FILE* file, row_order order, start_picture& picture) {
    picture_source source = stream_source(file);
    return read_start_picture(source, order, picture);
}

problem read_start_picture_bytes(const void* bytes, size_t size, row_order order, start_picture& picture) {
    picture_source source = memory_source(bytes, size);
    return read_start_picture(source, order, picture);
}

problem read_picture_rows_from(picture_source& source, const picture_rows& rows_of, picture_kind& kind) {
    const uint8_t* first = nullptr;
    if (peek_picture_bytes(source, 1, first) == 0) {
        problem why = why_bytes_ran_out(source, kind);
        return why ? why : picture_problem(problem_kind::picture_empty, kind);
    }
    kind = starts_like_jpeg(source) ? picture_kind::jpeg : picture_kind::png;
    return kind == picture_kind::jpeg ? read_jpeg_rows_of(source, rows_of) : read_png_rows_of(source, rows_of);
}

problem read_picture_rows(FILE* file, const picture_rows& rows_of, picture_kind& kind) {
    picture_source source = stream_source(file);
    return read_picture_rows_from(source, rows_of, kind);
}
