#include "math_arguments.hpp"

#include <getopt.h>

#include <cstring>

#include "file_names.hpp"
#include "program_frame.hpp"
#include "shown_text.hpp"

namespace {

struct operation_shape {
    const char* word;
    math_operation operation;
    int tables;     // tables it takes; -1: two or more
    int numbers;    // words before the tables (a number, an axis or a picture)
    bool output;
};

constexpr operation_shape SHAPES[] = {
    {"then", math_operation::then, -1, 0, true},  // its output by -o only
    {"repeat", math_operation::repeat, 1, 1, true},
    {"invert", math_operation::invert, 1, 0, true},  {"mirror", math_operation::mirror, 1, 1, true},
    {"shift", math_operation::shift, 1, 2, true},    {"scale", math_operation::scale, 1, 1, true},
    {"blend", math_operation::blend, 2, 1, true},    {"mask", math_operation::mask, 2, 1, true},
    {"compare", math_operation::compare, 2, 0, false}, {"period", math_operation::period, 1, 0, false},
};

const operation_shape* find_shape(const char* word) {
    for (const operation_shape& shape : SHAPES) {
        if (std::strcmp(word, shape.word) == 0) return &shape;
    }
    return nullptr;
}

bool all_digits(const char* text) {
    if (*text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

std::string quoted(const char* word) { return "\"" + shown_text(word) + "\""; }

bool read_options(int argc, char** argv, math_request& request, std::string& problem) {
    problem.clear();
    opterr = 0;  // every message goes to standard output, in our words
    optind = 0;  // a fresh start of getopt for every reading
    source_rules rules;
    bool gave_seed = false;
    int option;
    // "+": options stop at the operation, so that "shift -5 3" keeps its numbers.
    // After a bad option the rest are still passed over, so that the caller
    // sees the operation: compare's trouble is status 2, not "differ".
    while ((option = getopt(argc, argv, "+:w:s:td:o:")) != -1) {
        std::string this_problem;
        switch (option) {
            case 'w':
            case 's':
                request.gave_edges = request.gave_edges || option == 'w';
                gave_seed = gave_seed || option == 's';
                this_problem = problem_message(read_source_switch(static_cast<char>(option), optarg, rules));
                break;
            case 't': request.top_down = true; break;
            case 'd': {
                decimal_factor scale;
                if (!read_decimal_factor(optarg, MAX_SCALE_DECIMALS, scale) || scale.numerator <= 0 ||
                    scale.numerator > MAX_DISPLACEMENT_SCALE * scale.denominator) {
                    this_problem = "*** Scale " + quoted(optarg) +
                                   " for -d is no number above 0 and at most 32768 with at most 6 decimals\n";
                }
                request.displacement_scale = static_cast<double>(scale.numerator) / static_cast<double>(scale.denominator);
                request.displacement_text = optarg;
                break;
            }
            case 'o':
                request.gave_output = true;
                request.output = optarg;
                break;
            default: this_problem = option_problem(option, optopt); break;
        }
        if (problem.empty()) problem = this_problem;  // the first one is said
    }
    request.edges = rules.edges;
    request.seed = rules.seed;
    request.soft = gave_seed;
    return problem.empty();
}

bool read_operation_words(const operation_shape& shape, char** words, math_request& request, std::string& problem) {
    const char* word = words[0];
    long value = 0;
    switch (shape.operation) {
        case math_operation::repeat:
            if (!read_strict_integer(word, 1, MAX_REPEAT, value)) {
                problem = "*** Count " + quoted(word) + " for repeat is no whole number from 1 to 10000\n";
                return false;
            }
            request.times = static_cast<int>(value);
            return true;
        case math_operation::mirror:
            if (std::strcmp(word, "x") == 0) {
                request.axis = mirror_axis::x;
            } else if (std::strcmp(word, "y") == 0) {
                request.axis = mirror_axis::y;
            } else if (std::strcmp(word, "xy") == 0) {
                request.axis = mirror_axis::xy;
            } else {
                problem = "*** Unknown axis " + quoted(word) + " for mirror: x, y or xy\n";
                return false;
            }
            return true;
        case math_operation::shift:
            if (!read_strict_integer(word, -MAX_SHIFT_X, MAX_SHIFT_X, value)) {
                problem = "*** Columns " + quoted(word) + " for shift are no whole number from -319 to 319\n";
                return false;
            }
            request.dx = static_cast<int>(value);
            if (!read_strict_integer(words[1], -MAX_SHIFT_Y, MAX_SHIFT_Y, value)) {
                problem = "*** Rows " + quoted(words[1]) + " for shift are no whole number from -203 to 203\n";
                return false;
            }
            request.dy = static_cast<int>(value);
            return true;
        case math_operation::scale:
            if (!read_decimal_factor(word, MAX_SCALE_DECIMALS, request.factor) ||
                request.factor.numerator > MAX_SCALE * request.factor.denominator ||
                request.factor.numerator < -MAX_SCALE * request.factor.denominator) {
                problem = "*** Factor " + quoted(word) +
                          " for scale is no number from -100 to 100 with at most 6 decimals\n";
                return false;
            }
            request.factor_text = word;
            return true;
        case math_operation::blend:
            if (!read_decimal_factor(word, MAX_SHARE_DECIMALS, request.share) || request.share.numerator < 0 ||
                request.share.numerator > 100 * request.share.denominator) {
                problem = "*** Share " + quoted(word) + " for blend is no number from 0 to 100 with at most 6 decimals\n";
                return false;
            }
            request.share_text = decimal_text(request.share);
            request.rest_text = decimal_text({100 * request.share.denominator - request.share.numerator, request.share.denominator});
            return true;
        case math_operation::mask: request.picture = word; return true;
        case math_operation::then:
        case math_operation::invert:
        case math_operation::compare:
        case math_operation::period: return true;
    }
    return true;
}

void note_ignored_options(math_request& request, math_operation operation, const char* word) {
    std::vector<std::string>& ignored = request.ignored;
    const std::string tail = std::string(" does not apply to ") + word + " and is ignored";
    bool fields = false, maps = false;
    for (const std::string& table : request.tables) {
        fields = fields || names_a_field(table.c_str());
        maps = maps || has_extension(table.c_str(), ".png");
    }
    if (operation != math_operation::mask) {
        if (request.soft) ignored.push_back("Option -s" + tail);
        if (request.top_down && !fields) ignored.push_back("Option -t" + tail);
    }
    // compare and period read fields by the edge rule, and only fields.
    const bool writes = operation != math_operation::compare && operation != math_operation::period;
    if (!writes && request.gave_edges && !fields) ignored.push_back("Option -w" + tail);
    if (request.displacement_scale > 0 && !maps) ignored.push_back("Option -d applies to .png tables only and is ignored");
    if (!writes && request.gave_output) ignored.push_back("Option -o" + tail);
}

}  // namespace

bool names_a_field(const char* name) {
    return has_extension(name, ".npy") || has_extension(name, ".flo") || has_extension(name, ".png");
}

std::string decimal_text(decimal_factor value) {
    const bool negative = value.numerator < 0;
    const int64_t magnitude = negative ? -value.numerator : value.numerator;
    std::string text = std::to_string(magnitude / value.denominator);
    if (value.denominator > 1) {
        const std::string fraction = std::to_string(value.denominator + magnitude % value.denominator).substr(1);
        text += "." + fraction;
    }
    return (negative ? "-" : "") + text;
}

// The digits past any leading zeros but the last, which say nothing and
// must not count against the length that keeps the value from overflowing.
const char* significant_digits(const char* digits) {
    while (digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') ++digits;
    return digits;
}

bool read_strict_integer(const char* text, long low, long high, long& value) {
    const bool negative = *text == '-';
    const char* sign_free = (*text == '-' || *text == '+') ? text + 1 : text;
    if (!all_digits(sign_free)) return false;
    const char* digits = significant_digits(sign_free);
    if (std::strlen(digits) > 9) return false;
    long magnitude = 0;
    for (const char* p = digits; *p != '\0'; ++p) magnitude = magnitude * 10 + (*p - '0');
    const long result = negative ? -magnitude : magnitude;
    if (result < low || result > high) return false;
    value = result;
    return true;
}

bool read_decimal_factor(const char* text, int decimals, decimal_factor& factor) {
    const bool negative = *text == '-';
    const char* p = (*text == '-' || *text == '+') ? text + 1 : text;
    const char* point = std::strchr(p, '.');
    const std::string written_whole = point != nullptr ? std::string(p, point) : std::string(p);
    const std::string whole = written_whole.empty() ? written_whole : significant_digits(written_whole.c_str());
    const std::string fraction = point != nullptr ? std::string(point + 1) : std::string();
    if (whole.empty() && fraction.empty()) return false;
    if ((!whole.empty() && !all_digits(whole.c_str())) || (!fraction.empty() && !all_digits(fraction.c_str()))) {
        return false;
    }
    if (point != nullptr && fraction.empty()) return false;  // "2." is a slip, not a number
    if (static_cast<int>(fraction.size()) > decimals || whole.size() > 9) return false;
    int64_t numerator = 0;
    int64_t denominator = 1;
    for (char digit : whole) numerator = numerator * 10 + (digit - '0');
    for (char digit : fraction) {
        numerator = numerator * 10 + (digit - '0');
        denominator *= 10;
    }
    factor.numerator = negative ? -numerator : numerator;
    factor.denominator = denominator;
    return true;
}

argument_verdict read_math_arguments(int argc, char** argv, math_request& request, std::string& problem) {
    if (argc < 2) return argument_verdict::usage;
    const bool options_read = read_options(argc, argv, request, problem);
    const operation_shape* shape = optind < argc ? find_shape(argv[optind]) : nullptr;
    if (!options_read) {
        if (shape != nullptr) request.operation_word = shape->word;
        return argument_verdict::refused;
    }
    if (optind >= argc) return argument_verdict::usage;
    const char* word = argv[optind];
    if (shape == nullptr) {
        problem = "*** Unknown operation " + quoted(word) +
                  ": then, repeat, invert, mirror, shift, scale, blend, mask, compare or period\n";
        return argument_verdict::refused;
    }
    request.operation = shape->operation;
    request.operation_word = shape->word;
    char** words = argv + optind + 1;
    const int count = argc - optind - 1;
    // then takes any number of tables: a forgotten output name would be
    // taken for one more table and replaced, so its output comes by -o only.
    if (shape->operation == math_operation::then && !request.gave_output) {
        problem = "*** then names its output by -o, before the operation: tablemath -o OUTPUT then A B [C ...]\n";
        return argument_verdict::refused;
    }
    const bool last_word_output = shape->output && !request.gave_output;
    const int fixed = shape->numbers + (last_word_output ? 1 : 0);
    const int tables = count - fixed;
    if (shape->tables < 0 ? tables < 2 : tables != shape->tables) return argument_verdict::usage;
    if (!read_operation_words(*shape, words, request, problem)) return argument_verdict::refused;
    for (int i = 0; i < tables; ++i) request.tables.emplace_back(words[shape->numbers + i]);
    if (last_word_output) request.output = words[count - 1];
    request.words.emplace_back(shape->word);
    for (int i = 0; i < count - (last_word_output ? 1 : 0); ++i) request.words.emplace_back(words[i]);
    note_ignored_options(request, shape->operation, shape->word);
    return argument_verdict::ok;
}
