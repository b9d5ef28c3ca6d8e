// Printing a library problem: apart from console.cpp, so that the four
// oldest programs, which print only the plain problems, load no C++ runtime.
#include <cstdio>

#include "console.hpp"
#include "problem.hpp"

void print_problem(const problem& found) {
    // A write fails with a progress line standing: the message starts a line.
    if (found.kind == problem_kind::write_failed && console_shows_progress()) std::fputs("\n", problem_stream());
    std::fputs(problem_message(found).c_str(), problem_stream());
}
