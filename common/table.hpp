// The table file: one 16-bit cell index per cell of a 320 x 204 grid, row by
// row, two bytes per cell, low byte first, nothing else in the file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

inline constexpr int16_t TABLE_WIDTH = 320;
inline constexpr int16_t TABLE_HEIGHT = 204;
inline constexpr int32_t TABLE_CELLS = int32_t{TABLE_WIDTH} * TABLE_HEIGHT;  // 65280

// The index of the cell in column x (0..319) and row y (0..203): y * 320 + x.
inline uint16_t cell_index(int16_t x, int16_t y) {
    const uint32_t index = static_cast<uint32_t>(static_cast<uint16_t>(y)) * 320u +
                           static_cast<uint32_t>(static_cast<uint16_t>(x));
    return static_cast<uint16_t>(index);
}

// One unsigned comparison per axis also rejects negative values.
inline bool inside_grid(int16_t x, int16_t y) {
    return static_cast<uint16_t>(x) < static_cast<uint16_t>(TABLE_WIDTH) &&
           static_cast<uint16_t>(y) < static_cast<uint16_t>(TABLE_HEIGHT);
}

// Decoding is unsigned: values of 65280 and above land in row 204.
inline int16_t cell_column(uint16_t index) { return static_cast<int16_t>(index % 320u); }
inline int16_t cell_row(uint16_t index) { return static_cast<int16_t>(index / 320u); }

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

// Opening for reading in binary mode ("rb"). False when the file cannot be
// opened, or names a directory.
bool open_table_for_reading(table_stream& stream, const char* name);
// Writing to a descriptor that the stream owns from then on (an output
// from create_output, safe_output.hpp).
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

// The two bytes of an entry, low byte first, whatever the machine's byte order.
inline void store_entry_bytes(unsigned char* bytes, uint16_t index) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &index, 2);
    } else {
        bytes[0] = static_cast<unsigned char>(index & 0xFFu);
        bytes[1] = static_cast<unsigned char>(index >> 8);
    }
}

inline uint16_t load_entry_bytes(const unsigned char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t index;
        std::memcpy(&index, bytes, 2);
        return index;
    } else {
        return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
}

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
