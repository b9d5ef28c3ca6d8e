// The table file: one 16-bit cell index per cell of a 320 x 204 grid, row by
// row, two bytes per cell, low byte first, nothing else in the file.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int16_t TABLE_WIDTH = 320;
inline constexpr int16_t TABLE_HEIGHT = 204;
inline constexpr int32_t TABLE_CELLS = int32_t{TABLE_WIDTH} * TABLE_HEIGHT;  // 65280

// The index of the cell in column x (0..319) and row y (0..203): y * 320 + x.
inline uint16_t cell_index(int16_t x, int16_t y) {
    const uint32_t index = static_cast<uint32_t>(static_cast<uint16_t>(y)) * 320u +
                           static_cast<uint32_t>(static_cast<uint16_t>(x));
    return static_cast<uint16_t>(index);
}

// Decoding is unsigned: values of 65280 and above land in row 204.
inline int16_t cell_column(uint16_t index) { return static_cast<int16_t>(index % 320u); }
inline int16_t cell_row(uint16_t index) { return static_cast<int16_t>(index / 320u); }

// Appends one entry; true when both bytes were taken by the stream.
// The unlocked calls keep the per-entry cost to a few instructions; the
// stream's buffer groups the entries into large writes.
inline bool write_table_entry(FILE* stream, uint16_t index) {
    if (putc_unlocked(static_cast<int>(index & 0xFFu), stream) == EOF) return false;
    return putc_unlocked(static_cast<int>(index >> 8), stream) != EOF;
}

// Reads the next entry; false at the end of the file or on an odd last byte.
inline bool read_table_entry(FILE* stream, uint16_t& index) {
    const int low = getc_unlocked(stream);
    if (low == EOF) return false;
    const int high = getc_unlocked(stream);
    if (high == EOF) return false;
    index = static_cast<uint16_t>(static_cast<unsigned>(low) | (static_cast<unsigned>(high) << 8));
    return true;
}
