// The displacement map of ImageMagick's -compose Displace (and of GIMP's
// Displace filter; G'MIC's relative warp takes the opposite offset): an
// offset per pixel around the middle value, red for columns and green for
// rows. ImageMagick moves the pixel at (x, y) of the picture by
// (SCALE * (red - 32768) / 32768, SCALE * (green - 32768) / 32768) on its
// 16-bit scale (an 8-bit value w counts as w * 257), with y counting
// downwards, and samples the nearest pixel at floor(position + 0.5).
// Upright unless -t.
#include <cmath>

#include "format_parts.hpp"

namespace {

double offset_of(double value, double scale) { return scale * (value - DISPLACEMENT_MIDDLE) / DISPLACEMENT_MIDDLE; }

// The nearest pixel as ImageMagick samples it: halves go down the picture
// and to the right, whatever the sign.
double nearest_as_magick(double position) { return std::floor(position + 0.5); }

// The map value that moves by `offset` whole cells, or the extreme value
// towards it when the scale does not reach that far (`reached` false).
uint16_t value_for(double offset, double scale, bool& reached) {
    const double exact = DISPLACEMENT_MIDDLE + offset * DISPLACEMENT_MIDDLE / scale;
    const double value = std::fmin(65535.0, std::fmax(0.0, round_half_away(exact)));
    reached = nearest_as_magick(offset_of(value, scale)) == offset;
    return static_cast<uint16_t>(value);
}

}  // namespace

problem read_displacement_map(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    png_picture picture;
    if (const problem read = read_png(bytes, picture)) return map_picture_problem(read);
    if (!has_table_size(picture)) {
        problem found;
        found.kind = problem_kind::png_wrong_size;
        found.detail = size_text(picture.width, picture.height);
        return found;
    }
    start_positions(field);
    field.picture_like = true;
    const double scale = choices.displacement_scale;
    // Offsets within half a step of the map's values from a whole cell
    // came from that cell: they are not counted as rounded, and dithering
    // keeps them whole (while a step is under a cell, so that the cell is
    // the one ImageMagick takes too).
    const double step = scale * (picture.depth == 16 ? 1.0 : 257.0) / DISPLACEMENT_MIDDLE;
    const double whole_within = step < 1 ? step / 2 : 0;
    for (size_t i = 0; i < CELLS; ++i) {
        const double x = static_cast<double>(i % TABLE_WIDTH);
        const double y = static_cast<double>(i / TABLE_WIDTH);  // in the file, downwards
        double column = x + offset_of(picture.rgb[3 * i], scale);
        double row = y + offset_of(picture.rgb[3 * i + 1], scale);
        const double near_column = nearest_as_magick(column), near_row = nearest_as_magick(row);
        const bool whole = std::fabs(column - near_column) <= whole_within && std::fabs(row - near_row) <= whole_within;
        const bool as_magick = choices.rounding == rounding_rule::nearest && !choices.exact_positions;
        if (!whole && as_magick) ++field.rounded_entries;  // dithering counts its own
        // Nearest sampling is rounded here, in the picture's own
        // coordinates, so that halves go where ImageMagick takes them.
        if (as_magick || whole) {
            column = near_column;
            row = near_row;
        }
        const size_t cell = cell_of_file_index(i, choices.file_order);
        field.column[cell] = column;
        field.row[cell] = upright_row(row, choices.file_order);
    }
    return no_problem();
}

std::vector<uint8_t> write_displacement_map(const table_entries& table, const format_choices& choices,
                                            source_placer& placer) {
    const table_entries placed = entries_in_grid(table, placer);
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    const double scale = choices.displacement_scale;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t entry = placed[static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x)];
            const int file_row = upright_row(y, choices.file_order);
            const double across = static_cast<double>(cell_column(entry) - x);
            const double down = static_cast<double>(upright_row(static_cast<int>(cell_row(entry)), choices.file_order) - file_row);
            bool reached_across = true, reached_down = true;
            const size_t at = static_cast<size_t>(file_row) * TABLE_WIDTH + static_cast<size_t>(x);
            rgb[3 * at] = value_for(across, scale, reached_across);
            rgb[3 * at + 1] = value_for(down, scale, reached_down);
            rgb[3 * at + 2] = static_cast<uint16_t>(DISPLACEMENT_MIDDLE);
            if (!reached_across || !reached_down) ++placer.counts.clamped;
        }
    }
    return write_png_rgb16(rgb, png_row_filter::none);
}
