// tablegen's table of statements through the core's own compiler and
// placer, as tablegen computes it, with its warnings, its summary line and
// its problems placed in the text they come from.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect.hpp"
#include "library_calls.hpp"
#include "page_rules.hpp"
#include "velumir/effect.h"
#include "whole_file.hpp"

// Gathers statements from texts and files, compiles them and computes a table from them row by
// row. Each added text is checked and split at once, and its statements join one list in the order
// of the calls; the switches go into the rules. velumir_effect_table compiles that list and, on
// success, also stores the warnings and the summary line, so those are read after it. The texts
// are kept because a problem names only its origin and statement, and place_in_text searches them
// for the line and column.
struct velumir_effect {
    struct source {
        std::string text;
        std::string origin;
        bool by_line = false;
    };
    std::vector<source> sources;
    std::vector<statement_text> statements;
    int expressions = 0;  // the -e texts so far
    source_rules rules;
    std::vector<std::string> warnings;
    std::string summary;
};

namespace {

// Where a statement stands in the texts: its line from 1 and the place in
// the line (-1: the whole line), as the page places a refusal.
void place_in_text(const velumir_effect& effect, const problem& found, int& line, int& column) {
    line = 0;
    column = -1;
    for (const velumir_effect::source& source : effect.sources) {
        size_t start = 0;
        if (source.by_line) {
            const std::string head = source.origin + " line ";
            if (found.origin.compare(0, head.size(), head) != 0) continue;
            line = std::atoi(found.origin.c_str() + head.size());
            // Steps over line - 1 newlines, so start is the first character of the named line.
            // Should the text have fewer lines, the line number is kept and the column stays -1.
            for (int at = 1; at < line && start != std::string::npos; ++at) {
                start = source.text.find('\n', start);
                if (start != std::string::npos) ++start;
            }
            if (start == std::string::npos) return;
        } else if (found.origin != source.origin) {
            continue;
        }
        const size_t at = source.text.find(found.statement, start);
        if (at == std::string::npos) return;
        // Looks for the newline before the statement, starting one character back. In "a=1;\nb=2"
        // the statement "b=2" is at 5, the newline at 4, so begins is 5. At 0 there is nothing
        // before it and the line begins at 0.
        const size_t line_start = source.text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t begins = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
        if (!source.by_line) {
            line = 1;
            for (size_t i = 0; i < begins; ++i) line += source.text[i] == '\n' ? 1 : 0;
        }
        // The statement's distance from the start of its line is added, as position counts within
        // the statement. Position 2 in "b=2" gives column 2, and 4 if the line had two leading
        // blanks. A negative position leaves the whole line marked.
        if (found.position >= 0) column = static_cast<int>(at - begins) + found.position;
        return;
    }
}

velumir_status statement_problem(const velumir_effect& effect, const problem& found) {
    int line = 0, column = -1;
    place_in_text(effect, found, line, column);
    return fail_at(VELUMIR_REFUSED, found, line, column);
}

velumir_status add_text(velumir_effect& effect, std::string text, std::string origin, bool by_line) {
    // The text has to be among the sources before it is checked, because statement_problem looks
    // there for the place. A refused text is taken out again, so the effect is as it was before
    // the call.
    effect.sources.push_back({std::move(text), std::move(origin), by_line});
    const velumir_effect::source& source = effect.sources.back();
    if (const problem found = text_problem(source.text, source.origin, by_line)) {
        const velumir_status refused = statement_problem(effect, found);
        effect.sources.pop_back();
        return refused;
    }
    const std::vector<statement_text> found = split_statements(source.text, source.origin, by_line);
    effect.statements.insert(effect.statements.end(), found.begin(), found.end());
    return VELUMIR_OK;
}

velumir_status set_rule(velumir_effect* effect, char letter, const char* word) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("effect");
        if (word == nullptr) return nothing_given("word");
        // The words are read when they are set, so a bad one is refused here and not when the
        // table is made.
        if (const problem found = read_source_switch(letter, word, effect->rules)) return fail(VELUMIR_REFUSED, found);
        return VELUMIR_OK;
    });
}

}  // namespace

extern "C" {

velumir_status velumir_effect_new(velumir_effect** effect) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("place for the effect");
        *effect = new velumir_effect;
        return VELUMIR_OK;
    });
}

velumir_status velumir_effect_add_statements(velumir_effect* effect, const char* text) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("effect");
        if (text == nullptr) return nothing_given("statements");
        const std::string origin = "-e " + std::to_string(effect->expressions + 1);
        const velumir_status added = add_text(*effect, text, origin, false);
        // Counted only on success: if the second text is refused, the next one tried is again "-e
        // 2".
        if (added == VELUMIR_OK) ++effect->expressions;
        return added;
    });
}

velumir_status velumir_effect_add_file_text(velumir_effect* effect, const char* text, const char* origin) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("effect");
        if (text == nullptr) return nothing_given("statements");
        if (origin == nullptr) return nothing_given("effect file's name");
        return add_text(*effect, text, origin, true);
    });
}

velumir_status velumir_effect_add_file(velumir_effect* effect, const char* name) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("effect");
        if (name == nullptr) return nothing_given("effect file");
        std::string text;
        // Cleared so that a failed read which sets no code is not reported with an older one.
        errno = 0;
        switch (read_whole_file(name, MAX_EFFECT_FILE, text)) {
            case whole_file_read::ok: return add_text(*effect, std::move(text), name, true);
            case whole_file_read::too_large: return fail(VELUMIR_CANNOT_USE, effect_file_too_large(name));
            case whole_file_read::cannot_open:
            case whole_file_read::failed: break;
        }
        return fail(VELUMIR_CANNOT_USE, file_problem(problem_kind::effect_file_unreadable, nullptr, name, errno));
    });
}

velumir_status velumir_effect_set_edges(velumir_effect* effect, const char* word) { return set_rule(effect, 'w', word); }

velumir_status velumir_effect_set_rounding(velumir_effect* effect, const char* word) {
    return set_rule(effect, 'r', word);
}

velumir_status velumir_effect_set_seed(velumir_effect* effect, const char* word) { return set_rule(effect, 's', word); }

velumir_status velumir_effect_table(velumir_effect* effect, velumir_table** table) {
    return guarded([&] {
        if (effect == nullptr) return nothing_given("effect");
        if (table == nullptr) return nothing_given("place for the table");
        problem found;
        // The statements are compiled together here, so a problem may belong to any text added
        // earlier; its origin leads back to the right one.
        const effect_handle compiled = compile_effect(effect->statements, effect->rules.seed, found);
        if (compiled == nullptr) return statement_problem(*effect, found);
        std::vector<std::string> warnings;
        for (const effect_warning& warning : effect_warnings(*compiled)) warnings.push_back(warning_text(warning));
        // One placer and one set of figures serve all rows and gather their counts, so the summary
        // can be made only after the last row.
        source_placer placer = make_source_placer(effect->rules);
        motion_figures figures;
        table_entries entries(static_cast<size_t>(TABLE_CELLS));
        for (int y = 0; y < TABLE_HEIGHT; ++y) {
            // Each row is written straight into its place: row 2 starts at entry 2 * TABLE_WIDTH.
            compute_effect_row(*compiled, placer, y, &entries[static_cast<size_t>(y) * TABLE_WIDTH], figures);
        }
        std::string summary = summary_line(placer.counts, effect->rules.edges, figures);
        // The line ends without its newline, so a caller can set it into text of its own.
        if (!summary.empty() && summary.back() == '\n') summary.pop_back();
        const velumir_status made = hand_out(std::move(entries), table);
        // Stored only once the table is handed out; after a failed call the warnings and summary
        // still belong to the last table made.
        if (made == VELUMIR_OK) {
            effect->warnings = std::move(warnings);
            effect->summary = std::move(summary);
        }
        return made;
    });
}

size_t velumir_effect_warning_count(const velumir_effect* effect) {
    return effect != nullptr ? effect->warnings.size() : 0;
}

const char* velumir_effect_warning(const velumir_effect* effect, size_t index) {
    // The text belongs to the effect: the pointer holds until the next successful
    // velumir_effect_table or the free. An index past the end gives null.
    return effect != nullptr && index < effect->warnings.size() ? effect->warnings[index].c_str() : nullptr;
}

const char* velumir_effect_summary(const velumir_effect* effect) {
    // Empty until a table has been made, and for a null effect, so the result can be printed
    // without a test.
    return effect != nullptr ? effect->summary.c_str() : "";
}

void velumir_effect_free(velumir_effect* effect) { delete effect; }

}  // extern "C"
