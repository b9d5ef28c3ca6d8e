#include "preview_model.hpp"

#include <algorithm>
#include <cstring>

#include "maths/maths.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;

// Whole numbers, so that ranks are exact and the page finds the same ones.
int squared_offset(int32_t cell, uint16_t entry, offset_measure measure) {
    // Ranking squares orders cells just as ranking lengths would, since the square root keeps
    // order; the root is taken after the rank is found.
    const cell_offset_in_grid offset = measured_offset(cell, entry, measure);
    return offset.dx * offset.dx + offset.dy * offset.dy;
}

// The squared offset of nearest rank `share` among `squared`, which it reorders.
int squared_at_rank(std::vector<int>& squared, double share) {
    // Ranks count from 1, so half of 5 values gives ceil(2.5) = 3, the third smallest, at index 2.
    // The maximum with 1 keeps a share of 0 from stepping before the first element. The list must
    // not be empty and share must not exceed 1, or the iterator leaves the list.
    const size_t rank = static_cast<size_t>(maths::ceil(share * static_cast<double>(squared.size())));
    const auto at = squared.begin() + static_cast<std::ptrdiff_t>(std::max<size_t>(rank, 1) - 1);
    std::nth_element(squared.begin(), at, squared.end());
    return *at;
}

// The median length, from squared lengths, which it reorders. For an even count it averages the
// two middle lengths and not their squares: 1, 4, 9, 16 gives (2 + 3) / 2 = 2.5. The list must not
// be empty; summarise_table returns before the call in that case.
double median_of(std::vector<int>& squared) {
    const size_t middle = squared.size() / 2;
    std::nth_element(squared.begin(), squared.begin() + static_cast<std::ptrdiff_t>(middle), squared.end());
    const double upper = maths::sqrt(static_cast<double>(squared[middle]));
    if (squared.size() % 2 == 1) return upper;
    // After nth_element the values before the middle are no larger than it, though unsorted, so
    // their maximum is the lower of the two middle values. An even count is at least 2 here, so
    // the range has an element.
    const int lower = *std::max_element(squared.begin(), squared.begin() + static_cast<std::ptrdiff_t>(middle));
    return (maths::sqrt(static_cast<double>(lower)) + upper) / 2;
}

// The colour wheel of the flow coding: red, yellow, green, cyan, blue,
// magenta, with more steps where the eye tells hues apart more finely.
std::vector<std::array<double, 3>> colour_wheel() {
    // Steps per ramp, 55 in total. A ramp stops one step short of its end colour because the next
    // ramp starts with it, so no corner colour appears twice: the first ends at green 238, and the
    // second starts at pure yellow.
    const int RY = 15, YG = 6, GC = 4, CB = 11, BM = 13, MR = 6;
    std::vector<std::array<double, 3>> wheel;
    for (int i = 0; i < RY; ++i) wheel.push_back({255, 255.0 * i / RY, 0});
    for (int i = 0; i < YG; ++i) wheel.push_back({255 - 255.0 * i / YG, 255, 0});
    for (int i = 0; i < GC; ++i) wheel.push_back({0, 255, 255.0 * i / GC});
    for (int i = 0; i < CB; ++i) wheel.push_back({0, 255 - 255.0 * i / CB, 255});
    for (int i = 0; i < BM; ++i) wheel.push_back({255.0 * i / BM, 0, 255});
    for (int i = 0; i < MR; ++i) wheel.push_back({255, 0, 255 - 255.0 * i / MR});
    return wheel;
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid and
// flow_colour, called for cell after cell, doesn't build the wheel again.
const std::vector<std::array<double, 3>>& flow_wheel() {
    static const std::vector<std::array<double, 3>> wheel = colour_wheel();
    return wheel;
}

// The offset runs from the cell to its entry, that is, toward the source; the picture itself moves
// the opposite way. The straight measure takes the plain differences, while the other passes
// columns and rows separately through short_way. Callers check first that the entry lies inside
// the grid.
cell_offset_in_grid measured_offset(int32_t cell, uint16_t entry, offset_measure measure) {
    const int dx = cell_column(entry) - static_cast<int>(cell % TABLE_WIDTH);
    const int dy = cell_row(entry) - static_cast<int>(cell / TABLE_WIDTH);
    if (measure == offset_measure::straight) return {dx, dy};
    return {short_way(dx, TABLE_WIDTH), short_way(dy, TABLE_HEIGHT)};
}

// Cell 0 holding entry 0 counts both as a self cell and as a zero cell. Entries outside the grid
// are counted but take no part in the mean, median, percentile or longest offset.
table_summary summarise_table(const table_entries& table, offset_measure measure) {
    table_summary summary;
    double total = 0;
    std::vector<int> squared;
    squared.reserve(static_cast<size_t>(TABLE_CELLS));
    for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) {
        const uint16_t entry = table[static_cast<size_t>(cell)];
        if (entry == cell) ++summary.self_cells;
        if (entry == 0) ++summary.zero_cells;
        if (entry >= TABLE_CELLS) {
            ++summary.outside_entries;
            continue;
        }
        squared.push_back(squared_offset(cell, entry, measure));
        const double length = maths::sqrt(static_cast<double>(squared.back()));
        total += length;
        summary.longest_offset = std::max(summary.longest_offset, length);
    }
    // With no entry inside the grid there is nothing to divide by or rank, so the offsets keep
    // their initial values while the counts stand.
    if (squared.empty()) return summary;
    summary.mean_offset = total / static_cast<double>(squared.size());
    // This call and the next both reorder the list, which does no harm: the total and the longest
    // offset are already taken, and each call partitions the list anew.
    summary.median_offset = median_of(squared);
    summary.percentile_offset = maths::sqrt(static_cast<double>(squared_at_rank(squared, FULL_COLOUR_SHARE)));
    return summary;
}

// The full length is a divisor in flow_colour and draw_arrows. A table whose cells mostly stay in
// place can have a percentile of 0, hence the lower bound.
double default_full_length(const table_summary& summary) {
    return std::max(summary.percentile_offset, LEAST_FULL_LENGTH);
}

// Accepts plain decimal digits, without sign, space or point, and leaves length untouched when it
// refuses.
bool read_full_length(const char* text, double& length) {
    int value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // The limit of three digits keeps value at 999 or less, so it cannot overflow however long
        // the text is. Leading zeros count toward it: 0012 is refused for its length, while 012
        // reads as 12.
        if (*p < '0' || *p > '9' || ++digits > 3) return false;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || value < MIN_FULL_LENGTH || value > MAX_FULL_LENGTH) return false;
    length = value;
    return true;
}

std::string full_length_refusal(const std::string& shown_word) {
    return "Switch -n takes a whole number of cells from " + std::to_string(MIN_FULL_LENGTH) + " to " +
           std::to_string(MAX_FULL_LENGTH) + ", not \"" + shown_word + "\"";
}

void move_picture(const table_entries& table, const brightness_picture& from, brightness_picture& to) {
    // Through plain pointers: a byte stored through the vector could be its
    // own pointer, as far as the compiler knows, which it would then load
    // again for every cell.
    // Walked by pointers: the page's engine then steps as fast as the
    // program does (indexed, WebAssembly's compiler spent a third more).
    const uint16_t* entry = table.data();
    const uint16_t* const end = entry + TABLE_CELLS;
    const uint8_t* const source = from.data();
    uint8_t* target = to.data();
    for (; entry != end; ++entry, ++target) {
        const unsigned at = *entry;
        *target = at < static_cast<unsigned>(TABLE_CELLS) ? source[at] : 0;
    }
}

namespace {

// A value one fading step later: an eighth less, and at least one step
// while it is not black.
uint8_t faded(uint8_t value) { return static_cast<uint8_t>(value - std::max(value / FADE_DIVISOR, value > 0 ? 1 : 0)); }

}  // namespace

void fade_picture(brightness_picture& picture) {
    for (uint8_t& value : picture) value = faded(value);
}

void draw_wave(brightness_picture& picture, int frame) {
    int previous_row = -1;
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        double wave = 0;
        for (const wave_sine& sine : WAVE_SINES) wave += sine.weight * maths::sin(2 * PI * (x / sine.columns + frame / sine.frames));
        // Rows near row 0: the lower part of the display, so that what moves
        // toward higher rows (smoke) rises away from the fire.
        const int row = static_cast<int>(maths::lround(TABLE_HEIGHT * (WAVE_BASE + WAVE_SWING * wave)));
        // Join the columns so that steep parts stay one unbroken curve.
        const int from = previous_row < 0 ? row : std::min(row, previous_row + 1);
        const int to = previous_row < 0 ? row : std::max(row, previous_row - 1);
        for (int y = from - WAVE_HALF_THICKNESS; y <= to + WAVE_HALF_THICKNESS; ++y) {
            if (y >= 0 && y < TABLE_HEIGHT) picture[static_cast<size_t>(y * TABLE_WIDTH + x)] = WAVE_BRIGHTNESS;
        }
        previous_row = row;
    }
}

// Advances the picture by one frame. scratch must already have the picture's size, and after the
// swap it holds the previous frame. Without burning the picture is just moved, and frame has no
// effect.
void step_animation(const table_entries& table, brightness_picture& picture, brightness_picture& scratch, int frame,
                    bool burning) {
    move_picture(table, picture, scratch);
    picture.swap(scratch);
    if (!burning) return;
    // Fading comes before drawing, so the new wave stands at full brightness in this frame and
    // starts to lose it in the next.
    fade_picture(picture);
    draw_wave(picture, frame);
}

std::vector<uint8_t> values_frames_may_show(const brightness_picture& start, bool burning, bool outside, long frames) {
    std::array<bool, 256> present{};
    std::vector<uint8_t> values;
    const auto add = [&](uint8_t value) {
        if (present[value]) return;
        present[value] = true;
        values.push_back(value);
    };
    if (burning) {
        add(0);
        uint8_t value = WAVE_BRIGHTNESS;
        for (long frame = 0; frame < frames && value > 0; ++frame, value = faded(value)) add(value);
    }
    std::array<bool, 256> in_start{};
    for (uint8_t value : start) in_start[value] = true;
    for (size_t value = 0; value < in_start.size(); ++value) {
        if (in_start[value]) add(static_cast<uint8_t>(value));
    }
    if (outside) add(0);
    return values;
}

// Enlarges each cell to a square of zoom by zoom pixels. indices is written in place and never
// resized, so the caller must give it TABLE_WIDTH x zoom x TABLE_HEIGHT x zoom bytes.
void zoom_picture(const brightness_picture& picture, int zoom, row_order order, std::vector<uint8_t>& indices) {
    const size_t size = static_cast<size_t>(zoom);
    const size_t width = static_cast<size_t>(TABLE_WIDTH) * size;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        uint8_t* row = &indices[static_cast<size_t>(screen_row(y, order)) * size * width];
        const uint8_t* cells = &picture[static_cast<size_t>(y) * static_cast<size_t>(TABLE_WIDTH)];
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            for (size_t i = 0; i < size; ++i) row[x * size + i] = cells[x];
        }
        // The first pixel row of the cells is complete by now, so the other zoom - 1 rows are
        // plain copies of it; at zoom 1 there are none.
        for (size_t i = 1; i < size; ++i) std::memcpy(row + i * width, row, width);
    }
}

void move_colours(const table_entries& table, const colour_cells& from, colour_cells& to) {
    // Through plain pointers (as move_picture), a cell's three bytes from
    // one place, its source's or black's, chosen once: the page's engine
    // takes a step of colour in about the time of the program's.
    static constexpr uint8_t BLACK[3] = {0, 0, 0};
    const uint16_t* const entries = table.data();
    const uint8_t* const source = from.data();
    uint8_t* const target = to.data();
    for (size_t cell = 0; cell < static_cast<size_t>(TABLE_CELLS); ++cell) {
        const uint16_t entry = entries[cell];
        const uint8_t* const colour = entry < TABLE_CELLS ? source + size_t{entry} * 3 : BLACK;
        uint8_t* const out = target + cell * 3;
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
    }
}

colour_cells through_palette(const brightness_picture& picture, const palette& colours) {
    colour_cells cells(picture.size() * 3);
    for (size_t cell = 0; cell < picture.size(); ++cell) {
        for (size_t c = 0; c < 3; ++c) cells[cell * 3 + c] = colours[picture[cell]][c];
    }
    return cells;
}

// Works as zoom_picture does, but with three bytes per pixel and in a buffer it allocates itself.
// At zoom 2 and 320 columns a pixel row takes 320 x 2 x 3 = 1920 bytes.
std::vector<uint8_t> zoom_colours(const colour_cells& cells, int zoom, row_order order) {
    const size_t size = static_cast<size_t>(zoom);
    const size_t row_bytes = static_cast<size_t>(TABLE_WIDTH) * size * 3;
    std::vector<uint8_t> pixels(row_bytes * static_cast<size_t>(TABLE_HEIGHT) * size);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        uint8_t* row = &pixels[static_cast<size_t>(screen_row(y, order)) * size * row_bytes];
        const uint8_t* colours = &cells[static_cast<size_t>(y) * static_cast<size_t>(TABLE_WIDTH) * 3];
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            for (size_t i = 0; i < size; ++i) std::memcpy(row + (x * size + i) * 3, colours + x * 3, 3);
        }
        for (size_t i = 1; i < size; ++i) std::memcpy(row + i * row_bytes, row, row_bytes);
    }
    return pixels;
}

palette fire_palette() {
    struct stop {
        int at;
        std::array<int, 3> colour;
    };
    const stop stops[] = {{0, {0, 0, 0}},        {64, {110, 0, 0}},    {128, {220, 30, 0}},
                          {176, {255, 140, 0}},  {224, {255, 230, 40}}, {255, {255, 255, 255}}};
    palette colours{};
    for (size_t s = 0; s + 1 < std::size(stops); ++s) {
        const stop& a = stops[s];
        const stop& b = stops[s + 1];
        // Both ends are included, so inner stops are written twice with the same colour and the
        // last stop reaches index 255. The stops must rise strictly, as their distance is the
        // divisor.
        for (int i = a.at; i <= b.at; ++i) {
            for (size_t c = 0; c < 3; ++c) {
                // Multiplying before dividing keeps the fraction in whole numbers. Index 96 lies
                // halfway between 64 and 128: red is 110 + 110 x 32 / 64 = 165 and green is 30 x
                // 32 / 64 = 15.
                const int value = a.colour[c] + (b.colour[c] - a.colour[c]) * (i - a.at) / (b.at - a.at);
                colours[static_cast<size_t>(i)][c] = static_cast<uint8_t>(value);
            }
        }
    }
    return colours;
}

palette grey_palette() {
    palette colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return colours;
}

uint8_t grey_by_floating_point(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    // One expression in one order, in the programs and in the page's engine
    // (the same code), so that every grey rounds alike.
    const double luma = GREY_WEIGHTS[0] * r + GREY_WEIGHTS[1] * g + GREY_WEIGHTS[2] * b;
    // Opaque, the weight is exactly 1: the same grey without a division.
    if (alpha == 255) return static_cast<uint8_t>(maths::lround(luma));
    return static_cast<uint8_t>(maths::lround(alpha / 255.0 * luma));
}

uint8_t grey_of(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    constexpr uint32_t WHOLE = 10000;  // the weights' unit, ten-thousandths
    const uint32_t luma = GREY_WEIGHTS_IN_TEN_THOUSANDTHS[0] * r + GREY_WEIGHTS_IN_TEN_THOUSANDTHS[1] * g +
                          GREY_WEIGHTS_IN_TEN_THOUSANDTHS[2] * b;  // 10000 times the weighted sum, exactly
    // The grey rounded half away from zero; exactly half-way, the floating
    // expression's grey. Anywhere else the two agree: the floating one errs
    // by far less than the distance to a half (the tests walk every colour).
    if (alpha == 255) {
        const uint32_t grey = (luma + WHOLE / 2) / WHOLE;
        if (grey * WHOLE - luma != WHOLE / 2) return static_cast<uint8_t>(grey);
    } else {
        constexpr uint64_t UNIT = uint64_t{WHOLE} * 255;  // and alpha in 255ths
        const uint64_t weighted = uint64_t{alpha} * luma;
        const uint64_t grey = (weighted + UNIT / 2) / UNIT;
        if (grey * UNIT - weighted != UNIT / 2) return static_cast<uint8_t>(grey);
    }
    return grey_by_floating_point(r, g, b, alpha);
}

// The direction picks the hue and the length its strength. full_length must not be 0. Length 0
// gives white whatever the angle, because the hue's share is then 0.
rgb flow_colour(double dx, double dy, double full_length) {
    const std::vector<std::array<double, 3>>& wheel = flow_wheel();
    const double fx = dx / full_length;
    const double fy = dy / full_length;
    const double radius = maths::sqrt(fx * fx + fy * fy);
    // Motion straight to the right gives -1, the red start of the wheel, and straight to the left
    // gives 0, position 27 in the cyan part. The plain negation matters: for dy = 0 it yields
    // -0.0, which makes the angle -PI; 0 - fy would yield +0.0 and PI, the far end of the wheel.
    const double angle = maths::atan2(-fy, -fx) / PI;  // -1 .. 1
    const double position = (angle + 1) / 2 * static_cast<double>(wheel.size() - 1);
    const size_t k0 = static_cast<size_t>(position);
    // The position runs from 0 to 54, and at 54 the next step would be 55, past the end; the
    // remainder leads back to red.
    const size_t k1 = (k0 + 1) % wheel.size();
    const double f = position - static_cast<double>(k0);
    uint8_t channel[3];
    for (size_t c = 0; c < 3; ++c) {
        double value = ((1 - f) * wheel[k0][c] + f * wheel[k1][c]) / 255;
        // White at length 0, the full hue at full_length; longer ones darker.
        value = radius <= 1 ? 1 - radius * (1 - value) : value * FLOW_DARKER;
        channel[c] = static_cast<uint8_t>(maths::lround(255 * value));
    }
    return rgb{channel[0], channel[1], channel[2]};
}

screen_motion motion_on_screen(int32_t cell, uint16_t entry, row_order order, offset_measure measure) {
    // The picture moves against the offset; down the screen is up the rows
    // when row 0 is at the bottom.
    const cell_offset_in_grid offset = measured_offset(cell, entry, measure);
    // An offset of (-1, 2) with row 0 at the bottom gives (1, 2): the source lies to the left and
    // higher up, so the picture moves right and down.
    return screen_motion{-offset.dx, order == row_order::bottom_up ? offset.dy : -offset.dy};
}

namespace {

// Holds a reference to the caller's pixels, three bytes each, so the vector must outlive the
// canvas and keep its size. put drops points outside the picture, which lets lines, halos and the
// legend run over the edge.
struct flow_canvas {
    int width;
    int height;
    std::vector<uint8_t>& pixels;

    void put(int px, int py, rgb colour) {
        if (px < 0 || py < 0 || px >= width || py >= height) return;
        uint8_t* p = &pixels[(static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }

    // A straight line, thickness 1 + 2 halo.
    void line(double x0, double y0, double x1, double y1, rgb colour, int halo) {
        // One step per pixel of the longer axis, so neighbouring points never lie more than a
        // pixel apart and the line has no gaps. The minimum of 1 keeps the division below valid
        // when both ends coincide.
        const double steps = std::max({maths::fabs(x1 - x0), maths::fabs(y1 - y0), 1.0});
        for (int i = 0; i <= static_cast<int>(maths::ceil(steps)); ++i) {
            const double t = i / maths::ceil(steps);
            const int px = static_cast<int>(maths::lround(x0 + (x1 - x0) * t));
            const int py = static_cast<int>(maths::lround(y0 + (y1 - y0) * t));
            for (int oy = -halo; oy <= halo; ++oy) {
                for (int ox = -halo; ox <= halo; ++ox) put(px + ox, py + oy, colour);
            }
        }
    }
};

// An arrow whose head is at (hx, hy), pointing along (dx, dy) pixels.
void draw_arrow(flow_canvas& canvas, double hx, double hy, double dx, double dy) {
    const double length = maths::sqrt(dx * dx + dy * dy);
    // Below one pixel there is no arrow worth drawing, and a length of 0 would have no direction
    // to divide out.
    if (length < 1) return;
    const double ux = dx / length, uy = dy / length;
    const double barb = std::max(2.0, std::min(6.0, length * 0.35));
    const double c = maths::cos(0.5), s = maths::sin(0.5);
    // The barbs run back from the head, turned half a radian to either side of the shaft. Their
    // length is 0.35 of the arrow's, held between 2 and 6 pixels: 3.5 for a length of 10, and 6
    // from about 17 on.
    const double b1x = hx - barb * (ux * c - uy * s), b1y = hy - barb * (uy * c + ux * s);
    const double b2x = hx - barb * (ux * c + uy * s), b2y = hy - barb * (uy * c - ux * s);
    // The halo of the whole arrow is drawn before any of its colour; stroke by stroke, the halo of
    // a barb would cover part of the shaft.
    for (int pass = 0; pass < 2; ++pass) {
        const rgb colour = pass == 0 ? ARROW_HALO : ARROW_COLOUR;
        const int halo = pass == 0 ? 1 : 0;
        canvas.line(hx - dx, hy - dy, hx, hy, colour, halo);
        canvas.line(b1x, b1y, hx, hy, colour, halo);
        canvas.line(b2x, b2y, hx, hy, colour, halo);
    }
}

void draw_arrows(flow_canvas& canvas, const table_entries& table, int zoom, double full_length, row_order order,
                 int spacing, offset_measure measure) {
    // A motion of full_length cells spans 0.9 of the arrow spacing. With spacing 16, zoom 2 and
    // full_length 8 this is 3.6 pixels per cell, and the cap below is 48 pixels, reached at about
    // 13.3 cells.
    const double scale = 0.9 * spacing * zoom / full_length;  // pixels per cell of motion
    const double longest = 1.5 * spacing * zoom;
    // Starting at half the spacing centres the arrows in their squares. The spacing must be
    // positive, or the loops would not advance; draw_flow_map checks that before the call.
    for (int y = spacing / 2; y < TABLE_HEIGHT; y += spacing) {
        for (int x = spacing / 2; x < TABLE_WIDTH; x += spacing) {
            const int32_t cell = int32_t{y} * TABLE_WIDTH + x;
            const uint16_t entry = table[static_cast<size_t>(cell)];
            if (entry >= TABLE_CELLS || entry == cell) continue;
            const screen_motion motion = motion_on_screen(cell, entry, order, measure);
            double dx = motion.dx * scale, dy = motion.dy * scale;
            const double length = maths::sqrt(dx * dx + dy * dy);
            if (length > longest) {
                dx *= longest / length;
                dy *= longest / length;
            }
            // The centre of the enlarged cell: at zoom 3 the offset is 1, the middle of pixels 0
            // to 2. The head sits there, and the tail points back to where the picture came from.
            const double hx = x * zoom + (zoom - 1) / 2.0;
            const double hy = screen_row(y, order) * zoom + (zoom - 1) / 2.0;
            draw_arrow(canvas, hx, hy, dx, dy);
        }
    }
}

}  // namespace

std::vector<uint8_t> draw_flow_map(const table_entries& table, int zoom, double full_length, row_order order,
                                   int arrow_spacing, offset_measure measure) {
    const int width = TABLE_WIDTH * zoom;
    const int height = TABLE_HEIGHT * zoom;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    flow_canvas canvas{width, height, pixels};
    for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) {
        const uint16_t entry = table[static_cast<size_t>(cell)];
        const int x = static_cast<int>(cell % TABLE_WIDTH);
        const int y = screen_row(static_cast<int>(cell / TABLE_WIDTH), order);
        rgb colour{0, 0, 0};  // outside the grid: black
        if (entry == cell) {
            colour = rgb{255, 255, 255};
        } else if (entry < TABLE_CELLS) {
            const screen_motion motion = motion_on_screen(cell, entry, order, measure);
            colour = flow_colour(motion.dx, motion.dy, full_length);
        }
        for (int py = y * zoom; py < (y + 1) * zoom; ++py) {
            for (int px = x * zoom; px < (x + 1) * zoom; ++px) canvas.put(px, py, colour);
        }
    }
    // Arrows come after the cells and before the legend, so the legend stays readable where they
    // meet; a spacing of 0 or less draws none.
    if (arrow_spacing > 0) draw_arrows(canvas, table, zoom, full_length, order, arrow_spacing, measure);
    // The legend: a disc of the wheel at full saturation on its rim, ringed in
    // grey; the pixel at (dx, dy) from its centre shows motion that way.
    const int radius = LEGEND_RADIUS * zoom;
    const int cx = width - radius - LEGEND_MARGIN * zoom;
    const int cy = height - radius - LEGEND_MARGIN * zoom;
    for (int py = cy - radius - 1; py <= cy + radius + 1; ++py) {
        for (int px = cx - radius - 1; px <= cx + radius + 1; ++px) {
            const int dx = px - cx;
            const int dy = py - cy;
            const int squared = dx * dx + dy * dy;
            if (squared <= radius * radius) {
                // Passing the radius as the full length puts the rim at length 1, the full hue,
                // and the centre at white, with the same function that coloured the cells.
                canvas.put(px, py, flow_colour(dx, dy, radius));
            } else if (squared <= (radius + 1) * (radius + 1)) {
                canvas.put(px, py, LEGEND_RING);
            }
        }
    }
    return pixels;
}
