// An effect compiled from checked statements: which statements can run
// once for the table, the parsers that run the others in every cell, and
// a cell's source from what they leave.
#include "effect.hpp"

#include <algorithm>
#include <set>

#include "effect_checks.hpp"
#include "effect_parser.hpp"
#include "maths/maths.hpp"
#include "statement_names.hpp"
#include "table.hpp"

struct effect {
    effect_variables variables;
    own_names own;
    // The variables as every cell starts: neutral, after the statements that
    // read nothing of the cell ran once for the table.
    effect_variables start_variables;
    std::vector<double> start_own;
    // The other statements, joined in groups, run for every cell in order.
    std::vector<std::unique_ptr<mu::ParserBase>> cell_statements;
    size_t statements_per_cell = 0;
    bool sets_srcx = false;
    bool sets_srcy = false;
    bool uses_rad = false;  // worked out per cell only when a statement reads it
    bool uses_ang = false;
    bool reuse_rotation = true;
    rotation_memory turning;  // the last rot turned by, and its cosine and sine
    std::mt19937_64 random;
    std::vector<effect_warning> warnings;
};

void effect_deleter::operator()(effect* compiled) const { delete compiled; }

namespace {

bool is_cell_name(const std::string& name) {
    const statement_variable* variable = find_statement_variable(name);
    return variable != nullptr && variable->of_the_cell;
}

// Which statements read nothing of the cell and can run once for the
// table without changing what any statement sees, decided one statement
// after another: none reads a name that a statement left for the cells
// assigned, or assigns a name that one of those touched before it, or
// draws, or assigns a name of the cell (srcx and srcy start at the cell's
// own place).
struct table_statements {
    std::set<std::string> left_assigned;  // by the statements left for the cells, and the cell's own names
    std::set<std::string> left_touched;   // read or assigned by those
};

table_statements no_table_statements() {
    table_statements table;
    for (const statement_variable& variable : statement_variables()) {
        if (variable.of_the_cell) table.left_assigned.insert(variable.name);
    }
    return table;
}

bool runs_once(table_statements& table, const statement_facts& facts) {
    bool once = !facts.draws;
    for (const name_use& use : facts.uses) {
        if (use.assigned) {
            once = once && table.left_touched.count(use.name) == 0 && !is_cell_name(use.name);
        } else {
            once = once && table.left_assigned.count(use.name) == 0;
        }
    }
    if (once) return true;
    for (const name_use& use : facts.uses) {
        table.left_touched.insert(use.name);
        if (use.assigned) table.left_assigned.insert(use.name);
    }
    return false;
}

// Statements joined by commas, which the library evaluates in order: one
// evaluation per group instead of one per statement. A group stays within
// the library's length.
std::vector<std::string> join_in_groups(const std::vector<const std::string*>& texts) {
    std::vector<std::string> groups;
    for (const std::string* text : texts) {
        if (!groups.empty() && groups.back().size() + 2 + text->size() <= LONGEST_EXPRESSION) {
            groups.back() += ", " + *text;
        } else {
            groups.push_back(*text);
        }
    }
    return groups;
}

// The variables of a cell by their rows' names, for the parsers.
named_variables cell_variables(effect_variables& v) {
    named_variables named;
    for (const statement_variable& variable : statement_variables()) named.emplace_back(variable.name, &(v.*variable.member));
    return named;
}

// What compiling keeps from one statement to the next.
struct compiling {
    effect& compiled;
    statement_checker checker;
    kept_parser once;  // evaluates the statements that run once for the table
    table_statements table;
    bool reuse;
    std::vector<const std::string*> for_cells;
    std::vector<statement_facts> facts;
};

// The library's problem when statements cannot be run together.
problem together_problem(const mu::Parser::exception_type& error) {
    problem found;
    take_library_problem(error, found);
    found.origin = "the statements together";
    return found;
}

// Checks one statement and places it: one that runs once for the table
// runs now, on the variables every cell starts from (parsed once, for its
// check and its value, unless it holds the power operator, whose checked
// text is not the one evaluated); the others wait for the cells.
problem compile_statement(compiling& state, const statement_text& statement) {
    own_names& own = state.compiled.own;
    statement_facts& facts = state.facts.emplace_back();
    if (problem found = read_statement(statement, state.checker, own, facts)) return found;
    const bool once = state.reuse && runs_once(state.table, facts);
    const bool parsed_once = once && statement.text.find('^') == std::string::npos;
    if (parsed_once) give_names(state.once, names_in_text(statement.text, own));
    mu::ParserBase& parser = parsed_once ? *state.once.parser : *state.checker.reader.parser;
    if (problem found = parse_statement(statement, facts, parser, parsed_once)) return found;
    if (once && !parsed_once) {
        try {
            give_names(state.once, names_in_text(statement.text, own));
            state.once.parser->SetExpr(evaluated_text(statement.text));
            state.once.parser->Eval();
        } catch (const mu::Parser::exception_type& error) {
            return together_problem(error);
        }
    }
    if (once) return no_problem();
    state.for_cells.push_back(&statement.text);
    effect& compiled = state.compiled;
    for (const name_use& use : facts.uses) {
        compiled.sets_srcx = compiled.sets_srcx || (use.assigned && use.name == "srcx");
        compiled.sets_srcy = compiled.sets_srcy || (use.assigned && use.name == "srcy");
        compiled.uses_rad = compiled.uses_rad || use.name == "rad";
        compiled.uses_ang = compiled.uses_ang || use.name == "ang";
    }
    return no_problem();
}

// The parsers of the statements left for the cells, joined in groups.
problem compile_cell_groups(effect& compiled, const named_variables& named, const std::vector<const std::string*>& for_cells) {
    try {
        for (const std::string& group : join_in_groups(for_cells)) {
            compiled.cell_statements.push_back(make_parser(named, names_in_text(group, compiled.own), parser_use::evaluating));
            compiled.cell_statements.back()->SetExpr(evaluated_text(group));
            compiled.cell_statements.back()->Eval();
        }
    } catch (const mu::Parser::exception_type& error) {
        return together_problem(error);
    }
    return no_problem();
}

}  // namespace

effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, problem& found, effect_speed speed) {
    effect_handle compiled(new effect);
    compiled->random.seed(seed);
    compiled->reuse_rotation = speed == effect_speed::reuse;
    const named_variables named = cell_variables(compiled->variables);
    lend_random(nullptr);
    compiling state{*compiled, make_statement_checker(named), make_kept_parser(named, parser_use::evaluating),
                    no_table_statements(), speed == effect_speed::reuse, {}, {}};
    state.facts.reserve(statements.size());
    for (const statement_text& statement : statements) {
        found = compile_statement(state, statement);
        if (found) return nullptr;
    }
    compiled->statements_per_cell = state.for_cells.size();
    compiled->start_variables = compiled->variables;
    compiled->start_own.assign(compiled->own.values.begin(), compiled->own.values.end());
    found = compile_cell_groups(*compiled, named, state.for_cells);
    if (found) return nullptr;
    std::vector<const statement_facts*> facts;
    for (const statement_facts& one : state.facts) facts.push_back(&one);
    compiled->warnings = unused_names(facts, compiled->own.names);
    return compiled;
}

const std::vector<effect_warning>& effect_warnings(const effect& compiled) { return compiled.warnings; }

std::string warning_text(const effect_warning& warning) {
    return warning.name + ": assigned but never used" + (warning.nearest.empty() ? "" : "; did you mean " + warning.nearest + "?");
}

size_t statements_per_cell(const effect& compiled) { return compiled.statements_per_cell; }

source_position evaluate_cell(effect& compiled, int x, int y) {
    effect_variables& v = compiled.variables;
    v = compiled.start_variables;
    v.x = x;
    v.y = y;
    if (compiled.uses_rad) v.rad = maths::sqrt((x - 160.0) * (x - 160.0) + (y - 102.0) * (y - 102.0));
    if (compiled.uses_ang) v.ang = maths::atan2(y - 102.0, x - 160.0);
    v.srcx = x;
    v.srcy = y;
    if (!compiled.cell_statements.empty()) {
        std::copy(compiled.start_own.begin(), compiled.start_own.end(), compiled.own.values.begin());
        lend_random(&compiled.random);
        for (const auto& statements : compiled.cell_statements) statements->Eval();
        lend_random(nullptr);
    }
    if (compiled.sets_srcx && compiled.sets_srcy) return source_position{v.srcx, v.srcy};
    // x and y are read-only to the statements, but an expression library
    // variable is writable in principle: the motion uses the cell's own.
    v.x = x;
    v.y = y;
    const source_position motion = motion_source(v, compiled.reuse_rotation ? &compiled.turning : nullptr);
    return source_position{compiled.sets_srcx ? v.srcx : motion.x, compiled.sets_srcy ? v.srcy : motion.y};
}

void compute_effect_row(effect& compiled, source_placer& placer, int y, uint16_t* entries, motion_figures& figures) {
    start_source_row(placer);
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        const source_position source = evaluate_cell(compiled, x, y);
        entries[x] = place_source(placer, x, y, source.x, source.y);
        add_motion(figures, x - source.x, y - source.y);
    }
}
