#include "flow_arguments.hpp"

#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numbers.hpp"
#include "program_frame.hpp"
#include "shown_text.hpp"

namespace {

constexpr double MAX_SPEED = 100;
constexpr double MAX_DISAGREEMENT = 1000;
constexpr long MAX_COMPOSE = 100000;
constexpr double MAX_DISPLACEMENT_SCALE = 32768;

// A decimal number, all of the text, finite.
bool read_decimal(const char* text, double& value) {
    if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Decimal digits only, at most `most`.
bool read_whole(const char* text, long most, long& value) {
    if (*text == '\0') return false;
    value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > most) return false;
    }
    return true;
}

// A word of the command line in a refusal, escaped as every echoed word is.
std::string quoted(const char* text) { return "\"" + shown_text(text) + "\""; }

bool word_of(const char* text, const std::vector<const char*>& words, int& index) {
    for (size_t i = 0; i < words.size(); ++i) {
        if (std::strcmp(text, words[i]) == 0) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// One option's value into the request; the problem line, or empty.
std::string read_option(int option, const char* value, flow_request& request) {
    flow_settings& settings = request.settings;
    int index = 0;
    switch (option) {
        case 'm':
            if (!word_of(value, {"dis", "farneback"}, index)) return "*** Unknown method " + quoted(value) + " for -m: dis or farneback\n";
            settings.method = index == 0 ? flow_method::dis : flow_method::farneback;
            return "";
        case 'p':
            if (!word_of(value, {"ultrafast", "fast", "medium"}, index)) {
                return "*** Unknown preset " + quoted(value) + " for -p: ultrafast, fast or medium\n";
            }
            settings.preset = static_cast<dis_preset>(index);
            request.gave_preset = true;
            return "";
        case 'f':
        case 'l':
        case 'o': {
            frame_mark& mark = option == 'f' ? request.first : option == 'l' ? request.last : request.pair;
            if (!read_frame_mark(value, mark)) {
                return std::string("*** Frame ") + quoted(value) + " for -" + static_cast<char>(option) +
                       " is neither a frame number (0, 1, ...) nor a time in seconds (1.5s)\n";
            }
            return "";
        }
        case 'n': {
            long frames = 0;
            if (!read_whole(value, MAX_COMPOSE, frames) || frames < 1) {
                return "*** Frames " + quoted(value) + " for -n is no whole number from 1 to 100000\n";
            }
            settings.compose = static_cast<int>(frames);
            request.gave_compose = true;
            return "";
        }
        case 's':
            if (!read_decimal(value, settings.speed) || std::fabs(settings.speed) > MAX_SPEED) {
                return "*** Speed " + quoted(value) + " for -s is no number from -100 to 100\n";
            }
            return "";
        case 'g':
            if (!word_of(value, {"cover", "fit"}, index)) return "*** Unknown fitting " + quoted(value) + " for -g: cover or fit\n";
            request.fitting = index == 0 ? frame_fitting::cover : frame_fitting::fit;
            return "";
        case 'c':
            if (!read_decimal(value, settings.disagreement) || !(settings.disagreement > 0) ||
                settings.disagreement > MAX_DISAGREEMENT) {
                return "*** Disagreement " + quoted(value) + " for -c is no number of cells above 0 and at most 1000\n";
            }
            return "";
        case 'u':
            if (!word_of(value, {"flow", "identity", "nearest"}, index)) {
                return "*** Unknown rule " + quoted(value) + " for -u: flow, identity or nearest\n";
            }
            settings.unreliable = static_cast<unreliable_rule>(index);
            return "";
        case 'w':
        case 'r':
            return problem_message(read_source_switch(static_cast<char>(option), value, request.rules));
        case 'S':
            if (!read_unsigned_number(value, request.rules.seed)) {
                return "*** Seed " + quoted(value) + " for -S is no whole number from 0 to 18446744073709551615\n";
            }
            return "";
        case 'd':
            if (!read_decimal(value, request.displacement_scale) || !(request.displacement_scale > 0) ||
                request.displacement_scale > MAX_DISPLACEMENT_SCALE) {
                request.displacement_scale = 0;
                return "*** Scale " + quoted(value) + " for -d is no number above 0 and at most 32768\n";
            }
            return "";
        default:
            return option_problem(option, optopt);
    }
}

}  // namespace

bool read_frame_mark(const char* text, frame_mark& mark) {
    mark = frame_mark{};
    mark.text = shown_text(text);  // for messages
    const size_t length = std::strlen(text);
    if (length > 1 && text[length - 1] == 's') {
        // Seconds: digits, then at most six decimals after a point.
        int64_t whole = 0, fraction = 0;
        int decimals = 0;
        bool point = false, digits = false;
        for (size_t i = 0; i + 1 < length; ++i) {
            const char c = text[i];
            if (c == '.' && !point) {
                point = true;
                continue;
            }
            if (c < '0' || c > '9') return false;
            digits = true;
            if (point) {
                if (++decimals > 6) return false;
                fraction = fraction * 10 + (c - '0');
            } else {
                whole = whole * 10 + (c - '0');
                if (whole > 1000000000) return false;
            }
        }
        if (!digits) return false;
        while (decimals++ < 6) fraction *= 10;
        mark.is_time = true;
        mark.microseconds = whole * 1000000 + fraction;
    } else if (!read_whole(text, 1000000000, mark.frame)) {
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

flow_verdict read_flow_arguments(int argc, char** argv, flow_request& request, std::string& problem) {
    opterr = 0;
    optind = 0;  // glibc starts afresh, forgetting where a former reading stopped
    int option;
    while ((option = getopt(argc, argv, ":m:p:f:l:o:n:s:g:c:u:w:r:S:d:")) != -1) {
        problem = read_option(option, optarg, request);
        if (!problem.empty()) return flow_verdict::refused;
    }
    const int operands = argc - optind;
    if (operands != 2 && operands != 3) return flow_verdict::usage;
    for (int i = optind; i + 1 < argc; ++i) request.inputs.emplace_back(argv[i]);
    request.output = argv[argc - 1];
    if (request.pair.given && (request.first.given || request.last.given)) {
        problem = "*** -o names one pair of frames, -f and -l a range: give one or the other\n";
        return flow_verdict::refused;
    }
    return flow_verdict::run;
}
