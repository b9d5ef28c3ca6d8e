// The statuses' names and the last problem of each thread.
#include <string>

#include "library_calls.hpp"

namespace {

struct last_problem {
    problem found;
    std::string text;
    int line = 0;
    int column = -1;
};

last_problem& last() {
    thread_local last_problem kept;
    return kept;
}

}  // namespace

velumir_status fail(velumir_status status, const problem& found) { return fail_at(status, found, 0, -1); }

velumir_status fail_at(velumir_status status, const problem& found, int line, int column) {
    last_problem& kept = last();
    kept.found = found;
    kept.line = line;
    kept.column = column;
    if (found.origin.empty()) {
        kept.text = problem_text(found);
    } else {
        // tablegen's lines for a statement, without "*** " and the last line feed.
        std::string lines = problem_message(found);
        if (lines.compare(0, 4, "*** ") == 0) lines.erase(0, 4);
        if (!lines.empty() && lines.back() == '\n') lines.pop_back();
        kept.text = lines;
    }
    return status;
}

velumir_status fail(velumir_status status, problem_kind kind) {
    problem found;
    found.kind = kind;
    return fail(status, found);
}

velumir_status fail_for_memory() noexcept {
    last_problem& kept = last();
    try {
        return fail(VELUMIR_NO_MEMORY, problem_kind::no_memory);
    } catch (...) {
        // Reached when building the text throws as well. Setting the kind and clearing a string
        // ask for no memory, and an empty text with this kind is the pair velumir_problem_text()
        // looks for before it returns the fixed row text.
        kept.found.kind = problem_kind::no_memory;
        kept.text.clear();  // the text below, without a copy
        return VELUMIR_NO_MEMORY;
    }
}

velumir_status nothing_given(const char* what) {
    problem found;
    found.kind = problem_kind::nothing_given;
    found.detail = what;
    return fail(VELUMIR_REFUSED, found);
}

velumir_status hand_out(table_entries entries, velumir_table** table) {
    // The caller's pointer is made null before the allocation, so that when new throws and
    // guarded() turns that into VELUMIR_NO_MEMORY, the caller holds null and no stale handle.
    if (table == nullptr) return nothing_given("place for the table");
    *table = nullptr;
    *table = new velumir_table{std::move(entries)};
    return VELUMIR_OK;
}

extern "C" {

const char* velumir_status_name(int status) {
    switch (status) {
        case VELUMIR_OK: return "ok";
        case VELUMIR_REFUSED: return "refused";
        case VELUMIR_CANNOT_USE: return "cannot_use";
        case VELUMIR_INPUT_SHORT: return "input_short";
        case VELUMIR_WRITE_FAILED: return "write_failed";
        case VELUMIR_NO_MEMORY: return "no_memory";
    }
    return "unknown";
}

// The pointer leads into this thread's kept text, so it holds until the thread's next problem
// replaces that text; a caller that needs it longer copies it.
const char* velumir_problem_text(void) {
    const last_problem& kept = last();
    if (kept.text.empty() && kept.found.kind == problem_kind::no_memory) return problem_row_text(problem_kind::no_memory);
    return kept.text.c_str();
}

const char* velumir_problem_kind_name(void) { return problem_kind_name(last().found.kind); }

int velumir_problem_line(void) { return last().line; }

int velumir_problem_column(void) { return last().column; }

}  // extern "C"
