// The expression library bound to the statements: a parser that knows only
// what the statements may use (our functions over our maths, pi and e, the
// variables it is given), how the library's messages and places are told,
// and the text a parser evaluates.
#pragma once

#include <muParser.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "problem.hpp"

// The longest expression the library takes: it refuses MaxLenExpression.
constexpr size_t LONGEST_EXPRESSION = static_cast<size_t>(mu::MaxLenExpression) - 1;

using named_variables = std::vector<std::pair<std::string, double*>>;

// How a parser is used: to check a statement as written, or to evaluate
// the text evaluated_text() made of it.
enum class parser_use { checking, evaluating };

// The statement as a parser evaluates it: the power operator "^" as our
// own operator (see effect_parser.cpp).
std::string evaluated_text(std::string text);

// A parser that knows the variables `named` and `own`, pi and e and the
// functions the manual lists. Parsing happens on the first evaluation.
std::unique_ptr<mu::ParserBase> make_parser(const named_variables& named, const named_variables& own, parser_use use);

// A parser with the library's rules for names and nothing defined: for
// trying whether the library takes a name.
std::unique_ptr<mu::ParserBase> make_bare_parser();

// A parser kept for one text after another: the rows' names and the
// variables `named` defined once (defining them cost more than reading the
// statement), and for each text the user's names that text holds, in place
// of the last text's, so that it reads each text as a parser made for that
// text alone (names_in_text says which names those are, and why).
struct kept_parser {
    std::unique_ptr<mu::ParserBase> parser;
    std::vector<std::string> given;  // the user's names it holds now
};
kept_parser make_kept_parser(const named_variables& named, parser_use use);
// The user's names `own` in place of those the parser held.
void give_names(kept_parser& kept, const named_variables& own);

// The library's refusal as a problem of ours: its message without its own
// "at position N" (the caller says where), and in our words for the
// common case of an unknown name. Sets the kind and its word or detail.
void take_library_problem(const mu::Parser::exception_type& error, problem& found);

// Where the library says the problem is: at the end of the text it means
// just after the statement's last character, not past the blank it reads
// after every statement.
int library_position(const mu::Parser::exception_type& error, const std::string& statement);

