// tablegen's statements on arbitrary text: compiling never crashes, and a
// compiled effect evaluates a few cells into entries the format can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "effect.hpp"
#include "source_cells.hpp"
#include "table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const edge_rule edges = static_cast<edge_rule>(data[0] & 3);
    const rounding_rule rounding = (data[0] & 4) ? rounding_rule::dither : rounding_rule::nearest;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    effect_problem problem;
    const effect_handle compiled = compile_effect(split_statements(text, "fuzz", true), data[0], problem);
    if (compiled == nullptr) {
        if (problem.message.empty()) std::abort();
        return 0;
    }
    source_placer placer = make_source_placer(edges, rounding, data[0]);
    const int cells[][2] = {{0, 0}, {319, 203}, {160, 102}, {7, 190}};
    for (const auto& cell : cells) {
        const source_position source = evaluate_cell(*compiled, cell[0], cell[1]);
        const uint16_t entry = place_source(placer, cell[0], cell[1], source.x, source.y);
        if (entry >= TABLE_CELLS) std::abort();
    }
    return 0;
}
