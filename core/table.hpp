// The table: one 16-bit cell index per cell of a 320 x 204 grid, row by row,
// two bytes per cell, low byte first, nothing else in the file. The grid's
// constants, the cell index and the bytes of an entry; reading and writing
// files is the input and output layer's (io/table_stream.hpp,
// io/table_files.hpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// An offset between two cells along an axis of `size` cells (less than
// `size` either way), taken the short way round the edges: at most half
// the size. An offset of exactly half keeps the way it was written, so that
// an effect and its mirror image measure alike.
inline int short_way(int offset, int size) {
    if (offset > size / 2) return offset - size;
    if (offset < -(size / 2)) return offset + size;
    return offset;
}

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

inline constexpr size_t TABLE_BYTES = static_cast<size_t>(TABLE_CELLS) * 2;  // 130560

using table_entries = std::vector<uint16_t>;  // TABLE_CELLS entries in file order

// The entries of TABLE_BYTES bytes of a table file, and back.
inline void decode_table(const unsigned char* bytes, table_entries& table) {
    table.resize(static_cast<size_t>(TABLE_CELLS));
    for (size_t i = 0; i < table.size(); ++i) table[i] = load_entry_bytes(bytes + 2 * i);
}
inline void encode_table(const table_entries& table, unsigned char* bytes) {
    for (size_t i = 0; i < table.size(); ++i) store_entry_bytes(bytes + 2 * i, table[i]);
}
