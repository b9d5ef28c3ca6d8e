// tablegen's statements on arbitrary text: checking and compiling never
// crash; a refused text has a message whose lines hold no control
// character; a compiled effect evaluates cells into entries the format
// can hold, with the same sources whether the work that reads nothing of
// the cell is reused or done in every cell; warnings name names.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effect.hpp"
#include "source_cells.hpp"
#include "table.hpp"

namespace {

// Only line feeds end the problem's lines; nothing else below a space.
void check_shown(const std::string& lines) {
    if (lines.empty() || lines.back() != '\n') std::abort();
    for (char c : lines) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7f) std::abort();
    }
}

bool same_position(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const edge_rule edges = static_cast<edge_rule>(data[0] & 3);
    const rounding_rule rounding = (data[0] & 4) ? rounding_rule::dither : rounding_rule::nearest;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const problem text_trouble = text_problem(text, "fuzz", true);
    if (text_trouble) check_shown(problem_message(text_trouble));
    const auto statements = split_statements(text, "fuzz", true);
    problem refusal;
    const effect_handle compiled = compile_effect(statements, data[0], refusal);
    problem slow_refusal;
    const effect_handle slow = compile_effect(statements, data[0], slow_refusal, effect_speed::every_cell);
    if ((compiled == nullptr) != (slow == nullptr) || problem_message(refusal) != problem_message(slow_refusal)) std::abort();
    if (compiled == nullptr) {
        if (!refusal || refusal.origin.empty()) std::abort();
        check_shown(problem_message(refusal));
        return 0;
    }
    for (const effect_warning& warning : effect_warnings(*compiled)) {
        const std::string line = warning_text(warning);
        if (line.compare(0, warning.name.size() + 2, warning.name + ": ") != 0 || warning.name.empty()) std::abort();
    }
    if (statements_per_cell(*compiled) > statements.size()) std::abort();
    source_placer placer = make_source_placer(edges, rounding, data[0]);
    const int cells[][2] = {{0, 0}, {319, 203}, {160, 102}, {7, 190}, {8, 190}};
    for (const auto& cell : cells) {
        const source_position source = evaluate_cell(*compiled, cell[0], cell[1]);
        const source_position every = evaluate_cell(*slow, cell[0], cell[1]);
        if (!same_position(source.x, every.x) || !same_position(source.y, every.y)) std::abort();
        const uint16_t entry = place_source(placer, cell[0], cell[1], source.x, source.y);
        if (entry >= TABLE_CELLS) std::abort();
    }
    return 0;
}
