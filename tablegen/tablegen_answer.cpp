/*
 * Builds a run's JSON answer from its settings and its report. tablegen_answer lays out the
 * top-level members in order and fills the nested ones from helpers that each return a value of
 * their own. Both arguments are read and left unchanged, so they must be filled in before the
 * call.
 */
#include "tablegen_answer.hpp"

#include "json_answer.hpp"

namespace {

json_answer cells_member(const source_counts& counts) {
    json_answer cells;
    json_member_integer(cells, "rounded", counts.rounded);
    json_member_integer(cells, "wrapped", counts.wrapped);
    json_member_integer(cells, "clamped", counts.clamped);
    json_member_integer(cells, "not_finite", counts.not_finite);
    json_member_integer(cells, "zeroed", counts.zeroed);
    json_member_integer(cells, "kept_self", counts.kept_self);
    return cells;
}

// In cells, to the last bit the sums hold (the summary line rounds them);
// null beyond the largest number.
json_answer motion_member(const motion_figures& figures) {
    json_answer motion;
    json_member_integer(motion, "cells", figures.cells);
    // A run that counted no cells gets a mean of 0 rather than a division by zero; a total of 30
    // over 12 cells gives 2.5, before MOTION_UNIT scales it.
    const double mean = figures.cells > 0 ? figures.total / static_cast<double>(figures.cells) : 0.0;
    json_member(motion, "mean", mean * MOTION_UNIT);
    json_member(motion, "longest", figures.longest * MOTION_UNIT);
    return motion;
}

std::vector<json_answer> warnings_member(const std::vector<effect_warning>& warnings) {
    std::vector<json_answer> objects;
    for (const effect_warning& warning : warnings) {
        json_answer object;
        json_member(object, "name", warning.name);
        // An empty nearest name is passed on as a null pointer, not as an empty string.
        json_member(object, "nearest", warning.nearest.empty() ? nullptr : warning.nearest.c_str());
        objects.push_back(object);
    }
    return objects;
}

}  // namespace

std::string tablegen_answer(const tablegen_settings& settings, const generation_report& report) {
    const bool page = writes_page(settings);
    json_answer answer;
    json_member(answer, "output", settings.output_name);
    json_member(answer, "written", page ? "page" : "table");
    // The picture counts for a page alone: with a table as output, one given by -i is left out and
    // null is passed.
    json_member(answer, "picture", page ? settings.start_picture : nullptr);
    json_member_integer(answer, "statements", report.statements);
    json_member(answer, "edges", edge_rule_word(settings.rules.edges));
    json_member(answer, "rounding", rounding_rule_word(settings.rules.rounding));
    json_member(answer, "seed", static_cast<unsigned long long>(settings.rules.seed));
    json_member(answer, "warnings", warnings_member(report.warnings));
    json_member(answer, "cells", cells_member(report.counts));
    json_member(answer, "motion", motion_member(report.figures));
    return json_text(answer);
}
