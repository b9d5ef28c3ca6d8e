// The effect of tablegen: statements the user writes, evaluated for every
// cell to give the position its picture comes from. Kept apart from files
// and the console, so that tests and the fuzz target can run it in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source_cells.hpp"

// One statement and where it was written ("-e 2", "whirl.eff line 7").
struct statement_text {
    std::string text;
    std::string origin;
};

// Splits a text into statements: ';' and line ends separate them, '#'
// starts a comment to the end of its line, blanks around are dropped.
// Each statement's origin is `origin`, with " line N" when by_line.
std::vector<statement_text> split_statements(const std::string& text, const std::string& origin, bool by_line);

// Why statements cannot be used: what, where in which statement.
struct effect_problem {
    std::string message;    // "unknown name \"foo\""
    std::string statement;  // the statement as written
    std::string origin;
    int position = -1;      // in the statement, from 0; -1 when none helps
};

// The cell's neutral motion parameters and fixed values (see the manual).
struct effect_variables {
    double x = 0, y = 0, w = 320, h = 204, rad = 0, ang = 0;
    double zoom = 1, zoomexp = 1, rot = 0, cx = 160, cy = 102, dx = 0, dy = 0, sx = 1, sy = 1, warp = 0;
    double srcx = 0, srcy = 0;
};

// The source of the cell from the motion parameters alone: zoom about the
// center (its exponent applied by distance), stretch, warp, rotation, then
// translation.
struct source_position {
    double x;
    double y;
};
source_position motion_source(const effect_variables& variables);

struct effect;
struct effect_deleter {
    void operator()(effect* compiled) const;
};
using effect_handle = std::unique_ptr<effect, effect_deleter>;

// Compiles the statements; null (and the problem) when they cannot be used.
// rand() draws from a generator seeded by `seed`, in cell order.
effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, effect_problem& problem);

// Runs the statements for the cell in column x, row y (row 0 at the
// bottom of the screen) and gives the position its picture comes from.
source_position evaluate_cell(effect& compiled, int x, int y);

// The length of the exact motion, from the source position to the cell,
// before rounding and edges, over the cells whose source is finite.
struct motion_figures {
    double total = 0;
    double longest = 0;
    long cells = 0;
};

// Every cell of one row, placed by the placer, into entries (320 of them).
void compute_effect_row(effect& compiled, source_placer& placer, int y, uint16_t* entries, motion_figures& figures);
