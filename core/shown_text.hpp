// Text as a terminal (or the page) shows it: escapes for what would act
// on a terminal or not show, and a problem's lines with a caret.
#pragma once

#include <string>

// A problem in a statement as the programs print it (problem_message):
// "*** TEXT at position N of ORIGIN: statement" (or "in ORIGIN" for no
// place) and a caret line under the place, each ending in a line feed. The
// text comes escaped; control characters and bytes that are no UTF-8 of
// the origin and the statement appear as escapes (\x1b, \r, \0), and a
// long statement is shown as a window around the place.
std::string statement_problem_lines(const std::string& text, const std::string& origin, const std::string& statement,
                                    int position);

// Text to show on a terminal: the same escapes.
std::string shown_text(const std::string& text);

