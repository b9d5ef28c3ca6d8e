#include "palette.hpp"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <libimagequant.h>

// libimagequant runs in OpenMP threads; for the 65280 cells of one picture
// their start and their spinning cost ten times the work (5 s of processor
// time for a 0.4 s run on 15 cores). One thread does it all. The function
// belongs to libgomp, which libimagequant loads; weak, so that a library
// built without OpenMP leaves it unset.
extern "C" void omp_set_num_threads(int threads) __attribute__((weak));

problem quantise_colours(const colour_cells& cells, bool keep_black, const palette_choice& choice,
                         quantised_picture& picture) {
    if (omp_set_num_threads != nullptr) omp_set_num_threads(1);
    const size_t count = cells.size() / 3;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&rgba[i * 4], &cells[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    liq_attr* attributes = liq_attr_create();
    liq_image* image = attributes != nullptr ? liq_image_create_rgba(attributes, rgba.data(), TABLE_WIDTH, TABLE_HEIGHT, 0)
                                             : nullptr;
    liq_result* result = nullptr;
    bool made = image != nullptr && liq_set_max_colors(attributes, 256) == LIQ_OK &&
                liq_set_speed(attributes, choice.speed) == LIQ_OK &&
                (!keep_black || liq_image_add_fixed_color(image, liq_color{0, 0, 0, 255}) == LIQ_OK) &&
                liq_image_quantize(image, attributes, &result) == LIQ_OK &&
                liq_set_dithering_level(result, choice.dithering) == LIQ_OK;
    picture.indices.assign(count, 0);
    made = made && liq_write_remapped_image(result, image, picture.indices.data(), picture.indices.size()) == LIQ_OK;
    if (made) {
        const liq_palette* colours = liq_get_palette(result);
        picture.count = static_cast<int>(colours->count);
        picture.colours = palette{};
        int black = -1;
        for (unsigned int i = 0; i < colours->count; ++i) {
            const liq_color& colour = colours->entries[i];
            picture.colours[i] = {colour.r, colour.g, colour.b};
            if (black < 0 && colour.r == 0 && colour.g == 0 && colour.b == 0) black = static_cast<int>(i);
        }
        // The entries outside the grid become index 0 as the picture moves.
        if (keep_black && black > 0) {
            std::swap(picture.colours[0], picture.colours[static_cast<size_t>(black)]);
            for (uint8_t& index : picture.indices) {
                index = index == 0 ? static_cast<uint8_t>(black) : index == black ? uint8_t{0} : index;
            }
        }
        made = !keep_black || black >= 0;
    }
    if (result != nullptr) liq_result_destroy(result);
    if (image != nullptr) liq_image_destroy(image);
    if (attributes != nullptr) liq_attr_destroy(attributes);
    problem found;
    if (!made) found.kind = problem_kind::picture_no_palette;
    return found;
}
