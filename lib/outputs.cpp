// The safe outputs the library writes through (io/safe_output): one at a
// time.
#include <mutex>

#include "library_calls.hpp"
#include "safe_output.hpp"

std::mutex& output_lock() {
    static std::mutex lock;
    return lock;
}
