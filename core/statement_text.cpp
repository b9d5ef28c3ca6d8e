// Reading a text of statements: where one ends, what a comment is, and the
// faults of the text itself.
#include "statement_text.hpp"

#include <algorithm>

// Cuts a text into trimmed statements in one pass over its characters, and separately finds the
// first faulty byte in a text. The two functions share no state and do not call each other. Both
// count lines by '\n' alone, so their line numbers agree.
std::vector<statement_text> split_statements(const std::string& text, const std::string& origin, bool by_line) {
    std::vector<statement_text> statements;
    int line = 1;
    std::string current;
    bool in_comment = false;
    // The blanks the library skips, so that one of them alone is no
    // statement ("Expression is empty").
    const char* const blanks = " \t\r\v\f";
    // A blank piece adds nothing: "a;;b" gives two statements.
    auto finish = [&] {
        const size_t first = current.find_first_not_of(blanks);
        if (first != std::string::npos) {
            const size_t last = current.find_last_not_of(blanks);
            statements.push_back({current.substr(first, last - first + 1),
                                  by_line ? origin + " line " + std::to_string(line) : origin});
        }
        current.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            // Must run before ++line, so that the statement gets its own line's number; text
            // before a '#' is still held until here.
            finish();
            in_comment = false;
            ++line;
        } else if (in_comment) {
            // Tested before ';', so "a # b; c" gives only "a".
            continue;
        } else if (c == '#') {
            in_comment = true;
        } else if (c == ';') {
            finish();
        } else {
            current += c;
        }
    }
    // The last line may end without '\n'.
    finish();
    return statements;
}

problem text_problem(const std::string& text, const std::string& origin, bool by_line) {
    size_t line_start = 0;
    int line = 1;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        problem found;
        if (at == 0 && text.compare(0, 3, "\xef\xbb\xbf") == 0) {
            found.kind = problem_kind::statement_byte_order_mark;
        } else if (c == '\0') {
            found.kind = problem_kind::statement_nul_byte;
        } else if (c == '\r' && at + 1 < text.size() && text[at + 1] != '\n') {
            found.kind = problem_kind::statement_lone_carriage_return;
        }
        if (found) {
            // On the last line find gives npos, which min cuts to the text's size.
            const size_t line_end = std::min(text.find('\n', at), text.size());
            found.statement = text.substr(line_start, line_end - line_start);
            found.origin = by_line ? origin + " line " + std::to_string(line) : origin;
            // Counted in bytes from 0: a NUL at index 4 of "ab\nc\0" has position 1.
            found.position = static_cast<int>(at - line_start);
            return found;
        }
        if (c == '\n') {
            ++line;
            line_start = at + 1;
        }
    }
    return no_problem();
}
