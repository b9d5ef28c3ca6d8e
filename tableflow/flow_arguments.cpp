#include "flow_arguments.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstring>

#include "numbers.hpp"

namespace {

// A switch whose value is one of a few words; the refusal lists them.
struct word_switch {
    char letter;
    const char* what;  // what the word is, in the refusal
    std::vector<std::string> words;
};

const std::vector<word_switch>& word_switches() {
    static const std::vector<word_switch> switches = {
        {'m', "method", {"dis", "farneback"}},
        {'p', "preset", {"ultrafast", "fast", "medium"}},
        {'g', "fitting", {"cover", "fit"}},
        {'u', "rule", {"flow", "identity", "nearest"}},
        // The suite's own words for the source rules.
        {'w', "edge rule",
         {edge_rule_word(edge_rule::wrap), edge_rule_word(edge_rule::clamp), edge_rule_word(edge_rule::zero),
          edge_rule_word(edge_rule::self)}},
        {'r', "rounding", {rounding_rule_word(rounding_rule::nearest), rounding_rule_word(rounding_rule::dither)}},
    };
    return switches;
}

// A switch whose value is a number in a range; the refusal gives the range.
struct number_switch {
    char letter;
    const char* what;   // in the refusal, first
    const char* kind;   // "whole number", "number of cells"
    bool whole;
    double low, high;
    bool above_low;     // low itself is refused
};

constexpr number_switch NUMBER_SWITCHES[] = {
    {'n', "Frames", "whole number", true, 1, 100000, false},
    {'s', "Speed", "number", false, -100, 100, false},
    {'c', "Disagreement", "number of cells", false, 0, 1000, true},
    {'d', "Scale", "number", false, 0, 32768, true},
};

bool read_in_range(const number_switch& entry, const char* value, double& number) {
    if (entry.whole) {
        long long whole = 0;
        if (!read_whole_number(value, static_cast<long long>(entry.low), static_cast<long long>(entry.high), whole)) {
            return false;
        }
        number = static_cast<double>(whole);
        return true;
    }
    return entry.above_low ? read_decimal_double_above(value, entry.low, entry.high, number)
                           : read_decimal_double(value, entry.low, entry.high, number);
}

// "a, b or c"
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// The refusal of a switch's value.
problem value_problem(problem_kind kind, char letter, const char* value) {
    problem refusal;
    refusal.kind = kind;
    refusal.letter = letter;
    refusal.word = value;
    return refusal;
}

// The word's index among the switch's words, or the refusal.
problem read_word(char letter, const char* value, int& index) {
    for (const word_switch& entry : word_switches()) {
        if (entry.letter != letter) continue;
        const auto found = std::find(entry.words.begin(), entry.words.end(), value);
        index = static_cast<int>(found - entry.words.begin());
        if (found != entry.words.end()) return no_problem();
        problem refusal = value_problem(problem_kind::flow_unknown_word, letter, value);
        refusal.other = entry.what;
        refusal.detail = listed(entry.words);
        return refusal;
    }
    return value_problem(problem_kind::unknown_option, letter, value);
}

// The number within the switch's range, or the refusal.
problem read_number(char letter, const char* value, double& number) {
    for (const number_switch& entry : NUMBER_SWITCHES) {
        if (entry.letter != letter) continue;
        if (read_in_range(entry, value, number)) return no_problem();
        problem refusal = value_problem(entry.above_low ? problem_kind::flow_number_not_above : problem_kind::flow_number_outside,
                                        letter, value);
        refusal.other = entry.what;
        refusal.detail = entry.kind;
        refusal.number = static_cast<long long>(entry.low);
        refusal.limit = static_cast<long long>(entry.high);
        return refusal;
    }
    return value_problem(problem_kind::unknown_option, letter, value);
}

// One option's value into the request.
problem read_option(int option, const char* value, flow_request& request) {
    flow_settings& settings = request.settings;
    const char letter = static_cast<char>(option);
    int index = 0;
    double number = 0;
    problem refusal;
    switch (option) {
        case 'm':
        case 'p':
        case 'g':
        case 'u':
        case 'w':
        case 'r':
            if ((refusal = read_word(letter, value, index))) return refusal;
            if (option == 'm') settings.method = index == 0 ? flow_method::dis : flow_method::farneback;
            if (option == 'p') {
                settings.preset = static_cast<dis_preset>(index);
                request.gave_preset = true;
            }
            if (option == 'g') request.fitting = index == 0 ? frame_fitting::cover : frame_fitting::fit;
            if (option == 'u') settings.unreliable = static_cast<unreliable_rule>(index);
            if (option == 'w') read_edge_rule(value, request.rules.edges);
            if (option == 'r') {
                read_rounding_rule(value, request.rules.rounding);
                request.gave_rounding = true;
            }
            return no_problem();
        case 'f':
        case 'l':
        case 'o': {
            frame_mark& mark = option == 'f' ? request.first : option == 'l' ? request.last : request.pair;
            if (!read_frame_mark(value, mark)) return value_problem(problem_kind::flow_frame_unreadable, letter, value);
            return no_problem();
        }
        case 'n':
        case 's':
        case 'c':
        case 'd':
            if ((refusal = read_number(letter, value, number))) return refusal;
            if (option == 'n') {
                settings.compose = static_cast<int>(number);
                request.gave_compose = true;
            }
            if (option == 's') settings.speed = number;
            if (option == 'c') settings.disagreement = number;
            if (option == 'd') request.displacement_scale = number;
            return no_problem();
        case 'S':
            if (!read_unsigned_number(value, request.rules.seed)) {
                return value_problem(problem_kind::flow_seed_unreadable, letter, value);
            }
            request.gave_seed = true;
            return no_problem();
        default:
            refusal.kind = option == ':' ? problem_kind::option_needs_value : problem_kind::unknown_option;
            refusal.letter = static_cast<char>(optopt);
            return refusal;
    }
}

}  // namespace

std::string number_range_words(char letter) {
    for (const number_switch& entry : NUMBER_SWITCHES) {
        if (entry.letter != letter) continue;
        const std::string low = std::to_string(static_cast<long long>(entry.low));
        const std::string high = std::to_string(static_cast<long long>(entry.high));
        return entry.above_low ? "above " + low + ", at most " + high : low + " to " + high;
    }
    return "";
}

bool read_frame_mark(const char* text, frame_mark& mark) {
    mark = frame_mark{};
    mark.text = text;
    const size_t length = std::strlen(text);
    if (length > 1 && text[length - 1] == 's') {
        // Seconds, to the microsecond.
        decimal_number seconds;
        const std::string number(text, length - 1);
        if (!read_decimal_number(number.c_str(), 6, seconds) || seconds.numerator < 0) return false;
        mark.is_time = true;
        mark.microseconds = seconds.numerator * (1000000 / seconds.denominator);
    } else if (!read_whole_number_into(text, 0, 1000000000, mark.frame)) {
        return false;
    }
    mark.given = true;
    return true;
}

long frame_of_mark(const frame_mark& mark, const std::vector<int64_t>& times, int64_t frame_length) {
    const long count = static_cast<long>(times.size());
    if (!mark.is_time) return mark.frame < count ? mark.frame : -1;
    if (count == 0 || mark.microseconds >= times.back() + frame_length) return -1;
    // The last frame that starts at or before the time.
    const auto after = std::upper_bound(times.begin(), times.end(), mark.microseconds);
    return after == times.begin() ? 0 : static_cast<long>(after - times.begin()) - 1;
}

flow_verdict read_flow_arguments(int argc, char** argv, flow_request& request, problem& refusal) {
    opterr = 0;
    optind = 0;  // glibc starts afresh, forgetting where a former reading stopped
    int option;
    while ((option = getopt(argc, argv, ":m:p:f:l:o:n:s:g:c:u:w:r:S:d:")) != -1) {
        refusal = read_option(option, optarg, request);
        if (refusal) return flow_verdict::refused;
    }
    const int operands = argc - optind;
    if (operands != 2 && operands != 3) return flow_verdict::usage;
    for (int i = optind; i + 1 < argc; ++i) request.inputs.emplace_back(argv[i]);
    request.output = argv[argc - 1];
    if (request.pair.given && (request.first.given || request.last.given)) {
        refusal.kind = problem_kind::flow_pair_and_range;
        return flow_verdict::refused;
    }
    return flow_verdict::run;
}

outcome outcome_of(const problem& found) {
    switch (found.kind) {
        case problem_kind::unknown_option:
        case problem_kind::option_needs_value:
        case problem_kind::flow_unknown_word:
        case problem_kind::flow_number_outside:
        case problem_kind::flow_number_not_above:
        case problem_kind::flow_seed_unreadable:
        case problem_kind::flow_frame_unreadable:
        case problem_kind::flow_pair_and_range:
        case problem_kind::flow_output_extension:
        case problem_kind::flow_frames_out_of_order:
        case problem_kind::flow_compose_too_long: return outcome::refused;
        default: return outcome::cannot_use;
    }
}
