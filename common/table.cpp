/*
 * Moves table bytes between a file and the stream's buffer, where next and end bound what is left
 * to read or to fill. The inline entry functions work on the buffer alone and come here when it
 * runs out. A stream must be opened before any other call and closed at the end, since closing
 * writes the last entries.
 */
#include "table.hpp"

#include <sys/stat.h>

namespace {

bool names_directory(FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool open_table_for_reading(table_stream& stream, const char* name) {
    stream.file = std::fopen(name, "rb");
    if (stream.file == nullptr) return false;
    // Opening a directory for reading succeeds on POSIX; it is no table.
    if (names_directory(stream.file)) {
        std::fclose(stream.file);
        stream.file = nullptr;
        return false;
    }
    // An empty range, so the first read goes straight to the refill.
    stream.next = stream.end = stream.buffer;
    stream.writing = false;
    stream.failed = false;
    return true;
}

bool open_table_for_writing(table_stream& stream, const char* name) {
    stream.file = std::fopen(name, "wb");
    if (stream.file == nullptr) return false;
    // The stream's own buffer groups the entries; stdio need not copy them again.
    std::setvbuf(stream.file, nullptr, _IONBF, 0);
    stream.next = stream.buffer;
    // The size is even, so two-byte entries fill the buffer exactly and none is split between two
    // flushes.
    stream.end = stream.buffer + table_stream::BUFFER_SIZE;
    stream.writing = true;
    stream.failed = false;
    return true;
}

bool flush_table_stream(table_stream& stream) {
    // A failure sticks: later flushes, the one on closing included, report it again.
    if (stream.failed) return false;
    const size_t pending = static_cast<size_t>(stream.next - stream.buffer);
    if (pending > 0 && std::fwrite(stream.buffer, 1, pending, stream.file) != pending) {
        stream.failed = true;
        return false;
    }
    stream.next = stream.buffer;
    return true;
}

bool close_table_stream(table_stream& stream) {
    bool complete = true;
    // Only a written stream is flushed; a read buffer holds the file's own bytes.
    if (stream.writing) complete = flush_table_stream(stream);
    if (std::fclose(stream.file) != 0) complete = false;
    stream.file = nullptr;
    return complete;
}

bool refill_table_stream(table_stream& stream) {
    const size_t kept = static_cast<size_t>(stream.end - stream.next);
    // Moves the unread bytes to the front, so half an entry joins its other byte from the next
    // read.
    for (size_t i = 0; i < kept; ++i) stream.buffer[i] = stream.next[i];
    const size_t got = std::fread(stream.buffer + kept, 1, table_stream::BUFFER_SIZE - kept, stream.file);
    stream.next = stream.buffer;
    stream.end = stream.buffer + kept + got;
    return got > 0;
}

bool read_table_entry_slowly(table_stream& stream, uint16_t& index) {
    // Loops because a read may bring a single byte; an odd last byte ends in false once nothing
    // more comes.
    while (stream.end - stream.next < 2) {
        if (!refill_table_stream(stream)) return false;
    }
    index = load_entry_bytes(stream.next);
    stream.next += 2;
    return true;
}
