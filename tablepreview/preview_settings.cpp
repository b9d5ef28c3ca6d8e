#include "preview_settings.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "arguments.hpp"
#include "numbers.hpp"

namespace {

void refuse(preview_settings& settings, problem found) {
    if (!settings.refused) settings.refused = std::move(found);
}

problem switch_problem(problem_kind kind, const char* word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

// "Switch -z takes a zoom from 1 to 4, not "5"".
problem number_refusal(char letter, const char* what, long long low, long long high, const char* word) {
    problem found = switch_problem(problem_kind::preview_switch_number, word);
    found.letter = letter;
    found.detail = what;
    found.number = low;
    found.limit = high;
    return found;
}

// A switch's number, or the first refusal.
void read_switch_number(preview_settings& settings, char letter, const char* text, int low, int high,
                        const char* what, int& value) {
    if (!read_whole_number_into(text, low, high, value)) refuse(settings, number_refusal(letter, what, low, high, text));
}

// -f40:24:64: one count per table, or one for all.
void read_frame_counts(preview_settings& settings, const char* text) {
    std::vector<long> counts;
    const std::string whole = text;
    for (size_t start = 0;;) {
        const size_t colon = whole.find(':', start);
        const std::string word = whole.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        long count = 0;
        if (!read_whole_number_into(word.c_str(), 1, MAX_STEP_FRAMES, count)) {
            problem found = switch_problem(problem_kind::preview_frame_counts_word, text);
            found.number = 1;
            found.limit = MAX_STEP_FRAMES;
            refuse(settings, std::move(found));
            return;
        }
        counts.push_back(count);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    settings.step_frames = counts;
}

// -f, -z, -d and -r: how many frames, how large, how fast.
void read_frames_and_timing(int16_t& count, char** arguments, preview_settings& settings) {
    const char* text = nullptr;
    extract_switch(count, arguments, 'f', text);
    settings.gave_frames = text != nullptr;
    if (text != nullptr) read_frame_counts(settings, text);
    extract_switch(count, arguments, 'z', text);
    if (text != nullptr) read_switch_number(settings, 'z', text, 1, MAX_ZOOM, "a zoom", settings.zoom);
    extract_switch(count, arguments, 'd', text);
    settings.gave_delay = text != nullptr;
    if (text != nullptr) {
        read_switch_number(settings, 'd', text, 1, MAX_DELAY, "a delay in hundredths of a second", settings.delay);
    }
    extract_switch(count, arguments, 'r', text);
    if (text != nullptr) {
        read_switch_number(settings, 'r', text, 1, MAX_RATE, "frames per second", settings.rate);
        if (settings.gave_delay) refuse(settings, switch_problem(problem_kind::preview_rate_and_delay, ""));
    }
}

// -i: the last one is the start picture; the earlier ones name files too.
void read_start_pictures(int16_t& count, char** arguments, preview_settings& settings) {
    for (int16_t index = 1; index < count; ++index) {
        if (arguments[index][0] == '-' && arguments[index][1] == 'i') settings.earlier_pictures.push_back(arguments[index] + 2);
    }
    if (!settings.earlier_pictures.empty()) settings.earlier_pictures.pop_back();
    extract_switch(count, arguments, 'i', settings.start_picture);
}

// -n, -a, -m and -t: the flow map and the rows' order.
void read_flow_switches(int16_t& count, char** arguments, preview_settings& settings) {
    const char* text = nullptr;
    extract_switch(count, arguments, 'n', text);
    settings.gave_full_length = text != nullptr;
    if (text != nullptr && !read_full_length(text, settings.full_length)) {
        refuse(settings, number_refusal('n', "a whole number of cells", MIN_FULL_LENGTH, MAX_FULL_LENGTH, text));
    }
    extract_switch(count, arguments, 'a', text);
    if (text != nullptr) {
        read_switch_number(settings, 'a', text, MIN_ARROW_SPACING, MAX_ARROW_SPACING, "an arrow spacing in cells",
                           settings.arrow_spacing);
    }
    extract_switch(count, arguments, 'm', text);
    if (text != nullptr) {
        settings.measure = offset_measure::straight;
        if (*text != '\0') refuse(settings, switch_problem(problem_kind::preview_measure_word, text));
    }
    extract_switch(count, arguments, 't', text);
    if (text != nullptr) settings.order = row_order::top_down;
}

// -c, -s, -l and -p: colours, a still, a lossless video, one period.
void read_picture_switches(int16_t& count, char** arguments, preview_settings& settings) {
    const char* text = nullptr;
    extract_switch(count, arguments, 'c', text);
    settings.colour = text != nullptr;
    if (text != nullptr) {
        settings.flat = std::strcmp(text, "flat") == 0;
        if (!settings.flat && *text != '\0') refuse(settings, switch_problem(problem_kind::preview_colour_word, text));
    }
    extract_switch(count, arguments, 's', text);
    settings.still = text != nullptr;
    extract_switch(count, arguments, 'l', text);
    settings.lossless = text != nullptr;
    extract_switch(count, arguments, 'p', text);
    settings.one_period = text != nullptr;
    if (settings.one_period && settings.gave_frames) {
        refuse(settings, switch_problem(problem_kind::preview_period_and_frames, ""));
    }
}

}  // namespace

preview_settings read_preview_switches(int16_t& count, char** arguments) {
    preview_settings settings;
    read_frames_and_timing(count, arguments, settings);
    read_start_pictures(count, arguments, settings);
    read_flow_switches(count, arguments, settings);
    read_picture_switches(count, arguments, settings);
    return settings;
}

frame_time time_of_frames(const preview_settings& settings) {
    return settings.rate > 0 ? frame_time{1, settings.rate} : frame_time{settings.delay, 100};
}

int frame_time_in(frame_time time, int units_per_second) {
    const long units = (2L * time.numerator * units_per_second + time.denominator) / (2L * time.denominator);
    return static_cast<int>(std::max(1L, units));
}
