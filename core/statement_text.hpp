// A text of statements as the user wrote it: split into statements, and
// the faults of the text itself (found before any statement is read).
#pragma once

#include <string>
#include <vector>

#include "problem.hpp"

// One statement and where it was written ("-e 2", "whirl.eff line 7").
struct statement_text {
    std::string text;
    std::string origin;
};

// Splits a text into statements: ';' and line ends separate them, '#'
// starts a comment to the end of its line, blanks around are dropped.
// Each statement's origin is `origin`, with " line N" when by_line.
std::vector<statement_text> split_statements(const std::string& text, const std::string& origin, bool by_line);

// A problem of the text itself, found before it is split: a NUL byte, a
// UTF-8 byte-order mark, a carriage return that ends a line alone; with
// the line (or the whole text) as its statement and the place in it. No
// problem when there is none.
problem text_problem(const std::string& text, const std::string& origin, bool by_line);
