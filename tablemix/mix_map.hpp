// The mix map: one bit per cell that gives the cell to input1 (0) or input2
// (1), and the search that moves a position onto a cell of a wanted region.
#pragma once

#include <array>
#include <cstdint>

#include "table.hpp"

inline constexpr int16_t MIX_MAP_ROW_BYTES = TABLE_WIDTH / 8;  // 40

// Row y holds bytes 40y .. 40y + 39; column x is bit x mod 8 of byte x div 8,
// the lowest column in the lowest bit.
struct mix_map {
    std::array<uint8_t, MIX_MAP_ROW_BYTES * TABLE_HEIGHT> bytes{};  // 8160
};

// Fills every byte of the map. randomness 0 gives a checkerboard and takes no
// draw; otherwise it takes two draws per cell (the run announces that).
void fill_mix_map(mix_map& map, int16_t ratio, int16_t randomness);

// Where the bit of the cell in column x (0..319) and row y (0..203) lies.
// The coordinates are never negative, so unsigned arithmetic gives the same
// byte and bit with plain shifts.
inline size_t mix_map_byte(int16_t x, int16_t y) {
    return static_cast<size_t>(static_cast<uint16_t>(y)) * MIX_MAP_ROW_BYTES + (static_cast<uint16_t>(x) >> 3);
}

inline int16_t mix_map_bit(const mix_map& map, int16_t x, int16_t y) {
    return static_cast<int16_t>((map.bytes[mix_map_byte(x, y)] >> (static_cast<uint16_t>(x) & 7u)) & 1u);
}

inline void set_mix_map_bit(mix_map& map, int16_t x, int16_t y) {
    map.bytes[mix_map_byte(x, y)] |= static_cast<uint8_t>(1u << (static_cast<uint16_t>(x) & 7u));
}

struct neighbour_offset {
    int16_t dx;
    int16_t dy;
};

// Searched in this order: the four cells sharing a side, the four diagonal
// ones, the four two steps away in a line, then the eight a knight's move away.
inline constexpr std::array<neighbour_offset, 20> NEIGHBOUR_OFFSETS{{
    {0, -1}, {1, 0},  {0, 1},  {-1, 0},  {-1, -1}, {1, -1}, {1, 1}, {-1, 1},  {0, -2}, {2, 0},
    {0, 2},  {-2, 0}, {-1, -2}, {1, -2}, {2, -1},  {2, 1},  {1, 2}, {-1, 2}, {-2, 1}, {-2, -1},
}};

// Moves x, y onto the first cell, the position itself first, whose bit equals
// wanted; returns 1 then, or 0 with x, y unchanged. A position outside the
// grid (row 204, from an entry of 65280 or more) has no bit of its own and never
// matches; its neighbours inside the grid are searched as for any position.
int16_t find_in_region(const mix_map& map, int16_t wanted, int16_t& x, int16_t& y);
