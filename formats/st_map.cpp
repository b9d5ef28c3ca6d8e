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

problem read_st_map(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    png_picture picture;
    if (const problem read = read_png(bytes, picture)) return map_picture_problem(read);
    problem found;
    if (picture.depth != 16) {
        found.kind = problem_kind::png_not_16_bit;
    } else if (!png_is_rgb(picture)) {
        found.kind = problem_kind::png_not_rgb;
    } else if (!has_table_size(picture)) {
        found.kind = problem_kind::png_wrong_size;
        found.detail = size_text(picture.width, picture.height);
    }
    if (found) return found;
    start_positions(field);
    field.picture_like = true;
    const double columns = TABLE_WIDTH - 1, rows = TABLE_HEIGHT - 1;
    for (size_t i = 0; i < CELLS; ++i) {
        const size_t cell = cell_of_file_index(i, choices.file_order);
        field.column[cell] = snap_to_whole(picture.rgb[3 * i] * columns / ST_MAP_LEVELS, ST_MAP_LEVELS / columns);
        field.row[cell] = upright_row(snap_to_whole(picture.rgb[3 * i + 1] * rows / ST_MAP_LEVELS, ST_MAP_LEVELS / rows),
                                      choices.file_order);
    }
    return no_problem();
}

std::vector<uint8_t> write_st_map(const table_entries& table, const format_choices& choices, source_placer& placer) {
    const table_entries placed = entries_in_grid(table, placer);
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t entry = placed[static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x)];
            const size_t at = static_cast<size_t>(upright_row(y, choices.file_order)) * TABLE_WIDTH + static_cast<size_t>(x);
            rgb[3 * at] = static_cast<uint16_t>(round_half_away(cell_column(entry) * ST_MAP_LEVELS / (TABLE_WIDTH - 1)));
            rgb[3 * at + 1] = static_cast<uint16_t>(
                round_half_away(upright_row(static_cast<int>(cell_row(entry)), choices.file_order) * ST_MAP_LEVELS /
                                (TABLE_HEIGHT - 1)));
        }
    }
    return write_png_rgb16(rgb, png_row_filter::sub);
}
