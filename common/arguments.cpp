/*
 * Turns command-line words into 16-bit numbers and takes glued switches out of the argument list
 * in place, without reporting errors.
 */
#include "arguments.hpp"

#include <cstring>

int16_t read_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Unsigned arithmetic makes a long run of digits wrap instead of overflowing.
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative) value = 0u - value;
    // Only the low 16 bits count: "70000" gives 4464 and "40000" gives -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

int16_t clamp_number(int16_t value, int16_t low, int16_t high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

const char* program_base_name(const char* path) {
    const char* last = std::strrchr(path, '\\');
    return last != nullptr ? last + 1 : path;
}

int16_t argument_count(int argc) {
    return argc > INT16_MAX ? int16_t{0} : static_cast<int16_t>(argc);
}

void extract_switch(int16_t& count, char** arguments, char letter, const char*& text) {
    text = nullptr;
    int16_t index = 1;
    while (index < count) {
        const char* argument = arguments[index];
        if (argument[0] == '-' && argument[1] == letter) {
            text = argument + 2;
            // Closes the gap and leaves index where it is, so the word that moves into this place
            // is examined next; two matching switches in a row are both removed, and the later one
            // sets text.
            for (int16_t later = static_cast<int16_t>(index + 1); later < count; ++later) {
                arguments[later - 1] = arguments[later];
            }
            --count;
        } else {
            ++index;
        }
    }
}
