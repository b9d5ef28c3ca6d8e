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
// cells as written, rows top to bottom; `numbered` is false when a cell's
// index has no number in the file.
struct stored_gif_frame {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    int transparent = -1;
    int min_code_size = 2;
    bool numbered = true;
    std::vector<uint8_t> cells;
};

// A file's numbering of the cells' indices: each index's number, and 1
// where the file has none; every number below 2^colour_bits. `spare` is a
// number no index has (-1 when the palette has none to spare): no cell
// ever shows it, so that it can be every frame's transparent number
// without a look at what the frame shows, wherever it keeps the codes as
// narrow as the frame's numbers do.
struct gif_numbering {
    std::array<uint8_t, 256> number{};
    std::array<uint8_t, 256> unknown{};
    int colour_bits = 8;
    int spare = -1;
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

// The frame `current` stored as its change since `previous` (null for the
// first frame, stored whole), in the file's numbering. The transparent
// number is the spare one where it may be, else the lowest that no changed
// cell shows (a look at every changed cell).
stored_gif_frame store_change(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                              const gif_numbering& numbering);
