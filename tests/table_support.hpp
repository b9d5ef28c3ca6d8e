// Computing whole tables in memory from a cell formula, for the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "random15.hpp"
#include "table.hpp"

// Computes every cell in file order from the start state of random15.
template <class ComputeCell>
std::vector<uint16_t> compute_table(ComputeCell compute_cell) {
    random15_reset();
    std::vector<uint16_t> table;
    table.reserve(TABLE_CELLS);
    for (int16_t y = 0; y < TABLE_HEIGHT; ++y) {
        for (int16_t x = 0; x < TABLE_WIDTH; ++x) table.push_back(compute_cell(x, y));
    }
    return table;
}

inline uint16_t entry_at(const std::vector<uint16_t>& table, int x, int y) {
    return table.at(static_cast<size_t>(y * TABLE_WIDTH + x));
}

inline long count_value(const std::vector<uint16_t>& table, uint16_t value) {
    return std::count(table.begin(), table.end(), value);
}

// Cells name the cell `dx`, `dy` away, or themselves where that leaves the grid.
inline std::vector<uint16_t> shifted_table(int dx, int dy) {
    std::vector<uint16_t> table(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const int16_t nx = static_cast<int16_t>(x + dx), ny = static_cast<int16_t>(y + dy);
            table[static_cast<size_t>(y * TABLE_WIDTH + x)] =
                inside_grid(nx, ny) ? cell_index(nx, ny) : cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
    }
    return table;
}

inline std::vector<uint16_t> identity_table() {
    std::vector<uint16_t> table(TABLE_CELLS);
    for (int32_t i = 0; i < TABLE_CELLS; ++i) table[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    return table;
}

// A .flo of a turn by 0.3 radians round the middle, its offsets fractional,
// a few not finite and a few far outside the grid.
inline std::vector<uint8_t> turning_flow() {
    std::vector<uint8_t> bytes{'P', 'I', 'E', 'H'};
    // Four bytes, least significant first, as a .flo stores them.
    const auto put = [&](const void* value) {
        uint32_t word = 0;
        std::memcpy(&word, value, sizeof word);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    };
    const int32_t width = 320, height = 204;
    put(&width);
    put(&height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double x = column - 160.25, y = row - 101.75;
            float dx = static_cast<float>(x * std::cos(0.3) - y * std::sin(0.3) - x);
            float dy = static_cast<float>(x * std::sin(0.3) + y * std::cos(0.3) - y);
            if ((row * width + column) % 997 == 0) dx = std::nanf("");
            if ((row * width + column) % 1009 == 0) dy = 900.5f;
            put(&dx);
            put(&dy);
        }
    }
    return bytes;
}
