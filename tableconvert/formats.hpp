// The file formats of tableconvert, read from and written to bytes in
// memory, so that tests and the fuzz target need no files:
// - .tab: the table itself;
// - .npy: numpy's format, entries (uint16, shape 204 x 320) or a field of
//   absolute sources (float32, shape 204 x 320 x 2, column then row);
// - .flo: the Middlebury optical-flow file, the offset from each cell to
//   its source (the pull direction, opposite to the picture's motion);
// - .png: a 16-bit RGB "ST map", R and G the source column and row scaled
//   to 0..65535.
// Rows keep the table's order in every file: row 0 first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source_cells.hpp"

enum class file_kind { unknown, table, npy, flo, png };

// From the name's extension, in either case.
file_kind kind_of_name(const char* name);
const char* kind_word(file_kind kind);

// What a file says about each cell, in file order: either exact entries, or
// a source position per cell that still has to be rounded and fitted.
struct cell_field {
    bool exact = false;
    std::vector<uint16_t> entries;  // exact: TABLE_CELLS entries
    std::vector<double> column;     // otherwise: TABLE_CELLS positions each
    std::vector<double> row;
    long rounded_entries = 0;       // entries that were not whole numbers
};

// Each reader fills `field` and returns true, or names the problem (the
// text after "*** NAME ") and returns false.
bool read_table_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem);
bool read_npy_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem);
bool read_flo_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem);
bool read_st_map_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem);

// The table a field gives: exact entries as they are; positions rounded by
// the placer's rule, outside the grid or not finite by its edge rule. A
// position in row 204 with a whole column of 0 to 255 is the entry
// 65280 + column, as the offset and field forms carry such entries.
std::vector<uint16_t> table_from_field(const cell_field& field, source_placer& placer);

enum class npy_kind { entries, field };

std::vector<uint8_t> table_file_bytes(const std::vector<uint16_t>& table);
std::vector<uint8_t> npy_bytes(const std::vector<uint16_t>& table, npy_kind kind);
std::vector<uint8_t> flo_bytes(const std::vector<uint16_t>& table);
// Entries of 65280 and above name no cell an ST map can hold: the placer's
// edge rule decides them (as row 204) and counts them.
std::vector<uint8_t> st_map_bytes(const std::vector<uint16_t>& table, source_placer& placer);

// The ST map's scale: a channel value v names column v * 319 / 65535 and
// row v * 203 / 65535.
inline constexpr double ST_MAP_LEVELS = 65535.0;
