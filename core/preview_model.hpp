// What tablepreview computes, apart from any file: a table's figures, one
// animation step of the display program, the palettes, and the colours of
// the flow map.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table.hpp"

using brightness_picture = std::vector<uint8_t>;  // TABLE_CELLS cells in file order, 0 black .. 255 bright

// How the grid's rows are put on screen: the display shows row 0 at the
// bottom; file order puts it at the top.
enum class row_order { bottom_up, top_down };

// The screen row (0 at the top) of grid row y, and back: the same mapping.
inline int screen_row(int y, row_order order) {
    return order == row_order::bottom_up ? TABLE_HEIGHT - 1 - y : y;
}

// How the flow map and the figures measure an offset. The short way round
// (the default) takes each axis across the nearer edge, as a wrapping
// table moves: a cell at the left edge that names the right edge moves one
// cell to the left, not 319 to the right, and an imported flow whose
// sources wrap is coloured by its bulk instead of being left pale by jumps
// that are none. The straight measure takes the offset across the grid, as
// the entries say it.
enum class offset_measure { short_way, straight };
inline constexpr offset_measure DEFAULT_OFFSET_MEASURE = offset_measure::short_way;

// The offset from the cell to the cell its entry names (inside the grid).
struct cell_offset_in_grid {
    int dx;
    int dy;
};
cell_offset_in_grid measured_offset(int32_t cell, uint16_t entry, offset_measure measure);

struct table_summary {
    long self_cells = 0;        // cells that name themselves
    long zero_cells = 0;        // cells that name cell 0
    long outside_entries = 0;   // entries of 65280 or more
    double mean_offset = 0;     // over the entries inside the grid, in cells
    double median_offset = 0;
    double longest_offset = 0;
    // The offset that FULL_COLOUR_SHARE of the entries inside the grid do
    // not exceed (the nearest rank), 0 when no entry is inside.
    double percentile_offset = 0;
};

table_summary summarise_table(const table_entries& table, offset_measure measure = DEFAULT_OFFSET_MEASURE);

// The flow map's full colour by default: the bulk of the motion is coloured
// and rare jumps (wrap-around, cells naming cell 0, a random centre)
// saturate, rather than a map left white by its longest jump. Never below
// one cell, so that a table that moves little still shows it.
inline constexpr double FULL_COLOUR_SHARE = 0.95;
inline constexpr double LEAST_FULL_LENGTH = 1.0;
double default_full_length(const table_summary& summary);

// The full-colour lengths that may be asked for, by -n and by the page's
// control alike: a whole number of cells from 1 to 400, in decimal digits
// alone ("16"; not "4.59", "4x", "+4" or " 4"). The default, when none is
// asked for, may have decimals (the 95th percentile). One rule, here, for
// both.
inline constexpr int MIN_FULL_LENGTH = 1;
inline constexpr int MAX_FULL_LENGTH = 400;
// The length the text gives, or false when it gives none of those.
bool read_full_length(const char* text, double& length);
// What tablepreview says of a word that gives none, and the page with it:
// "Switch -n takes a whole number of cells from 1 to 400, not "4.59"" (the
// word as the caller shows it, escaped for its screen).
std::string full_length_refusal(const std::string& shown_word);

// One frame of the display program: every cell takes the brightness of the
// cell its entry names (black for an entry outside the grid).
void move_picture(const table_entries& table, const brightness_picture& from, brightness_picture& to);

// The constants of the animation, in one place: the viewer page takes them
// from here too.
inline constexpr int FADE_DIVISOR = 8;  // a cell loses value / 8, at least 1
struct wave_sine {
    double columns;  // period along the row, in columns
    double frames;   // frames per period of travel (negative: the other way)
    double weight;
};
inline constexpr wave_sine WAVE_SINES[2] = {{160.0, 48.0, 0.65}, {67.0, -31.0, 0.35}};
inline constexpr double WAVE_BASE = 0.38;   // of the height: rows near row 0
inline constexpr double WAVE_SWING = -0.22; // of the height, times the summed sines
inline constexpr int WAVE_HALF_THICKNESS = 1;
inline constexpr uint8_t WAVE_BRIGHTNESS = 255;

// The trails die away: every cell loses an eighth of its brightness, and at
// least one step while it is not black.
void fade_picture(brightness_picture& picture);

// The burning wave form of frame `frame`: a bright curve across the lower
// part of the display (rows near row 0), three cells thick, the sum of two
// sines that travel at different speeds.
void draw_wave(brightness_picture& picture, int frame);

// One frame of the animation, in this order: every cell takes the
// brightness of the cell it names; then, when burning (no start picture),
// everything fades and the wave form of this frame is drawn. `scratch` is
// any picture of the same size.
void step_animation(const table_entries& table, brightness_picture& picture, brightness_picture& scratch, int frame,
                    bool burning);

// Every value that `frames` frames of an animation from `start` can show,
// each once, in the order they may first appear. A table only copies
// cells, so a frame holds the values of the one before, and black (0)
// where an entry lies outside the grid (`outside`); burning, the wave's
// brightness joins black and fades a step every frame, so that frame n
// shows it faded n - 1 times at most.
std::vector<uint8_t> values_frames_may_show(const brightness_picture& start, bool burning, bool outside, long frames);

// The picture as palette indices, each cell zoom x zoom pixels, rows top
// to bottom on screen. indices holds 320 zoom x 204 zoom bytes.
void zoom_picture(const brightness_picture& picture, int zoom, row_order order, std::vector<uint8_t>& indices);

using palette = std::array<std::array<uint8_t, 3>, 256>;

// Black, dark red, red, orange, yellow, white.
palette fire_palette();
palette grey_palette();

// The one grey of tablepreview and of its viewer page: Rec. 709 weights on
// the stored (sRGB-encoded) values, as ImageMagick's -grayscale
// Rec709Luma computes it, with transparent parts composed onto black, the
// empty display: round(alpha / 255 (0.2126 R + 0.7152 G + 0.0722 B)).
inline constexpr double GREY_WEIGHTS[3] = {0.2126, 0.7152, 0.0722};
// The same weights in ten-thousandths, whole numbers: 10000 times the
// weighted sum is exact in integers, and so is its rounding but where it
// lies exactly half-way, where the floating expression above decides, as
// it always has (its weights are not exact in binary).
inline constexpr uint32_t GREY_WEIGHTS_IN_TEN_THOUSANDTHS[3] = {2126, 7152, 722};
uint8_t grey_of(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);
// The floating expression alone, which grey_of equals for every pixel.
uint8_t grey_by_floating_point(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);

using colour_cells = std::vector<uint8_t>;  // TABLE_CELLS RGB triples in file order

// A start picture in the grid: each cell the rounded mean of the source
// pixels that fall into it (or the nearest one when enlarging), in grey and,
// when asked for, in colour (composed onto black), standing upright on
// screen in the order it was made for.
struct start_cells {
    brightness_picture grey;
    colour_cells colour;  // empty unless asked for
};

// One frame of a colour picture, as move_picture moves brightness: every
// cell takes the colour of the cell its entry names, black outside the grid.
void move_colours(const table_entries& table, const colour_cells& from, colour_cells& to);
// Palette indices in the colours of a palette.
colour_cells through_palette(const brightness_picture& picture, const palette& colours);
// Colour cells at zoom, each cell zoom x zoom pixels: RGB rows top to bottom on screen.
std::vector<uint8_t> zoom_colours(const colour_cells& cells, int zoom, row_order order);

struct rgb {
    uint8_t r, g, b;
};

// The optical-flow colour coding: hue from the direction of the motion
// (dx, dy) on screen (dx to the right, dy downward: right red, down yellow,
// left cyan, up blue-violet), saturation from its length relative to
// full_length; longer ones darker.
rgb flow_colour(double dx, double dy, double full_length);

// The motion of the picture at cell `cell` on screen, from the cell its
// entry names to the cell itself, dy downward, by the measure.
struct screen_motion {
    int dx;
    int dy;
};
screen_motion motion_on_screen(int32_t cell, uint16_t entry, row_order order,
                               offset_measure measure = DEFAULT_OFFSET_MEASURE);

// The colour wheel of the flow coding, from red round to red.
const std::vector<std::array<double, 3>>& flow_wheel();
inline constexpr int LEGEND_MARGIN = 3;  // cells from the corner
inline constexpr rgb LEGEND_RING{96, 96, 96};
inline constexpr double FLOW_DARKER = 0.75;  // beyond the full length

inline constexpr int MIN_ARROW_SPACING = 4;
inline constexpr int MAX_ARROW_SPACING = 64;
inline constexpr int LEGEND_RADIUS = 12;  // cells
inline constexpr rgb ARROW_COLOUR{0, 0, 0};
inline constexpr rgb ARROW_HALO{255, 255, 255};

// The flow map of the table at zoom: each cell coloured by its motion on
// screen (self cells white, entries outside the grid black), with a
// colour-wheel legend in the bottom right corner in which the pixel in a
// direction from the centre has the colour of motion in that direction.
// With arrow_spacing > 0, an arrow every arrow_spacing cells from where the
// cell's picture comes from to the cell, a motion of full_length drawn
// 0.9 arrow_spacing long. Colours and arrows by the measure. RGB rows top
// to bottom.
std::vector<uint8_t> draw_flow_map(const table_entries& table, int zoom, double full_length, row_order order,
                                   int arrow_spacing, offset_measure measure = DEFAULT_OFFSET_MEASURE);
