// The effect of tablegen: statements the user writes, evaluated for every
// cell to give the position its picture comes from. Kept apart from files,
// the console and signals, so that tests, the fuzz target and the page
// (compiled for the browser) run the same code in memory.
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
    std::string message;    // "Unknown name \"foo\""
    std::string statement;  // the statement (or line) as written
    std::string origin;
    int position = -1;      // in the statement, from 0; -1 when none helps
};

// A problem of the text itself, found before it is split: a NUL byte, a
// UTF-8 byte-order mark, a carriage return that ends a line alone. An
// empty message when there is none.
effect_problem text_problem(const std::string& text, const std::string& origin, bool by_line);

// The problem as the program prints it: "*** what at position N of where:
// statement" and a caret line under the place, each ending in a line feed.
// Control characters and bytes that are no UTF-8 appear as escapes (\x1b,
// \r, \0), and a long statement is shown as a window around the place.
std::string problem_lines(const effect_problem& problem);

// Text to show on a terminal: the same escapes as problem_lines.
std::string shown_text(const std::string& text);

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

// How the statements run. `reuse` evaluates the statements that read
// nothing of the cell once per table and keeps the rotation's sine and
// cosine while rot stays the same; `every_cell` runs every statement in
// every cell. Both give the same bytes; every_cell is there to show it.
enum class effect_speed { reuse, every_cell };

// Compiles the statements; null (and the problem) when they cannot be used.
// rand() draws from a generator seeded by `seed`, in cell order.
effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, effect_problem& problem,
                             effect_speed speed = effect_speed::reuse);

// Names of the user's own that are assigned but never read: a typo, most
// of the time. The run goes on; each gives one line of warning_text.
struct effect_warning {
    std::string name;
    std::string nearest;  // the nearest known name, empty when none is near
};
const std::vector<effect_warning>& effect_warnings(const effect& compiled);
// "zoon: assigned but never used; did you mean zoom?" (no line feed).
std::string warning_text(const effect_warning& warning);

// The number of statements evaluated for every cell, after those that
// read nothing of the cell were taken out.
size_t statements_per_cell(const effect& compiled);

// Runs the statements for the cell in column x, row y (row 0 at the
// bottom of the screen) and gives the position its picture comes from.
source_position evaluate_cell(effect& compiled, int x, int y);

// The length of the exact motion, from the source position to the cell,
// before rounding and edges, over the cells whose source is finite. Kept in
// units of 2^32 cells, so that no sum or length of finite positions can
// overflow (and, being a power of two, with the very bits of cells).
struct motion_figures {
    double total = 0;    // in MOTION_UNIT cells
    double longest = 0;  // in MOTION_UNIT cells
    long cells = 0;
};
constexpr double MOTION_UNIT = 4294967296.0;

// The mean and the longest motion in cells, as the summary prints them:
// "%.2f", or "%.3g" from 10 million cells on.
std::string motion_mean_text(const motion_figures& figures);
std::string motion_longest_text(const motion_figures& figures);

// The line tablegen prints after the table, with its line feed: the cells
// wrapped, clamped and not finite (and those -w zero or self gave up on),
// the mean and longest motion.
std::string summary_line(const source_counts& counts, edge_rule edges, const motion_figures& figures);

// Every cell of one row, placed by the placer, into entries (320 of them).
void compute_effect_row(effect& compiled, source_placer& placer, int y, uint16_t* entries, motion_figures& figures);
