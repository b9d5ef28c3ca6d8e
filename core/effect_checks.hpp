// The checks of the statements before anything is computed: each statement
// read by the library, what its tokens say held to the rules (no read-only
// name assigned, no name read before it has a value, every part assigns
// something), and the names assigned but never read.
#pragma once

#include <deque>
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

// Reads one statement with the library, learns its new names into `own`
// and checks that it may be used; the problem when not (its statement,
// origin and place set), no problem when it may.
problem check_statement(const statement_text& statement, const named_variables& named, own_names& own, statement_facts& facts);

// Names of the user's own that the statements assign but never read, each
// with the nearest name that can be assigned (a row's or one read).
std::vector<effect_warning> unused_names(const std::vector<const statement_facts*>& statements,
                                         const std::vector<std::string>& own);
