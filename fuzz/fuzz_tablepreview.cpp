// tablepreview on arbitrary input: the first byte chooses between a start
// picture (the rest read as a PNG or a JPEG, by its first bytes, covering,
// fitting or stretched onto the grid) and a table (the rest as entries,
// repeated to fill the grid), which is summarised, animated and drawn as a
// flow map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "palette.hpp"
#include "preview_model.hpp"
#include "start_pictures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) {
        const row_order order = (data[0] & 2) ? row_order::top_down : row_order::bottom_up;
        start_picture picture;
        picture.colour = (data[0] & 4) != 0;
        if (data[0] & 0x20) picture.fitting = (data[0] & 0x40) ? frame_fitting::fit : frame_fitting::cover;
        if (!read_start_picture_bytes(data + 1, size - 1, order, picture)) {
            if (picture.cells.grey.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
            if (picture.cells.colour.size() != (picture.colour ? static_cast<size_t>(TABLE_CELLS) * 3 : 0)) std::abort();
            quantised_picture quantised;
            // Making a palette is slow beside reading: one picture in eight.
            if ((data[0] & 0x1c) == 0x1c && !quantise_colours(picture.cells.colour, true, palette_choice{}, quantised) &&
                (quantised.count > 256 || (quantised.colours[0] != palette::value_type{0, 0, 0}))) {
                std::abort();
            }
        }
        return 0;
    }
    if (size < 3) return 0;
    const size_t entries = (size - 1) / 2;
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    for (size_t cell = 0; cell < table.size(); ++cell) {
        const uint8_t* bytes = data + 1 + (cell % entries) * 2;
        table[cell] = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    const table_summary summary = summarise_table(table);
    if (summary.self_cells + summary.outside_entries > TABLE_CELLS) std::abort();
    const row_order order = (data[0] & 2) ? row_order::top_down : row_order::bottom_up;
    const int zoom = 1 + ((data[0] >> 2) & 1);
    brightness_picture picture(static_cast<size_t>(TABLE_CELLS), 0), scratch(picture.size());
    std::vector<uint8_t> indices(static_cast<size_t>(TABLE_CELLS) * static_cast<size_t>(zoom * zoom));
    for (int frame = 0; frame < 2; ++frame) {
        step_animation(table, picture, scratch, frame, true);
        zoom_picture(picture, zoom, order, indices);
    }
    const double full_length = 1 + (data[0] >> 3);  // 1 .. 32
    const int arrows = (data[0] & 4) ? 4 : 0;
    (void)draw_flow_map(table, zoom, full_length, order, arrows);
    return 0;
}
