// What an animated GIF stores of a frame: the rectangle of cells that
// changed since the frame before, in the file's numbering, with the cells
// that did not change written as a transparent number where that makes
// the stream shorter (gif_animation.hpp writes the file around them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// How a frame is stored: the rectangle of cells that changed (in cells, on
// screen: columns from the left, rows from the top), its transparent
// number (-1: none), the least code size for the numbers it holds, and its
// cells as written, rows top to bottom.
struct stored_gif_frame {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    int transparent = -1;
    int min_code_size = 2;
    std::vector<uint8_t> cells;
};

// A frame of cells: columns x rows, the first row first in memory; on
// screen the first row is at the top, or the last one when bottom_up.
struct frame_geometry {
    int columns;
    int rows;
    bool bottom_up;
    // Where the cells of screen row `screen_row` start.
    size_t start_of(int screen_row) const {
        const int row = bottom_up ? rows - 1 - screen_row : screen_row;
        return static_cast<size_t>(row) * static_cast<size_t>(columns);
    }
};

// Which indices the frame's cells show: shown[index] for a changed cell,
// shown[256 + index] for one that did not change (every cell of the first
// frame counts as changed).
struct shown_indices {
    std::array<uint8_t, 512> shown{};
};

// The frame `current` stored as its change since `previous` (null for the
// first frame, stored whole), `numbers` giving each index its number in the
// file, every number below 2^colour_bits; `found` says what it showed.
stored_gif_frame store_change(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                              const uint8_t* numbers, int colour_bits, shown_indices& found);
