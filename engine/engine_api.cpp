// The engine of the page: the project's own computation of a table from
// statements and the whole animation model of tablepreview, behind a few
// C functions that the page's JavaScript calls. It holds one table, one
// picture and the buffers it hands out; the page draws what they hold.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effect.hpp"
#include "preview_model.hpp"
#include "source_cells.hpp"
#include "table.hpp"

namespace {

struct engine_state {
    table_entries table = table_entries(static_cast<size_t>(TABLE_CELLS), 0);
    std::string text;  // what the last computation says, lines ending in '\n'
    std::vector<uint8_t> grey;  // the start picture as given, rows top to bottom
    std::vector<uint8_t> rgba;  // a picture as the browser decoded it, before its grey
    int rgba_width = 0;
    int rgba_height = 0;
    int grey_width = 0;
    int grey_height = 0;
    bool has_start = false;
    brightness_picture picture = brightness_picture(static_cast<size_t>(TABLE_CELLS), 0);
    brightness_picture scratch = brightness_picture(static_cast<size_t>(TABLE_CELLS), 0);
    int frame = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> flow;
    palette colours{};
};

engine_state& engine() {
    static engine_state state = [] {
        engine_state fresh;
        for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) fresh.table[static_cast<size_t>(cell)] = static_cast<uint16_t>(cell);
        return fresh;
    }();
    return state;
}

row_order order_of(int top_down) { return top_down != 0 ? row_order::top_down : row_order::bottom_up; }

// The bounds tablepreview puts on its switches, so that no call from the
// page can ask for more memory than the program would use: zoom 1..4,
// arrows every 4..64 cells or none, start pictures up to 64 Mi pixels.
constexpr int MAX_ZOOM = 4;
constexpr long long MAX_PICTURE_PIXELS = 64ll * 1024 * 1024;
int zoom_in_range(int zoom) { return std::clamp(zoom, 1, MAX_ZOOM); }
int spacing_in_range(int spacing) {
    return spacing <= 0 ? 0 : std::clamp(spacing, MIN_ARROW_SPACING, MAX_ARROW_SPACING);
}

// The switches in the words tablegen takes; the line it prints for a word
// it cannot use.
bool read_switch_words(const char* edges, const char* rounding, const char* seed, source_rules& rules, std::string& text) {
    text = read_source_switch('w', edges, rules);
    if (text.empty()) text = read_source_switch('r', rounding, rules);
    if (text.empty()) text = read_source_switch('s', seed, rules);
    return text.empty();
}

}  // namespace

extern "C" {

// The table: TABLE_CELLS entries in file order. The page may write a
// table of its own into it (a dropped file) and restart.
EMSCRIPTEN_KEEPALIVE uint16_t* engine_table() { return engine().table.data(); }

// Computes the table of the statements in `text` (split as tablegen
// splits them: by lines, each "ORIGIN line N", when by_line; else all from
// ORIGIN, as one -e) with the words of -w, -r and -s. 0 when the table was
// made; 1, and the table left as it was, when the text, the statements or
// a word cannot be used. engine_text() then says what tablegen says for
// "tablegen -e TEXT -w EDGES -r ROUNDING -s SEED" (or -f for by_line), but
// for the lines of writing a file: its warnings and summary line, or its
// problem lines.
EMSCRIPTEN_KEEPALIVE int engine_compute_table(const char* text, const char* origin, int by_line, const char* edges,
                                              const char* rounding, const char* seed) {
    engine_state& state = engine();
    effect_problem problem = text_problem(text, origin, by_line != 0);
    if (!problem.message.empty()) {
        state.text = problem_lines(problem);
        return 1;
    }
    source_rules rules;
    if (!read_switch_words(edges, rounding, seed, rules, state.text)) return 1;
    const std::vector<statement_text> statements = split_statements(text, origin, by_line != 0);
    const effect_handle compiled = compile_effect(statements, rules.seed, problem);
    if (compiled == nullptr) {
        state.text = problem_lines(problem);
        return 1;
    }
    state.text.clear();
    for (const effect_warning& warning : effect_warnings(*compiled)) state.text += warning_text(warning) + "\n";
    source_placer placer = make_source_placer(rules);
    motion_figures figures;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        compute_effect_row(*compiled, placer, y, &state.table[static_cast<size_t>(y) * TABLE_WIDTH], figures);
    }
    state.text += summary_line(placer.counts, rules.edges, figures);
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* engine_text() { return engine().text.c_str(); }

// A buffer of width x height grey pixels, rows top to bottom, for the page
// to fill with a start picture before engine_use_start_picture(); null
// (and no picture) for a size tablepreview would refuse.
EMSCRIPTEN_KEEPALIVE uint8_t* engine_grey_buffer(int width, int height) {
    engine_state& state = engine();
    const long long pixels = static_cast<long long>(width) * static_cast<long long>(height);
    const bool usable = width > 0 && height > 0 && pixels <= MAX_PICTURE_PIXELS;
    state.grey.assign(usable ? static_cast<size_t>(pixels) : 0, 0);
    state.grey_width = usable ? width : 0;
    state.grey_height = usable ? height : 0;
    return usable ? state.grey.data() : nullptr;
}

// A buffer of width x height RGBA pixels (8 bits a sample, rows top to
// bottom), for the page to fill with a picture it decoded before
// engine_use_rgba_picture(); null for a size tablepreview would refuse.
EMSCRIPTEN_KEEPALIVE uint8_t* engine_rgba_buffer(int width, int height) {
    engine_state& state = engine();
    const long long pixels = static_cast<long long>(width) * static_cast<long long>(height);
    const bool usable = width > 0 && height > 0 && pixels <= MAX_PICTURE_PIXELS;
    state.rgba.assign(usable ? static_cast<size_t>(pixels) * 4 : 0, 0);
    state.rgba_width = usable ? width : 0;
    state.rgba_height = usable ? height : 0;
    return usable ? state.rgba.data() : nullptr;
}

// The RGBA picture in tablepreview's grey becomes the start picture: 1, or
// 0 when there is none.
EMSCRIPTEN_KEEPALIVE int engine_use_rgba_picture() {
    engine_state& state = engine();
    if (state.rgba.empty()) return 0;
    state.grey.resize(state.rgba.size() / 4);
    for (size_t i = 0; i < state.grey.size(); ++i) {
        const uint8_t* p = &state.rgba[i * 4];
        state.grey[i] = grey_of(p[0], p[1], p[2], p[3]);  // tablepreview's one grey
    }
    state.grey_width = state.rgba_width;
    state.grey_height = state.rgba_height;
    state.rgba.clear();
    state.rgba.shrink_to_fit();
    state.has_start = true;
    return 1;
}

// From now on the animation starts from the grey picture (1) or burns (0).
EMSCRIPTEN_KEEPALIVE void engine_use_start_picture(int use) {
    engine_state& state = engine();
    state.has_start = use != 0 && state.grey_width > 0 && state.grey_height > 0;
}

// Frame 0: black, or the start picture standing upright in the given order.
EMSCRIPTEN_KEEPALIVE void engine_restart(int top_down) {
    engine_state& state = engine();
    state.frame = 0;
    if (state.has_start) {
        state.picture = scale_to_grid(state.grey, state.grey_width, state.grey_height, order_of(top_down));
    } else {
        state.picture.assign(static_cast<size_t>(TABLE_CELLS), 0);
    }
    state.scratch.assign(static_cast<size_t>(TABLE_CELLS), 0);
}

// Steps the animation `count` frames; the number of the frame it is at.
EMSCRIPTEN_KEEPALIVE int engine_step(int count) {
    engine_state& state = engine();
    for (int i = 0; i < count; ++i) {
        step_animation(state.table, state.picture, state.scratch, state.frame, !state.has_start);
        ++state.frame;
    }
    return state.frame;
}

// The current frame as palette indices, each cell zoom x zoom pixels (zoom
// 1..4), rows top to bottom on screen: 320 zoom x 204 zoom bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_frame_indices(int zoom, int top_down) {
    engine_state& state = engine();
    const size_t size = static_cast<size_t>(zoom_in_range(zoom));
    state.indices.assign(static_cast<size_t>(TABLE_CELLS) * size * size, 0);
    zoom_picture(state.picture, static_cast<int>(size), order_of(top_down), state.indices);
    return state.indices.data();
}

// The palette of the frames, 256 RGB triples: fire while burning, grey
// from a start picture.
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_palette() {
    engine_state& state = engine();
    state.colours = state.has_start ? grey_palette() : fire_palette();
    return state.colours[0].data();
}

// The full-colour length tablepreview takes for the table when -n is not
// given, in cells: the offset that 95 % of the cells do not exceed, at
// least 1.
EMSCRIPTEN_KEEPALIVE double engine_default_full_length() {
    return default_full_length(summarise_table(engine().table));
}

// The flow map of the table, RGB rows top to bottom, 320 zoom x 204 zoom
// pixels (zoom 1..4); full_length 0 takes tablepreview's default
// (engine_default_full_length); an arrow every arrow_spacing cells
// (4..64), or none (0).
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_flow_map(int zoom, double full_length, int top_down, int arrow_spacing) {
    engine_state& state = engine();
    if (!(full_length > 0)) full_length = engine_default_full_length();
    state.flow = draw_flow_map(state.table, zoom_in_range(zoom), full_length, order_of(top_down),
                               spacing_in_range(arrow_spacing));
    return state.flow.data();
}

}  // extern "C"
