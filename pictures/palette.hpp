// Colour pictures in at most 256 colours, through libimagequant.
#pragma once

#include "preview_model.hpp"
#include "problem.hpp"

// A colour picture in at most 256 colours, made once by libimagequant from
// the cells of a start picture: every frame of a colour animation moves the
// indices, so it needs no colour that the first frame lacks. With
// keep_black, black is one of the colours and index 0, for the entries
// outside the grid.
struct quantised_picture {
    brightness_picture indices;  // TABLE_CELLS palette indices in file order
    palette colours{};           // unused entries black
    int count = 0;               // colours in use
};
// How the palette is made: libimagequant's dithering level when the picture
// is mapped onto it (0 flat, 1 full error diffusion: gradients stay smooth
// where a flat palette shows bands) and its speed (1 slowest and best to 10
// fastest). At 7 a dithered palette of a photo-like picture or a gradient
// looked the same as at its default 4 side by side at zoom 2 and 4 (0.6 to
// 1.0 dB less PSNR) and took a third of the time, which was most of a short
// colour GIF's run. From 8 on libimagequant drops the lowest bit of every
// input colour, so a picture of few colours no longer keeps them exactly.
struct palette_choice {
    float dithering = 1.0f;
    int speed = 7;
};
// No problem, or the pictures' row of a picture that gives no palette
// (the caller names the picture).
problem quantise_colours(const colour_cells& cells, bool keep_black, const palette_choice& choice,
                         quantised_picture& picture);
