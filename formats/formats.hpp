// The files of other tools that tables come from and go to, read from and
// written to bytes in memory, so that tests and the fuzz target need no
// files. Each format is one row of file_formats() (format_table.cpp) and
// one file of its own:
// - .tab (table_file.cpp): the table itself;
// - .npy (npy.cpp): numpy's format, entries (uint16, shape 204 x 320) or a
//   field of absolute sources (float32, shape 204 x 320 x 2, column then
//   row);
// - .flo (flo.cpp): the Middlebury optical-flow file, the offset from each
//   cell to its source (the pull direction, opposite to the picture's
//   motion);
// - .png (st_map.cpp): a 16-bit RGB "ST map", R and G the source column and
//   row scaled to 0..65535;
// - .png with -d SCALE (displacement_map.cpp): a displacement picture as
//   ImageMagick's -compose Displace reads it, an offset per pixel around
//   the middle value, red for columns and green for rows.
// tableconvert converts with every row, tablemath reads every row as an
// input and tableflow writes every row: a new row is a new format for all
// three, their usage texts and refusals included.
// The picture-like forms (the ST map, the displacement map, .flo and the
// field form of .npy) are upright by default: the file's first row is the
// display's top row (table row 203), and rows count downwards in their
// values, as in the pictures of other tools. With -t they keep file order
// (row 0 first). The entries form of .npy always keeps file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "problem.hpp"
#include "source_cells.hpp"
#include "table.hpp"

// What a file says about each cell, in table order: either exact entries,
// or a source position per cell that still has to be rounded and fitted.
struct cell_field {
    bool exact = false;
    table_entries entries;       // exact: TABLE_CELLS entries
    std::vector<double> column;  // otherwise: TABLE_CELLS positions each
    std::vector<double> row;
    long rounded_entries = 0;    // entries that were not whole numbers
    bool picture_like = false;   // the file's row order depended on -t
    // The offset and field forms carry entries of 65280 and above as row
    // 204; in other forms a source there is outside the grid.
    bool carries_row_204 = false;
};

enum class npy_kind { entries, field };

// The switches that decide how a format reads or writes.
struct format_choices {
    npy_kind npy = npy_kind::entries;            // -k
    bool file_order = false;                     // -t
    double displacement_scale = 0;               // -d SCALE
    rounding_rule rounding = rounding_rule::nearest;  // -r
    // Sources kept exactly as the file says, for whoever rounds them later
    // (tablemath): no format rounds in its own way then, not even the
    // displacement map in ImageMagick's.
    bool exact_positions = false;
};

// A reader fills `field`, or returns the problem (its file is the caller's
// to fill in). A writer returns the file's bytes, or none if it could not
// make them; the placer decides, and counts, entries that the format cannot
// hold. A field writer writes fractional sources as they are, without
// rounding: `field` holds a column and a row per cell, table order (row 0
// at the bottom); a position the format cannot hold (outside an ST map,
// beyond a displacement map's scale) is clamped to its extreme value and
// counted in counts.clamped.
using format_reader = problem (*)(const std::vector<uint8_t>& bytes, const format_choices& choices,
                                  cell_field& field);
using format_writer = std::vector<uint8_t> (*)(const table_entries& table, const format_choices& choices,
                                               source_placer& placer);
using field_writer = std::vector<uint8_t> (*)(const cell_field& field, const format_choices& choices,
                                              source_counts& counts);

struct file_format {
    const char* extension;  // with its dot, matched in either case
    bool displacement;      // the row for this extension when -d is given
    const char* word;       // an input's kind in the announce line
    const char* named;      // the kind in a sentence, with its article ("an ST map")
    const char* help;       // what the file is, in tableconvert's usage text
    bool exact;             // a round trip gives every entry back, 65280 and above included
    // Whether the file may hold sources between cells (a field), not only
    // entries: tablemath keeps them exact, and -w and -t then apply.
    bool holds_field;
    bool chooses_kind;      // -k chooses what an output holds
    std::string (*description)(const format_choices& choices);  // an output's
    format_reader read;
    format_writer write;
    field_writer write_field;  // nullptr for a format of entries only
    bool (*picture_like)(const format_choices& choices);  // whether writing it depends on -t
};

// Every format, one row each, the table itself first.
const std::vector<file_format>& file_formats();

// The format of a file name, from its extension (io/file_names.hpp), or
// nullptr. With -d (`displacement`) a .png is a displacement map.
const file_format* format_of_name(const char* name, bool displacement);
// The same, or why a name has none: no extension, or one of no row.
problem format_or_problem(const char* name, bool displacement, const file_format*& format);

// The row of the table itself (.tab), the kind of the words that stand for
// tables (identity, the flips and the folds).
const file_format& table_file_format();
// The first row that -k or -d changes, for the texts of those switches.
const file_format& kind_format();
const file_format& displacement_format();

// ".tab, .npy, .flo or .png": the extensions of every row, for messages.
std::string extension_list();
// "tab npy flo png": each extension once, without its dot, as the options
// that name the format of a standard stream take them ("-" has no
// extension); and the row such a word names (with -d, `displacement`, a png
// is a displacement map), or null.
std::string extension_words();
const file_format* format_of_extension_word(const char* word, bool displacement);

// The usage text's sentence on the kinds of file, from every row: ".tab (a
// table), ..., or .png (16-bit ST map, or with -d a displacement map)".
std::string kinds_of_file();
// The kinds other than the table, each extension once, the kinds of an
// extension with several rows named: ".npy, .flo, .png (an ST map, or with
// -d a displacement map)".
std::string kinds_besides_tables();

// Larger than any file a table can come from (a float64 field is 1 MB).
inline constexpr size_t MAX_FORMAT_FILE_BYTES = 16u << 20;

// The table a field gives: exact entries as they are; positions rounded by
// the placer's rule, outside the grid or not finite by its edge rule. In
// a field that carries row 204, a position there with a whole column of 0
// to 255 is the entry 65280 + column.
table_entries table_from_field(const cell_field& field, source_placer& placer);

// Each format's reader, writer and field writer, in its own file.
problem read_table_file(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field);
std::vector<uint8_t> write_table_file(const table_entries& table, const format_choices& choices,
                                      source_placer& placer);
problem read_npy(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field);
std::vector<uint8_t> write_npy(const table_entries& table, const format_choices& choices, source_placer& placer);
std::vector<uint8_t> write_npy_field(const cell_field& field, const format_choices& choices, source_counts& counts);
problem read_flo(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field);
std::vector<uint8_t> write_flo(const table_entries& table, const format_choices& choices, source_placer& placer);
std::vector<uint8_t> write_flo_field(const cell_field& field, const format_choices& choices, source_counts& counts);
// Entries of 65280 and above name no cell an ST map can hold: the placer's
// edge rule decides them (as row 204) and counts them.
problem read_st_map(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field);
std::vector<uint8_t> write_st_map(const table_entries& table, const format_choices& choices, source_placer& placer);
std::vector<uint8_t> write_st_map_field(const cell_field& field, const format_choices& choices, source_counts& counts);
// Entries of 65280 and above as for the ST map; an offset beyond what the
// scale reaches is clamped to the map's extreme value and counted as
// clamped.
problem read_displacement_map(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field);
std::vector<uint8_t> write_displacement_map(const table_entries& table, const format_choices& choices,
                                            source_placer& placer);
std::vector<uint8_t> write_displacement_map_field(const cell_field& field, const format_choices& choices,
                                                  source_counts& counts);

// The ST map's scale: a channel value v names column v * 319 / 65535 and
// row v * 203 / 65535.
inline constexpr double ST_MAP_LEVELS = 65535.0;

// A displacement map's scale as -d takes it (tableconvert, tableflow, the
// page): a plain decimal above 0 and at most MAX_DISPLACEMENT_SCALE (where
// one step of a 16-bit value is a whole cell); the refusal names the word.
inline constexpr double MAX_DISPLACEMENT_SCALE = 32768;
problem read_displacement_scale(const char* text, double& scale);

// The displacement map's middle value and half range, as ImageMagick's
// 16-bit build has them: a value v (an 8-bit value w counts as w * 257)
// moves by SCALE * (v - 32768) / 32768 cells.
inline constexpr double DISPLACEMENT_MIDDLE = 32768.0;
