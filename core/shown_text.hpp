// Text as a terminal (or the page) shows it: escapes for what would act
// on a terminal or not show, and a problem's lines with a caret.
#pragma once

#include <string>

#include "statement_text.hpp"

// The problem as the program prints it: "*** what at position N of where:
// statement" and a caret line under the place, each ending in a line feed.
// Control characters and bytes that are no UTF-8 appear as escapes (\x1b,
// \r, \0), and a long statement is shown as a window around the place.
std::string problem_lines(const effect_problem& problem);

// The same lines for a problem's text (already escaped) in a statement.
std::string statement_problem_lines(const std::string& text, const std::string& origin, const std::string& statement,
                                    int position);

// Text to show on a terminal: the same escapes as problem_lines.
std::string shown_text(const std::string& text);

