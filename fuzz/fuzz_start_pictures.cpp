// The start pictures' reader on arbitrary bytes, from memory and from a
// stream that gives a few bytes at a time and cannot seek (as a pipe): both
// must read the same cells or refuse with the same problem. The first byte
// chooses the order, the colour and the size of the stream's pieces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "start_pictures.hpp"

namespace {

struct piecewise {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    size_t piece;
};

ssize_t read_piece(void* cookie, char* into, size_t wanted) {
    auto* source = static_cast<piecewise*>(cookie);
    const size_t left = source->size - source->at;
    const size_t count = wanted < source->piece ? wanted : source->piece;
    const size_t given = count < left ? count : left;
    std::memcpy(into, source->bytes + source->at, given);
    source->at += given;
    return static_cast<ssize_t>(given);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const row_order order = (data[0] & 1) ? row_order::top_down : row_order::bottom_up;
    const bool colour = (data[0] & 2) != 0;
    piecewise source{data + 1, size - 1, 0, static_cast<size_t>(1 + (data[0] >> 2) * 97)};
    start_picture from_memory, from_stream;
    from_memory.colour = from_stream.colour = colour;
    const problem in_memory = read_start_picture_bytes(data + 1, size - 1, order, from_memory);
    cookie_io_functions_t functions{read_piece, nullptr, nullptr, nullptr};
    FILE* file = fopencookie(&source, "rb", functions);
    if (file == nullptr) return 0;
    setvbuf(file, nullptr, _IONBF, 0);  // every read goes to read_piece
    const problem streamed = read_start_picture_file(file, order, from_stream);
    std::fclose(file);
    if (problem_text(streamed) != problem_text(in_memory)) std::abort();
    if (!streamed &&
        (from_stream.cells.grey != from_memory.cells.grey || from_stream.cells.colour != from_memory.cells.colour ||
         from_memory.cells.grey.size() != static_cast<size_t>(TABLE_CELLS))) {
        std::abort();
    }
    return 0;
}
