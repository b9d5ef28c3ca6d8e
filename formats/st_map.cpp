// The ST map: a 16-bit RGB PNG, R and G the source column and row scaled to
// 0..65535, B = 0, as ImageMagick's -compose Distort and compositing
// programs read it. Upright unless -t: the first pixel row is the table's
// row 203, and G counts rows from the picture's top.
#include <cmath>

#include "format_parts.hpp"

namespace {

// Channel values that came from whole cells give back those cells: the
// scale's inexactness in the last bits is not a fraction of a cell.
double snap_to_whole(double value, double levels_per_cell) {
    const double whole = round_half_away(value);
    return std::fabs(value - whole) <= 0.5 / levels_per_cell ? whole : value;
}

}  // namespace

std::string read_st_map(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    png_picture picture;
    if (const problem read = read_png(bytes, picture)) return picture_problem_words(read);
    if (picture.depth != 16) return "is not a 16-bit PNG: 8 bits give 256 levels, which cannot name 320 columns";
    if (!png_is_rgb(picture)) return "is no RGB PNG: an ST map holds the column in red and the row in green";
    if (picture.width != static_cast<uint32_t>(TABLE_WIDTH) || picture.height != static_cast<uint32_t>(TABLE_HEIGHT)) {
        return "is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels, not 320 x 204";
    }
    start_positions(field);
    field.picture_like = true;
    const double columns = TABLE_WIDTH - 1, rows = TABLE_HEIGHT - 1;
    for (size_t i = 0; i < CELLS; ++i) {
        const size_t cell = cell_of_file_index(i, choices.file_order);
        field.column[cell] = snap_to_whole(picture.rgb[3 * i] * columns / ST_MAP_LEVELS, ST_MAP_LEVELS / columns);
        field.row[cell] = upright_row(snap_to_whole(picture.rgb[3 * i + 1] * rows / ST_MAP_LEVELS, ST_MAP_LEVELS / rows),
                                      choices.file_order);
    }
    return "";
}

std::vector<uint8_t> write_st_map(const std::vector<uint16_t>& table, const format_choices& choices,
                                  source_placer& placer) {
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            uint16_t entry = table[i];
            if (entry >= TABLE_CELLS) entry = place_source(placer, x, y, entry_column(entry), entry_row(entry));
            const size_t at = static_cast<size_t>(upright_row(y, choices.file_order)) * TABLE_WIDTH + static_cast<size_t>(x);
            rgb[3 * at] = static_cast<uint16_t>(round_half_away(cell_column(entry) * ST_MAP_LEVELS / (TABLE_WIDTH - 1)));
            rgb[3 * at + 1] = static_cast<uint16_t>(
                round_half_away(upright_row(static_cast<int>(cell_row(entry)), choices.file_order) * ST_MAP_LEVELS /
                                (TABLE_HEIGHT - 1)));
        }
    }
    return write_png_rgb16(rgb, png_row_filter::sub);
}
