/*
 * Scans a number by hand into a separate buffer and gives strtod only that, so the loop here sets
 * the accepted syntax and strtod supplies just the value.
 */
#include "effect_numbers.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int read_statement_number(const char* text, int* position, double* value) {
    std::string taken;
    size_t at = 0;
    while (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')) ++at;  // as a stream skips them
    if (text[at] == '+' || text[at] == '-') taken += text[at++];
    bool digit = false, point = false, exponent = false;
    for (;;) {
        const char c = text[at];
        if (is_digit(c)) {
            digit = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digit && !exponent) {
            exponent = true;
            taken += 'e';
            ++at;
            if (text[at] == '+' || text[at] == '-') taken += text[at++];
            continue;
        } else {
            break;
        }
        taken += c;
        ++at;
    }
    // No digit is no number (a name, an operator): strtod would read none.
    if (!digit || text[at] == '\0') return 0;
    char* end = nullptr;
    const double read = std::strtod(taken.c_str(), &end);
    // An exponent without digits fails here: for "2e+ " the buffer holds "2e+", strtod stops at
    // the "e", and the text is refused instead of being read as 2.
    if (taken.empty() || *end != '\0' || std::isinf(read)) return 0;
    *position += static_cast<int>(at);
    *value = read;
    return 1;
}
