// The one composer of problem texts: the row of the kind, its
// placeholders filled in from what the problem concerns.
#include "problem_text.hpp"

#include <cstdio>
#include <cstring>

#include "shown_piece.hpp"

namespace {

// Indexes a table built from problem_table.hpp by a problem's kind, then walks that row's text,
// copying the literal runs and replacing each {name} with the matching field. The result leaves
// through the caller's sink in pieces, so the whole message is never held in one buffer and a sink
// has to append. Names, words and the letter pass through show_piece, while numbers and the
// strerror text go out as they are. The header's enum expands the same table, which keeps a kind's
// value equal to its row index.
struct problem_row {
    const char* name;
    const char* text;
};

constexpr problem_row ROWS[] = {
#define PROBLEM_ROW(kind, text) {#kind, text},
#include "problem_table.hpp"
#undef PROBLEM_ROW
};
constexpr size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

// Empty runs are dropped here, such as the one between two adjacent placeholders, so the sink is
// never called with size 0.
void put_text(problem_sink sink, const char* text, size_t size) {
    if (size > 0) sink.put(sink.to, text, size);
}

// A name or word as a terminal must show it: escapes for what would act.
void put_shown(problem_sink sink, const char* text, bool capital = false) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    for (size_t at = 0; at < length;) {
        const shown_piece piece = show_piece(text, length, at);
        // Only a plain a to z at the very start is raised; an escape such as \x1b has size 4 and
        // goes out unchanged.
        if (capital && at == 0 && piece.size == 1 && piece.text[0] >= 'a' && piece.text[0] <= 'z') {
            const char upper = static_cast<char>(piece.text[0] - 'a' + 'A');
            put_text(sink, &upper, 1);
        } else {
            put_text(sink, piece.text, piece.size);
        }
        at += piece.consumed;
    }
}

void put_number(problem_sink sink, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters and a NUL.
    char digits[24];
    const int size = std::snprintf(digits, sizeof digits, "%lld", value);
    put_text(sink, digits, static_cast<size_t>(size));
}

// Fills in one placeholder; false for a name that is none.
bool put_placeholder(const problem_fields& fields, const char* name, size_t size, problem_sink sink) {
    // The length is compared first because name points into the row's text and ends at the brace,
    // not at a NUL.
    const auto is = [&](const char* word) { return std::strlen(word) == size && std::memcmp(word, name, size) == 0; };
    if (is("role")) {
        put_shown(sink, fields.role);
    } else if (is("Role")) {
        put_shown(sink, fields.role, true);
    } else if (is("file")) {
        put_shown(sink, fields.file);
    } else if (is("word")) {
        put_shown(sink, fields.word);
    } else if (is("other")) {
        put_shown(sink, fields.other);
    } else if (is("detail")) {
        put_shown(sink, fields.detail);
    } else if (is("number")) {
        put_number(sink, fields.number);
    } else if (is("limit")) {
        put_number(sink, fields.limit);
    } else if (is("letter")) {
        const char letter[2] = {fields.letter, '\0'};
        if (fields.letter != 0) put_shown(sink, letter);
    } else if (is("reason")) {
        const char* reason = std::strerror(fields.error);
        put_text(sink, reason, std::strlen(reason));
    } else {
        return false;
    }
    return true;
}

}  // namespace

const char* problem_row_text(problem_kind kind) {
    const size_t index = static_cast<size_t>(kind);
    return index < ROW_COUNT ? ROWS[index].text : "";
}

const char* problem_kind_name(problem_kind kind) {
    const size_t index = static_cast<size_t>(kind);
    return index < ROW_COUNT ? ROWS[index].name : "";
}

size_t problem_kind_count() { return ROW_COUNT; }

namespace {

void compose_row(const problem_fields& fields, const char* text, problem_sink sink) {
    while (*text != '\0') {
        const char* open = std::strchr(text, '{');
        const char* close = open != nullptr ? std::strchr(open, '}') : nullptr;
        // Without a closing brace the rest is literal text.
        if (close == nullptr) {
            put_text(sink, text, std::strlen(text));
            return;
        }
        put_text(sink, text, static_cast<size_t>(open - text));
        // An unknown name is printed with its braces, so a misspelt placeholder in a row stays
        // visible.
        if (!put_placeholder(fields, open + 1, static_cast<size_t>(close - open - 1), sink)) {
            put_text(sink, open, static_cast<size_t>(close - open + 1));
        }
        text = close + 1;
    }
}

}  // namespace

void compose_problem_text(const problem_fields& fields, problem_sink sink) {
    compose_row(fields, problem_row_text(fields.kind), sink);
    if (fields.cause == problem_kind::none) return;
    // The cause's row is filled from the same fields as the first line; 5 is the byte count of
    // this literal.
    put_text(sink, "\n*** ", 5);
    compose_row(fields, problem_row_text(fields.cause), sink);
}
