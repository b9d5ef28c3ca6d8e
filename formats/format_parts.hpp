// What the format files share, and nothing outside formats/ sees:
// little-endian numbers, the upright row rule, entries a format cannot
// hold, and PNG through the picture library.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats.hpp"
#include "map_pictures.hpp"
#include "table.hpp"

inline constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

inline uint32_t load_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void store_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline float load_f32(const uint8_t* p) {
    const uint32_t bits = load_u32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Into bytes already there: the bulk of the field and offset files.
inline void put_f32(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline double load_f64(const uint8_t* p) {
    const uint64_t bits = static_cast<uint64_t>(load_u32(p)) | static_cast<uint64_t>(load_u32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// The position a table entry names; entries of 65280 and above lie in
// row 204, as the offset and field forms carry them.
inline double entry_column(uint16_t entry) { return cell_column(entry); }
inline double entry_row(uint16_t entry) { return cell_row(entry); }

void start_positions(cell_field& field);

// The table with every entry of 65280 and above (a cell the formats of
// whole cells cannot hold) decided by the placer's edge rule and counted,
// cell by cell in file order, as place_source() takes them.
table_entries entries_in_grid(const table_entries& table, source_placer& placer);

// A problem of the picture library's reading of a map, as the formats say
// it: the file's name, then the library's own words ("is no readable PNG
// (...)"), without the role by which the library names a picture.
problem map_picture_problem(const problem& read);

inline bool has_table_size(const png_picture& picture) {
    return picture.width == static_cast<uint32_t>(TABLE_WIDTH) && picture.height == static_cast<uint32_t>(TABLE_HEIGHT);
}

// The size of a picture or a field as the problems show it: "640 x 204".
std::string size_text(long long width, long long height);

// A .npy file's start, version 1.0: the magic, the version, the header's
// length, then the header (a dictionary) padded with spaces and a line feed
// to a multiple of 64 bytes. The data follows it.
std::vector<uint8_t> npy_file_start(std::string header);

// The upright rule of the picture-like forms, a flip of the rows: the
// file's row `row` (0 first, the top of the picture) is the table's row
// 203 - row, and a row coordinate in the file's values turns into the
// table's the same way (the flip is its own inverse). With -t (file_order)
// there is no flip: rows are the table's.
inline double upright_row(double row, bool file_order) { return file_order ? row : (TABLE_HEIGHT - 1) - row; }
inline int upright_row(int row, bool file_order) { return file_order ? row : (TABLE_HEIGHT - 1) - row; }
// The table cell of the file's cell i (row by row, first row first).
inline size_t cell_of_file_index(size_t i, bool file_order) {
    const int x = static_cast<int>(i % static_cast<size_t>(TABLE_WIDTH));
    const int y = upright_row(static_cast<int>(i / static_cast<size_t>(TABLE_WIDTH)), file_order);
    return static_cast<size_t>(y) * static_cast<size_t>(TABLE_WIDTH) + static_cast<size_t>(x);
}
