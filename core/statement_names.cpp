// The rows of every name a statement may use, and the functions behind
// them, all over our maths: the expression library would call the C
// library's, which differs between the programs and the page.
#include "statement_names.hpp"

#include <muParserError.h>

#include <algorithm>

#include "maths/maths.hpp"
#include "source_cells.hpp"

namespace {

// The generator behind rand(), set by lend_random and not owned here. There is one for the whole
// process, so evaluations that overlap would draw from the same one.
std::mt19937_64* lent_random = nullptr;

double uniform_draw() {
    if (lent_random == nullptr) return 0;
    // The shift keeps the top 53 bits, which a double holds exactly, and the factor is 1 / 2^53.
    // The largest result is therefore 1 - 2^-53, and 1 itself cannot come out.
    return static_cast<double>((*lent_random)() >> 11) * (1.0 / 9007199254740992.0);
}

// The expression library's own functions, by its own formulas (asinh is
// the logarithm of x + sqrt(x x + 1), log2 the natural logarithm over
// ln 2, rint rounds half up).
double sin_of(double v) { return maths::sin(v); }
double cos_of(double v) { return maths::cos(v); }
double tan_of(double v) { return maths::tan(v); }
double asin_of(double v) { return maths::asin(v); }
double acos_of(double v) { return maths::acos(v); }
double atan_of(double v) { return maths::atan(v); }
double atan2_of(double a, double b) { return maths::atan2(a, b); }
double sinh_of(double v) { return maths::sinh(v); }
double cosh_of(double v) { return maths::cosh(v); }
double tanh_of(double v) { return maths::tanh(v); }
double asinh_of(double v) { return maths::log(v + maths::sqrt(v * v + 1)); }
double acosh_of(double v) { return maths::log(v + maths::sqrt(v * v - 1)); }
// The quotient is 1 at v = 0, so the result there is 0; at 0.5 it is 1.5 / 0.5 = 3, giving half of
// ln 3.
double atanh_of(double v) { return 0.5 * maths::log((1 + v) / (1 - v)); }
double ln_of(double v) { return maths::log(v); }
double log2_of(double v) { return maths::log(v) / maths::log(2.0); }
double log10_of(double v) { return maths::log10(v); }
double exp_of(double v) { return maths::exp(v); }
double sqrt_of(double v) { return maths::sqrt(v); }
double abs_of(double v) { return v >= 0 ? v : -v; }
// NaN fails both comparisons and gives 0.
double sign_of(double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
// Differs from round_of on negative halves: -2.5 becomes floor(-2) = -2 here, but -3 there.
double rint_of(double v) { return maths::floor(v + 0.5); }
// The library checks the count when it parses; its message, should one
// ever get this far.
void need_arguments(int count, const char* name) {
    // Thrown as the parser's own error type, so whoever catches the library's errors catches this
    // one too.
    if (count == 0) throw mu::ParserError(std::string("too few arguments for function ") + name + ".");
}
double sum_of(const double* values, int count) {
    need_arguments(count, "sum");
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum;
}
double avg_of(const double* values, int count) {
    // Checked here as well as in sum_of, so that the message names avg and not sum.
    need_arguments(count, "avg");
    return sum_of(values, count) / static_cast<double>(count);
}
double min_of(const double* values, int count) {
    // Must come before values[0] is read, which does not exist for a count of 0.
    need_arguments(count, "min");
    double least = values[0];
    // A NaN after the first value loses the comparison and is passed over, but a NaN in first
    // place stays, as nothing compares below it.
    for (int i = 0; i < count; ++i) least = values[i] < least ? values[i] : least;
    return least;
}
double max_of(const double* values, int count) {
    need_arguments(count, "max");
    double most = values[0];
    // NaN behaves as in min_of: kept in first place, passed over later.
    for (int i = 0; i < count; ++i) most = most < values[i] ? values[i] : most;
    return most;
}

double floor_of(double v) { return maths::floor(v); }
double ceil_of(double v) { return maths::ceil(v); }
double trunc_of(double v) { return maths::trunc(v); }
// The same rounding that source_cells.hpp offers the other programs, so 2.5 gives 3 and -2.5 gives
// -3.
double round_of(double v) { return round_half_away(v); }
// The remainder with the divisor's sign, so mod(-1, 320) is 319.
double mod_of(double a, double b) { return a - b * maths::floor(a / b); }
double hypot_of(double a, double b) { return maths::hypot(a, b); }
// The lower bound is tested first, so it wins when the bounds are crossed: clamp(5, 8, 3) is 8.
// NaN fails both tests and passes through.
double clamp_of(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }
// The idioms of music visualisers' per-pixel equations: truth is 1 or 0,
// and any value other than 0 is true.
double if_of(double condition, double then_value, double else_value) { return condition != 0 ? then_value : else_value; }
double above_of(double a, double b) { return a > b ? 1 : 0; }
double below_of(double a, double b) { return a < b ? 1 : 0; }
// No tolerance is applied: equal(0.1 + 0.2, 0.3) is 0, because the two doubles differ in their
// last bits.
double equal_of(double a, double b) { return a == b ? 1 : 0; }
// NaN is not equal to 0, so it counts as true here, in bor_of and in if_of; bnot_of agrees and
// gives 0 for it.
double band_of(double a, double b) { return a != 0 && b != 0 ? 1 : 0; }
double bor_of(double a, double b) { return a != 0 || b != 0 ? 1 : 0; }
double bnot_of(double a) { return a == 0 ? 1 : 0; }
double sqr_of(double a) { return a * a; }
double pow_of(double a, double b) { return maths::pow(a, b); }
// The product sets the steepness: b = 0 gives 0.5 for every finite a, and a negative b turns the
// curve round so that it falls as a grows.
double sigmoid_of(double a, double b) { return 1 / (1 + maths::exp(-a * b)); }

// The type of the function in the last column picks the alternative of statement_callable and with
// it the count of arguments; the text in the second column is only shown, so the two must be kept
// in step by hand. Names must be unique, since the search stops at the first match. The order of
// the rows is the order of the help text. A function that gives a new value at each call needs the
// closing `true`, as rand has; without it the row says that its calls may be folded.
const statement_function FUNCTIONS[] = {
    // The expression library's own, by its own formulas.
    {"sin", "(a)", "the sine of a, a in radians", sin_of},
    {"cos", "(a)", "the cosine of a, a in radians", cos_of},
    {"tan", "(a)", "the tangent of a, a in radians", tan_of},
    {"asin", "(a)", "the angle whose sine is a, -pi/2 to pi/2", asin_of},
    {"acos", "(a)", "the angle whose cosine is a, 0 to pi", acos_of},
    {"atan", "(a)", "the angle whose tangent is a, -pi/2 to pi/2", atan_of},
    {"atan2", "(y, x)", "the angle of the point (x, y) from +x, -pi to pi", atan2_of},
    {"sinh", "(a)", "the hyperbolic sine of a", sinh_of},
    {"cosh", "(a)", "the hyperbolic cosine of a", cosh_of},
    {"tanh", "(a)", "the hyperbolic tangent of a", tanh_of},
    {"asinh", "(a)", "ln(a + sqrt(a a + 1)), as the expression library defines it", asinh_of},
    {"acosh", "(a)", "ln(a + sqrt(a a - 1)), as the expression library defines it", acosh_of},
    {"atanh", "(a)", "ln((1 + a) / (1 - a)) / 2, as the expression library defines it", atanh_of},
    {"log2", "(a)", "ln(a) / ln(2), as the expression library defines it", log2_of},
    {"log10", "(a)", "the logarithm of a to base 10", log10_of},
    {"log", "(a)", "the natural logarithm of a, as ln", ln_of},
    {"ln", "(a)", "the natural logarithm of a", ln_of},
    {"exp", "(a)", "e to the power a", exp_of},
    {"sqrt", "(a)", "the square root of a", sqrt_of},
    {"sign", "(a)", "-1, 0 or 1 as a is below 0, 0 or above 0", sign_of},
    {"rint", "(a)", "floor(a + 0.5), as the expression library defines it", rint_of},
    {"abs", "(a)", "a without its sign", abs_of},
    {"sum", "(a, ...)", "the sum of the arguments", sum_of},
    {"avg", "(a, ...)", "the mean of the arguments", avg_of},
    {"min", "(a, ...)", "the least of the arguments", min_of},
    {"max", "(a, ...)", "the greatest of the arguments", max_of},
    // Ours.
    {"rand", "()", "uniform in [0, 1), from a generator seeded by -s, drawn in cell order", uniform_draw, true},
    {"floor", "(a)", "the greatest whole number not above a", floor_of},
    {"ceil", "(a)", "the least whole number not below a", ceil_of},
    {"trunc", "(a)", "a toward zero: trunc(-2.7) is -2", trunc_of},
    {"int", "(a)", "a toward zero, as trunc", trunc_of},
    {"round", "(a)", "the nearest whole number, half away from zero", round_of},
    {"mod", "(a, b)", "a - b floor(a / b): mod(-1, 320) is 319", mod_of},
    {"hypot", "(a, b)", "sqrt(a a + b b)", hypot_of},
    {"clamp", "(v, low, high)", "low when v is below it, high when v is above it, else v", clamp_of},
    // The idioms of music visualisers' per-pixel equations.
    {"if", "(c, a, b)", "a when c is not 0, else b; a, b and c are all computed", if_of},
    {"above", "(a, b)", "1 when a > b, else 0", above_of},
    {"below", "(a, b)", "1 when a < b, else 0", below_of},
    {"equal", "(a, b)", "1 when a = b exactly, else 0", equal_of},
    {"band", "(a, b)", "1 when a and b are both not 0, else 0", band_of},
    {"bor", "(a, b)", "1 when a or b is not 0, else 0", bor_of},
    {"bnot", "(a)", "1 when a is 0, else 0", bnot_of},
    {"sqr", "(a)", "a times a", sqr_of},
    {"pow", "(a, b)", "a to the power b, as a ^ b", pow_of},
    {"sigmoid", "(a, b)", "1 / (1 + exp(-a b)): 0.5 at a = 0, toward 1 for large a b", sigmoid_of},
};

// These share their functions with pow, mod and bnot above, so a ^ b and pow(a, b) cannot drift
// apart. The form must suit the function: two arguments for power and like_multiply, one for
// prefix.
const statement_operator OPERATORS[] = {
    {"^", "a ^ b", "a to the power b, tighter than a sign and from the right: -2^2 is -4, 2^3^2 is 512",
     operator_form::power, pow_of},
    {"%", "a % b", "mod(a, b), with the precedence of * and /", operator_form::like_multiply, mod_of},
    {"!", "!a", "bnot(a), binding as the sign - does: !0 + 1 is 2, !2^0 is 0", operator_form::prefix, bnot_of},
};

const statement_constant CONSTANTS[] = {
    {"pi", 3.14159265358979323846, "3.14159..., half a turn in radians"},
    {"e", 2.71828182845904523536, "2.71828..., the base of the natural logarithm"},
};

// The two flags are read_only and then of_the_cell, and they are independent: w is read-only but
// the same for every cell, while srcx may be set and yet starts differently in each. Together they
// also choose the group in which statement_names_help lists a name. The start written in a
// settable row's description is text only; the value itself comes from effect_variables, so a
// change there needs one here.
const statement_variable VARIABLES[] = {
    {"x", &effect_variables::x, true, true, "the cell's column, 0 to 319; read-only"},
    {"y", &effect_variables::y, true, true, "the cell's row, 0 to 203, row 0 at the bottom of the screen; read-only"},
    {"w", &effect_variables::w, true, false, "320, the grid's width; read-only"},
    {"h", &effect_variables::h, true, false, "204, the grid's height; read-only"},
    {"rad", &effect_variables::rad, true, true, "the cell's distance from the middle (160, 102), in cells; read-only"},
    {"ang", &effect_variables::ang, true, true,
     "the cell's angle about the middle in radians, counterclockwise from +x; read-only"},
    {"zoom", &effect_variables::zoom, false, false, "1: the zoom about cx, cy; above 1 the picture grows"},
    {"zoomexp", &effect_variables::zoomexp, false, false,
     "1: the zoom's weight by distance; above 1 the zoom grows with the distance"},
    {"rot", &effect_variables::rot, false, false, "0: the turn in radians; above 0 the picture turns counterclockwise"},
    {"cx", &effect_variables::cx, false, false, "160: the column the zoom and the turn are about"},
    {"cy", &effect_variables::cy, false, false, "102: the row the zoom and the turn are about"},
    {"dx", &effect_variables::dx, false, false, "0: the move in cells; above 0 the picture moves right"},
    {"dy", &effect_variables::dy, false, false, "0: the move in cells; above 0 the picture moves up"},
    {"sx", &effect_variables::sx, false, false, "1: the stretch across; above 1 the picture widens"},
    {"sy", &effect_variables::sy, false, false, "1: the stretch upward; above 1 the picture grows taller"},
    {"warp", &effect_variables::warp, false, false, "0: the size in cells of a fixed sine warp"},
    {"srcx", &effect_variables::srcx, false, true, "x: the source column; set it to name the source yourself"},
    {"srcy", &effect_variables::srcy, false, true, "y: the source row; set it to name the source yourself"},
};

// Words after a first one, wrapped as the usage text's lines: two blanks
// before each line, at most 72 columns.
void add_words(std::string& lines, size_t& column, const std::string& words) {
    // `column` counts the characters on the current line, its two leading blanks included, so 2
    // means that the line is still empty. It is passed by reference so that a later call could go
    // on along the same line.
    size_t at = 0;
    while (at < words.size()) {
        // The last word has no blank after it; find then gives npos, and the minimum turns that
        // into the end of the text.
        const size_t end = std::min(words.find(' ', at), words.size());
        const std::string word = words.substr(at, end - at);
        // The 1 is the blank before the word: at column 69 a word of 2 letters ends at 72 and
        // fits, one of 3 goes to the next line. On an empty line the word is placed whatever its
        // length, since a break would gain no room.
        if (column > 2 && column + 1 + word.size() > 72) {
            lines += "\n  ";
            column = 2;
        } else if (column > 2) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        // Steps over the blank; after the last word this lies past the end and stops the loop.
        at = end + 1;
    }
}

}  // namespace

// The spans look straight into the tables above, which last as long as the program, so nothing is
// copied and callers may keep pointers to rows.
std::span<const statement_function> statement_functions() { return FUNCTIONS; }
std::span<const statement_operator> statement_operators() { return OPERATORS; }
std::span<const statement_constant> statement_constants() { return CONSTANTS; }
std::span<const statement_variable> statement_variables() { return VARIABLES; }

// Compares the whole name, case included, row by row. The pointer leads into the table and is not
// the caller's to free. Operators are not searched, so "%" gives null although "mod" is found.
const statement_function* find_statement_function(const std::string& name) {
    for (const statement_function& function : FUNCTIONS) {
        if (name == function.name) return &function;
    }
    return nullptr;
}

// Knows only the variables every cell has; a name that a statement makes up for itself gives null,
// so null does not mean a mistake.
const statement_variable* find_statement_variable(const std::string& name) {
    for (const statement_variable& variable : VARIABLES) {
        if (name == variable.name) return &variable;
    }
    return nullptr;
}

std::string listed_usage(const statement_function& function) { return std::string(function.name) + function.arguments; }

// Gathers the names into one list per group first, then wraps two paragraphs. New rows in the
// tables show up here without a change to this function.
std::string statement_names_help() {
    std::string read_only, motion, source, functions, operators, constants;
    // Puts the blank before a word and only when the list has one already, so no list starts or
    // ends with a blank, which add_words would split on.
    const auto add = [](std::string& list, const char* word) {
        if (!list.empty()) list += ' ';
        list += word;
    };
    for (const statement_variable& variable : VARIABLES) {
        // read_only must be asked first: x is also of_the_cell and would otherwise be listed with
        // srcx and srcy. What is neither, such as zoom, goes to `motion`.
        add(variable.read_only ? read_only : variable.of_the_cell ? source : motion, variable.name);
    }
    for (const statement_function& function : FUNCTIONS) add(functions, function.name);
    for (const statement_operator& op : OPERATORS) add(operators, op.symbol);
    for (const statement_constant& constant : CONSTANTS) add(constants, constant.name);
    // The two blanks and the column of 2 belong together: add_words indents only the lines it
    // breaks itself, so the first indent is written here.
    std::string lines = "  ";
    size_t column = 2;
    add_words(lines, column, "Variables: " + read_only + " (read-only), " + motion + ", " + source + ", and names of your own.");
    // The second paragraph starts a line of its own, so the column has to go back to 2 with it;
    // the old count would put a blank or a break before "Functions:".
    lines += "\n  ";
    column = 2;
    add_words(lines, column, "Functions: " + functions + "; operators " + operators +
                                 " besides + - * /, comparisons, && || and ? :; constants " + constants +
                                 ". See tablegen(1).");
    // add_words puts line feeds only between lines, so the last line gets its own here.
    return lines + "\n";
}

// Only the pointer is kept, so the generator must outlive the loan; lend null before it goes away.
// Each draw advances the lender's generator itself, not a copy, so a later run with the same one
// continues its sequence.
void lend_random(std::mt19937_64* random) { lent_random = random; }
