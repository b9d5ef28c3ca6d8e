// One output cell of the mixer: averaging two movements, or mixing with
// leakage into the other input's region, and the counters that the report of
// a mixing run reads.
#pragma once

#include <cstdint>

#include "mix_map.hpp"

struct mixing_counters {
    int32_t cells_1 = 0;   // cells given to input1 (bit 0)
    int32_t cells_2 = 0;   // cells given to input2 (bit 1)
    int32_t leaked_1 = 0;  // of cells_1, those that ended in input2's region
    int32_t leaked_2 = 0;  // of cells_2, those that ended in input1's region
};

struct cell_position {
    int16_t x;
    int16_t y;
};

// The cell (c, r) moved by ratio% of input1's displacement plus the rest of
// input2's, each term truncated, and the sum halved on top.
cell_position average_cell(uint16_t e1, uint16_t e2, int16_t c, int16_t r, int16_t ratio);

// Takes the entry of the input that the map gives cell (c, r), draws the leak
// chance (one draw, always) and moves the named position onto the cell's own
// region, or the other one when it leaks.
cell_position mix_cell(const mix_map& map, mixing_counters& counters, uint16_t e1, uint16_t e2, int16_t c, int16_t r,
                       int16_t leak_1_to_2, int16_t leak_2_to_1);

// The two report lines: the actual share of input1 cells, then the leak
// percentages of input1's cells and of input2's cells, in that order.
// A text of its own size, not a std::string: the mixer loads nothing of
// libstdc++ at run time, which halves the cost of its run.
struct mixing_report_text {
    char text[96] = {};
};
mixing_report_text mixing_report(mixing_counters counters);
