#include "effect.hpp"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>

#include "table.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;
// Half the grid's diagonal: the distance at which a zoom with any exponent
// is exactly `zoom`.
const double ZOOM_REFERENCE = std::hypot(160.0, 102.0);
constexpr double WARP_PERIOD_X = 64;  // cells, the sine along columns
constexpr double WARP_PERIOD_Y = 48;  // cells, the sine along rows

// rand() has no user data in the expression library: the effect being
// evaluated lends its generator for the length of a run.
std::mt19937_64* current_random = nullptr;

double uniform_draw() {
    if (current_random == nullptr) return 0;
    return static_cast<double>((*current_random)() >> 11) * (1.0 / 9007199254740992.0);
}
double floor_of(double v) { return std::floor(v); }
double ceil_of(double v) { return std::ceil(v); }
double trunc_of(double v) { return std::trunc(v); }
double round_of(double v) { return round_half_away(v); }
// The remainder with the divisor's sign, so mod(-1, 320) is 319.
double mod_of(double a, double b) { return a - b * std::floor(a / b); }
double hypot_of(double a, double b) { return std::hypot(a, b); }
double clamp_of(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

bool starts_name(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool inside_name(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct assignment {
    std::string name;
    int position;
};

// Every name the statement assigns to: a name followed by "=" that is not
// "==". Comparisons (<=, >=, !=) never follow a name directly with "=".
std::vector<assignment> assignments_in(const std::string& text) {
    std::vector<assignment> found;
    size_t i = 0;
    while (i < text.size()) {
        if (!starts_name(text[i]) || (i > 0 && (inside_name(text[i - 1]) || text[i - 1] == '.'))) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && inside_name(text[i])) ++i;
        size_t next = i;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
        if (next < text.size() && text[next] == '=' && (next + 1 >= text.size() || text[next + 1] != '=')) {
            found.push_back({text.substr(start, i - start), static_cast<int>(start)});
        }
    }
    return found;
}

// True when the statement holds `name` as a whole name.
bool mentions(const std::string& text, const char* name) {
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool starts = at == 0 || !inside_name(text[at - 1]);
        const bool ends = at + length >= text.size() || !inside_name(text[at + length]);
        if (starts && ends) return true;
    }
    return false;
}

const char* const READ_ONLY[] = {"x", "y", "w", "h", "rad", "ang"};

bool is_read_only(const std::string& name) {
    for (const char* fixed : READ_ONLY) {
        if (name == fixed) return true;
    }
    return false;
}

// The library's message without its own "at position N" (the caller says
// where), and in our words for the common case of an unknown name.
std::string problem_text(const mu::Parser::exception_type& error) {
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN) return "Unknown name \"" + error.GetToken() + "\"";
    std::string message = error.GetMsg();
    for (const char* tail : {" found at position", " at position"}) {
        const size_t at = message.find(tail);
        if (at != std::string::npos) message.erase(at);
    }
    while (!message.empty() && message.back() == '.') message.pop_back();
    return message;
}

using named_variables = std::vector<std::pair<std::string, double*>>;

// A parser that knows only what the statements may use: the variables, pi
// and e (none of the library's own constants), and the functions the
// manual lists. Parsing happens on the first evaluation.
std::unique_ptr<mu::Parser> make_parser(const std::pair<const char*, double*> (&named)[18], const named_variables& own,
                                        const std::string& text) {
    auto parser = std::make_unique<mu::Parser>();
    parser->ClearConst();
    parser->DefineConst("pi", PI);
    parser->DefineConst("e", std::exp(1.0));
    for (const auto& [name, address] : named) parser->DefineVar(name, address);
    for (const auto& [name, address] : own) parser->DefineVar(name, address);
    parser->DefineFun("rand", uniform_draw, false);
    parser->DefineFun("floor", floor_of);
    parser->DefineFun("ceil", ceil_of);
    parser->DefineFun("trunc", trunc_of);
    parser->DefineFun("round", round_of);
    parser->DefineFun("mod", mod_of);
    parser->DefineFun("hypot", hypot_of);
    parser->DefineFun("clamp", clamp_of);
    parser->SetExpr(text);
    return parser;
}

}  // namespace

struct effect {
    effect_variables variables;
    std::deque<double> own_variables;  // the user's names; a deque keeps addresses
    // All statements joined by commas, which the library evaluates in
    // order: one evaluation per cell instead of one per statement.
    std::unique_ptr<mu::Parser> statements;
    bool sets_srcx = false;
    bool sets_srcy = false;
    bool uses_rad = false;  // worked out per cell only when a statement reads it
    bool uses_ang = false;
    std::mt19937_64 random;
};

void effect_deleter::operator()(effect* compiled) const { delete compiled; }

std::vector<statement_text> split_statements(const std::string& text, const std::string& origin, bool by_line) {
    std::vector<statement_text> statements;
    int line = 1;
    std::string current;
    bool in_comment = false;
    auto finish = [&] {
        const size_t first = current.find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            const size_t last = current.find_last_not_of(" \t\r");
            statements.push_back({current.substr(first, last - first + 1),
                                  by_line ? origin + " line " + std::to_string(line) : origin});
        }
        current.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            finish();
            in_comment = false;
            ++line;
        } else if (in_comment) {
            continue;
        } else if (c == '#') {
            in_comment = true;
        } else if (c == ';') {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return statements;
}

source_position motion_source(const effect_variables& v) {
    // Each step is skipped at its neutral value, where it changes nothing.
    double u = v.x - v.cx;
    double w = v.y - v.cy;
    // Zoom about the center: the picture grows by `zoom` per frame, so the
    // source lies nearer the center; zoomexp weights it by the distance.
    if (v.zoom != 1) {
        const double r = std::sqrt(u * u + w * w);
        if (r > 0) {
            const double zoom = v.zoomexp == 1 ? v.zoom : std::pow(v.zoom, std::pow(r / ZOOM_REFERENCE, v.zoomexp - 1));
            u /= zoom;
            w /= zoom;
        }
    }
    u /= v.sx;
    w /= v.sy;
    if (v.warp != 0) {
        const double warped_u = u + v.warp * std::sin(2 * PI * w / WARP_PERIOD_Y);
        const double warped_w = w + v.warp * std::sin(2 * PI * u / WARP_PERIOD_X);
        u = warped_u;
        w = warped_w;
    }
    // The picture turns counterclockwise by rot: the source lies at -rot.
    if (v.rot != 0) {
        const double c = std::cos(v.rot), s = std::sin(v.rot);
        const double turned_u = c * u + s * w;
        w = -s * u + c * w;
        u = turned_u;
    }
    return source_position{v.cx + u - v.dx, v.cy + w - v.dy};
}

effect_handle compile_effect(const std::vector<statement_text>& statements, uint64_t seed, effect_problem& problem) {
    effect_handle compiled(new effect);
    compiled->random.seed(seed);
    effect_variables& v = compiled->variables;
    const std::pair<const char*, double*> named[] = {
        {"x", &v.x},       {"y", &v.y},     {"w", &v.w},         {"h", &v.h},       {"rad", &v.rad},
        {"ang", &v.ang},   {"zoom", &v.zoom}, {"zoomexp", &v.zoomexp}, {"rot", &v.rot}, {"cx", &v.cx},
        {"cy", &v.cy},     {"dx", &v.dx},   {"dy", &v.dy},       {"sx", &v.sx},     {"sy", &v.sy},
        {"warp", &v.warp}, {"srcx", &v.srcx}, {"srcy", &v.srcy},
    };
    named_variables own;  // in the order first assigned
    std::string joined;
    // Trial evaluations take no draw: rand() gives 0 while nothing is lent.
    current_random = nullptr;
    for (const statement_text& statement : statements) {
        problem = effect_problem{"", statement.text, statement.origin, -1};
        for (const assignment& target : assignments_in(statement.text)) {
            if (is_read_only(target.name)) {
                problem.message = "Assignment to the read-only \"" + target.name + "\"";
                problem.position = target.position;
                return nullptr;
            }
            if (target.name == "srcx") compiled->sets_srcx = true;
            if (target.name == "srcy") compiled->sets_srcy = true;
            bool known = false;
            for (const auto& [name, address] : named) known = known || target.name == name;
            for (const auto& [name, address] : own) known = known || target.name == name;
            if (!known) {
                compiled->own_variables.push_back(0);
                own.emplace_back(target.name, &compiled->own_variables.back());
            }
        }
        compiled->uses_rad = compiled->uses_rad || mentions(statement.text, "rad");
        compiled->uses_ang = compiled->uses_ang || mentions(statement.text, "ang");
        // Each statement is parsed on its own first, so that a problem names
        // its own statement and position.
        try {
            make_parser(named, own, statement.text)->Eval();
        } catch (const mu::Parser::exception_type& error) {
            problem.message = problem_text(error);
            problem.position = error.GetPos();
            return nullptr;
        }
        joined += (joined.empty() ? "" : ", ") + statement.text;
    }
    if (!joined.empty()) {
        try {
            compiled->statements = make_parser(named, own, joined);
            compiled->statements->Eval();
        } catch (const mu::Parser::exception_type& error) {
            problem = effect_problem{problem_text(error), joined, "the statements together", error.GetPos()};
            return nullptr;
        }
    }
    // The trial evaluation above may have changed what it assigned.
    compiled->variables = effect_variables{};
    for (double& value : compiled->own_variables) value = 0;
    problem = effect_problem{};
    return compiled;
}

source_position evaluate_cell(effect& compiled, int x, int y) {
    effect_variables& v = compiled.variables;
    v = effect_variables{};
    v.x = x;
    v.y = y;
    if (compiled.uses_rad) v.rad = std::sqrt((x - 160.0) * (x - 160.0) + (y - 102.0) * (y - 102.0));
    if (compiled.uses_ang) v.ang = std::atan2(y - 102.0, x - 160.0);
    v.srcx = x;
    v.srcy = y;
    for (double& value : compiled.own_variables) value = 0;
    current_random = &compiled.random;
    if (compiled.statements != nullptr) compiled.statements->Eval();
    current_random = nullptr;
    // x and y are read-only to the statements, but an expression library
    // variable is writable in principle: the motion uses the cell's own.
    v.x = x;
    v.y = y;
    const source_position motion = motion_source(v);
    return source_position{compiled.sets_srcx ? v.srcx : motion.x, compiled.sets_srcy ? v.srcy : motion.y};
}

void compute_effect_row(effect& compiled, source_placer& placer, int y, uint16_t* entries, motion_figures& figures) {
    start_source_row(placer);
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        const source_position source = evaluate_cell(compiled, x, y);
        entries[x] = place_source(placer, x, y, source.x, source.y);
        const double dx = x - source.x, dy = y - source.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (std::isfinite(length)) {
            figures.total += length;
            figures.longest = std::max(figures.longest, length);
            ++figures.cells;
        }
    }
}
