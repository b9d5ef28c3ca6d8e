// tablepreview on arbitrary input: the first byte chooses between a start
// picture (the rest read as a PNG) and a table (the rest as entries, repeated
// to fill the grid), which is summarised, animated and drawn as a flow map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image_files.hpp"
#include "preview_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) {
        grey_image image;
        if (read_grey_png_from_memory(data + 1, size - 1, image) == picture_read::ok) {
            const brightness_picture picture = scale_to_grid(image.pixels, image.width, image.height);
            if (picture.size() != static_cast<size_t>(TABLE_CELLS)) std::abort();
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
    brightness_picture picture(static_cast<size_t>(TABLE_CELLS), 0), moved(picture.size());
    for (int frame = 0; frame < 2; ++frame) {
        move_picture(table, picture, moved);
        picture.swap(moved);
        fade_picture(picture);
        draw_wave(picture, frame);
    }
    const double full_length = 1 + (data[0] >> 1);  // 1 .. 128
    (void)draw_flow_map(table, 1, full_length);
    return 0;
}
