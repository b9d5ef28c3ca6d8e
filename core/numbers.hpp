// Numbers read strictly, the one way every program of ours (and the page)
// reads the numbers of its options and words: the whole text must be the
// number, written plainly in decimal. No blanks, no hexadecimal, no
// exponent, no "inf" or "nan", no "2." with nothing after the point; one
// sign, "+" or "-", may lead; leading zeros say nothing. A text that is no
// such number, or is outside the range asked for, is refused (false), and
// the caller says so in one line. (The four oldest programs read their
// numbers their own way, never refusing one: common/arguments.hpp.)
#pragma once

#include <cstdint>

// A whole number from low to high.
bool read_whole_number(const char* text, long long low, long long high, long long& value);
// The same into a narrower type, for options held as int or long.
template <class Integer>
bool read_whole_number_into(const char* text, long long low, long long high, Integer& value) {
    long long read = 0;
    if (!read_whole_number(text, low, high, read)) return false;
    value = static_cast<Integer>(read);
    return true;
}

// A whole number from 0 to 2^64 - 1, digits only (no sign): seeds.
bool read_unsigned_number(const char* text, uint64_t& value);

// A decimal number kept exactly: numerator / denominator, the denominator
// a power of ten.
struct decimal_number {
    int64_t numerator = 0;
    int64_t denominator = 1;
};

// A decimal number with at most `decimals` digits after the point and at
// most 9 before it (so that it is held exactly).
bool read_decimal_number(const char* text, int decimals, decimal_number& value);

// A decimal number as a double (the nearest to what is written), from low
// to high; any number of digits.
bool read_decimal_double(const char* text, double low, double high, double& value);
// The same with the low end left out: above low, at most high.
bool read_decimal_double_above(const char* text, double low, double high, double& value);
