// The cost of evaluating an effect's statements alone: compiles them as
// tablegen does and evaluates them for `count` cells, without placing or
// writing anything. Two runs with different counts give the cost per table.
//
//   bench_statement_cost EFFECT_FILE COUNT
//   bench_statement_cost --chain N COUNT
//
// --chain compiles N statements that read nothing of the cell, each reading
// the name the one before assigned (v1 = v0 * 1.000001 + 0.5, ...), and a
// zoom from the last: what compiling a long effect costs, which should grow
// with N alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "effect.hpp"

namespace {

std::string chain_of_statements(long count) {
    std::string text = "v0 = 1.0001\n";
    for (long i = 1; i < count; ++i) text += "v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " * 1.000001 + 0.5\n";
    return text + "zoom = 1 + v" + std::to_string(count - 1) + " / 1e9\n";
}

bool read_file(const char* name, std::string& text) {
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool chain = argc == 4 && std::string(argv[1]) == "--chain";
    if (argc != 3 && !chain) return 1;
    std::string text;
    if (chain) {
        const long statements = std::atol(argv[2]);
        if (statements < 1) return 1;
        text = chain_of_statements(statements);
    } else if (!read_file(argv[1], text)) {
        return 2;
    }
    problem refusal;
    const effect_handle compiled = compile_effect(split_statements(text, chain ? "--chain" : argv[1], true), 1, refusal);
    if (compiled == nullptr) return 3;
    const long count = std::atol(argv[chain ? 3 : 2]);
    double sum = 0;
    for (long i = 0; i < count; ++i) sum += evaluate_cell(*compiled, static_cast<int>(i % 320), static_cast<int>(i / 320)).x;
    return sum == 12345.678 ? 4 : 0;  // keeps the loop from being dropped
}
