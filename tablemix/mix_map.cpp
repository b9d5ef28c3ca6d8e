#include "mix_map.hpp"

#include "random15.hpp"

namespace {

void fill_checkerboard(mix_map& map) {
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        const uint8_t pattern = (y % 2 == 0) ? 0xAA : 0x55;
        for (int16_t j = 0; j < MIX_MAP_ROW_BYTES; ++j) map.bytes[static_cast<size_t>(y * MIX_MAP_ROW_BYTES + j)] = pattern;
    }
}

// Mostly balanced cells, which hold the share of input1 cells near ratio by
// feedback from recent_share; now and then a coin cell, which pulls it to half.
void fill_at_random(mix_map& map, int16_t ratio, int16_t randomness) {
    map.bytes.fill(0);
    int16_t recent_share = 50;  // carried across row ends on purpose
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) {
            const int16_t u = scale_draw(random15(), 200);
            int16_t bit;
            if (u > randomness) {
                const int16_t v = scale_draw(random15(), 100);
                bit = v > static_cast<int16_t>(2 * ratio - recent_share) ? 1 : 0;
            } else {
                bit = scale_draw(random15(), 2);
            }
            // recent_share stays within 0..95, so the division may be unsigned.
            recent_share = static_cast<int16_t>(static_cast<uint16_t>(5 * recent_share + (bit == 0 ? 100 : 0)) / 6u);
            if (bit == 1) set_mix_map_bit(map, x, y);
        }
    }
}

}  // namespace

void fill_mix_map(mix_map& map, int16_t ratio, int16_t randomness) {
    if (randomness == 0) {
        fill_checkerboard(map);
        return;
    }
    fill_at_random(map, ratio, randomness);
}

int16_t find_in_region(const mix_map& map, int16_t wanted, int16_t& x, int16_t& y) {
    if (inside_grid(x, y) && mix_map_bit(map, x, y) == wanted) return 1;
    for (const neighbour_offset& offset : NEIGHBOUR_OFFSETS) {
        const int16_t nx = static_cast<int16_t>(x + offset.dx);
        const int16_t ny = static_cast<int16_t>(y + offset.dy);
        if (!inside_grid(nx, ny)) continue;
        if (mix_map_bit(map, nx, ny) == wanted) {
            x = nx;
            y = ny;
            return 1;
        }
    }
    return 0;
}
