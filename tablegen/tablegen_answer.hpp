// What a run of tablegen made, for its summary line and its answer in JSON
// (--json; the manual's JSON OUTPUT gives the members).
#pragma once

#include <string>
#include <vector>

#include "effect.hpp"
#include "motion.hpp"
#include "source_cells.hpp"
#include "tablegen_options.hpp"

struct generation_report {
    size_t statements = 0;
    std::vector<effect_warning> warnings;
    source_counts counts;
    motion_figures figures;
};

// The object, one line with its line feed.
std::string tablegen_answer(const tablegen_settings& settings, const generation_report& report);
