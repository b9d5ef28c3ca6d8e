// One whole table of an effect computed in memory, as tablegen computes it
// but without writing: with the work that reads nothing of the cell reused
// (as the programs run) or done in every cell, to measure what reusing saves.
#include <cstdio>
#include <cstring>
#include <string>

#include "effect.hpp"
#include "table.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    const effect_speed speed = std::strcmp(argv[2], "every_cell") == 0 ? effect_speed::every_cell : effect_speed::reuse;
    problem refusal;
    const effect_handle compiled = compile_effect(split_statements(text, argv[1], true), 1, refusal, speed);
    if (compiled == nullptr) return 3;
    source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
    motion_figures figures;
    uint16_t row[TABLE_WIDTH];
    unsigned sum = 0;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        compute_effect_row(*compiled, placer, y, row, figures);
        for (uint16_t entry : row) sum += entry;
    }
    return sum == 12345u ? 4 : 0;  // keeps the work from being dropped
}
