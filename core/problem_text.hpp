// The text of a problem, composed in one place from the row of its kind
// (problem_table.hpp) and what it concerns. Plain C, no allocation: the
// four oldest programs print their problems through it without loading
// the C++ runtime; everything else goes through problem.hpp, which is
// built on it.
#pragma once

#include <cstddef>
#include <cstdint>

enum class problem_kind : uint16_t {
#define PROBLEM_ROW(kind, text) kind,
#include "problem_table.hpp"
#undef PROBLEM_ROW
};

// The row's text of a kind, with its {placeholders}; "" for none.
const char* problem_row_text(problem_kind kind);
// The kind's name in the table ("cannot_open"), for tests and the library.
const char* problem_kind_name(problem_kind kind);
// How many kinds there are, none included.
size_t problem_kind_count();

// What a problem concerns, as plain pointers (null: nothing), for the
// composer. Every name and word is shown escaped (shown_piece.hpp).
struct problem_fields {
    problem_kind kind = problem_kind::none;
    problem_kind cause = problem_kind::none;  // a further line, or none
    const char* role = nullptr;
    const char* file = nullptr;
    const char* word = nullptr;
    const char* other = nullptr;
    const char* detail = nullptr;
    long long number = 0;
    long long limit = 0;
    char letter = 0;
    int error = 0;

    explicit operator bool() const { return kind != problem_kind::none; }
};

// Where the composed text goes, a piece at a time.
struct problem_sink {
    void (*put)(void* to, const char* text, size_t size);
    void* to;
};

// The text after "*** " (the cause's line after "\n*** "), without the
// first "*** " and without a final line feed.
void compose_problem_text(const problem_fields& fields, problem_sink sink);
