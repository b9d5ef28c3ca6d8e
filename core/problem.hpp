// The one kind of problem of the suite's library code: what went wrong (a
// kind, one row of problem_table.hpp) and what it concerns (a file, a word,
// a number, a place in a text). Library code returns it and never prints;
// the programs print it with problem_message(), the page shows the same
// text, so every text is composed in one place (problem_text.cpp).
#pragma once

#include <string>

#include "problem_text.hpp"

struct problem {
    problem_kind kind = problem_kind::none;
    problem_kind cause = problem_kind::none;  // why, on a line of its own, or none
    const char* role = nullptr;  // what the file is to the run: a literal ("table file")
    std::string file;            // the file it concerns, as given
    std::string word;            // a word of the command line or of the statements
    std::string other;           // a second name or word
    std::string detail;          // a library's own words, or a piece the caller chose
    long long number = 0;
    long long limit = 0;
    char letter = 0;             // an option's letter
    int error = 0;               // errno, when the system said why
    // In a text of statements: the statement (or line) as written, where it
    // was written ("-e 2", "whirl.eff line 7"), and the place in it (from 0;
    // -1 when none helps). A problem with an origin is shown with the
    // statement and a caret under the place.
    std::string statement;
    std::string origin;
    int position = -1;

    explicit operator bool() const { return kind != problem_kind::none; }
};

// No problem: what a call that went well returns.
inline problem no_problem() { return problem{}; }

// A problem of a kind about a file.
problem file_problem(problem_kind kind, const char* role, const std::string& file, int error = 0);

// The fields for the composer; valid while the problem is.
problem_fields fields_of(const problem& found);
// A problem of the plain fields' (the four oldest programs' layers give
// those), its texts copied.
problem problem_of(const problem_fields& fields);

// The text after "*** ", every line but the first after "\n*** ", no final
// line feed: what the page shows and the library hands out.
std::string problem_text(const problem& found);

// The lines the programs print: "*** " and the text, each line ending in a
// line feed; a problem in a text of statements as "*** what at position N
// of where: statement" (or "in where") and a caret line under the place.
std::string problem_message(const problem& found);
