// The formats that hold positions written from fractional sources, without
// rounding: the numpy field, the optical-flow file, the ST map and the
// displacement map, upright unless -t, each as its table writer lays it out.
// A position the format cannot hold (outside an ST map, beyond a
// displacement map's scale) is clamped to the format's extreme and counted.
#include <cmath>

#include "format_parts.hpp"

namespace {

struct file_position {
    double across;  // the source's column
    double down;    // the source's row in the file's order
    int file_row;   // the cell's row in the file
};

// Cell i of the file (row by row, first row first): where its source is.
file_position position_in_file(const cell_field& field, size_t i, bool file_order) {
    const size_t cell = cell_of_file_index(i, file_order);
    return {field.column[cell], upright_row(field.row[cell], file_order),
            static_cast<int>(i / static_cast<size_t>(TABLE_WIDTH))};
}

// A value of a 16-bit picture: 0..65535, rounded; false when it had to be clamped.
bool level_of(double exact, uint16_t& level) {
    const double whole = round_half_away(exact);
    const bool inside = whole >= 0 && whole <= 65535;  // false for NaN too
    level = static_cast<uint16_t>(inside ? whole : whole > 0 ? 65535.0 : 0.0);
    return inside;
}

}  // namespace

std::vector<uint8_t> write_npy_field(const cell_field& field, const format_choices& choices, source_counts&) {
    std::vector<uint8_t> bytes = npy_file_start("{'descr': '<f4', 'fortran_order': False, 'shape': (204, 320, 2), }");
    const size_t start_of_data = bytes.size();
    bytes.resize(start_of_data + CELLS * 8);
    for (size_t i = 0; i < CELLS; ++i) {
        const file_position p = position_in_file(field, i, choices.file_order);
        put_f32(&bytes[start_of_data + 8 * i], static_cast<float>(p.across));
        put_f32(&bytes[start_of_data + 8 * i + 4], static_cast<float>(p.down));
    }
    return bytes;
}

std::vector<uint8_t> write_flo_field(const cell_field& field, const format_choices& choices, source_counts&) {
    std::vector<uint8_t> bytes;
    uint32_t magic;
    const float flo_magic = 202021.25f;
    std::memcpy(&magic, &flo_magic, 4);
    store_u32(bytes, magic);
    store_u32(bytes, static_cast<uint32_t>(TABLE_WIDTH));
    store_u32(bytes, static_cast<uint32_t>(TABLE_HEIGHT));
    bytes.resize(12 + CELLS * 8);
    for (size_t i = 0; i < CELLS; ++i) {
        const file_position p = position_in_file(field, i, choices.file_order);
        const double x = static_cast<double>(i % static_cast<size_t>(TABLE_WIDTH));
        put_f32(&bytes[12 + 8 * i], static_cast<float>(p.across - x));
        put_f32(&bytes[16 + 8 * i], static_cast<float>(p.down - p.file_row));
    }
    return bytes;
}

std::vector<uint8_t> write_st_map_field(const cell_field& field, const format_choices& choices, source_counts& counts) {
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    for (size_t i = 0; i < CELLS; ++i) {
        const file_position p = position_in_file(field, i, choices.file_order);
        const bool across = level_of(p.across * ST_MAP_LEVELS / (TABLE_WIDTH - 1), rgb[3 * i]);
        const bool down = level_of(p.down * ST_MAP_LEVELS / (TABLE_HEIGHT - 1), rgb[3 * i + 1]);
        if (!across || !down) ++counts.clamped;
    }
    return write_png_rgb16(rgb, png_row_filter::sub);
}

std::vector<uint8_t> write_displacement_map_field(const cell_field& field, const format_choices& choices,
                                                  source_counts& counts) {
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    const double scale = choices.displacement_scale;
    for (size_t i = 0; i < CELLS; ++i) {
        const file_position p = position_in_file(field, i, choices.file_order);
        const double x = static_cast<double>(i % static_cast<size_t>(TABLE_WIDTH));
        const bool across = level_of(DISPLACEMENT_MIDDLE + (p.across - x) * DISPLACEMENT_MIDDLE / scale, rgb[3 * i]);
        const bool down = level_of(DISPLACEMENT_MIDDLE + (p.down - p.file_row) * DISPLACEMENT_MIDDLE / scale, rgb[3 * i + 1]);
        rgb[3 * i + 2] = static_cast<uint16_t>(DISPLACEMENT_MIDDLE);
        if (!across || !down) ++counts.clamped;
    }
    return write_png_rgb16(rgb, png_row_filter::none);
}
