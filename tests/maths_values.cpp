// The suite's own maths (core/maths), one call a line, for the check
// against an independent reference (check_maths.py): each line of standard
// input is a function's name and its arguments as the hexadecimal bits of
// doubles; each line of standard output the result's bits.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "maths/maths.hpp"

namespace {

double from_bits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t to_bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct function_row {
    const char* name;
    double (*one)(double);
    double (*two)(double, double);
};

const function_row FUNCTIONS[] = {
    {"sin", maths::sin, nullptr},     {"cos", maths::cos, nullptr},     {"tan", maths::tan, nullptr},
    {"asin", maths::asin, nullptr},   {"acos", maths::acos, nullptr},   {"atan", maths::atan, nullptr},
    {"sinh", maths::sinh, nullptr},   {"cosh", maths::cosh, nullptr},   {"tanh", maths::tanh, nullptr},
    {"exp", maths::exp, nullptr},     {"log", maths::log, nullptr},     {"log10", maths::log10, nullptr},
    {"floor", maths::floor, nullptr}, {"atan2", nullptr, maths::atan2}, {"pow", nullptr, maths::pow},
    {"hypot", nullptr, maths::hypot},
};

}  // namespace

int main() {
    char name[16];
    uint64_t x = 0, y = 0;
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        const int fields = std::sscanf(line, "%15s %" SCNx64 " %" SCNx64, name, &x, &y);
        const function_row* row = nullptr;
        for (const function_row& known : FUNCTIONS) {
            if (std::strcmp(known.name, name) == 0) row = &known;
        }
        if (row == nullptr || fields < (row->two != nullptr ? 3 : 2)) {
            std::fprintf(stderr, "maths_values: cannot read \"%s\"\n", line);
            return 2;
        }
        const double result = row->two != nullptr ? row->two(from_bits(x), from_bits(y)) : row->one(from_bits(x));
        std::printf("%016" PRIx64 "\n", to_bits(result));
    }
    return 0;
}
