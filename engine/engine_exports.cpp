// The files the page saves of the table shown, each the bytes its program
// writes for the same settings: the fields of other tools as tableconvert
// writes them (formats/), the flow map and a frame as tablepreview's PNGs
// (pictures/png_encoding.cpp). The bytes stay in the engine until the
// next file is made (engine_saved_bytes, engine_saved_size).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "formats.hpp"
#include "gif_animation.hpp"
#include "webp_animation.hpp"
#include "numbers.hpp"
#include "png_writing.hpp"
#include "preview_model.hpp"
#include "source_cells.hpp"

namespace {

// How far an animation is, for the script's progress bar.
EM_JS(void, report_saved_frames, (int done, int total), {
  if (Module.onSavedFrames) Module.onSavedFrames(done, total);
});

// The most frames an animation saved from the page has: as many as
// tablepreview makes.
constexpr long long MOST_SAVED_FRAMES = 10000;

struct saved_file {
    std::vector<uint8_t> bytes;
    std::string text;  // what the program says of it, or why it was not made
};

saved_file& saved() {
    static saved_file state;
    return state;
}

row_order order_of(int top_down) { return top_down != 0 ? row_order::top_down : row_order::bottom_up; }

bool encode_picture(int zoom, const std::vector<uint8_t>& rgb) {
    saved().text.clear();
    const bool made = encode_rgb_png(TABLE_WIDTH * zoom, TABLE_HEIGHT * zoom, rgb, saved().bytes);
    if (!made) saved().text = "*** The PNG could not be made\n";
    return made;
}

// What tableconvert says of the cells its rules decided as it wrote.
std::string counts_line(const source_counts& counts) {
    return "Cells rounded: " + std::to_string(counts.rounded) + ", wrapped: " + std::to_string(counts.wrapped) +
           ", clamped: " + std::to_string(counts.clamped) + ", not finite: " + std::to_string(counts.not_finite) + "\n";
}

}  // namespace

extern "C" {

// The frame the engine is at, RGB; the animation from its start; a step;
// the frames' palette (engine_api.cpp).
const uint8_t* engine_frame_rgb(int zoom, int top_down);
void engine_restart(int top_down);
int engine_step(int count);
const uint8_t* engine_palette();

// The animation from its start as tablepreview writes its GIF of `frames`
// frames (-f), at zoom 1 to 4 (-z), `delay` hundredths of a second apart
// (-d), row 0 at the top or the bottom (-t): frames 1 to `frames` of the
// tables the engine runs, from its start picture in grey, in its colours
// (`colour`, -c: in tablepreview's palette of them) or burning. 0 when
// made; the animation is at its last frame then.
EMSCRIPTEN_KEEPALIVE int engine_save_gif(int frames, int zoom, int top_down, int delay, int colour) {
    saved().bytes.clear();
    saved().text.clear();
    bool outside = false;
    for (const table_entries& table : engine_tables()) outside = outside || summarise_table(table).outside_entries > 0;
    palette colours = {};
    const bool in_colour = colour != 0 && start_colour_indices(top_down != 0, outside, colours);
    if (colour != 0 && !in_colour) {
        saved().text = "*** The start picture gives no palette of colours\n";
        return 1;
    }
    engine_restart(top_down);
    gif_animation_settings gif;
    gif.columns = TABLE_WIDTH;
    gif.rows = TABLE_HEIGHT;
    gif.zoom = std::clamp(zoom, 1, 4);
    gif.bottom_up = top_down == 0;
    gif.delay_hundredths = delay;
    const uint8_t* grey_or_fire = engine_palette();
    for (size_t i = 0; i < gif.colours.size(); ++i) {
        if (in_colour) std::copy(colours[i].begin(), colours[i].end(), gif.colours[i].begin());
        else std::copy(grey_or_fire + 3 * i, grey_or_fire + 3 * i + 3, gif.colours[i].begin());
    }
    gif.indices = values_frames_may_show(engine_picture(), engine_burning(), outside, frames);
    const auto next = [frames](std::vector<uint8_t>& cells) {
        const int done = engine_step(1);
        cells.assign(engine_picture().begin(), engine_picture().end());
        if (done % 10 == 0) report_saved_frames(done, frames);
    };
    const auto write = [](const uint8_t* bytes, size_t size) {
        saved().bytes.insert(saved().bytes.end(), bytes, bytes + size);
        return true;
    };
    const bool made = write_gif_animation(gif, frames, 1, next, write);
    if (in_colour) end_colour_indices();
    if (made) return 0;
    saved().text = "*** The GIF could not be made\n";
    return 1;
}

// The running table in a file of another tool, as `tableconvert TABLE.tab
// OUTPUT` writes it with -k field (npy_field), -t (file_order) and, for a
// displacement map (a .png with a scale), -d SCALE: extension ".npy",
// ".flo" or ".png". 0 when made (engine_saved_text says what tableconvert
// says of the cells), else 1 and it says why.
EMSCRIPTEN_KEEPALIVE int engine_save_field(const char* extension, int npy_field, int file_order, const char* scale) {
    saved().bytes.clear();
    saved().text.clear();
    format_choices choices;
    choices.npy = npy_field != 0 ? npy_kind::field : npy_kind::entries;
    choices.file_order = file_order != 0;
    const bool displacement = scale[0] != '\0';
    if (const problem found = displacement ? read_displacement_scale(scale, choices.displacement_scale) : no_problem()) {
        saved().text = "*** " + problem_text(found) + "\n";
        return 1;
    }
    const file_format* format = format_of_name((std::string("table") + extension).c_str(), displacement);
    if (format == nullptr) {
        saved().text = "*** No file of another tool ends in " + std::string(extension) + "\n";
        return 1;
    }
    source_rules rules;
    source_placer placer = make_source_placer(rules);
    saved().bytes = format->write(engine_running_table(), choices, placer);
    if (saved().bytes.empty()) {
        saved().text = "*** The file could not be made\n";
        return 1;
    }
    saved().text = counts_line(placer.counts);
    return 0;
}

// The running table's flow map as tablepreview writes its PNG: zoom 1 to
// 4, the full colour in cells (0: tablepreview's default), an arrow every
// `spacing` cells (0: none), the offsets straight across the grid (1) or
// the short way (0). 0 when made.
EMSCRIPTEN_KEEPALIVE int engine_save_flow_map(int zoom, double full_length, int top_down, int spacing, int straight) {
    const offset_measure measure = straight != 0 ? offset_measure::straight : offset_measure::short_way;
    const table_entries& table = engine_running_table();
    if (!(full_length > 0)) full_length = default_full_length(summarise_table(table, measure));
    return encode_picture(zoom, draw_flow_map(table, zoom, full_length, order_of(top_down), spacing, measure)) ? 0 : 1;
}

// The frame the engine is at as tablepreview writes a still after as many
// frames (-s): its pixels as engine_frame_rgb gives them, zoom 1 to 4.
EMSCRIPTEN_KEEPALIVE int engine_save_frame(int zoom, int top_down) {
    const int size = std::clamp(zoom, 1, 4);
    const uint8_t* rgb = engine_frame_rgb(size, top_down);
    const std::vector<uint8_t> pixels(rgb, rgb + static_cast<size_t>(TABLE_CELLS) * 3 * static_cast<size_t>(size * size));
    return encode_picture(size, pixels) ? 0 : 1;
}

// The animation from its start as tablepreview writes its lossless WebP
// of `frames` frames, each shown `delay` hundredths of a second, at zoom 1
// to 4, row 0 at the top or the bottom, in the start picture's colours
// when the engine shows them. 0 when made.
EMSCRIPTEN_KEEPALIVE int engine_save_webp(int frames, int zoom, int top_down, int delay) {
    saved().bytes.clear();
    saved().text.clear();
    const int size = std::clamp(zoom, 1, 4);
    engine_restart(top_down);
    std::vector<std::vector<uint8_t>> encoded(static_cast<size_t>(frames));
    const size_t pixels = static_cast<size_t>(TABLE_CELLS) * 3 * static_cast<size_t>(size * size);
    for (int frame = 0; frame < frames; ++frame) {
        engine_step(1);
        const uint8_t* rgb = engine_frame_rgb(size, top_down);
        if (!encode_webp_frame(std::vector<uint8_t>(rgb, rgb + pixels), TABLE_WIDTH * size, TABLE_HEIGHT * size,
                               encoded[static_cast<size_t>(frame)])) {
            saved().text = "*** The WebP could not be made\n";
            return 1;
        }
        if ((frame + 1) % 10 == 0) report_saved_frames(frame + 1, frames);
    }
    if (assemble_webp_animation(encoded, TABLE_WIDTH * size, TABLE_HEIGHT * size, delay * 10, saved().bytes)) return 0;
    saved().text = "*** The WebP could not be made\n";
    return 1;
}

// The frames of an animation to save, as the page's control gives them: a
// whole number from 1 to 10000, or 0 and engine_saved_text() says why.
EMSCRIPTEN_KEEPALIVE int engine_read_saved_frames(const char* text) {
    long long frames = 0;
    if (read_whole_number(text, 1, MOST_SAVED_FRAMES, frames)) return static_cast<int>(frames);
    problem found;
    found.kind = problem_kind::page_number_refused;
    found.role = "frames";
    found.word = text;
    found.number = 1;
    found.limit = MOST_SAVED_FRAMES;
    saved().text = "*** " + problem_text(found) + "\n";
    return 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* engine_saved_bytes() { return saved().bytes.data(); }
EMSCRIPTEN_KEEPALIVE double engine_saved_size() { return static_cast<double>(saved().bytes.size()); }
EMSCRIPTEN_KEEPALIVE const char* engine_saved_text() { return saved().text.c_str(); }

}  // extern "C"
