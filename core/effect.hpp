// The effect of tablegen: statements the user writes, evaluated for every
// cell to give the position its picture comes from. Kept apart from files,
// the console and signals, so that tests, the fuzz target and the page
// (compiled for the browser) run the same code in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion.hpp"
#include "problem.hpp"
#include "shown_text.hpp"
#include "source_cells.hpp"
#include "statement_text.hpp"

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

// Compiles the statements; null, and the problem (with the statement, its
// origin and the place in it), when they cannot be used. rand() draws from
// a generator seeded by `seed`, in cell order.
effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, problem& found,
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

// Every cell of one row, placed by the placer, into entries (320 of them).
void compute_effect_row(effect& compiled, source_placer& placer, int y, uint16_t* entries, motion_figures& figures);
