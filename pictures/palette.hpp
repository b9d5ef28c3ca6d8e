// Colour pictures in at most 256 colours, through libimagequant.
#pragma once

#include <string>

#include "preview_model.hpp"

// A colour picture in at most 256 colours, made once by libimagequant from
// the cells of a start picture: every frame of a colour animation moves the
// indices, so it needs no colour that the first frame lacks. With
// keep_black, black is one of the colours and index 0, for the entries
// outside the grid.
struct quantised_picture {
    brightness_picture indices;  // TABLE_CELLS palette indices in file order
    palette colours{};           // unused entries black
    int count = 0;               // colours in use
    std::string problem;
};
bool quantise_colours(const colour_cells& cells, bool keep_black, quantised_picture& picture);
