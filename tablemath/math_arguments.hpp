// tablemath's command line: POSIX options before the operation (so that
// negative numbers after it stay numbers), the operation's words as its
// row says (math_operations.hpp), and numbers read strictly. Returns a
// problem instead of printing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "operation_words.hpp"
#include "problem.hpp"
#include "source_cells.hpp"
#include "table_algebra.hpp"

struct math_operation;

struct math_request {
    const math_operation* operation = nullptr;  // its row, once the word is known
    edge_rule edges = edge_rule::wrap;
    bool gave_edges = false;
    bool soft = false;      // -s given: a soft mask
    uint64_t seed = 0;
    bool top_down = false;  // -t: pictures, flows and fields in file order, row 0 first
    double displacement_scale = 0;    // -d: a .png input is a displacement map of this scale (0: an ST map)
    bool gave_output = false;         // -o
    std::vector<std::string> tables;  // in the operation's order; words of tables allowed (table_of_word)
    std::string picture;              // mask
    std::string output;               // -o or the last word; empty for compare and period
    int times = 1;                    // repeat
    mirror_axis axis = mirror_axis::x;
    int dx = 0, dy = 0;               // shift
    decimal_number factor{1, 1};      // scale
    std::string factor_text;
    decimal_number share{50, 1};      // blend, a percentage
    std::string share_text;           // as given
    std::string rest_text;            // 100 - share, with as many decimals
    std::vector<std::string> words;   // the operation and its arguments, the output left out
    // Options given that the operation does not use, each in a line of its own.
    std::vector<std::string> ignored;
};

enum class argument_verdict {
    ok,
    usage,    // the words do not fit: show the usage text
    refused,  // a word that cannot be used: the refusal says which
};

// Why the words cannot be used: a problem, or the line of a reader every
// program shares that still words its refusals itself (getopt's faults by
// option_problem(), -w and -s by read_source_switch()).
struct math_refusal {
    problem found;
    std::string shared_line;
};
// The lines to print for a refusal.
std::string refusal_text(const math_refusal& refusal);

// Reads argv (entry 0 the program) into request; on refused, refusal says
// why. Resets getopt itself.
argument_verdict read_math_arguments(int argc, char** argv, math_request& request, math_refusal& refusal);

// The decimal exactly, with as many decimals as its denominator has zeros.
std::string decimal_text(decimal_number value);

// A problem about a word of the command line.
problem word_problem(problem_kind kind, const std::string& word);
