/*
 * Turns tableflow's command line into a checked request, or into a refusal that says what was
 * wrong with it. Two tables, one of word switches and one of number ranges, drive the reading of
 * values, the wording of refusals and parts of the help. The option reader hands each value to one
 * function, which looks it up and writes it into the request; checks across options and operands
 * follow once all are read. The output's format is then chosen from the finished request. Frame
 * marks stay as typed numbers or times until the clip's frame times are known.
 */
#include "flow_arguments.hpp"

#include <algorithm>
#include <cstring>

#include "file_names.hpp"
#include "numbers.hpp"
#include "standard_streams.hpp"

namespace {

// A switch whose value is one of a few words; the refusal lists them.
struct word_switch {
    // Matched against the option row's letter; a switch without an entry here is refused as an
    // unknown option by read_word.
    char letter;
    const char* what;  // what the word is, in the refusal
    // The order counts for -m, -p, -g and -u: read_option turns the word's index into the setting.
    // Reordering or inserting words there changes what the others select.
    std::vector<std::string> words;
};

// The kinds of output, by the formats' extensions without their dots.
std::vector<std::string> kind_words() {
    std::vector<std::string> words;
    for (const file_format& format : file_formats()) {
        const std::string word = format.extension + 1;
        // Formats may share an extension, told apart by the displacement flag of format_of_name;
        // their word is listed once, at the place of the first.
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    return words;
}

const std::vector<word_switch>& word_switches() {
    // Built on the first call, not at program start, so that kind_words() does not depend on the
    // format list of another source file being initialised before this one.
    static const std::vector<word_switch> switches = {
        {'k', "kind", kind_words()},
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
    // Whole values, although stored as doubles: refusals and help cast them to long long, so a low
    // of 0.5 would be shown as 0.
    double low, high;
    bool above_low;     // low itself is refused
};

// The one place for these ranges: read_number checks values by them and number_range_words puts
// them into the help. With above_low set, -c refuses 0 itself but may take 0.5; -s, without it,
// spans -100 to 100 with 0 inside.
constexpr number_switch NUMBER_SWITCHES[] = {
    {'n', "Frames", "whole number", true, 1, 100000, false},
    {'s', "Speed", "number", false, -100, 100, false},
    {'c', "Disagreement", "number of cells", false, 0, 1000, true},
    {'d', "Scale", "number", false, 0, 32768, true},
};

bool read_in_range(const number_switch& entry, const char* value, double& number) {
    if (entry.whole) {
        // Whole numbers get a reader of their own, so that 2.5 frames is refused, not rounded. The
        // way back through a double is exact, as the bounds are far below 2^53.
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
        // The last gap gets the "or": three words give "ultrafast, fast or medium", two give "dis
        // or farneback", and a single word stands alone.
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
        // Set before the word is known to be found: for an unknown word it is the number of words,
        // one past the last. Callers must look at the refusal before they use the index.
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
        // The two kinds differ in whether the low bound itself is allowed, so that the message for
        // -d 0 need not claim a range that includes 0.
        problem refusal = value_problem(entry.above_low ? problem_kind::flow_number_not_above : problem_kind::flow_number_outside,
                                        letter, value);
        refusal.other = entry.what;
        refusal.detail = entry.kind;
        refusal.number = static_cast<long long>(entry.low);
        refusal.limit = static_cast<long long>(entry.high);
        return refusal;
    }
    // Reached only when no row has the letter, as when a number switch is added to read_option but
    // not to NUMBER_SWITCHES.
    return value_problem(problem_kind::unknown_option, letter, value);
}

// One option's value into the request.
problem read_option(flow_request& request, const option_row& row, const char* value) {
    flow_settings& settings = request.settings;
    const char letter = row.letter;
    const int option = letter;
    int index = 0;
    double number = 0;
    problem refusal;
    switch (option) {
        case 'q': request.quiet = true; return no_problem();
        case 0: request.json = true; return no_problem();  // --json, the one row without a letter
        case 'k':
            // The word itself is kept, not its index: flow_output_format later uses it as the
            // extension of a made-up file name.
            request.kind = value;
            return read_word(letter, value, index);
        case 'm':
        case 'p':
        case 'g':
        case 'u':
        case 'w':
        case 'r':
            // The index is valid only past this line; the assignments below rely on it.
            if ((refusal = read_word(letter, value, index))) return refusal;
            if (option == 'm') settings.method = index == 0 ? flow_method::dis : flow_method::farneback;
            if (option == 'p') {
                // The cast needs dis_preset's values to run from 0 in the order of the words in
                // word_switches(): "fast" is index 1 and must be the enumerator with value 1.
                settings.preset = static_cast<dis_preset>(index);
                request.gave_preset = true;
            }
            if (option == 'g') request.fitting = index == 0 ? frame_fitting::cover : frame_fitting::fit;
            // The same bond between word order and enumerator values as for the preset: "nearest"
            // is index 2.
            if (option == 'u') settings.unreliable = static_cast<unreliable_rule>(index);
            // The result needs no check: read_word has accepted the value, and its list was made
            // from the rules' own words.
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
                // Loses nothing: -n is read as a whole number of at most 100000.
                settings.compose = static_cast<int>(number);
                request.gave_compose = true;
            }
            if (option == 's') settings.speed = number;
            if (option == 'c') settings.disagreement = number;
            // As -d refuses 0, a scale above 0 can mean that a displacement map was asked for;
            // flow_output_format tests just that.
            if (option == 'd') request.displacement_scale = number;
            return no_problem();
        case 'S':
            // The seed has no row in NUMBER_SWITCHES: it goes straight into the rules as an
            // unsigned number, without passing through a double.
            if (!read_unsigned_number(value, request.rules.seed)) {
                return value_problem(problem_kind::flow_seed_unreadable, letter, value);
            }
            request.gave_seed = true;
            return no_problem();
        default: return value_problem(problem_kind::unknown_option, letter, value);
    }
}

std::string words_of(char letter) {
    for (const word_switch& entry : word_switches()) {
        if (entry.letter != letter) continue;
        std::string words;
        // Joined by single spaces, the form in which the option rows list their completion words.
        for (const std::string& word : entry.words) words += (words.empty() ? "" : " ") + word;
        return words;
    }
    return "";
}

// The help of each option in lines of at most 53 columns, which --help
// shows from its 26th; the ranges are the ones the options are read by.
std::vector<option_row> flow_rows() {
    // This string and the four below are static so that the pointers c_str() gives stay valid
    // after the function has returned its rows. Ranges are spliced into hand-broken lines, so a
    // longer range may need the breaks moved.
    static const std::string kinds = words_of('k');
    static const std::string compose = "one step of the table is N frames, composed along\nthe motion (" +
                                       number_range_words('n') + ", default 1: the\nmean of the pairs' flows)";
    static const std::string speed = "the table's step as a multiple of the measured one\n(" +
                                     number_range_words('s') + ", default 1)";
    static const std::string disagreement = "forward and backward flows that disagree by more\nthan this many cells "
                                            "make a cell unreliable\n(" + number_range_words('c') + ", default 1)";
    static const std::string scale = "a .png output is a displacement map of this scale\n(" +
                                     number_range_words('d') + ")";
    // Each letter needs its case in read_option, or its use ends in the default there as an
    // unknown option. Apart from those of -k, the completion words are written out here a second
    // time, so a word added to word_switches() has to be added here too.
    return {
        {'m', "method", option_value::required, "METHOD", "the flow method: dis (default) or farneback",
         completion::words, "dis farneback"},
        {'p', "preset", option_value::required, "PRESET", "DIS's preset: ultrafast, fast (default) or medium",
         completion::words, "ultrafast fast medium"},
        {'f', "first", option_value::required, "FRAME",
         "the first frame: a number from 0, or a time such as\n1.5s (default 0)"},
        {'l', "last", option_value::required, "FRAME", "the last frame, likewise (default the clip's last)"},
        {'o', "pair", option_value::required, "FRAME", "one pair only: this frame and the next"},
        {'n', "compose", option_value::required, "N", compose.c_str()},
        {'s', "speed", option_value::required, "SPEED", speed.c_str()},
        {'g', "fitting", option_value::required, "HOW",
         "frames to the grid: cover (default: scaled to fill\n"
         "it, the rest cropped evenly) or fit (scaled to fit\n"
         "inside it, the bands by -w)",
         completion::words, "cover fit"},
        {'c', "disagreement", option_value::required, "CELLS", disagreement.c_str()},
        {'u', "unreliable", option_value::required, "RULE",
         "unreliable cells get their flow (default), the\n"
         "identity, or the nearest reliable cell's offset\n(nearest)",
         completion::words, "flow identity nearest"},
        {'w', "edges", option_value::required, "RULE",
         "a source outside the grid: clamp to the edge\n(default), wrap, zero (cell 0) or self (the cell)",
         completion::words, "clamp wrap zero self"},
        {'r', "rounding", option_value::required, "RULE", "rounding into the table: nearest (default) or dither",
         completion::words, "nearest dither"},
        {'S', "seed", option_value::required, "SEED", "the seed of the dithering (default 1)"},
        {'d', "displacement", option_value::required, "SCALE", scale.c_str()},
        {'k', "kind", option_value::required, "KIND",
         "what an output - (standard output) is: tab\n(default), npy, flo or png",
         completion::words, kinds.c_str()},
        QUIET_ROW,
        JSON_ROW,
    };
}

problem refusal_of_kind(problem_kind kind) {
    problem refusal;
    refusal.kind = kind;
    return refusal;
}

}  // namespace

const program_options& tableflow_options() {
    // Static, and built before the options below, which keep a pointer to its data and its size:
    // the vector must neither go away nor grow.
    static const std::vector<option_row> rows = flow_rows();
    static const completion operand_completions[] = {completion::file};
    static const program_options options{"tableflow", rows.data(), rows.size(), "(VIDEO | PICTURE PICTURE) OUTPUT",
                                         false, operand_completions, 1};
    return options;
}

std::string number_range_words(char letter) {
    for (const number_switch& entry : NUMBER_SWITCHES) {
        if (entry.letter != letter) continue;
        const std::string low = std::to_string(static_cast<long long>(entry.low));
        const std::string high = std::to_string(static_cast<long long>(entry.high));
        // For -c this gives "above 0, at most 1000", for -n "1 to 100000".
        return entry.above_low ? "above " + low + ", at most " + high : low + " to " + high;
    }
    return "";
}

bool read_frame_mark(const char* text, frame_mark& mark) {
    // Starting afresh drops what an earlier use of the same switch left, and leaves `given` false
    // if the text is then refused.
    mark = frame_mark{};
    mark.text = text;
    const size_t length = std::strlen(text);
    // A lone "s" has no number before it; the length test sends it to the whole-number reader,
    // which refuses it.
    if (length > 1 && text[length - 1] == 's') {
        // Seconds, to the microsecond.
        decimal_number seconds;
        const std::string number(text, length - 1);
        if (!read_decimal_number(number.c_str(), 6, seconds) || seconds.numerator < 0) return false;
        mark.is_time = true;
        // The denominator must divide 1000000 evenly, which holds for a decimal fraction of at
        // most six places. With 1.5 held as 15/10, this is 15 * 100000 = 1500000.
        mark.microseconds = seconds.numerator * (1000000 / seconds.denominator);
    } else if (!read_whole_number_into(text, 0, 1000000000, mark.frame)) {
        return false;
    }
    // Set last, once the text has been read in full. It tells a typed "0" from no mark at all,
    // since frame 0 is a valid choice.
    mark.given = true;
    return true;
}

// Gives -1 for a mark outside the clip. The times must be in microseconds, like the mark's, and
// ascending, as the binary search needs.
long frame_of_mark(const frame_mark& mark, const std::vector<int64_t>& times, int64_t frame_length) {
    const long count = static_cast<long>(times.size());
    if (!mark.is_time) return mark.frame < count ? mark.frame : -1;
    // The last frame lasts for frame_length. With frames at 0, 40000 and 80000 and a length of
    // 40000, 100000 is still frame 2, while 120000 is past the end. Testing the count first keeps
    // back() off an empty list.
    if (count == 0 || mark.microseconds >= times.back() + frame_length) return -1;
    // The last frame that starts at or before the time.
    const auto after = std::upper_bound(times.begin(), times.end(), mark.microseconds);
    // upper_bound finds the first frame that starts later, so the one before it is showing: with
    // frames at 0, 40000 and 80000, both 40000 and 50000 give frame 1. A time before the first
    // frame's start gives frame 0, not -1.
    return after == times.begin() ? 0 : static_cast<long>(after - times.begin()) - 1;
}

flow_verdict read_flow_arguments(int argc, char** argv, flow_request& request, problem& refusal) {
    const options_read read = read_options(argc, argv, tableflow_options(), request, read_option);
    const int operands = argc - read.first_operand;
    if (operands == 2 || operands == 3) {
        // Stops one short of the end, as the last operand is the output: two operands give one
        // input, three give two. This is done before the refusals below, so a refused request
        // carries its names too.
        for (int i = read.first_operand; i + 1 < argc; ++i) request.inputs.emplace_back(argv[i]);
        request.output = argv[argc - 1];
    }
    refusal = read.trouble;
    // Trouble with an option comes before a wrong number of operands, and gets the verdict
    // refused, not usage.
    if (refusal) return flow_verdict::refused;
    if (operands != 2 && operands != 3) {
        refusal = refusal_of_kind(problem_kind::flow_operands);
        return flow_verdict::usage;
    }
    if (request.pair.given && (request.first.given || request.last.given)) {
        refusal.kind = problem_kind::flow_pair_and_range;
        return flow_verdict::refused;
    }
    // The operand count is tested first because inputs[1] exists only with three operands.
    const bool both_standard_input = operands == 3 && request.inputs[0] == "-" && request.inputs[1] == "-";
    if (both_standard_input) refusal = refusal_of_kind(problem_kind::flow_standard_input_twice);
    // Where both refusals apply, as for --json - - -, this one replaces the one before it; a run
    // reports a single problem.
    if (request.json && request.output == "-") refusal = refusal_of_kind(problem_kind::flow_json_and_standard_output);
    return refusal ? flow_verdict::refused : flow_verdict::run;
}

const file_format* flow_output_format(const flow_request& request, problem& refusal) {
    // Passed to each lookup below, so that a .png name can stand for a displacement map or for the
    // other picture format.
    const bool displacement = request.displacement_scale > 0;
    if (names_standard_stream(request.output.c_str())) {
        // By the formats' own rule, as a name with that extension would be.
        return format_of_name(("standard-output." + (request.kind.empty() ? "tab" : request.kind)).c_str(), displacement);
    }
    // A null result always comes with the refusal filled in on this path, for a name with no known
    // extension or one that -k contradicts.
    const file_format* format = format_of_name(request.output.c_str(), displacement);
    if (format == nullptr) {
        refusal = file_problem(problem_kind::flow_output_extension, nullptr, request.output);
        refusal.detail = extension_list();
    } else if (!request.kind.empty() && format_of_name(("x." + request.kind).c_str(), displacement) != format) {
        refusal = file_problem(problem_kind::flow_kind_disagrees, nullptr, request.output);
        refusal.word = request.kind;
        format = nullptr;
    }
    return format;
}

outcome outcome_of(const problem& found) {
    // Problems of the command line's own making count as refused, everything else as cannot_use.
    // Because of the default, a new kind of option problem falls under cannot_use without any
    // compiler warning until it is listed here.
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
        case problem_kind::flow_compose_too_long:
        case problem_kind::flow_operands:
        case problem_kind::flow_standard_input_twice:
        case problem_kind::flow_json_and_standard_output:
        case problem_kind::flow_kind_disagrees:
        case problem_kind::unknown_long_option:
        case problem_kind::long_option_needs_value:
        case problem_kind::ambiguous_option:
        case problem_kind::option_takes_no_value:
        case problem_kind::optional_value_apart: return outcome::refused;
        default: return outcome::cannot_use;
    }
}
