// Printing a library problem: apart from console.cpp, so that the four
// oldest programs, which print only the plain problems, load no C++ runtime.
#include <cstdio>

#include "console.hpp"
#include "problem.hpp"

void print_problem(const problem& found) { std::fputs(problem_message(found).c_str(), problem_stream()); }
