#include "effect_parser.hpp"

#include <algorithm>
#include <variant>

#include "effect_numbers.hpp"
#include "statement_names.hpp"

namespace {

// The power operator's stand-in in the text a parser evaluates. The
// library computes its own "^" with the C library's pow (and folds
// constants with it), and lets no operator of ours take that name, so the
// statements it evaluates have "#" in its place, an operator of ours at
// the same precedence and associativity. "#" starts a comment: no checked
// statement holds one. Statements are checked as written, with the
// library's "^", so that every message stays the library's.
constexpr char POWER_STANDIN = '#';

double negated(double v) { return -v; }
double unchanged(double v) { return v; }

// The library's parser with the character sets of its own mu::Parser and
// nothing else of that: the functions, constants and operators are ours,
// and numbers are read by read_statement_number alone.
class statement_parser : public mu::ParserBase {
public:
    statement_parser() {
        AddValIdent(read_statement_number);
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

// The row's function for the library, whatever its count of arguments.
void define_function(mu::ParserBase& parser, const statement_function& row) {
    std::visit([&](auto function) { parser.DefineFun(row.name, function, !row.draws); }, row.function);
}

void define_operator(mu::ParserBase& parser, const statement_operator& row, parser_use use) {
    switch (row.form) {
        case operator_form::power:
            if (use == parser_use::checking) return;  // the library's own "^"
            parser.DefineOprt(std::string(1, POWER_STANDIN), std::get<double (*)(double, double)>(row.function), mu::prPOW,
                              mu::oaRIGHT, true);
            return;
        case operator_form::like_multiply:
            parser.DefineOprt(row.symbol, std::get<double (*)(double, double)>(row.function), mu::prMUL_DIV, mu::oaLEFT, true);
            return;
        case operator_form::prefix:
            parser.DefineInfixOprt(row.symbol, std::get<double (*)(double)>(row.function));
            return;
    }
}

}  // namespace

std::string evaluated_text(std::string text) {
    std::replace(text.begin(), text.end(), '^', POWER_STANDIN);
    return text;
}

// Only the rows' constants (none of the library's own), the variables
// given, the rows' functions and operators.
std::unique_ptr<mu::ParserBase> make_parser(const named_variables& named, const named_variables& own, parser_use use) {
    std::unique_ptr<mu::ParserBase> parser = std::make_unique<statement_parser>();
    for (const statement_constant& constant : statement_constants()) parser->DefineConst(constant.name, constant.value);
    for (const auto& [name, address] : named) parser->DefineVar(name, address);
    for (const auto& [name, address] : own) parser->DefineVar(name, address);
    for (const statement_function& function : statement_functions()) define_function(*parser, function);
    for (const statement_operator& op : statement_operators()) define_operator(*parser, op, use);
    return parser;
}

std::unique_ptr<mu::ParserBase> make_bare_parser() { return std::make_unique<statement_parser>(); }

kept_parser make_kept_parser(const named_variables& named, parser_use use) { return kept_parser{make_parser(named, {}, use), {}}; }

// A name the parser holds already stays (a user's name has one address
// for the whole effect); each change costs the library a new start.
void give_names(kept_parser& kept, const named_variables& own) {
    const auto is_own = [&](const std::string& name) {
        return std::any_of(own.begin(), own.end(), [&](const auto& given) { return given.first == name; });
    };
    for (const std::string& name : kept.given) {
        if (!is_own(name)) kept.parser->RemoveVar(name);
    }
    for (const auto& [name, address] : own) {
        if (std::find(kept.given.begin(), kept.given.end(), name) == kept.given.end()) kept.parser->DefineVar(name, address);
    }
    kept.given.clear();
    for (const auto& given : own) kept.given.push_back(given.first);
}

void take_library_problem(const mu::Parser::exception_type& error, problem& found) {
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN) {
        // The token is the rest of the text: the name is what comes before
        // the next blank, parenthesis, separator or operator ("%3)" is "%3").
        std::string token = error.GetToken();
        const size_t end = token.find_first_of(" \t()[],;=+-*/^<>!&|?:#%", 1);
        if (end != std::string::npos) token.resize(end);
        found.kind = problem_kind::statement_unknown_name;
        found.word = token;
        return;
    }
    std::string message = error.GetMsg();
    for (const char* tail : {" at expression position", " found at position", " at position", " (position:"}) {
        const size_t at = message.find(tail);
        if (at != std::string::npos) message.erase(at);
    }
    while (!message.empty() && (message.back() == '.' || message.back() == '!')) message.pop_back();
    found.kind = problem_kind::statement_refused_by_library;
    found.detail = message;
}

int library_position(const mu::Parser::exception_type& error, const std::string& statement) {
    return std::min(error.GetPos(), static_cast<int>(statement.size()));
}
