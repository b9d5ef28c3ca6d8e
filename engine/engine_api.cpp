// The engine of the page: the project's own computation of a table from
// statements, the whole animation model of tablepreview and the rules the
// page shares with the programs, behind a few C functions. The page and
// the node checks call them only through one small JavaScript facade
// (engine_facade.js). It holds the tables it runs (one, or a sequence of
// tables each for its frames), one start picture in the grid and the
// buffers it hands out; the page draws what they hold.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effect.hpp"
#include "engine_state.hpp"
#include "page_rules.hpp"
#include "palette.hpp"
#include "preview_model.hpp"
#include "problem.hpp"
#include "shown_text.hpp"
#include "source_cells.hpp"
#include "start_pictures.hpp"
#include "table.hpp"

namespace {

// Pictures no larger than tablepreview takes: 64 Mi pixels, neither side
// above 65535.
constexpr long long MAX_PICTURE_PIXELS = 64ll * 1024 * 1024;
constexpr int MAX_PICTURE_SIDE = 65535;

// The longest sequence a page runs (page_rules.hpp says why).
constexpr int MOST_TABLES = MOST_PAGE_TABLES;

struct engine_state {
    // The tables it runs, in turn, each for its frames, from the first again
    // after the last, as a GIF of the sequence loops; one table alone (frames
    // 0) runs on.
    std::vector<table_entries> tables = std::vector<table_entries>(1, table_entries(static_cast<size_t>(TABLE_CELLS), 0));
    std::vector<int> frames = std::vector<int>(1, 0);
    std::string text;       // what the last computation says, lines ending in '\n'
    int warnings = 0;       // how many of its first lines are warnings
    int problem_line = 0;   // the refused statement's line of the text, from 1; 0 none
    int problem_column = -1;  // its place in that line in bytes, from 0; -1 the whole line
    std::string answer;     // the last text answer (a command, a name)
    // The start picture in the grid, rows top to bottom on screen (the
    // display's order is the same cells with the rows the other way).
    start_cells start;
    std::vector<uint8_t> start_buffer = std::vector<uint8_t>(static_cast<size_t>(TABLE_CELLS) * 4, 0);
    bool has_start = false;
    bool in_colour = false;  // the frames show the start picture's colours
    brightness_picture picture = brightness_picture(static_cast<size_t>(TABLE_CELLS), 0);
    brightness_picture scratch = brightness_picture(static_cast<size_t>(TABLE_CELLS), 0);
    colour_cells colours;
    colour_cells colour_scratch;
    int frame = 0;
    bool top_down = false;  // the order of the last restart, which the sequence's loop restarts in
    std::vector<uint8_t> indices;
    std::vector<uint8_t> pixels;
    palette palette_colours{};
    brightness_picture kept_grey;  // the start's grey while a colour GIF moves palette indices instead
    bool kept_in_colour = false;
};

engine_state& engine() {
    static engine_state state = [] {
        engine_state fresh;
        for (int32_t cell = 0; cell < TABLE_CELLS; ++cell) fresh.tables[0][static_cast<size_t>(cell)] = static_cast<uint16_t>(cell);
        return fresh;
    }();
    return state;
}

row_order order_of(int top_down) { return top_down != 0 ? row_order::top_down : row_order::bottom_up; }
offset_measure measure_of(int straight) { return straight != 0 ? offset_measure::straight : offset_measure::short_way; }

// The frames of one pass through the sequence; 0 for a table that runs on.
long sequence_frames(const engine_state& state) {
    long total = 0;
    for (int frames : state.frames) total += frames;
    return total;
}

// The step whose table makes frame `frame` + 1 from frame `frame` (from 0).
size_t step_of_frame(const engine_state& state, long frame) {
    for (size_t step = 0; step < state.frames.size(); ++step) {
        if (frame < state.frames[step]) return step;
        frame -= state.frames[step];
    }
    return state.frames.size() - 1;
}

// The table that made the frame shown (the first at frame 0).
const table_entries& running_table(const engine_state& state) {
    return state.tables[step_of_frame(state, std::max(state.frame - 1, 0))];
}

int zoom_in_range(int zoom) { return std::clamp(zoom, PAGE_MIN_ZOOM, PAGE_MAX_ZOOM); }
int spacing_in_range(int spacing) {
    return spacing <= 0 ? 0 : std::clamp(spacing, MIN_ARROW_SPACING, MAX_ARROW_SPACING);
}

// The switches in the words tablegen takes; the problem of a word it
// cannot use.
problem read_switch_words(const char* edges, const char* rounding, const char* seed, source_rules& rules) {
    problem found = read_source_switch('w', edges, rules);
    if (!found) found = read_source_switch('r', rounding, rules);
    if (!found) found = read_source_switch('s', seed, rules);
    return found;
}

// Where in the text a refused statement stands: its line (from the
// origin's " line N", as an effect file's statements have it) and the
// place in that line (the statement found in it, then its position).
void place_problem(const std::string& text, const problem& problem, engine_state& state) {
    state.problem_line = 0;
    state.problem_column = -1;
    const size_t mark = problem.origin.rfind(" line ");
    if (mark == std::string::npos) return;
    const int line = std::atoi(problem.origin.c_str() + mark + 6);
    size_t start = 0;
    for (int at = 1; at < line && start != std::string::npos; ++at) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (line < 1 || start == std::string::npos) return;
    const size_t end = std::min(text.find('\n', start), text.size());
    state.problem_line = line;
    const std::string line_text = text.substr(start, end - start);
    const size_t found = line_text.find(problem.statement);
    if (problem.position >= 0 && found != std::string::npos) {
        state.problem_column = static_cast<int>(found) + problem.position;
    }
}

// The table of compiled statements, run from now on: engine_text() gives
// their warnings and summary line as tablegen prints them. 0.
int run_table(effect& compiled, const source_rules& rules, engine_state& state) {
    state.text.clear();
    for (const effect_warning& warning : effect_warnings(compiled)) {
        state.text += warning_text(warning) + "\n";
        ++state.warnings;
    }
    source_placer placer = make_source_placer(rules);
    motion_figures figures;
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        compute_effect_row(compiled, placer, y, &table[static_cast<size_t>(y) * TABLE_WIDTH], figures);
    }
    state.tables.assign(1, std::move(table));
    state.frames.assign(1, 0);
    state.text += summary_line(placer.counts, rules.edges, figures);
    return 0;
}


// The start picture from the grid's cells (rows top to bottom): the
// buffer's grey, and its colours when there are any.
void use_start_cells(engine_state& state, start_cells cells) {
    state.start = std::move(cells);
    state.has_start = true;
    state.in_colour = state.in_colour && !state.start.colour.empty();
}

// Rows of a grid picture the other way up: the display's order from the
// screen's and back.
template <typename Cells>
Cells flipped_rows(const Cells& cells, size_t cell_size) {
    Cells out(cells.size());
    const size_t row = static_cast<size_t>(TABLE_WIDTH) * cell_size;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        std::memcpy(&out[static_cast<size_t>(y) * row], &cells[static_cast<size_t>(TABLE_HEIGHT - 1 - y) * row], row);
    }
    return out;
}

// A picture file read by the programs' own readers from the page's side:
// each read asks the script for the next bytes of the file (a worker reads
// them from the dropped file as they are needed), so that the file is
// never held whole and the readers' own bounds decide how much of it is
// read.
EM_JS(int, read_picture_slice, (double offset, uint8_t* buffer, int length), {
  return Module.readPictureSlice(offset, buffer, length);
});

struct picture_source {
    long long offset = 0;
};

ssize_t read_picture_bytes(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<picture_source*>(cookie);
    const int length = static_cast<int>(std::min<size_t>(size, 1u << 20));
    const int got = read_picture_slice(static_cast<double>(source->offset), reinterpret_cast<uint8_t*>(buffer), length);
    if (got < 0) return -1;
    source->offset += got;
    return got;
}

int seek_picture_bytes(void* cookie, off_t* offset, int whence) {
    auto* source = static_cast<picture_source*>(cookie);
    if (whence == SEEK_SET) {
        source->offset = *offset;
    } else if (whence == SEEK_CUR) {
        source->offset += *offset;
    } else {
        return -1;
    }
    *offset = static_cast<off_t>(source->offset);
    return 0;
}

// Names one to a line.
std::vector<std::string> names_of(const char* taken) {
    std::vector<std::string> names;
    for (const char* at = taken; *at != '\0';) {
        const char* end = std::strchr(at, '\n');
        if (end == nullptr) end = at + std::strlen(at);
        names.emplace_back(at, end);
        at = *end == '\n' ? end + 1 : end;
    }
    return names;
}

}  // namespace

// ---- for the engine's other files (engine_state.hpp) ----

void run_engine_table(table_entries table) {
    engine_state& state = engine();
    state.tables.assign(1, std::move(table));
    state.frames.assign(1, 0);
}

const table_entries& engine_running_table() { return running_table(engine()); }

const brightness_picture& engine_picture() { return engine().picture; }
bool engine_burning() { return !engine().has_start; }
const std::vector<table_entries>& engine_tables() { return engine().tables; }

// tablepreview's palette of the start picture's colours for a colour GIF,
// made from its cells in the frames' order (row 0 first, or the top row
// with top_down) as tablepreview reads them: the start becomes its palette
// indices, which the animation moves as it moves grey, until
// end_colour_indices(). False, and nothing changed, for a start picture
// without colours or one that gives no palette.
bool start_colour_indices(bool top_down, bool keep_black, palette& colours) {
    engine_state& state = engine();
    if (!state.has_start || state.start.colour.empty()) return false;
    quantised_picture quantised;
    const colour_cells cells = top_down ? state.start.colour : flipped_rows(state.start.colour, 3);
    if (quantise_colours(cells, keep_black, palette_choice{}, quantised)) return false;
    colours = quantised.colours;
    state.kept_grey = std::move(state.start.grey);
    state.kept_in_colour = state.in_colour;
    state.start.grey = top_down ? quantised.indices : flipped_rows(quantised.indices, 1);
    state.in_colour = false;
    return true;
}
void end_colour_indices() {
    engine_state& state = engine();
    state.start.grey = std::move(state.kept_grey);
    state.in_colour = state.kept_in_colour;
}

extern "C" {

// The sizes and limits the page shows and keeps, as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* engine_limits() {
    engine_state& state = engine();
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"width\":%d,\"height\":%d,\"cells\":%d,\"tableBytes\":%d,\"minZoom\":%d,\"maxZoom\":%d,"
                  "\"minFps\":%d,\"maxFps\":%d,\"effectBytes\":%zu,\"pictureSide\":%d,\"picturePixels\":%lld}",
                  TABLE_WIDTH, TABLE_HEIGHT, TABLE_CELLS, TABLE_CELLS * 2, PAGE_MIN_ZOOM, PAGE_MAX_ZOOM, PAGE_MIN_FPS,
                  PAGE_MAX_FPS, MAX_EFFECT_FILE, MAX_PICTURE_SIDE, MAX_PICTURE_PIXELS);
    state.answer = text;
    return state.answer.c_str();
}

// The table that made the frame shown (the first of a sequence at frame
// 0): TABLE_CELLS entries in file order.
EMSCRIPTEN_KEEPALIVE const uint16_t* engine_table() { return running_table(engine()).data(); }

// From now on the engine runs `count` tables (1 to MOST_TABLES), each the
// identity until written through engine_sequence_table() and running on
// until engine_set_step_frames() gives its frames: 0 when it runs them, 1
// for a count it cannot.
EMSCRIPTEN_KEEPALIVE int engine_set_sequence(int count) {
    if (count < 1 || count > MOST_TABLES) return 1;
    engine_state& state = engine();
    table_entries identity(static_cast<size_t>(TABLE_CELLS));
    for (size_t cell = 0; cell < identity.size(); ++cell) identity[cell] = static_cast<uint16_t>(cell);
    state.tables.assign(static_cast<size_t>(count), identity);
    state.frames.assign(static_cast<size_t>(count), 0);
    return 0;
}
// Table `step` of the sequence, to be written (TABLE_CELLS entries); null
// for a step there is not.
EMSCRIPTEN_KEEPALIVE uint16_t* engine_sequence_table(int step) {
    engine_state& state = engine();
    if (step < 0 || static_cast<size_t>(step) >= state.tables.size()) return nullptr;
    return state.tables[static_cast<size_t>(step)].data();
}
// The frames table `step` runs for before the next takes over, 1 to
// 1000 as tablepreview's -f takes them; 0 when a table alone runs on.
EMSCRIPTEN_KEEPALIVE void engine_set_step_frames(int step, int frames) {
    engine_state& state = engine();
    if (step < 0 || static_cast<size_t>(step) >= state.frames.size()) return;
    state.frames[static_cast<size_t>(step)] = state.tables.size() == 1 ? std::max(frames, 0) : std::clamp(frames, 1, 1000);
}
// The step (from 0) whose table made the frame shown.
EMSCRIPTEN_KEEPALIVE int engine_running_step() {
    const engine_state& state = engine();
    return static_cast<int>(step_of_frame(state, std::max(state.frame - 1, 0)));
}

// Computes the table of the statements in `text` (split as tablegen
// splits them: by lines, each "ORIGIN line N", when by_line, as for -f
// ORIGIN; else all from ORIGIN, as one -e) with the words of -w, -r and
// -s. 0 when the table was made; 1, and the table left as it was, when
// the text, the statements or a word cannot be used. engine_text() then
// says what tablegen says for the same run, but for the lines of writing
// a file: its warnings and summary line, or its problem lines; an effect
// file's text over 64 KiB is refused with tablegen's line for it.
EMSCRIPTEN_KEEPALIVE int engine_compute_table(const char* text, const char* origin, int by_line, const char* edges,
                                              const char* rounding, const char* seed) {
    engine_state& state = engine();
    state.warnings = 0;
    state.problem_line = 0;
    state.problem_column = -1;
    if (by_line != 0 && std::strlen(text) > MAX_EFFECT_FILE) {
        state.text = problem_message(effect_file_too_large(origin));
        return 1;
    }
    problem found = text_problem(text, origin, by_line != 0);
    if (!found) {
        source_rules rules;
        found = read_switch_words(edges, rounding, seed, rules);
        if (found) {
            state.text = problem_message(found);
            return 1;
        }
        const effect_handle compiled = compile_effect(split_statements(text, origin, by_line != 0), rules.seed, found);
        if (compiled != nullptr) return run_table(*compiled, rules, state);
    }
    // tablegen's lines for the refused statement, and its place in the text.
    state.text = problem_message(found);
    place_problem(text, found, state);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* engine_text() { return engine().text.c_str(); }
// How many of engine_text()'s first lines are warnings.
EMSCRIPTEN_KEEPALIVE int engine_warning_count() { return engine().warnings; }
// The line of the text (from 1) that the last refusal names, 0 for none;
// and the place in it in bytes (from 0), -1 for the whole line.
EMSCRIPTEN_KEEPALIVE int engine_problem_line() { return engine().problem_line; }
EMSCRIPTEN_KEEPALIVE int engine_problem_column() { return engine().problem_column; }

// The tablegen command that makes the table of these statements (see
// tablegen_command); effect_file empty for -e.
EMSCRIPTEN_KEEPALIVE const char* engine_command(const char* text, const char* effect_file, const char* edges,
                                                const char* rounding, const char* seed, const char* output) {
    engine_state& state = engine();
    state.answer = tablegen_command(tablegen_run{text, effect_file, edges, rounding, seed, output});
    return state.answer.c_str();
}

// The table's name for statements from this effect file ("" for -e).
EMSCRIPTEN_KEEPALIVE const char* engine_table_name(const char* effect_file) {
    engine_state& state = engine();
    state.answer = table_name_for_effect(effect_file);
    return state.answer.c_str();
}

// The name the statements of a table download as.
EMSCRIPTEN_KEEPALIVE const char* engine_effect_name(const char* table_name) {
    engine_state& state = engine();
    state.answer = effect_name_for_table(table_name);
    return state.answer.c_str();
}

// The name of the engine's table (or of the table whose bytes `table`
// holds, when not null) as made from statements of this effect file (""
// for -e), none of the names in `taken` (one to a line).
EMSCRIPTEN_KEEPALIVE const char* engine_made_table_name(const char* effect_file, const char* taken,
                                                        const uint8_t* table) {
    engine_state& state = engine();
    std::vector<uint8_t> bytes(static_cast<size_t>(TABLE_CELLS) * 2);
    if (table != nullptr) {
        std::copy_n(table, bytes.size(), bytes.begin());
    } else {
        const table_entries& running = running_table(state);
        for (size_t i = 0; i < running.size(); ++i) store_entry_bytes(&bytes[2 * i], running[i]);
    }
    state.answer = made_table_name(effect_file, bytes.data(), bytes.size(), names_of(taken));
    return state.answer.c_str();
}

// `wanted`, or the first free NAME-N.tab, none of the names in `taken`
// (one to a line).
EMSCRIPTEN_KEEPALIVE const char* engine_free_table_name(const char* wanted, const char* taken) {
    engine_state& state = engine();
    state.answer = free_table_name(wanted, names_of(taken));
    return state.answer.c_str();
}

// Reads a start picture, PNG or JPEG, with the programs' readers (their
// limits and their grey and colours), from the bytes the script's
// Module.readPictureSlice(offset, pointer, length) gives: 0 when it became
// the start picture (its colours kept), else 1 and engine_text() says why
// as tablepreview does: "no readable PNG (...)". It covers the grid, as
// tablepreview's and tablemath's -g cover, or with `fit` nonzero fits
// inside it (-g fit).
EMSCRIPTEN_KEEPALIVE int engine_read_picture(int fit) {
    engine_state& state = engine();
    picture_source source;
    FILE* file = fopencookie(&source, "rb", cookie_io_functions_t{read_picture_bytes, nullptr, seek_picture_bytes, nullptr});
    start_picture picture;
    picture.colour = true;
    picture.fitting = fit != 0 ? frame_fitting::fit : frame_fitting::cover;
    problem found;
    if (file != nullptr) {
        found = read_start_picture_file(file, row_order::top_down, picture);
        std::fclose(file);
    } else {
        found = picture_problem(problem_kind::picture_unreadable, picture_kind::png);
        found.detail = "no memory";
    }
    if (found) {
        state.text = picture_problem_words(found).substr(3);  // the page says "NAME is " before it
        return 1;
    }
    use_start_cells(state, std::move(picture.cells));
    return 0;
}

// A buffer of TABLE_CELLS grey bytes and then TABLE_CELLS RGB triples,
// rows top to bottom, for a start picture already in the grid; then
// engine_use_start_cells(colour): 0 takes the grey alone.
EMSCRIPTEN_KEEPALIVE uint8_t* engine_start_cells_buffer() { return engine().start_buffer.data(); }
EMSCRIPTEN_KEEPALIVE void engine_use_start_cells(int colour) {
    engine_state& state = engine();
    const auto cells = state.start_buffer.begin();
    start_cells start{brightness_picture(cells, cells + TABLE_CELLS), colour_cells()};
    if (colour != 0) start.colour.assign(cells + TABLE_CELLS, cells + TABLE_CELLS * 4);
    use_start_cells(state, std::move(start));
}

// The start picture's cells as engine_start_cells_buffer() takes them
// (the colours black when it has none); null without a start picture.
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_start_cells() {
    engine_state& state = engine();
    if (!state.has_start) return nullptr;
    std::fill(state.start_buffer.begin(), state.start_buffer.end(), 0);
    std::copy(state.start.grey.begin(), state.start.grey.end(), state.start_buffer.begin());
    std::copy(state.start.colour.begin(), state.start.colour.end(), state.start_buffer.begin() + TABLE_CELLS);
    return state.start_buffer.data();
}

// From now on the animation starts from the start picture (1) or burns
// (0, the picture kept for later).
EMSCRIPTEN_KEEPALIVE void engine_use_start_picture(int use) {
    engine_state& state = engine();
    state.has_start = use != 0 && !state.start.grey.empty();
}

// The frames show the start picture's colours (1), or its grey (0);
// 1 when they now do.
EMSCRIPTEN_KEEPALIVE int engine_show_colour(int colour) {
    engine_state& state = engine();
    state.in_colour = colour != 0 && state.has_start && !state.start.colour.empty();
    return state.in_colour ? 1 : 0;
}

// Frame 0: black, or the start picture standing upright in the given order.
EMSCRIPTEN_KEEPALIVE void engine_restart(int top_down) {
    engine_state& state = engine();
    state.frame = 0;
    state.top_down = top_down != 0;
    state.scratch.assign(static_cast<size_t>(TABLE_CELLS), 0);
    if (!state.has_start) {
        state.picture.assign(static_cast<size_t>(TABLE_CELLS), 0);
        state.colours.clear();
        return;
    }
    state.picture = top_down != 0 ? state.start.grey : flipped_rows(state.start.grey, 1);
    if (state.in_colour) {
        state.colours = top_down != 0 ? state.start.colour : flipped_rows(state.start.colour, 3);
        state.colour_scratch.assign(state.colours.size(), 0);
    } else {
        state.colours.clear();
    }
}

// Steps the animation `count` frames; the number of the frame it is at.
// Each frame is made by the table of its step, from the picture the step
// before left; after a sequence's last frame the next is its first again,
// from the start, as a GIF of it loops.
EMSCRIPTEN_KEEPALIVE int engine_step(int count) {
    engine_state& state = engine();
    const long total = sequence_frames(state);
    for (int i = 0; i < count; ++i) {
        if (total > 0 && state.frame >= total) engine_restart(state.top_down ? 1 : 0);
        const table_entries& table = state.tables[step_of_frame(state, state.frame)];
        step_animation(table, state.picture, state.scratch, state.frame, !state.has_start);
        if (!state.colours.empty()) {
            move_colours(table, state.colours, state.colour_scratch);
            state.colours.swap(state.colour_scratch);
        }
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

// The current frame in RGB, rows top to bottom on screen, each cell zoom
// x zoom pixels: through the palette, or in the start picture's colours
// when the frames show them (tablepreview -s -c draws the same pixels).
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_frame_rgb(int zoom, int top_down) {
    engine_state& state = engine();
    const int size = zoom_in_range(zoom);
    const palette colours = state.has_start ? grey_palette() : fire_palette();
    state.pixels = zoom_colours(state.colours.empty() ? through_palette(state.picture, colours) : state.colours, size,
                                order_of(top_down));
    return state.pixels.data();
}

// The palette of the frames, 256 RGB triples: fire while burning, grey
// from a start picture.
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_palette() {
    engine_state& state = engine();
    state.palette_colours = state.has_start ? grey_palette() : fire_palette();
    return state.palette_colours[0].data();
}

// The full-colour length tablepreview takes for the running table when -n
// is not given, in cells: the offset that 95 % of the cells do not exceed,
// at least 1, measured the short way round the edges (0) or straight
// across the grid (1, tablepreview -m).
EMSCRIPTEN_KEEPALIVE double engine_default_full_length(int straight) {
    return default_full_length(summarise_table(running_table(engine()), measure_of(straight)));
}

// The full-colour length of the text as tablepreview's -n reads it (a
// whole number of cells from 1 to 400), or 0 and engine_text() holds the
// line tablepreview prints for it (without "*** ").
EMSCRIPTEN_KEEPALIVE double engine_read_full_length(const char* text) {
    engine_state& state = engine();
    double length = 0;
    if (read_full_length(text, length)) return length;
    state.text = full_length_refusal(shown_text(text));
    return 0;
}

// The flow map of the running table, RGB rows top to bottom, 320 zoom x
// 204 zoom pixels (zoom 1..4); full_length 0 takes tablepreview's default
// (engine_default_full_length); an arrow every arrow_spacing cells
// (4..64), or none (0); offsets measured the short way (0) or straight (1).
EMSCRIPTEN_KEEPALIVE const uint8_t* engine_flow_map(int zoom, double full_length, int top_down, int arrow_spacing,
                                                    int straight) {
    engine_state& state = engine();
    if (!(full_length > 0)) full_length = engine_default_full_length(straight);
    state.pixels = draw_flow_map(running_table(state), zoom_in_range(zoom), full_length, order_of(top_down),
                                 spacing_in_range(arrow_spacing), measure_of(straight));
    return state.pixels.data();
}

}  // extern "C"
