// The one table of formats: a new format is a row here and a file of its
// own (see formats.hpp).
#include <cmath>
#include <cstdio>
#include <utility>

#include "file_names.hpp"
#include "format_parts.hpp"

namespace {

std::string npy_description(const format_choices& choices) {
    return choices.npy == npy_kind::entries ? "numpy entries, uint16 (204, 320)"
                                            : "numpy field of sources, float32 (204, 320, 2)";
}

std::string displacement_description(const format_choices& choices) {
    char scale[40];
    std::snprintf(scale, sizeof scale, "%g", choices.displacement_scale);
    return std::string("16-bit displacement map, scale ") + scale;
}

// Answers for the last column of the format rows: false where the file holds table entries, true
// where it holds positions or offsets.
bool never(const format_choices&) { return false; }
bool always(const format_choices&) { return true; }

}  // namespace

// Built on the first call and constant from then on, so references and pointers to its rows stay
// valid for callers to keep.
const std::vector<file_format>& file_formats() {
    static const std::vector<file_format> formats = {  // the table first: table_file_format()
        {".tab", false, "table", "a table", true, [](const format_choices&) { return std::string("table"); },
         read_table_file, write_table_file, never},
        {".npy", false, "numpy array", "numpy", true, npy_description, read_npy, write_npy,
         [](const format_choices& choices) { return choices.npy == npy_kind::field; }},
        {".flo", false, "optical-flow file", "optical flow, the offset to each cell's source", true,
         [](const format_choices&) { return std::string("optical-flow file, offsets to the sources"); }, read_flo,
         write_flo, always},
        {".png", false, "ST map", "16-bit ST map", false, [](const format_choices&) { return std::string("16-bit ST map"); },
         read_st_map, write_st_map, always},
        {".png", true, "displacement map", "with -d a displacement map", false, displacement_description,
         read_displacement_map, write_displacement_map, always},
    };
    return formats;
}

const file_format& table_file_format() { return file_formats().front(); }

// A row that matches both the extension and the displacement flag wins. Otherwise the first plain
// row with that extension serves, so asking for a displacement map with a .npy name still gives
// the numpy row. Null means that no row has the extension.
const file_format* format_of_name(const char* name, bool displacement) {
    const file_format* found = nullptr;
    for (const file_format& format : file_formats()) {
        if (!has_extension(name, format.extension)) continue;
        if (format.displacement == displacement) return &format;
        // Reached only when a displacement map is wanted: for .png the ST map is remembered here,
        // then the later displacement row is returned instead.
        if (found == nullptr && !format.displacement) found = &format;
    }
    return found;
}

// Names a shared extension once, giving ".tab, .npy, .flo or .png".
std::string extension_list() {
    std::vector<std::string> extensions;
    for (const file_format& format : file_formats()) {
        bool seen = false;
        for (const std::string& known : extensions) seen = seen || known == format.extension;
        if (!seen) extensions.emplace_back(format.extension);
    }
    std::string text;
    for (size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) text += i + 1 == extensions.size() ? " or " : ", ";
        text += extensions[i];
    }
    return text;
}

// Readers call this before they store positions by index. Clearing exact makes table_from_field
// use those positions instead of field.entries; the other flags are left for the reader to set.
void start_positions(cell_field& field) {
    field.exact = false;
    field.column.assign(CELLS, 0);
    field.row.assign(CELLS, 0);
}

std::string kinds_of_file() {
    // One entry per extension, its rows' words joined in the table's order.
    std::vector<std::pair<std::string, std::string>> kinds;
    for (const file_format& format : file_formats()) {
        // Compares with the last entry only, so rows that share an extension must stand next to
        // each other in the table, as the two .png rows do.
        if (!kinds.empty() && kinds.back().first == format.extension) {
            kinds.back().second += std::string(", or ") + format.help;
        } else {
            kinds.emplace_back(format.extension, format.help);
        }
    }
    std::string text;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) text += i + 1 == kinds.size() ? " or " : ", ";
        text += kinds[i].first + " (" + kinds[i].second + ")";
    }
    return text;
}

// Exact fields return their entries without touching the placer. Otherwise cells go row by row
// from table row 0, left to right, with start_source_row called before each row.
std::vector<uint16_t> table_from_field(const cell_field& field, source_placer& placer) {
    if (field.exact) return field.entries;
    // Positions the reader has already rounded arrive here whole, so place_source cannot notice
    // them; their count is added separately.
    placer.counts.rounded += field.rounded_entries;
    std::vector<uint16_t> table(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            const double column = field.column[i], row = field.row[i];
            // Column 255 is the limit because 65280 + 255 = 65535 is the largest 16-bit entry; 256
            // would wrap to 0. Fractional columns, and NaN, which fails the row test, go on to
            // place_source.
            if (field.carries_row_204 && row == TABLE_HEIGHT && column >= 0 && column <= 255 && column == std::floor(column)) {
                table[i] = static_cast<uint16_t>(TABLE_CELLS + static_cast<int>(column));
                continue;
            }
            table[i] = place_source(placer, x, y, column, row);
        }
    }
    return table;
}
