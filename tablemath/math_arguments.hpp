// tablemath's command line: options as rows for getopt_long, before the
// operation (so that negative numbers after it stay numbers), the
// operation's words as its row says (math_operations.hpp), and numbers read
// strictly. Returns a problem instead of printing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid_fitting.hpp"
#include "numbers.hpp"
#include "operation_words.hpp"
#include "option_rows.hpp"
#include "problem.hpp"
#include "source_cells.hpp"
#include "table_algebra.hpp"

struct file_format;
struct math_operation;

struct math_request {
    const math_operation* operation = nullptr;  // its row, once the word is known
    edge_rule edges = edge_rule::wrap;
    bool gave_edges = false;
    bool soft = false;      // -s given: a soft mask
    uint64_t seed = 0;
    bool top_down = false;  // -t: pictures, flows and fields in file order, row 0 first
    frame_fitting fitting = frame_fitting::cover;  // -g: how the mask picture meets the grid
    bool gave_fitting = false;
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
    const char* standard_format = nullptr;  // -F: what a table "-" is (a table when not given)
    bool quiet = false;                     // -q
    bool json = false;                      // --json
};

// The option rows: getopt_long, --help, the usage line and the completions
// come from them.
const program_options& tablemath_options();

enum class argument_verdict {
    ok,
    usage,    // the words do not fit the operation (or there is none): the refusal says what it takes
    refused,  // a word that cannot be used: the refusal says which
};

// Why the words cannot be used; the run prints it and the usage line.
struct math_refusal {
    problem found;
};
// The refusal's lines ("*** ..."), without the usage line.
std::string refusal_text(const math_refusal& refusal);

// Reads argv (entry 0 the program) into request; unless ok, refusal says
// why. What the options ask of the console (-q, --json) and the output are
// read as far as the words go whatever the verdict, so that the run knows
// where to print.
argument_verdict read_math_arguments(int argc, char** argv, math_request& request, math_refusal& refusal);

// The format of an input: "-" by -F (a table by default), a file by its
// extension (-d chooses among the rows of .png), or null for a name of no
// format (read as a table).
const file_format* input_format(const std::string& name, const math_request& request);

// The decimal exactly, with as many decimals as its denominator has zeros.
std::string decimal_text(decimal_number value);

// A problem about a word of the command line.
problem word_problem(problem_kind kind, const std::string& word);
