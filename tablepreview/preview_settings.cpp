/*
 * Turns the command line into preview_settings. preview_rows describes the options, and
 * read_options is given those rows together with take_option, which puts one option's value into
 * the settings or passes it to a small reader. A bad value is returned as a problem and not
 * printed; read_preview_options keeps it in settings.refused, so its caller gets settings in every
 * case and has to look there. The gave_ flags record that an option was typed, which a value equal
 * to the default would not show. The last two functions work out the time each frame is shown.
 */
#include "preview_settings.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "numbers.hpp"
#include "output_kinds.hpp"

namespace {

problem option_refusal(problem_kind kind, const char* word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

// "Switch -z takes a zoom from 1 to 4, not "5"".
problem number_refusal(char letter, const char* what, long long low, long long high, const char* word) {
    // The range travels with the refusal, so the message states the limits that were really
    // applied.
    problem found = option_refusal(problem_kind::preview_switch_number, word);
    found.letter = letter;
    found.detail = what;
    found.number = low;
    found.limit = high;
    return found;
}

// An option's number, or its refusal.
problem read_option_number(char letter, const char* text, int low, int high, const char* what, int& value) {
    if (read_whole_number_into(text, low, high, value)) return no_problem();
    return number_refusal(letter, what, low, high, text);
}

// -f40:24:64: one count per table, or one for all.
problem read_frame_counts(const char* text, std::vector<long>& step_frames) {
    // The counts gather in a local list and replace step_frames only when all of them are good. A
    // refusal thus leaves the former counts alone, and a second -f replaces the first instead of
    // adding to it.
    std::vector<long> counts;
    const std::string whole = text;
    for (size_t start = 0;;) {
        // For 40:24:64 the colons are found at 2 and 5, giving 40 from 0, 24 from 3 and 64 from 6,
        // where no further colon ends the loop. A colon at the very end leaves start at the length
        // of the text, which substr allows, and gives an empty word.
        const size_t colon = whole.find(':', start);
        const std::string word = whole.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        long count = 0;
        if (!read_whole_number_into(word.c_str(), 1, MAX_STEP_FRAMES, count)) {
            // The refusal quotes the whole value of -f, not just the count that failed.
            problem found = option_refusal(problem_kind::preview_frame_counts_word, text);
            found.number = 1;
            found.limit = MAX_STEP_FRAMES;
            return found;
        }
        counts.push_back(count);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    step_frames = counts;
    return no_problem();
}

// -n and -a: the flow map's full colour and arrows.
problem read_flow_option(preview_settings& settings, char letter, const char* value) {
    if (letter == 'a') {
        return read_option_number('a', value, MIN_ARROW_SPACING, MAX_ARROW_SPACING, "an arrow spacing in cells",
                                  settings.arrow_spacing);
    }
    // take_option sends only n and a here, so this is n. The flag is set before the value is read:
    // it says that -n was typed, not that its value was good.
    settings.gave_full_length = true;
    if (read_full_length(value, settings.full_length)) return no_problem();
    return number_refusal('n', "a whole number of cells", MIN_FULL_LENGTH, MAX_FULL_LENGTH, value);
}

// -g, -c and -k: the options that take words.
problem read_word_option(preview_settings& settings, char letter, const char* value) {
    switch (letter) {
        case 'g':
            settings.gave_fitting = true;
            if (std::strcmp(value, "cover") == 0 || std::strcmp(value, "fit") == 0) {
                // Only the two accepted words get this far, so the first letter is enough to tell
                // them apart.
                settings.fitting = value[0] == 'c' ? frame_fitting::cover : frame_fitting::fit;
                return no_problem();
            }
            return option_refusal(problem_kind::preview_fitting_word, value);
        case 'c':
            settings.colour = true;
            // The value is optional and null for a bare -c, so it is tested before strcmp. flat is
            // worked out afresh each time: a plain -c after -cflat turns it off again.
            settings.flat = value != nullptr && std::strcmp(value, "flat") == 0;
            if (value == nullptr || settings.flat) return no_problem();
            return option_refusal(problem_kind::preview_colour_word, value);
        // Takes k by elimination. Another letter sent here needs a case of its own above, or its
        // value would be read as a kind.
        default:
            settings.kind = value;
            if (is_kind_word(value)) return no_problem();
            problem found = option_refusal(problem_kind::preview_kind_word, value);
            found.detail = kind_words_listed();
            return found;
    }
}

// One option's value into the settings; its refusal, if any.
problem take_option(preview_settings& settings, const option_row& row, const char* value) {
    // Each row of preview_rows that has a letter needs a case here; without one it would fall to
    // the default and switch on json. Cases that only set a flag break out to the common return,
    // the others return what their reader found.
    switch (row.letter) {
        case 'f':
            settings.gave_frames = true;
            return read_frame_counts(value, settings.step_frames);
        case 'z': return read_option_number('z', value, 1, MAX_ZOOM, "a zoom", settings.zoom);
        case 'd':
            settings.gave_delay = true;
            return read_option_number('d', value, 1, MAX_DELAY, "a delay in hundredths of a second", settings.delay);
        case 'r': return read_option_number('r', value, 1, MAX_RATE, "frames per second", settings.rate);
        case 'i':
            // The last one is the start picture; the earlier ones name files too.
            if (settings.start_picture != nullptr) settings.earlier_pictures.push_back(settings.start_picture);
            settings.start_picture = value;
            return no_problem();
        case 'n':
        case 'a': return read_flow_option(settings, row.letter, value);
        case 'g':
        case 'c':
        case 'k': return read_word_option(settings, row.letter, value);
        case 'p': settings.one_period = true; break;
        case 's': settings.still = true; break;
        case 'l': settings.lossless = true; break;
        case 'm': settings.measure = offset_measure::straight; break;
        case 't': settings.order = row_order::top_down; break;
        case 'q': settings.quiet = true; break;
        default: settings.json = true; break;  // --json, the one row without a letter
    }
    return no_problem();
}

// The options that cannot be given together.
problem clashing_options(const preview_settings& settings) {
    // A rate above 0 shows that -r was given, as it accepts nothing below 1. The delay needs a
    // flag, because time_of_frames uses its value even when -d was not typed.
    if (settings.rate > 0 && settings.gave_delay) return option_refusal(problem_kind::preview_rate_and_delay, "");
    // one_period_of overwrites the frame count, so a count from -f would have no effect beside -p.
    // The two are refused together whatever the output kind.
    if (settings.one_period && settings.gave_frames) {
        return option_refusal(problem_kind::preview_period_and_frames, "");
    }
    return no_problem();
}

// The help of each option in lines of at most 53 columns, which --help
// shows from its 26th.
std::vector<option_row> preview_rows() {
    // static, so that the pointer handed to the k row below stays valid after this function
    // returns.
    static const std::string kinds = kind_words();
    // The ranges and defaults are written out in these texts, while the checks take constants such
    // as MAX_STEP_FRAMES, MAX_ZOOM and MAX_DELAY; a change to a limit has to be made in both
    // places. The letters are the ones take_option switches on, and the value mode decides whether
    // it can be handed a null value.
    return {
        {'f', "frames", option_value::required, "COUNT[:COUNT...]",
         "frames of the animation, 1 to 1000 (default 64);\n"
         "with several tables one count for all, or one for\n"
         "each: -f 40:24"},
        {'p', "period", option_value::none, nullptr,
         "exactly one period of the table's animation of a\n"
         "start picture, a seamless loop (at most 1000 frames)"},
        {'z', "zoom", option_value::required, "ZOOM", "each cell drawn as ZOOM x ZOOM pixels, 1 to 4\n(default 2)"},
        {'r', "rate", option_value::required, "FPS",
         "frames per second, 1 to 120 (default 25): the\n"
         "display's own rate shows the effect at its speed"},
        {'d', "delay", option_value::required, "HUNDREDTHS",
         "or the delay between frames in 1/100 s, 1 to 100\n(default 4)"},
        {'i', "picture", option_value::required, "PICTURE",
         "start from this PNG or JPEG picture, in grey,\n"
         "instead of the burning wave form (- reads it from\n"
         "standard input)",
         completion::picture},
        {'g', "fitting", option_value::required, "HOW",
         "the start picture to the grid: cover (default:\n"
         "scaled to fill it, the rest cropped evenly, as\n"
         "tableflow takes a clip's frames) or fit (the whole\n"
         "picture, black beside it)",
         completion::words, "cover fit"},
        {'c', "colour", option_value::optional, "flat",
         "keep the start picture's colours; a GIF's palette\n"
         "(at most 256, made once) is dithered, with -cflat\n"
         "flat (glued on: a word apart is an operand)",
         completion::words, "flat"},
        {'s', "still", option_value::none, nullptr,
         "a .png output is the still picture after -f\nframes, not the flow map"},
        {'l', "lossless", option_value::none, nullptr, "a lossless video (.webm, .mp4) in RGB, not 4:2:0"},
        {'n', "full-colour", option_value::required, "CELLS",
         "the offset in cells that the flow map shows at\n"
         "full colour, 1 to 400 (default: the offset that\n"
         "95 % of the cells do not exceed, at least 1)"},
        {'a', "arrows", option_value::required, "SPACING",
         "arrows on the flow map, one every SPACING cells,\n4 to 64 (default none)"},
        {'m', "straight", option_value::none, nullptr,
         "measure offsets straight across the grid, as the\n"
         "entries say them, not the short way round the edges"},
        {'t', "top", option_value::none, nullptr, "row 0 at the top (file order), not at the bottom"},
        {'k', "kind", option_value::required, "KIND",
         "what an output - (standard output) is: gif\n"
         "(default), webp, webm, mp4, png (a still with -s)\n"
         "or html",
         completion::words, kinds.c_str()},
        QUIET_ROW,
        JSON_ROW,
    };
}

}  // namespace

const program_options& tablepreview_options() {
    // Built on the first call and kept until the program ends. rows must come before options,
    // which is given the address of its elements, and must not grow afterwards, since that could
    // move them.
    static const std::vector<option_row> rows = preview_rows();
    static const completion operand_completions[] = {completion::table};
    static const program_options options{"tablepreview", rows.data(), rows.size(), "TABLE... OUTPUT", false,
                                         operand_completions, 1};
    return options;
}

// take_option fills the settings in place, so options that were good before a refused one are
// still in them. first_operand is set even when there is trouble.
preview_settings read_preview_options(int argc, char** argv, int& first_operand) {
    preview_settings settings;
    const options_read read = read_options(argc, argv, tablepreview_options(), settings, take_option);
    first_operand = read.first_operand;
    // Trouble with a single option goes before a clash between two, so clashing_options looks only
    // at settings that were read without a refusal.
    settings.refused = read.trouble ? read.trouble : clashing_options(settings);
    return settings;
}

// The result is a fraction of a second, numerator over denominator: a rate of 25 gives 1/25, and a
// delay of 4 gives 4/100, which is the same time. A rate above 0 takes precedence over the delay.
frame_time time_of_frames(const preview_settings& settings) {
    return settings.rate > 0 ? frame_time{1, settings.rate} : frame_time{settings.delay, 100};
}

// Rounds to the nearest unit, halves upward, by adding half the divisor before the whole-number
// division. At 100 units a second, a rate of 40 is 2.5 units: (200 + 40) / 80 = 3. A rate of 30 at
// 1000 units gives (2000 + 30) / 60 = 33.
int frame_time_in(frame_time time, int units_per_second) {
    const long units = (2L * time.numerator * units_per_second + time.denominator) / (2L * time.denominator);
    // At least one unit, so that no frame gets a time of zero: a rate of 120 at 50 units a second
    // comes to (100 + 120) / 240 = 0 and is raised to 1.
    return static_cast<int>(std::max(1L, units));
}
