#include "effect.hpp"

#include <muParser.h>
#include <muParserTokenReader.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "maths/maths.hpp"
#include "table.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double E = 2.71828182845904523536;
// The longest expression the library takes: it refuses MaxLenExpression.
constexpr size_t LONGEST_EXPRESSION = static_cast<size_t>(mu::MaxLenExpression) - 1;

// rand() has no user data in the expression library: the effect being
// evaluated lends its generator for the length of a run.
std::mt19937_64* current_random = nullptr;

double uniform_draw() {
    if (current_random == nullptr) return 0;
    return static_cast<double>((*current_random)() >> 11) * (1.0 / 9007199254740992.0);
}
double floor_of(double v) { return maths::floor(v); }
double ceil_of(double v) { return maths::ceil(v); }
double trunc_of(double v) { return maths::trunc(v); }
double round_of(double v) { return round_half_away(v); }
// The remainder with the divisor's sign, so mod(-1, 320) is 319.
double mod_of(double a, double b) { return a - b * maths::floor(a / b); }
double hypot_of(double a, double b) { return maths::hypot(a, b); }
double clamp_of(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }
// The idioms of music visualisers' per-pixel equations: truth is 1 or 0,
// and any value other than 0 is true.
double if_of(double condition, double then_value, double else_value) { return condition != 0 ? then_value : else_value; }
double above_of(double a, double b) { return a > b ? 1 : 0; }
double below_of(double a, double b) { return a < b ? 1 : 0; }
double equal_of(double a, double b) { return a == b ? 1 : 0; }
double band_of(double a, double b) { return a != 0 && b != 0 ? 1 : 0; }
double bor_of(double a, double b) { return a != 0 || b != 0 ? 1 : 0; }
double bnot_of(double a) { return a == 0 ? 1 : 0; }
double sqr_of(double a) { return a * a; }
double pow_of(double a, double b) { return maths::pow(a, b); }
double sigmoid_of(double a, double b) { return 1 / (1 + maths::exp(-a * b)); }

// The expression library's own functions, by its own formulas (asinh is
// the logarithm of x + sqrt(x x + 1), log2 the natural logarithm over
// ln 2, rint rounds half up), over our maths: the library would call the
// C library's, which differs between the programs and the page.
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
double atanh_of(double v) { return 0.5 * maths::log((1 + v) / (1 - v)); }
double ln_of(double v) { return maths::log(v); }
double log2_of(double v) { return maths::log(v) / maths::log(2.0); }
double log10_of(double v) { return maths::log10(v); }
double exp_of(double v) { return maths::exp(v); }
double sqrt_of(double v) { return maths::sqrt(v); }
double abs_of(double v) { return v >= 0 ? v : -v; }
double sign_of(double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
double rint_of(double v) { return maths::floor(v + 0.5); }
// The library checks the count when it parses; its message, should one
// ever get this far.
void need_arguments(int count, const char* name) {
    if (count == 0) throw mu::ParserError(std::string("too few arguments for function ") + name + ".");
}
double sum_of(const double* values, int count) {
    need_arguments(count, "sum");
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum;
}
double avg_of(const double* values, int count) {
    need_arguments(count, "avg");
    return sum_of(values, count) / static_cast<double>(count);
}
double min_of(const double* values, int count) {
    need_arguments(count, "min");
    double least = values[0];
    for (int i = 0; i < count; ++i) least = values[i] < least ? values[i] : least;
    return least;
}
double max_of(const double* values, int count) {
    need_arguments(count, "max");
    double most = values[0];
    for (int i = 0; i < count; ++i) most = most < values[i] ? values[i] : most;
    return most;
}

bool starts_name(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

const char* const READ_ONLY[] = {"x", "y", "w", "h", "rad", "ang"};
// What a statement may read of the cell: its place, and srcx and srcy,
// which start at the cell's own column and row.
const char* const CELL_NAMES[] = {"x", "y", "rad", "ang", "srcx", "srcy"};

bool is_one_of(const std::string& name, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (name == list[i]) return true;
    }
    return false;
}
bool is_read_only(const std::string& name) { return is_one_of(name, READ_ONLY, std::size(READ_ONLY)); }
bool is_cell_name(const std::string& name) { return is_one_of(name, CELL_NAMES, std::size(CELL_NAMES)); }

// The library's message without its own "at position N" (the caller says
// where), and in our words for the common case of an unknown name.
std::string problem_text(const mu::Parser::exception_type& error) {
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN) {
        // The token is the rest of the text: the name is what comes before
        // the next blank, parenthesis, separator or operator ("%3)" is "%3").
        std::string token = error.GetToken();
        const size_t end = token.find_first_of(" \t()[],;=+-*/^<>!&|?:#%", 1);
        if (end != std::string::npos) token.resize(end);
        return "Unknown name \"" + token + "\"";
    }
    std::string message = error.GetMsg();
    for (const char* tail : {" at expression position", " found at position", " at position", " (position:"}) {
        const size_t at = message.find(tail);
        if (at != std::string::npos) message.erase(at);
    }
    while (!message.empty() && (message.back() == '.' || message.back() == '!')) message.pop_back();
    return message;
}

using named_variables = std::vector<std::pair<std::string, double*>>;

// The power operator's stand-in in the text a parser evaluates. The
// library computes its own "^" with the C library's pow (and folds
// constants with it), and lets no operator of ours take that name, so the
// statements it evaluates have "#" in its place, an operator of ours at
// the same precedence and associativity. "#" starts a comment: no checked
// statement holds one. Statements are checked as written, with the
// library's "^", so that every message stays the library's.
constexpr char POWER_STANDIN = '#';

std::string evaluated_text(std::string text) {
    std::replace(text.begin(), text.end(), '^', POWER_STANDIN);
    return text;
}

// How a parser is used: to check a statement as written, or to evaluate
// the text evaluated_text() made of it.
enum class parser_use { checking, evaluating };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of a text, as the programs have always read one
// (the C++ library's stream on glibc): a sign, digits with at most one
// '.', then 'e' or 'E' after a digit, a sign and digits; the whole of it
// converted, correctly rounded, and refused when it is too large for a
// double or reaches the end of the text (the library puts a blank after
// every statement). 1 and the value when there is one, else 0. The page's
// C++ library reads more (0x10, inf, nan): one reading for both.
int read_number(const char* text, int* position, double* value) {
    std::string taken;
    size_t at = 0;
    while (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')) ++at;  // as a stream skips them
    if (text[at] == '+' || text[at] == '-') taken += text[at++];
    bool digit = false, point = false, exponent = false;
    for (;;) {
        const char c = text[at];
        if (is_digit(c)) {
            digit = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digit && !exponent) {
            exponent = true;
            taken += 'e';
            ++at;
            if (text[at] == '+' || text[at] == '-') taken += text[at++];
            continue;
        } else {
            break;
        }
        taken += c;
        ++at;
    }
    if (text[at] == '\0') return 0;
    char* end = nullptr;
    const double read = std::strtod(taken.c_str(), &end);
    if (taken.empty() || *end != '\0' || std::isinf(read)) return 0;
    *position += static_cast<int>(at);
    *value = read;
    return 1;
}

double negated(double v) { return -v; }
double unchanged(double v) { return v; }

// The library's parser with the character sets of its own mu::Parser and
// nothing else of that: the functions, constants and operators are ours,
// and numbers are read by read_number alone.
class statement_parser : public mu::ParserBase {
public:
    statement_parser() {
        AddValIdent(read_number);
        InitCharSets();
        InitFun();
        InitConst();
        InitOprt();
    }

protected:
    void InitCharSets() override {
        DefineNameChars("0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        DefineOprtChars("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*^/?<>=#!$%&|~'_{}");
        DefineInfixOprtChars("/+-*^?<>=#!$%&|~'_");
    }
    void InitFun() override {}
    void InitConst() override {}
    void InitOprt() override {
        DefineInfixOprt("-", negated);
        DefineInfixOprt("+", unchanged);
    }
};

// A parser that knows only what the statements may use: the variables, pi
// and e (none of the library's own constants), and the functions the
// manual lists, all over our maths. Parsing happens on the first
// evaluation.
std::unique_ptr<mu::ParserBase> make_parser(const named_variables& named, const named_variables& own, parser_use use) {
    std::unique_ptr<mu::ParserBase> parser = std::make_unique<statement_parser>();
    parser->DefineConst("pi", PI);
    parser->DefineConst("e", E);
    for (const auto& [name, address] : named) parser->DefineVar(name, address);
    for (const auto& [name, address] : own) parser->DefineVar(name, address);
    parser->DefineFun("sin", sin_of);
    parser->DefineFun("cos", cos_of);
    parser->DefineFun("tan", tan_of);
    parser->DefineFun("asin", asin_of);
    parser->DefineFun("acos", acos_of);
    parser->DefineFun("atan", atan_of);
    parser->DefineFun("atan2", atan2_of);
    parser->DefineFun("sinh", sinh_of);
    parser->DefineFun("cosh", cosh_of);
    parser->DefineFun("tanh", tanh_of);
    parser->DefineFun("asinh", asinh_of);
    parser->DefineFun("acosh", acosh_of);
    parser->DefineFun("atanh", atanh_of);
    parser->DefineFun("log2", log2_of);
    parser->DefineFun("log10", log10_of);
    parser->DefineFun("log", ln_of);
    parser->DefineFun("ln", ln_of);
    parser->DefineFun("exp", exp_of);
    parser->DefineFun("sqrt", sqrt_of);
    parser->DefineFun("sign", sign_of);
    parser->DefineFun("rint", rint_of);
    parser->DefineFun("abs", abs_of);
    parser->DefineFun("sum", sum_of);
    parser->DefineFun("avg", avg_of);
    parser->DefineFun("min", min_of);
    parser->DefineFun("max", max_of);
    parser->DefineFun("rand", uniform_draw, false);
    parser->DefineFun("floor", floor_of);
    parser->DefineFun("ceil", ceil_of);
    parser->DefineFun("trunc", trunc_of);
    parser->DefineFun("int", trunc_of);
    parser->DefineFun("round", round_of);
    parser->DefineFun("mod", mod_of);
    parser->DefineFun("hypot", hypot_of);
    parser->DefineFun("clamp", clamp_of);
    parser->DefineFun("if", if_of);
    parser->DefineFun("above", above_of);
    parser->DefineFun("below", below_of);
    parser->DefineFun("equal", equal_of);
    parser->DefineFun("band", band_of);
    parser->DefineFun("bor", bor_of);
    parser->DefineFun("bnot", bnot_of);
    parser->DefineFun("sqr", sqr_of);
    parser->DefineFun("pow", pow_of);
    parser->DefineFun("sigmoid", sigmoid_of);
    parser->DefineOprt("%", mod_of, mu::prMUL_DIV, mu::oaLEFT, true);
    if (use == parser_use::evaluating) parser->DefineOprt(std::string(1, POWER_STANDIN), pow_of, mu::prPOW, mu::oaRIGHT, true);
    parser->DefineInfixOprt("!", bnot_of);
    return parser;
}

// Where the library says the problem is: at the end of the text it means
// just after the statement's last character, not past the blank it reads
// after every statement.
int library_position(const mu::Parser::exception_type& error, const std::string& statement) {
    return std::min(error.GetPos(), static_cast<int>(statement.size()));
}


// A variable as one statement uses it, in the order the library reads.
struct name_use {
    std::string name;
    int position;
    bool assigned;  // the name is followed by "=": the statement assigns it
    int part = 0;   // the part of the statement it is in, parts separated by ',' and evaluated in turn
};

// What the library's tokens say about one statement.
struct statement_facts {
    std::vector<name_use> uses;
    std::vector<std::string> new_names;  // names of the user's own, first seen here
    bool draws = false;                  // calls rand()
    int part_assigning_nothing = -1;     // where a part separated by ',' assigns nothing
    int comparison = -1;                 // the first "==" of that part
};

// New names the token reader meets become variables of the effect; the
// statement decides afterwards whether it may use them.
struct new_name_store {
    std::deque<double>* values;
    std::vector<std::string>* names;
};
double* create_new_name(const char* name, void* store) {
    auto* into = static_cast<new_name_store*>(store);
    into->values->push_back(0);
    into->names->emplace_back(name);
    return &into->values->back();
}

// Reads the statement's tokens as the library reads them; throws the
// library's error at the first one it refuses. The parser learns the new
// names.
void read_tokens(mu::ParserBase& parser, const std::string& text, std::deque<double>& own_values, statement_facts& facts) {
    new_name_store store{&own_values, &facts.new_names};
    mu::ParserTokenReader reader(&parser);
    reader.AddValIdent(read_number);
    reader.SetVarCreator(create_new_name, &store);
    reader.SetFormula(text + " ");
    int depth = 0;
    int part = 0;
    int part_start = -1;
    bool part_assigns = false;
    int part_comparison = -1;
    bool after_variable = false;
    const auto end_part = [&] {
        if (!part_assigns && facts.part_assigning_nothing < 0) {
            facts.part_assigning_nothing = std::max(part_start, 0);
            facts.comparison = part_comparison;
        }
        part_start = -1;
        part_assigns = false;
        part_comparison = -1;
        ++part;
    };
    for (;;) {
        const auto token = reader.ReadNextToken();
        const mu::ECmdCode code = token.GetCode();
        const int end = reader.GetPos();
        const int start = std::max(0, end - static_cast<int>(token.GetAsString().size()));
        if (part_start < 0) part_start = start;
        if (after_variable && code == mu::cmASSIGN) {
            facts.uses.back().assigned = true;
            part_assigns = true;
        }
        after_variable = code == mu::cmVAR;
        switch (code) {
            case mu::cmVAR: facts.uses.push_back({token.GetAsString(), start, false, part}); break;
            case mu::cmFUNC: facts.draws = facts.draws || token.GetAsString() == "rand"; break;
            case mu::cmBO: ++depth; break;
            case mu::cmBC: --depth; break;
            case mu::cmEQ:
                if (part_comparison < 0) part_comparison = start;
                break;
            case mu::cmARG_SEP:
                if (depth == 0) end_part();
                break;
            case mu::cmEND: end_part(); return;
            default: break;
        }
    }
}

// A number the library cannot hold reads as a name: "1e400".
bool is_number_out_of_range(const std::string& name) {
    if (name.empty() || starts_name(name[0])) return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(name.c_str(), &end);
    return *end == '\0' && errno == ERANGE && std::isinf(value);
}

// The first use of a name the statement may not use: assigning a
// read-only one, reading one of its own that nothing assigned before (in
// an earlier statement, or in an earlier part of this one: "q = q + 1"
// would read a value no statement gave it), a name that is no name. Uses
// before `before` only.
bool name_problem(const statement_facts& facts, int before, effect_problem& problem) {
    std::map<std::string, int> first_assigned_part;
    for (const name_use& use : facts.uses) {
        if (use.assigned && first_assigned_part.count(use.name) == 0) first_assigned_part[use.name] = use.part;
    }
    for (const name_use& use : facts.uses) {
        if (use.position >= before) break;
        const bool is_new = std::find(facts.new_names.begin(), facts.new_names.end(), use.name) != facts.new_names.end();
        const auto assigned = first_assigned_part.find(use.name);
        const bool read_before_assigned =
            !use.assigned && (assigned == first_assigned_part.end() || use.part <= assigned->second);
        if (use.assigned && is_read_only(use.name)) {
            problem.message = "Assignment to the read-only \"" + use.name + "\"";
        } else if (is_new && is_number_out_of_range(use.name)) {
            problem.message = "Number \"" + use.name + "\" is out of range";
        } else if (is_new && (!starts_name(use.name[0]) || read_before_assigned)) {
            problem.message = "Unknown name \"" + use.name + "\"";
        } else {
            continue;
        }
        problem.position = use.position;
        return true;
    }
    return false;
}

// The distance of two names in single edits (insert, delete, replace, swap
// of neighbours).
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The nearest of the candidates within two edits, and nearer than the
// name is long; empty when none is.
std::string nearest_name(const std::string& name, const std::vector<std::string>& candidates) {
    std::string best;
    size_t best_distance = 3;
    for (const std::string& candidate : candidates) {
        const size_t distance = edit_distance(name, candidate);
        if (distance < best_distance && distance < name.size()) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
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

}  // namespace

struct effect {
    effect_variables variables;
    std::deque<double> own_variables;  // the user's names; a deque keeps addresses
    std::vector<std::string> own_names;
    std::unordered_map<std::string, size_t> own_index;  // a name's place in both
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

struct compiled_statement {
    const statement_text* text;
    statement_facts facts;
};

// The user's names in a text: its runs of name characters. The library
// reads a name only where a run starts (a name right after a number, "3k",
// is refused alike whether it is known or not). Giving a parser only these
// keeps each statement's cost its own, where every name so far made
// statements cost the square of their number.
named_variables names_in_text(const std::string& text, effect& compiled) {
    named_variables found;
    std::unordered_set<size_t> taken;
    const auto is_name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && is_name_char(text[end])) ++end;
        if (end == at) {
            ++at;
            continue;
        }
        const auto known = compiled.own_index.find(text.substr(at, end - at));
        if (known != compiled.own_index.end() && taken.insert(known->second).second) {
            found.emplace_back(compiled.own_names[known->second], &compiled.own_variables[known->second]);
        }
        at = end;
    }
    return found;
}

// Reads one statement with the library, learns its new names and checks
// that it may be used; false with the problem when not.
bool check_statement(const statement_text& statement, const named_variables& named, effect& compiled,
                     statement_facts& facts, effect_problem& problem) {
    problem = effect_problem{"", statement.text, statement.origin, -1};
    if (statement.text.size() > LONGEST_EXPRESSION) {
        problem.message = "Statement longer than the expression library's limit of " +
                          std::to_string(LONGEST_EXPRESSION) + " characters (" + std::to_string(statement.text.size()) +
                          ")";
        return false;
    }
    // The library reads up to a NUL byte: the rest would be lost unseen.
    if (const size_t nul = statement.text.find('\0'); nul != std::string::npos) {
        problem.message = "NUL byte";
        problem.position = static_cast<int>(nul);
        return false;
    }
    const auto parser = make_parser(named, names_in_text(statement.text, compiled), parser_use::checking);
    const size_t known_own = compiled.own_variables.size();
    try {
        read_tokens(*parser, statement.text, compiled.own_variables, facts);
    } catch (const mu::Parser::exception_type& error) {
        if (!name_problem(facts, error.GetPos(), problem)) {
            problem.message = problem_text(error);
            problem.position = library_position(error, statement.text);
        }
        return false;
    }
    if (name_problem(facts, static_cast<int>(statement.text.size()) + 1, problem)) return false;
    // A new name the library's own rules refuse (one too long, say).
    for (const std::string& name : facts.new_names) {
        try {
            double probe = 0;
            statement_parser().DefineVar(name, &probe);
        } catch (const mu::Parser::exception_type& error) {
            problem.message = problem_text(error);
            for (const name_use& use : facts.uses) {
                if (use.name == name) {
                    problem.position = use.position;
                    break;
                }
            }
            return false;
        }
    }
    for (size_t i = known_own; i < compiled.own_variables.size(); ++i) {
        const std::string& name = facts.new_names[i - known_own];
        compiled.own_names.push_back(name);
        compiled.own_index.emplace(name, i);
    }
    // The library parses on the first evaluation, and finds the rest there;
    // the trial takes no draw: rand() gives 0 while nothing is lent.
    try {
        parser->SetExpr(statement.text);
        parser->Eval();
    } catch (const mu::Parser::exception_type& error) {
        problem.message = problem_text(error);
        problem.position = library_position(error, statement.text);
        return false;
    }
    if (facts.part_assigning_nothing >= 0) {
        problem.message = facts.comparison >= 0 ? "Nothing assigned (\"==\" compares, \"=\" assigns)" : "Nothing assigned";
        problem.position = facts.comparison >= 0 ? facts.comparison : facts.part_assigning_nothing;
        return false;
    }
    return true;
}

// Which statements read nothing of the cell and can run once for the table
// without changing what any statement sees: none reads a name that a
// statement left for the cells assigned, or assigns a name that one of
// those touched before it, or draws, or assigns srcx or srcy (which start
// at the cell's own place).
std::vector<bool> once_per_table(const std::vector<compiled_statement>& statements) {
    std::vector<bool> once(statements.size(), false);
    std::set<std::string> left_assigned(std::begin(CELL_NAMES), std::end(CELL_NAMES));
    std::set<std::string> left_touched;
    for (size_t i = 0; i < statements.size(); ++i) {
        const statement_facts& facts = statements[i].facts;
        bool hoist = !facts.draws;
        for (const name_use& use : facts.uses) {
            if (use.assigned) {
                hoist = hoist && left_touched.count(use.name) == 0 && !is_cell_name(use.name);
            } else {
                hoist = hoist && left_assigned.count(use.name) == 0;
            }
        }
        once[i] = hoist;
        if (hoist) continue;
        for (const name_use& use : facts.uses) {
            left_touched.insert(use.name);
            if (use.assigned) left_assigned.insert(use.name);
        }
    }
    return once;
}

std::vector<effect_warning> unused_names(const std::vector<compiled_statement>& statements, const std::vector<std::string>& own_names,
                                         const named_variables& named) {
    std::set<std::string> read;
    for (const compiled_statement& statement : statements) {
        for (const name_use& use : statement.facts.uses) {
            if (!use.assigned) read.insert(use.name);
        }
    }
    // The name was assigned, so what was meant is a name that can be: no
    // read-only one ("rat" is rot, not rad).
    std::vector<std::string> candidates;
    for (const auto& [name, address] : named) {
        if (!is_read_only(name)) candidates.push_back(name);
    }
    for (const std::string& name : own_names) {
        if (read.count(name) != 0) candidates.push_back(name);
    }
    std::vector<effect_warning> warnings;
    for (const std::string& name : own_names) {
        if (read.count(name) == 0) warnings.push_back({name, nearest_name(name, candidates)});
    }
    return warnings;
}

}  // namespace

effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, effect_problem& problem,
                             effect_speed speed) {
    effect_handle compiled(new effect);
    compiled->random.seed(seed);
    compiled->reuse_rotation = speed == effect_speed::reuse;
    effect_variables& v = compiled->variables;
    const named_variables named = {
        {"x", &v.x},       {"y", &v.y},       {"w", &v.w},             {"h", &v.h},     {"rad", &v.rad},
        {"ang", &v.ang},   {"zoom", &v.zoom}, {"zoomexp", &v.zoomexp}, {"rot", &v.rot}, {"cx", &v.cx},
        {"cy", &v.cy},     {"dx", &v.dx},     {"dy", &v.dy},           {"sx", &v.sx},   {"sy", &v.sy},
        {"warp", &v.warp}, {"srcx", &v.srcx}, {"srcy", &v.srcy},
    };
    current_random = nullptr;
    std::vector<compiled_statement> checked;
    for (const statement_text& statement : statements) {
        checked.push_back({&statement, {}});
        if (!check_statement(statement, named, *compiled, checked.back().facts, problem)) return nullptr;
    }
    const std::vector<bool> once = speed == effect_speed::reuse ? once_per_table(checked) : std::vector<bool>(checked.size(), false);
    std::vector<const std::string*> for_table, for_cells;
    for (size_t i = 0; i < checked.size(); ++i) {
        (once[i] ? for_table : for_cells).push_back(&checked[i].text->text);
        if (once[i]) continue;
        for (const name_use& use : checked[i].facts.uses) {
            compiled->sets_srcx = compiled->sets_srcx || (use.assigned && use.name == "srcx");
            compiled->sets_srcy = compiled->sets_srcy || (use.assigned && use.name == "srcy");
            compiled->uses_rad = compiled->uses_rad || use.name == "rad";
            compiled->uses_ang = compiled->uses_ang || use.name == "ang";
        }
    }
    compiled->statements_per_cell = for_cells.size();
    // The trial evaluations above may have changed what they assigned.
    v = effect_variables{};
    for (double& value : compiled->own_variables) value = 0;
    try {
        for (const std::string& group : join_in_groups(for_table)) {
            const auto parser = make_parser(named, names_in_text(group, *compiled), parser_use::evaluating);
            parser->SetExpr(evaluated_text(group));
            parser->Eval();
        }
        compiled->start_variables = v;
        compiled->start_own.assign(compiled->own_variables.begin(), compiled->own_variables.end());
        for (const std::string& group : join_in_groups(for_cells)) {
            compiled->cell_statements.push_back(make_parser(named, names_in_text(group, *compiled), parser_use::evaluating));
            compiled->cell_statements.back()->SetExpr(evaluated_text(group));
            compiled->cell_statements.back()->Eval();
        }
    } catch (const mu::Parser::exception_type& error) {
        problem = effect_problem{problem_text(error), "", "the statements together", -1};
        return nullptr;
    }
    compiled->warnings = unused_names(checked, compiled->own_names, named);
    problem = effect_problem{};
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
        std::copy(compiled.start_own.begin(), compiled.start_own.end(), compiled.own_variables.begin());
        current_random = &compiled.random;
        for (const auto& statements : compiled.cell_statements) statements->Eval();
        current_random = nullptr;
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
