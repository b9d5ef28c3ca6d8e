// The rules that turn a fractional source into a cell (core/source_cells:
// the edge rule, the rounding and the dithering's seed) as option rows,
// the same letters, long names, words and texts in every program that
// places sources. A program puts them among its rows,
//     constexpr option_row ROWS[] = {..., SOURCE_RULE_ROWS, QUIET_ROW, JSON_ROW};
// and its option taker hands them on by their long names:
//     problem found;
//     if (read_source_option(row.name, row.letter, value, settings.rules, found)) return found;
// A program whose default or meaning differs gives its own text to the
// same row (with_help), or another letter, and the reading stays the same.
#pragma once

#include "option_rows.hpp"

// The row with another help text: a program's own default or use of it.
constexpr option_row with_help(option_row row, const char* help) {
    row.help = help;
    return row;
}

// The completion words are the words read_edge_rule and read_rounding_rule
// take (a test holds them together).
inline constexpr option_row EDGES_ROW{'w', "edges", option_value::required, "EDGES",
                                      "a source outside the grid or not finite: wrap\n"
                                      "round the edges (default), clamp to the nearest\n"
                                      "edge cell, cell 0 (zero) or the cell itself (self)",
                                      completion::words, "wrap clamp zero self"};
inline constexpr option_row ROUNDING_ROW{'r', "rounding", option_value::required, "ROUNDING",
                                         "a source to a cell: nearest (default; a motion of\n"
                                         "half a cell away from zero) or dither (error\n"
                                         "diffusion along each row)",
                                         completion::words, "nearest dither"};
inline constexpr option_row SEED_ROW{'s', "seed", option_value::required, "SEED",
                                     "the seed of the dithering, 0 to 2^64 - 1 (default 1)"};

#define SOURCE_RULE_ROWS EDGES_ROW, ROUNDING_ROW, SEED_ROW
