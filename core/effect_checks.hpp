// The checks of the statements before anything is computed: each statement
// read by the library, what its tokens say held to the rules (no read-only
// name assigned, no name read before it has a value, every part assigns
// something), and the names assigned but never read.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect.hpp"
#include "effect_parser.hpp"
#include "effect_tokens.hpp"

// The user's own names of an effect: their values (a deque keeps their
// addresses), their names, and each name's place in both.
struct own_names {
    std::deque<double> values;
    std::vector<std::string> names;
    std::unordered_map<std::string, size_t> index;
};

// The user's names in a text: its runs of name characters. The library
// reads a name only where a run starts (a name right after a number, "3k",
// is refused alike whether it is known or not). Giving a parser only these
// keeps each statement's cost its own, where every name so far made
// statements cost the square of their number.
named_variables names_in_text(const std::string& text, own_names& own);

// What checking keeps from one statement to the next: the parser that
// reads them, and one with nothing defined for trying new names.
struct statement_checker {
    kept_parser reader;
    std::unique_ptr<mu::ParserBase> bare;
};
statement_checker make_statement_checker(const named_variables& named);

// Reads one statement with the library's token reader, learns its new
// names into `own` and holds its names to the rules; the problem when it
// breaks one (with its statement, origin and place), else no problem.
problem read_statement(const statement_text& statement, statement_checker& checker, own_names& own, statement_facts& facts);

// Has the library parse a statement read before, on a parser that holds
// its names: evaluated at once when `evaluate` (for a statement whose
// value is final), else parsed only (the checker's parser). The library's
// problem, or that a part of it assigns nothing; else no problem.
problem parse_statement(const statement_text& statement, const statement_facts& facts, mu::ParserBase& parser, bool evaluate);

// Names of the user's own that the statements assign but never read, each
// with the nearest name that can be assigned (a row's or one read).
std::vector<effect_warning> unused_names(const std::vector<const statement_facts*>& statements,
                                         const std::vector<std::string>& own);
