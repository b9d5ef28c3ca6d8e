// The cost of evaluating an effect's statements alone: compiles them as
// tablegen does and evaluates them for `count` cells, without placing or
// writing anything. Two runs with different counts give the cost per table.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "effect.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    effect_problem problem;
    const effect_handle compiled = compile_effect(split_statements(text, argv[1], true), 1, problem);
    if (compiled == nullptr) return 3;
    const long count = std::atol(argv[2]);
    double sum = 0;
    for (long i = 0; i < count; ++i) sum += evaluate_cell(*compiled, static_cast<int>(i % 320), static_cast<int>(i / 320)).x;
    return sum == 12345.678 ? 4 : 0;  // keeps the loop from being dropped
}
