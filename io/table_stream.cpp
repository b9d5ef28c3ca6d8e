/*
 * Moves a table's bytes between the stream's buffer and its file, with next to end marking what is
 * left to read or to fill. A reader is opened, then refilled whenever fewer than two bytes remain;
 * a writer is started on a descriptor, flushed when full, and flushed once more by the close. A
 * failed write stays recorded until the stream is started or opened again.
 */
#include "table_stream.hpp"

#include <unistd.h>

#include <cerrno>

#include "input_file.hpp"

bool open_table_for_reading(table_stream& stream, const char* name) {
    // A folder cannot be opened as an input (open_input says EISDIR).
    stream.file = open_input_stream(name);
    if (stream.file == nullptr) return false;
    stream.next = stream.end = stream.buffer;
    stream.writing = false;
    stream.failed = false;
    return true;
}

void start_table_writing(table_stream& stream, int fd) {
    stream.fd = fd;
    stream.next = stream.buffer;
    // An even size lets two-byte entries land exactly on end, the only fullness test
    // write_table_entry makes.
    stream.end = stream.buffer + table_stream::BUFFER_SIZE;
    stream.writing = true;
    stream.failed = false;
}

bool flush_table_stream(table_stream& stream) {
    if (stream.failed) return false;
    const size_t pending = static_cast<size_t>(stream.next - stream.buffer);
    size_t done = 0;
    while (done < pending) {
        const ssize_t written = write(stream.fd, stream.buffer + done, pending - done);
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure, or this loop might never finish.
        if (written <= 0) {
            stream.failed = true;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    stream.next = stream.buffer;
    return true;
}

bool close_table_stream(table_stream& stream) {
    if (stream.writing) {
        const bool flushed = flush_table_stream(stream);
        // Closes even after a failed flush, so the descriptor is not leaked.
        const bool closed = close(stream.fd) == 0;
        stream.fd = -1;
        stream.writing = false;
        return flushed && closed;
    }
    const bool closed = std::fclose(stream.file) == 0;
    stream.file = nullptr;
    return closed;
}

bool refill_table_stream(table_stream& stream) {
    const size_t kept = static_cast<size_t>(stream.end - stream.next);
    // Copying upwards is safe on overlap, since next is never before buffer.
    for (size_t i = 0; i < kept; ++i) stream.buffer[i] = stream.next[i];
    const size_t got = std::fread(stream.buffer + kept, 1, table_stream::BUFFER_SIZE - kept, stream.file);
    stream.next = stream.buffer;
    stream.end = stream.buffer + kept + got;
    return got > 0;
}

bool read_table_entry_slowly(table_stream& stream, uint16_t& index) {
    while (stream.end - stream.next < 2) {
        if (!refill_table_stream(stream)) return false;
    }
    index = load_entry_bytes(stream.next);
    stream.next += 2;
    return true;
}
