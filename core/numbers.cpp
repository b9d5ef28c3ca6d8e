/*
 * Turns text into numbers by checking its whole form first and converting only what passed. For
 * whole numbers and exact decimals the sign is split off and leading zeros are dropped before
 * digits are counted, so a limit on length also limits the value. The unsigned reader takes no
 * sign and tests for overflow at each digit instead. Each public reader writes its result only on
 * success, so a refused text leaves the caller's variable as it was. Texts must be non-null and
 * end in a zero byte.
 */
#include "numbers.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True for an empty range too, so a caller that needs a digit must check for one itself.
bool all_digits(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) {
        if (!is_digit(*p)) return false;
    }
    return true;
}

// The text after its sign, and whether that was "-".
const char* after_sign(const char* text, bool& negative) {
    negative = *text == '-';
    return *text == '-' || *text == '+' ? text + 1 : text;
}

// The digits past leading zeros, but the last digit stays.
const char* significant(const char* from, const char* to) {
    while (to - from > 1 && *from == '0') ++from;
    return from;
}

// A decimal written plainly: digits, then at most one point with digits
// after it; at least one digit before or after the point.
bool is_plain_decimal(const char* digits, const char*& point) {
    point = std::strchr(digits, '.');
    const char* end = digits + std::strlen(digits);
    if (point == nullptr) return end > digits && all_digits(digits, end);
    // Asking for a character after the point refuses "." as well, while ".5" passes with an empty
    // whole part. A second point fails as a non-digit in the last test.
    return end > point + 1 && all_digits(digits, point) && all_digits(point + 1, end);
}

}  // namespace

bool read_whole_number(const char* text, long long low, long long high, long long& value) {
    bool negative = false;
    const char* digits = after_sign(text, negative);
    const char* end = digits + std::strlen(digits);
    if (end == digits || !all_digits(digits, end)) return false;
    digits = significant(digits, end);
    // Eighteen digits stay below 10^18, which long long holds with either sign, so neither the
    // loop nor the negation can overflow.
    if (end - digits > 18) return false;  // beyond any range asked for
    long long magnitude = 0;
    for (const char* p = digits; p < end; ++p) magnitude = magnitude * 10 + (*p - '0');
    const long long read = negative ? -magnitude : magnitude;
    if (read < low || read > high) return false;
    value = read;
    return true;
}

bool read_unsigned_number(const char* text, uint64_t& value) {
    const char* end = text + std::strlen(text);
    if (end == text || !all_digits(text, end)) return false;
    uint64_t read = 0;
    for (const char* p = text; p < end; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. After
        // 1844674407370955161 a digit 5 still fits and gives 2^64 - 1; a 6 lowers the bound to
        // 1844674407370955160 and is refused.
        if (read > (UINT64_MAX - digit) / 10) return false;
        read = read * 10 + digit;
    }
    value = read;
    return true;
}

bool read_decimal_number(const char* text, int decimals, decimal_number& value) {
    bool negative = false;
    const char* digits = after_sign(text, negative);
    const char* point = nullptr;
    if (!is_plain_decimal(digits, point)) return false;
    const char* whole_end = point != nullptr ? point : digits + std::strlen(digits);
    const char* fraction = point != nullptr ? point + 1 : whole_end;
    const char* fraction_end = point != nullptr ? fraction + std::strlen(fraction) : whole_end;
    const char* whole = whole_end > digits ? significant(digits, whole_end) : whole_end;
    // Zeros that lead the whole part are free, but trailing zeros of the fraction count against
    // decimals.
    if (whole_end - whole > 9 || fraction_end - fraction > decimals) return false;
    int64_t numerator = 0, denominator = 1;
    for (const char* p = whole; p < whole_end; ++p) numerator = numerator * 10 + (*p - '0');
    for (const char* p = fraction; p < fraction_end; ++p) {
        // The fraction's digits continue the same numerator, so "-2.50" ends as -250 / 100, not
        // reduced.
        numerator = numerator * 10 + (*p - '0');
        denominator *= 10;
    }
    value.numerator = negative ? -numerator : numerator;
    value.denominator = denominator;
    return true;
}

namespace {

bool read_decimal_value(const char* text, double& value) {
    bool negative = false;
    const char* point = nullptr;
    if (!is_plain_decimal(after_sign(text, negative), point)) return false;
    value = std::strtod(text, nullptr);  // plain decimal: strtod reads exactly it
    // A long enough run of digits overflows to infinity in strtod and is refused here.
    return std::isfinite(value);
}

}  // namespace

bool read_decimal_double(const char* text, double low, double high, double& value) {
    double read = 0;
    if (!read_decimal_value(text, read) || read < low || read > high) return false;
    value = read;
    return true;
}

bool read_decimal_double_above(const char* text, double low, double high, double& value) {
    double read = 0;
    if (!read_decimal_value(text, read) || read <= low || read > high) return false;
    value = read;
    return true;
}
