/*
 * Walks a statement token by token with the library's own reader, evaluating nothing, and records
 * which names are read or assigned, in which comma-separated part, and whether a function draws.
 * The facts fill as the walk goes, so when the reader throws, read_statement still has the uses
 * met before the error.
 */
#include "effect_tokens.hpp"

#include <muParser.h>
#include <muParserTokenReader.h>

#include <algorithm>

#include "effect_numbers.hpp"
#include "statement_names.hpp"

namespace {

// New names the token reader meets become variables of the effect; the
// statement decides afterwards whether it may use them.
struct new_name_store {
    std::deque<double>* values;
    std::vector<std::string>* names;
};
// Value and name are appended together, so the caller can pair them by order; push_back on a deque
// leaves the addresses handed out earlier valid.
double* create_new_name(const char* name, void* store) {
    auto* into = static_cast<new_name_store*>(store);
    into->values->push_back(0);
    into->names->emplace_back(name);
    return &into->values->back();
}

}  // namespace

void read_tokens(mu::ParserBase& parser, const std::string& text, std::deque<double>& own_values, statement_facts& facts) {
    new_name_store store{&own_values, &facts.new_names};
    mu::ParserTokenReader reader(&parser);
    reader.AddValIdent(read_statement_number);
    reader.SetVarCreator(create_new_name, &store);
    // read_statement_number refuses a number that ends the text, so without the blank "q = 1"
    // would fail at the 1.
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
        // A name is first recorded as read; an "=" right after it turns that use into an
        // assignment: in "q = r" only q is assigned.
        if (after_variable && code == mu::cmASSIGN) {
            facts.uses.back().assigned = true;
            part_assigns = true;
        }
        after_variable = code == mu::cmVAR;
        switch (code) {
            case mu::cmVAR: facts.uses.push_back({token.GetAsString(), start, false, part}); break;
            case mu::cmFUNC: {
                const statement_function* function = find_statement_function(token.GetAsString());
                facts.draws = facts.draws || (function != nullptr && function->draws);
                break;
            }
            case mu::cmBO: ++depth; break;
            case mu::cmBC: --depth; break;
            case mu::cmEQ:
                if (part_comparison < 0) part_comparison = start;
                break;
            case mu::cmARG_SEP:
                // A comma inside parentheses separates arguments: "a = f(1, 2), b = 3" has two
                // parts, 0 and 1.
                if (depth == 0) end_part();
                break;
            case mu::cmEND: end_part(); return;
            default: break;
        }
    }
}

// A number the library cannot hold reads as a name: "1e400".
