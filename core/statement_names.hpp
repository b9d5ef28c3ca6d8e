// Every name a statement may use, one row each: the functions, the
// operators whose work is ours, the constants and the variables of a cell.
// The parser is made from these rows (effect_parser.cpp), tablegen's usage
// text lists them, and the manual page and the README list every row with
// its description (a test holds both to the rows). A new function is one
// row in statement_names.cpp.
#pragma once

#include <random>
#include <span>
#include <string>
#include <variant>

#include "motion.hpp"

// A function by its count of arguments: none, one, two, three, or one and
// more (sum, min, ...: the values and their count).
using statement_callable = std::variant<double (*)(), double (*)(double), double (*)(double, double),
                                        double (*)(double, double, double), double (*)(const double*, int)>;

struct statement_function {
    const char* name;
    const char* arguments;    // as the lists show them: "(a)", "(a, b)", "(a, ...)", "()"
    const char* description;  // one line, no final stop
    statement_callable function;
    bool draws = false;  // gives another value at every call (rand): never folded, never run once per table
};

// An operator of the statements that our code computes. The library's own
// (+ - * /, comparisons, && ||, ? :) compute nothing of ours but exact
// arithmetic and truth.
enum class operator_form {
    power,          // a ^ b: the library's syntax and place, our maths (effect_parser.cpp says how)
    like_multiply,  // a % b: binary, with the precedence of * and /, from the left
    prefix,         // !a: binding as the sign - does
};
struct statement_operator {
    const char* symbol;       // "%"
    const char* usage;        // "a % b"
    const char* description;  // one line, no final stop
    operator_form form;
    statement_callable function;  // two arguments, or one for a prefix
};

struct statement_constant {
    const char* name;
    double value;
    const char* description;
};

// A variable every cell has. The read-only ones are the cell's place and
// the grid's size; the others start at their neutral values
// (effect_variables) and the statements may set them.
struct statement_variable {
    const char* name;
    double effect_variables::*member;
    bool read_only;
    bool of_the_cell;         // differs from cell to cell before any statement: x, y, rad, ang, srcx, srcy
    const char* description;  // one line, no final stop; a settable one begins with its start
};

std::span<const statement_function> statement_functions();
std::span<const statement_operator> statement_operators();
std::span<const statement_constant> statement_constants();
std::span<const statement_variable> statement_variables();

// The row of that name, null for none.
const statement_function* find_statement_function(const std::string& name);
const statement_variable* find_statement_variable(const std::string& name);

// How a row is written in the lists: "atan2(y, x)", "a % b", "pi", "zoom".
std::string listed_usage(const statement_function& function);

// The usage text's lines of what statements may name, from the rows:
// "  Variables: x y w h rad ang (read-only), ..." and the functions,
// operators and constants, each line ending in a line feed.
std::string statement_names_help();

// rand() has no user data in the expression library: the effect being
// evaluated lends its generator for the length of a run (null: rand()
// gives 0, as in the trial evaluations of the checks).
void lend_random(std::mt19937_64* random);
