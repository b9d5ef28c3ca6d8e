// The safe outputs the library writes through (io/safe_output): one at a
// time, and their problems as io gives them to the programs.
#include <mutex>

#include "library_calls.hpp"
#include "safe_output.hpp"

std::mutex& output_lock() {
    static std::mutex lock;
    return lock;
}

problem creation_problem(const char* name, int error) {
    problem found = problem_of(last_creation_problem(name));
    if (found.cause == problem_kind::none) found.error = error;
    return found;
}

problem writing_problem() { return problem_of(last_writing_problem()); }
