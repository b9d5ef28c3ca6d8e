// The chain of operations on the page's table: tablemath's operations,
// one step after another, each on the table the step before made and,
// for then, blend and mask, on a second table (a word such as fold-x, or
// statements or a generator that the script makes first), by the same
// core functions as tablemath, in the grid as tablemath brings its
// inputs there. Each table gets its name by the hash rule of the page's
// other names, and the chain's shell script, a line per program, makes
// them all as the page does: the source's line, each second table's, each
// step's tablemath line. The table each step makes runs from then on.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "grid_fitting.hpp"
#include "operation_words.hpp"
#include "page_rules.hpp"
#include "problem.hpp"
#include "shown_text.hpp"
#include "source_cells.hpp"
#include "table_algebra.hpp"
#include "table_words.hpp"

namespace {

struct named_table {
    table_entries entries;
    std::string name;
};

struct chain_state {
    named_table current;              // the table the next step works on
    named_table operand;              // a two-table step's second table
    bool operand_is_word = false;     // a word tablemath reads itself: no file, no line
    std::vector<std::string> lines;   // the script, a line per program
    std::vector<std::string> taken;   // files the page read or was made from
    std::vector<uint8_t> mask = std::vector<uint8_t>(static_cast<size_t>(TABLE_CELLS), 0);  // grey, rows top first
    std::string text;     // why a step was refused
    std::string control;  // the step's control that holds the fault
    std::string answer;   // the last text answer
};

chain_state& chain() {
    static chain_state state;
    return state;
}

std::vector<std::string> names_of(const char* lines) {
    std::vector<std::string> names;
    for (const char* at = lines; *at != '\0';) {
        const char* end = std::strchr(at, '\n');
        if (end == nullptr) end = at + std::strlen(at);
        names.emplace_back(at, end);
        at = *end == '\n' ? end + 1 : end;
    }
    return names;
}

// A name as a word of a command line: never taken for a switch.
std::string file_word(const std::string& name) { return name[0] == '-' ? "./" + name : name; }

std::string command_of(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + shell_word(word);
    return command;
}

void add_line(const std::string& line) {
    std::vector<std::string>& lines = chain().lines;
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

// The name of a table a step made: the operation's word and the table's
// hash, none of the page's files and neither of the step's inputs, so
// that tablemath never writes over what it reads.
std::string step_output_name(const char* word, const table_entries& table) {
    std::vector<uint8_t> bytes(table.size() * 2);
    for (size_t i = 0; i < table.size(); ++i) store_entry_bytes(&bytes[2 * i], table[i]);
    std::vector<std::string> taken = chain().taken;
    taken.push_back(chain().current.name);
    taken.push_back(chain().operand.name);
    return free_table_name(std::string(word) + "-" + fnv1a_hex(bytes.data(), bytes.size()) + ".tab", taken);
}

bool refuse(const char* control, const problem& found) {
    chain().control = control;
    chain().text = problem_message(found);
    return false;
}

// What a step is given, read as tablemath reads its words.
struct step_request {
    std::string word;
    source_rules rules;
    bool soft = false;
    bool file_order = false;
    frame_fitting fitting = frame_fitting::cover;  // how the page read the mask's picture
    int times = 1;
    mirror_axis axis = mirror_axis::x;
    int dx = 0, dy = 0;
    decimal_number factor{1, 1};
    decimal_number share{50, 1};
    std::string picture;
};

// The words each operation takes before its tables, and whether it takes a second table.
bool read_step_words(step_request& request, const char* first, const char* second) {
    const std::string& word = request.word;
    problem found;
    const char* control = "first";
    if (word == "repeat") found = read_repeat_count(first, request.times);
    if (word == "mirror") found = read_mirror_axis(first, request.axis);
    if (word == "scale") found = read_scale_factor(first, request.factor);
    if (word == "blend") found = read_blend_share(first, request.share);
    if (word == "shift") {
        found = read_shift_columns(first, request.dx);
        if (!found) {
            control = "second";
            found = read_shift_rows(second, request.dy);
        }
    }
    return !found || refuse(control, found);
}

bool takes_operand(const std::string& word) { return word == "then" || word == "blend" || word == "mask"; }

// The fitting of a mask's picture, as tablemath's -g reads it.
bool read_fitting(step_request& request, const char* fitting) {
    if (std::strcmp(fitting, "cover") == 0 || std::strcmp(fitting, "fit") == 0) {
        request.fitting = fitting[0] == 'c' ? frame_fitting::cover : frame_fitting::fit;
        return true;
    }
    problem found;
    found.kind = problem_kind::math_fitting_word;
    found.word = fitting;
    return refuse("fitting", found);
}

bool read_step(step_request& request, const char* word, const char* first, const char* second, const char* edges,
               const char* seed, int file_order, const char* fitting) {
    chain().text.clear();
    chain().control.clear();
    request.word = word;
    static const char* const OPERATIONS[] = {"then", "repeat", "invert", "mirror", "shift", "scale", "blend", "mask"};
    if (std::find_if(std::begin(OPERATIONS), std::end(OPERATIONS),
                     [&](const char* known) { return request.word == known; }) == std::end(OPERATIONS)) {
        problem found;
        found.kind = problem_kind::math_unknown_operation;
        found.word = word;
        found.detail = "then, repeat, invert, mirror, shift, scale, blend or mask";
        return refuse("operation", found);
    }
    if (const problem found = read_source_switch('w', edges, request.rules)) return refuse("edges", found);
    if (request.word == "mask") {
        request.soft = seed[0] != '\0';
        if (const problem found = request.soft ? read_source_switch('s', seed, request.rules) : no_problem()) {
            return refuse("seed", found);
        }
        request.file_order = file_order != 0;
        if (!read_fitting(request, fitting)) return false;
        request.picture = first;
        if (request.picture.empty()) {
            problem found;
            found.kind = problem_kind::page_mask_without_picture;
            return refuse("picture", found);
        }
        return true;
    }
    return read_step_words(request, first, second);
}

// The mask's grey in file order: as tablemath reads the picture, upright
// on the display, or with -t its top row first.
std::vector<uint8_t> mask_grey(bool file_order) {
    const std::vector<uint8_t>& top_first = chain().mask;
    if (file_order) return top_first;
    std::vector<uint8_t> grey(top_first.size());
    const size_t row = static_cast<size_t>(TABLE_WIDTH);
    for (size_t y = 0; y < static_cast<size_t>(TABLE_HEIGHT); ++y) {
        std::copy_n(&top_first[(static_cast<size_t>(TABLE_HEIGHT) - 1 - y) * row], row, &grey[y * row]);
    }
    return grey;
}

// The operation on the tables, as tablemath does it on tables it read:
// then composes them as they come; the others take them into the grid
// by the edge rule first, with the marks of the cells it decided.
table_entries step_table(const step_request& request) {
    const edge_rule rule = request.rules.edges;
    table_entries a = chain().current.entries, b = chain().operand.entries;
    const std::string& word = request.word;
    long decided = 0, rounded = 0;
    if (word == "then") {
        table_composer composer;
        composer.rule = rule;
        compose_next(composer, a);
        // The identity's frame changes nothing: tablemath leaves it out.
        if (!(chain().operand_is_word && chain().operand.name == "identity")) compose_next(composer, b);
        return composed_table(composer, decided, rounded);
    }
    edge_marks a_marks, b_marks;
    bring_into_grid(a, rule, &a_marks);
    if (takes_operand(word)) bring_into_grid(b, rule, &b_marks);
    if (word == "repeat") {
        int compositions = 0;
        return repeat_table(a, request.times, compositions, &a_marks, &decided);
    }
    if (word == "invert") {
        inversion_figures figures;
        return invert_table(a, rule, figures, &a_marks);
    }
    if (word == "mirror") {
        mirror_in_place(a, request.axis, &a_marks);
        return a;
    }
    if (word == "shift") return shift_table(a, request.dx, request.dy, rule, decided, &a_marks);
    if (word == "scale") return scale_table(a, request.factor, rule, decided, &a_marks);
    if (word == "blend") return blend_tables(a, b, request.share, rule, decided, &a_marks, &b_marks);
    long from_a = 0;
    mask_in_place(a, b, mask_grey(request.file_order), request.soft, request.rules.seed, from_a, &a_marks, &b_marks);
    return a;
}

// The step's tablemath line: its switches, the operation and its words,
// the tables and the output.
std::string step_line(const step_request& request, const char* first, const char* second, const char* seed,
                      const std::string& output) {
    std::vector<std::string> words{"tablemath"};
    if (request.rules.edges != edge_rule::wrap) words.insert(words.end(), {"-w", edge_rule_word(request.rules.edges)});
    if (request.soft) words.insert(words.end(), {"-s", seed});
    if (request.file_order) words.emplace_back("-t");
    if (request.word == "mask" && request.fitting == frame_fitting::fit) words.insert(words.end(), {"-g", "fit"});
    const bool then = request.word == "then";
    if (then) words.insert(words.end(), {"-o", file_word(output)});
    words.push_back(request.word);
    if (request.word == "mask") words.push_back(file_word(request.picture));
    else if (request.word == "shift") words.insert(words.end(), {first, second});
    else if (request.word != "then" && request.word != "invert") words.emplace_back(first);
    words.push_back(file_word(chain().current.name));
    if (takes_operand(request.word)) words.push_back(chain().operand_is_word ? chain().operand.name : file_word(chain().operand.name));
    if (!then) words.push_back(file_word(output));
    return command_of(words);
}

}  // namespace

extern "C" {

// The chain starts from the engine's running table, named `name`, which
// `command` makes ("" for a file the page read: the script reads it as it
// is); `taken` names the page's files, one a line, which no table of the
// chain may be named.
EMSCRIPTEN_KEEPALIVE void engine_chain_start(const char* name, const char* command, const char* taken) {
    chain_state& state = chain();
    state.current = {engine_running_table(), name};
    state.operand = {};
    state.operand_is_word = false;
    state.lines.clear();
    state.taken = names_of(taken);
    add_line(command);
}

// The next two-table step's second table: the table a word stands for
// (identity, flip-x, fold-xy, ...), which tablemath reads itself; 1 for
// a word that stands for none.
EMSCRIPTEN_KEEPALIVE int engine_chain_operand_word(const char* word) {
    chain_state& state = chain();
    state.operand_is_word = table_of_word(word, state.operand.entries);
    state.operand.name = word;
    return state.operand_is_word ? 0 : 1;
}

// ... or the engine's running table, just made by statements or a
// generator, named `name`, which `command` makes.
EMSCRIPTEN_KEEPALIVE void engine_chain_operand(const char* name, const char* command) {
    chain_state& state = chain();
    state.operand = {engine_running_table(), name};
    state.operand_is_word = false;
    add_line(command);
}

// The grey of the next mask's picture, TABLE_CELLS bytes, rows top first
// as the page reads pictures.
EMSCRIPTEN_KEEPALIVE uint8_t* engine_chain_mask_buffer() { return chain().mask.data(); }

// The step `word` on the chain's table (and the second table for then,
// blend and mask), with its words as tablemath takes them: repeat's
// count, mirror's axis, shift's columns and rows, scale's factor or
// blend's share (first, second); mask's picture's name (first), its seed
// ("" for a hard mask, -s), the picture's rows in file order (-t) and how
// the page brought it to the grid (`fitting`, -g: cover or fit);
// the edge rule of -w. 0 when made: the engine runs its table from now
// on and the script has its line; else 1, engine_chain_text() says why as
// tablemath would, and engine_chain_control() names the word at fault
// ("operation", "first", "second", "edges", "seed", "fitting", "picture").
EMSCRIPTEN_KEEPALIVE int engine_chain_step(const char* word, const char* first, const char* second,
                                           const char* edges, const char* seed, int file_order, const char* fitting) {
    step_request request;
    if (!read_step(request, word, first, second, edges, seed, file_order, fitting)) return 1;
    table_entries made = step_table(request);
    const std::string output = step_output_name(word, made);
    add_line(step_line(request, first, second, seed, output));
    chain().current = {made, output};
    run_engine_table(std::move(made));
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* engine_chain_text() { return chain().text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* engine_chain_control() { return chain().control.c_str(); }
// The name of the chain's table so far.
EMSCRIPTEN_KEEPALIVE const char* engine_chain_name() { return chain().current.name.c_str(); }

// The chain's script: a line per program, each but the last ending in
// " &&", so that it stops at the first that fails.
EMSCRIPTEN_KEEPALIVE const char* engine_chain_script() {
    chain_state& state = chain();
    state.answer.clear();
    for (const std::string& line : state.lines) state.answer += (state.answer.empty() ? "" : " &&\n") + line;
    return state.answer.c_str();
}

// The period of the running table, named `name`, in tablemath period's
// lines.
EMSCRIPTEN_KEEPALIVE const char* engine_period_lines(const char* name) {
    const table_period period = period_of(engine_running_table());
    const auto frames = [](const std::string& count) { return count + (count == "1" ? " frame\n" : " frames\n"); };
    std::string& lines = chain().answer;
    lines = "Period of " + shown_text(name) + "\n";
    lines += "Lead-in: " + frames(period.lead_in);
    lines += "Cycle: " + frames(period.cycle);
    lines += "Cycles of the cells: " + std::to_string(period.cycles) + ", holding " +
             std::to_string(period.cells_on_cycles) + " of " + std::to_string(TABLE_CELLS) + " cells, the longest " +
             std::to_string(period.longest_cycle) + (period.longest_cycle == 1 ? " cell" : " cells") + " long\n";
    return lines.c_str();
}

// The most frames tablepreview's -f gives one table.
constexpr int MOST_PREVIEW_FRAMES = 1000;

// The tablepreview line that makes the animation shown of the table
// `table`: `frames` frames (tablepreview's default when it takes no
// such -f), at zoom 1 to 4
// and `fps` frames a second, from the start picture `picture` ("": it
// burns) in its colours or grey, row 0 at the top or the bottom, into
// `output`.
EMSCRIPTEN_KEEPALIVE const char* engine_preview_command(const char* table, int frames, int zoom, int fps,
                                                        const char* picture, int colour, int top_down,
                                                        const char* output) {
    std::vector<std::string> words{"tablepreview"};
    if (frames > 0 && frames <= MOST_PREVIEW_FRAMES) words.push_back("-f" + std::to_string(frames));
    words.push_back("-z" + std::to_string(std::clamp(zoom, PAGE_MIN_ZOOM, PAGE_MAX_ZOOM)));
    words.push_back("-r" + std::to_string(std::clamp(fps, PAGE_MIN_FPS, PAGE_MAX_FPS)));
    // -i- would read standard input: a picture called "-" is ./-.
    if (picture[0] != '\0') words.push_back(std::string("-i") + (std::strcmp(picture, "-") == 0 ? "./-" : picture));
    if (picture[0] != '\0' && colour != 0) words.emplace_back("-c");
    if (top_down != 0) words.emplace_back("-t");
    words.insert(words.end(), {file_word(table), file_word(output)});
    chain().answer = command_of(words);
    return chain().answer.c_str();
}

}  // extern "C"
