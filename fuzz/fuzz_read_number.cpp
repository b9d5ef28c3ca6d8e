// Any text at all is read as a number, and leading white space never matters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "arguments.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL when read
    const int16_t value = read_number(text.c_str());
    if (read_number((" \t" + text).c_str()) != value) std::abort();
    (void)clamp_number(value, 30, 300);
    return 0;
}
