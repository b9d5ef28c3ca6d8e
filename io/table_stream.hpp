// A table file read or written entry by entry, with a buffer of its own so
// that an entry costs a few instructions and the file sees large reads and
// writes: the way the generators and tablemix handle tables, never holding
// one in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "table.hpp"

// A table file opened for reading or writing, with a buffer of its own so that
// an entry costs a few instructions and the file sees large reads and writes.
struct table_stream {
    static constexpr size_t BUFFER_SIZE = 16384;
    FILE* file = nullptr;           // when reading
    int fd = -1;                    // when writing
    unsigned char* next = nullptr;  // next byte to read or to fill
    unsigned char* end = nullptr;   // end of the bytes read, or of the buffer
    bool writing = false;
    bool failed = false;            // a write failed; nothing more is written
    unsigned char buffer[BUFFER_SIZE];
};

// Opening for reading through open_input (input_file.hpp): any path, the
// links' rules. False when the file cannot be opened, or names a folder.
bool open_table_for_reading(table_stream& stream, const char* name);
// Writing to a descriptor that the stream owns from then on (an output
// from open_output, safe_output.hpp).
void start_table_writing(table_stream& stream, int fd);

// Writes out whatever the buffer holds; false when not all of it reached the file.
bool flush_table_stream(table_stream& stream);

// Closes the file. For a written table, true only when every buffered byte
// reached the file and the descriptor closed without error: a failure on the
// final flush is a write failure too.
bool close_table_stream(table_stream& stream);

// The rare path of read_table_entry: fewer than two bytes left in the buffer.
bool refill_table_stream(table_stream& stream);
bool read_table_entry_slowly(table_stream& stream, uint16_t& index);

// Appends one entry; true when both bytes were taken by the stream.
inline bool write_table_entry(table_stream& stream, uint16_t index) {
    if (stream.next == stream.end && !flush_table_stream(stream)) return false;
    store_entry_bytes(stream.next, index);
    stream.next += 2;
    return true;
}

// Reads the next entry; false at the end of the file or on an odd last byte.
inline bool read_table_entry(table_stream& stream, uint16_t& index) {
    if (stream.end - stream.next < 2) return read_table_entry_slowly(stream, index);
    index = load_entry_bytes(stream.next);
    stream.next += 2;
    return true;
}
