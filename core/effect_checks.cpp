#include "effect_checks.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>

#include "statement_names.hpp"

namespace {

bool starts_name(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool is_read_only(const std::string& name) {
    const statement_variable* variable = find_statement_variable(name);
    return variable != nullptr && variable->read_only;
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
bool name_problem(const statement_facts& facts, int before, problem& found) {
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
            found.kind = problem_kind::statement_assigns_read_only;
        } else if (is_new && is_number_out_of_range(use.name)) {
            found.kind = problem_kind::statement_number_out_of_range;
        } else if (is_new && (!starts_name(use.name[0]) || read_before_assigned)) {
            found.kind = problem_kind::statement_unknown_name;
        } else {
            continue;
        }
        found.word = use.name;
        found.position = use.position;
        return true;
    }
    return false;
}

// A new name the library's own rules refuse (one too long, say); false
// when every one is taken.
bool refused_new_name(const statement_facts& facts, mu::ParserBase& bare, problem& found) {
    for (const std::string& name : facts.new_names) {
        try {
            double probe = 0;
            bare.DefineVar(name, &probe);
            bare.RemoveVar(name);
        } catch (const mu::Parser::exception_type& error) {
            take_library_problem(error, found);
            for (const name_use& use : facts.uses) {
                if (use.name == name) {
                    found.position = use.position;
                    break;
                }
            }
            return true;
        }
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

}  // namespace

named_variables names_in_text(const std::string& text, own_names& own) {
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
        const auto known = own.index.find(text.substr(at, end - at));
        if (known != own.index.end() && taken.insert(known->second).second) {
            found.emplace_back(own.names[known->second], &own.values[known->second]);
        }
        at = end;
    }
    return found;
}

statement_checker make_statement_checker(const named_variables& named) {
    return statement_checker{make_kept_parser(named, parser_use::checking), make_bare_parser()};
}

problem read_statement(const statement_text& statement, statement_checker& checker, own_names& own, statement_facts& facts) {
    problem found;
    found.statement = statement.text;
    found.origin = statement.origin;
    if (statement.text.size() > LONGEST_EXPRESSION) {
        found.kind = problem_kind::statement_too_long;
        found.limit = static_cast<long long>(LONGEST_EXPRESSION);
        found.number = static_cast<long long>(statement.text.size());
        return found;
    }
    // The library reads up to a NUL byte: the rest would be lost unseen.
    if (const size_t nul = statement.text.find('\0'); nul != std::string::npos) {
        found.kind = problem_kind::statement_nul_byte;
        found.position = static_cast<int>(nul);
        return found;
    }
    give_names(checker.reader, names_in_text(statement.text, own));
    mu::ParserBase& parser = *checker.reader.parser;
    const size_t known_own = own.values.size();
    // The token reader gives the parser the new names it meets: they go
    // with the others before the next statement.
    const auto given_new_names = [&] {
        checker.reader.given.insert(checker.reader.given.end(), facts.new_names.begin(), facts.new_names.end());
    };
    try {
        read_tokens(parser, statement.text, own.values, facts);
        given_new_names();
    } catch (const mu::Parser::exception_type& error) {
        given_new_names();
        if (!name_problem(facts, error.GetPos(), found)) {
            take_library_problem(error, found);
            found.position = library_position(error, statement.text);
        }
        return found;
    }
    if (name_problem(facts, static_cast<int>(statement.text.size()) + 1, found)) return found;
    if (refused_new_name(facts, *checker.bare, found)) return found;
    for (size_t i = known_own; i < own.values.size(); ++i) {
        const std::string& name = facts.new_names[i - known_own];
        own.names.push_back(name);
        own.index.emplace(name, i);
    }
    return no_problem();
}

problem parse_statement(const statement_text& statement, const statement_facts& facts, mu::ParserBase& parser, bool evaluate) {
    problem found;
    found.statement = statement.text;
    found.origin = statement.origin;
    // The library parses on the first evaluation and finds the rest there;
    // its list of the names used parses without evaluating.
    try {
        parser.SetExpr(statement.text);
        if (evaluate) {
            parser.Eval();
        } else {
            parser.GetUsedVar();
        }
    } catch (const mu::Parser::exception_type& error) {
        take_library_problem(error, found);
        found.position = library_position(error, statement.text);
        return found;
    }
    if (facts.part_assigning_nothing >= 0) {
        const bool compares = facts.comparison >= 0;
        found.kind = compares ? problem_kind::statement_compares_instead : problem_kind::statement_assigns_nothing;
        found.position = compares ? facts.comparison : facts.part_assigning_nothing;
        return found;
    }
    return no_problem();
}

std::vector<effect_warning> unused_names(const std::vector<const statement_facts*>& statements,
                                         const std::vector<std::string>& own) {
    std::set<std::string> read;
    for (const statement_facts* facts : statements) {
        for (const name_use& use : facts->uses) {
            if (!use.assigned) read.insert(use.name);
        }
    }
    // The name was assigned, so what was meant is a name that can be: no
    // read-only one ("rat" is rot, not rad).
    std::vector<std::string> candidates;
    for (const statement_variable& variable : statement_variables()) {
        if (!variable.read_only) candidates.emplace_back(variable.name);
    }
    for (const std::string& name : own) {
        if (read.count(name) != 0) candidates.push_back(name);
    }
    std::vector<effect_warning> warnings;
    for (const std::string& name : own) {
        if (read.count(name) == 0) warnings.push_back({name, nearest_name(name, candidates)});
    }
    return warnings;
}
