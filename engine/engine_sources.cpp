// The page's sources of a table beside its statements: the three
// generators with their numbers and switches, and a field file of another
// tool (numpy, optical flow, an ST map, a displacement map), each made by
// the same C++ as its program (the core's generator tables, tableconvert's
// readers), with the command line that makes the same table. A source
// that cannot be made leaves the engine's table as it was and says which
// control holds the fault (engine_source_control) and what the program
// would say (engine_source_text).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "file_names.hpp"
#include "formats.hpp"
#include "generator_tables.hpp"
#include "numbers.hpp"
#include "page_rules.hpp"
#include "problem.hpp"
#include "shown_text.hpp"
#include "source_cells.hpp"

namespace {

// tableconvert reads no larger file: a float64 field is about 1 MB.
constexpr size_t MAX_FIELD_BYTES = 16u << 20;

struct source_answers {
    std::string text;     // the program's lines: a refusal, or what it says of the table made
    std::string control;  // the control that holds a refusal's fault, or ""
    std::string answer;   // the last text answer (a command, a name)
    std::vector<uint8_t> field;  // the bytes of the field file, handed over by the script
};

source_answers& answers() {
    static source_answers state;
    return state;
}

bool refuse(const char* control, const std::string& line) {
    answers().control = control;
    answers().text = line;
    return false;
}

bool refuse(const char* control, const problem& found) { return refuse(control, problem_message(found)); }

// A whole number of a control from low to high, or the refusal that names it.
bool read_control_number(const char* control, const char* text, long long low, long long high, long long& value) {
    if (read_whole_number(text, low, high, value)) return true;
    problem found;
    found.kind = problem_kind::page_number_refused;
    found.role = control;
    found.word = text;
    found.number = low;
    found.limit = high;
    return refuse(control, found);
}

// -w, -r and -s as tablegen and tableconvert read them, each refusal its
// program's line.
bool read_switches(const char* edges, const char* rounding, const char* seed, source_rules& rules) {
    const struct {
        char letter;
        const char* word;
        const char* control;
    } switches[] = {{'w', edges, "edges"}, {'r', rounding, "rounding"}, {'s', seed, "seed"}};
    for (const auto& s : switches) {
        if (const problem found = read_source_switch(s.letter, s.word, rules)) return refuse(s.control, found);
    }
    return true;
}

// What the generators are given, read as the page's controls take it.
struct generator_run {
    char kind = 's';  // 's' spacegen, 'm' smokegen, 'h' hurricanegen
    long long speed = DEFAULT_SPEED;
    long long randomness = DEFAULT_RANDOMNESS;
    hurricane_switches hurricane;
};

bool read_generator(int kind, const char* speed, const char* randomness, int reverse, int slow_x, int slow_y,
                    const char* column, const char* row, generator_run& run) {
    answers().control.clear();
    answers().text.clear();
    run.kind = static_cast<char>(kind);
    if (run.kind != 's' && run.kind != 'm' && run.kind != 'h') return refuse("kind", "*** No such generator\n");
    long long x = DEFAULT_CENTER_X, y = DEFAULT_CENTER_Y;
    if (!read_control_number("speed", speed, MIN_SPEED, MAX_SPEED, run.speed) ||
        !read_control_number("randomness", randomness, MIN_RANDOMNESS, MAX_RANDOMNESS, run.randomness)) {
        return false;
    }
    if (run.kind == 'h' && (!read_control_number("column", column, 0, TABLE_WIDTH - 1, x) ||
                            !read_control_number("row", row, 0, TABLE_HEIGHT - 1, y))) {
        return false;
    }
    run.hurricane = hurricane_switches{slow_x != 0, slow_y != 0, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                       reverse != 0};
    return true;
}

// The words of the generator's command line, its output among them.
std::vector<std::string> generator_words(const generator_run& run, const std::string& output) {
    const std::string speed = std::to_string(run.speed), randomness = std::to_string(run.randomness);
    const hurricane_switches& h = run.hurricane;
    if (run.kind == 's') {
        std::vector<std::string> words{"spacegen", output, speed, randomness};
        if (h.reverse) words.emplace_back("r");
        return words;
    }
    if (run.kind == 'm') return {"smokegen", output, speed, randomness};
    std::vector<std::string> words{"hurricanegen", std::string("-s") + (h.slow_x ? "x" : "") + (h.slow_y ? "y" : ""),
                                   "-c" + std::to_string(h.center_x) + ":" + std::to_string(h.center_y)};
    if (h.reverse) words.emplace_back("-r");
    words.insert(words.end(), {output, speed, randomness});
    return words;
}

std::string command_of(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + shell_word(word);
    return command;
}

// A name as a word of a command line: never taken for a switch.
std::string file_word(const std::string& name) { return name[0] == '-' ? "./" + name : name; }

// The settings of a field as tableconvert reads them, its scale read as
// its -d reads it: a plain decimal number, no sign.
bool read_field_settings(int displacement, const char* scale, int file_order, const char* edges, const char* rounding,
                         const char* seed, source_rules& rules, format_choices& choices) {
    answers().control.clear();
    answers().text.clear();
    if (!read_switches(edges, rounding, seed, rules)) return false;
    choices.file_order = file_order != 0;
    choices.rounding = rules.rounding;
    if (displacement == 0) return true;
    const problem found = read_displacement_scale(scale, choices.displacement_scale);
    return !found || refuse("scale", found);
}

// What tableconvert says of the table it made: the cells its rules decided.
std::string counts_line(const source_counts& counts, edge_rule edges) {
    std::string line = "Cells rounded: " + std::to_string(counts.rounded) + ", wrapped: " +
                       std::to_string(counts.wrapped) + ", clamped: " + std::to_string(counts.clamped) +
                       ", not finite: " + std::to_string(counts.not_finite);
    if (edges == edge_rule::zero) line += ", sent to cell 0: " + std::to_string(counts.zeroed);
    if (edges == edge_rule::self) line += ", kept in place: " + std::to_string(counts.kept_self);
    return line + "\n";
}

std::string without_extension(const std::string& name) {
    return name.substr(0, name.size() - extension_of(name).size());
}

}  // namespace

extern "C" {

// The line tablegen prints for a word of -w, -r or -s (letter) it cannot
// use; "" for a word it takes.
EMSCRIPTEN_KEEPALIVE const char* engine_switch_refusal(int letter, const char* word) {
    source_rules rules;
    answers().answer = problem_message(read_source_switch(static_cast<char>(letter), word, rules));
    return answers().answer.c_str();
}

// The generators' numbers as the page's controls take them, each
// [least, most, default], as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* engine_generator_limits() {
    const auto range = [](long long low, long long high, long long fallback) {
        return "[" + std::to_string(low) + "," + std::to_string(high) + "," + std::to_string(fallback) + "]";
    };
    answers().answer = "{\"speed\":" + range(MIN_SPEED, MAX_SPEED, DEFAULT_SPEED) +
                       ",\"randomness\":" + range(MIN_RANDOMNESS, MAX_RANDOMNESS, DEFAULT_RANDOMNESS) +
                       ",\"column\":" + range(0, TABLE_WIDTH - 1, DEFAULT_CENTER_X) +
                       ",\"row\":" + range(0, TABLE_HEIGHT - 1, DEFAULT_CENTER_Y) + "}";
    return answers().answer.c_str();
}

// Makes the generator's table (kind 's' spacegen, 'm' smokegen, 'h'
// hurricanegen) from the controls' texts: the speed (30 to 300), the
// randomness (0 to 100), backward or the other way round (reverse), and
// hurricanegen's slowing and centre (column 0 to 319, row 0 to 203). 0
// when the engine runs it from now on, else 1.
EMSCRIPTEN_KEEPALIVE int engine_make_generator(int kind, const char* speed, const char* randomness, int reverse,
                                               int slow_x, int slow_y, const char* column, const char* row) {
    generator_run run;
    if (!read_generator(kind, speed, randomness, reverse, slow_x, slow_y, column, row, run)) return 1;
    const auto s = static_cast<int16_t>(run.speed), r = static_cast<int16_t>(run.randomness);
    run_engine_table(run.kind == 's'   ? space_table(s, r, run.hurricane.reverse)
                     : run.kind == 'm' ? smoke_table(s, r)
                                       : hurricane_table(run.hurricane, s, r));
    return 0;
}

// The generator's command line that writes that table into `output`.
EMSCRIPTEN_KEEPALIVE const char* engine_generator_command(int kind, const char* speed, const char* randomness,
                                                          int reverse, int slow_x, int slow_y, const char* column,
                                                          const char* row, const char* output) {
    generator_run run;
    const bool read = read_generator(kind, speed, randomness, reverse, slow_x, slow_y, column, row, run);
    answers().answer = read ? command_of(generator_words(run, file_word(output))) : "";
    return answers().answer.c_str();
}

// The largest field file tableconvert reads, in bytes.
EMSCRIPTEN_KEEPALIVE double engine_most_field_bytes() { return static_cast<double>(MAX_FIELD_BYTES); }

// A buffer of `size` bytes for the field file's bytes, or null for a
// size tableconvert would not read.
EMSCRIPTEN_KEEPALIVE uint8_t* engine_field_buffer(double size) {
    if (!(size >= 0) || size > static_cast<double>(MAX_FIELD_BYTES)) return nullptr;
    answers().field.assign(static_cast<size_t>(size), 0);
    return answers().field.data();
}

// Makes the table of the field file `name` whose bytes are in the
// buffer, as tableconvert makes a table of it with these switches: -w,
// -r, -s, -t (file_order), -d SCALE (displacement, a .png). 0 when the
// engine runs it from now on, and engine_source_text() says what
// tableconvert says of it; else 1.
EMSCRIPTEN_KEEPALIVE int engine_make_field(const char* name, double size, int displacement, const char* scale,
                                           int file_order, const char* edges, const char* rounding, const char* seed) {
    source_rules rules;
    format_choices choices;
    if (!read_field_settings(displacement, scale, file_order, edges, rounding, seed, rules, choices)) return 1;
    if (size > static_cast<double>(MAX_FIELD_BYTES)) {
        refuse("file", file_problem(problem_kind::field_file_too_large, nullptr, name));
        return 1;
    }
    const file_format* format = nullptr;
    if (const problem found = format_or_problem(name, displacement != 0, format)) {
        refuse("file", found);
        return 1;
    }
    cell_field field;
    if (problem found = format->read(answers().field, choices, field)) {
        found.file = name;
        refuse("file", found);
        return 1;
    }
    source_placer placer = make_source_placer(rules);
    run_engine_table(table_from_field(field, placer));
    answers().text = file_order != 0 && !field.picture_like
                         ? "Switch -t applies to pictures, flows and fields only and is ignored\n"
                         : "";
    answers().text += counts_line(placer.counts, rules.edges);
    return 0;
}

// The tableconvert command line that writes the table of that field into `output`.
EMSCRIPTEN_KEEPALIVE const char* engine_field_command(const char* name, int displacement, const char* scale,
                                                      int file_order, const char* edges, const char* rounding,
                                                      const char* seed, const char* output) {
    source_rules rules;
    format_choices choices;
    std::vector<std::string> words{"tableconvert", "-w", edges, "-r", rounding, "-s", seed};
    if (file_order != 0) words.emplace_back("-t");
    if (displacement != 0) words.insert(words.end(), {"-d", scale});
    words.insert(words.end(), {file_word(name), file_word(output)});
    const bool read = read_field_settings(displacement, scale, file_order, edges, rounding, seed, rules, choices);
    answers().answer = read ? command_of(words) : "";
    return answers().answer.c_str();
}

// What the program says of the last source made, or why it was refused
// (lines ending in '\n'); and the control that holds the fault ("speed",
// "randomness", "column", "row", "edges", "rounding", "seed", "scale",
// "file"), "" for none.
EMSCRIPTEN_KEEPALIVE const char* engine_source_text() { return answers().text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* engine_source_control() { return answers().control.c_str(); }

// The name of a file made of a table shown as `table_name`: whirl-1a2b3c4d.tab
// and .json give whirl-1a2b3c4d.json.
EMSCRIPTEN_KEEPALIVE const char* engine_named_file(const char* table_name, const char* extension) {
    const std::string name = table_name;
    const bool tab = name.size() > 4 && has_extension(name, ".tab");
    answers().answer = (tab ? name.substr(0, name.size() - 4) : name.empty() ? std::string("table") : name) + extension;
    return answers().answer.c_str();
}

// The running table's name (or that of the table whose bytes `table`
// holds, when not null) after a file or a program (its last part without
// the extension, by the programs' rule) and the table's own hash, none of
// the names in `taken` (one to a line): flow.flo gives flow-1a2b3c4d.tab.
EMSCRIPTEN_KEEPALIVE const char* engine_named_table(const char* file, const char* taken, const uint8_t* table) {
    std::vector<uint8_t> bytes(static_cast<size_t>(TABLE_CELLS) * 2);
    if (table != nullptr) {
        std::copy_n(table, bytes.size(), bytes.begin());
    } else {
        const table_entries& running = engine_running_table();
        for (size_t i = 0; i < running.size(); ++i) store_entry_bytes(&bytes[2 * i], running[i]);
    }
    std::vector<std::string> names;
    for (const char* at = taken; *at != '\0';) {
        const char* end = std::strchr(at, '\n');
        if (end == nullptr) end = at + std::strlen(at);
        names.emplace_back(at, end);
        at = *end == '\n' ? end + 1 : end;
    }
    std::string base = without_extension(file);
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    answers().answer = free_table_name(base + "-" + fnv1a_hex(bytes.data(), bytes.size()) + ".tab", names);
    return answers().answer.c_str();
}

}  // extern "C"
