/*
 * Turns argv into a math_request, or into a verdict with the problem that stopped the reading.
 * read_math_arguments is the way in: read_options hands the options to take_option one by one,
 * then the operation's word is looked up, and read_operation divides the remaining words into the
 * operation's own, the tables and the output. The check of the standard streams and the notes on
 * ignored options come last, since they need the tables, picture and output already in the
 * request. input_format is shared by those notes and by callers outside, so that both decide on a
 * format in the same way.
 */
#include "math_arguments.hpp"

#include <cstring>

#include "formats.hpp"
#include "math_operations.hpp"
#include "source_rule_rows.hpp"
#include "standard_streams.hpp"

namespace {

// "tab (default), npy, flo or png", from the formats' rows.
std::string format_choice_words() {
    const std::string words = extension_words();
    std::string text;
    for (size_t at = 0, count = 0; at < words.size(); ++count) {
        // The last word has no space after it: find gives npos and min makes that the size. The
        // same equality then picks " or " instead of a comma on the next line.
        const size_t end = std::min(words.find(' ', at), words.size());
        text += (count == 0 ? "" : end == words.size() ? " or " : ", ") + words.substr(at, end - at) +
                (count == 0 ? " (default)" : "");
        // Steps over the space. After the last word this is one past the size, which ends the
        // loop.
        at = end + 1;
    }
    return text;
}

// The help of each row in lines of at most 53 columns, which --help shows
// from its 26th.
std::vector<option_row> math_rows() {
    // Both strings are static because the -F row keeps their c_str() pointers: as locals they
    // would be gone once the rows are returned.
    static const std::string words = extension_words();
    static const std::string from = "what a table - (standard input) is:\n" + format_choice_words() +
                                    "; with -d a png is a\ndisplacement map";
    return {
        EDGES_ROW,
        with_help(SEED_ROW, "mask: a soft mask from this seed, 0 to 2^64 - 1: a\n"
                            "cell of grey g takes A's entry with the chance g/255"),
        {'t', "file-order", option_value::none, nullptr,
         "the mask picture, flows and fields in file order:\nrow 0 first (default: upright)"},
        {'g', "fitting", option_value::required, "HOW",
         "the mask picture to the grid: cover (default:\n"
         "scaled to fill it, the rest cropped evenly, as\n"
         "tableflow takes a clip's frames) or fit (the whole\n"
         "picture, dark beside it, where B is taken)",
         completion::words, "cover fit"},
        {'d', "displacement", option_value::required, "SCALE",
         "a .png table is a displacement map of ImageMagick's\n"
         "Displace with compose:args=SCALE (above 0, at most\n32768, at most 6 decimals)"},
        {'o', "output", option_value::required, "OUTPUT",
         "the output of any operation, which then takes no\n"
         "output word; then takes its output only so; - is\nstandard output",
         completion::file},
        {'F', "from", option_value::required, "FORMAT", from.c_str(), completion::words, words.c_str()},
        QUIET_ROW,
        JSON_ROW,
    };
}

// The options as they are read: the source rules come through their rows'
// reader.
struct option_reading {
    math_request& request;
    // Edges and seed wait here until read_math_arguments copies them into the request; what
    // take_option sets itself goes to the request directly.
    source_rules rules;
};

// -d: above 0, at most the largest scale (formats.hpp), with a few
// decimals: tablemath keeps positions exact.
problem read_math_displacement_scale(const char* word, math_request& request) {
    // The bound is compared in whole numbers, so nothing is rounded at the edge: with a limit of
    // 32768, 327685/10 is refused because 327685 is more than 327680. Only an accepted scale is
    // written to the request, so after a refusal it keeps the value it had.
    decimal_number scale;
    const int64_t most = static_cast<int64_t>(MAX_DISPLACEMENT_SCALE);
    if (!read_decimal_number(word, MAX_SCALE_DECIMALS, scale) || scale.numerator <= 0 ||
        scale.numerator > most * scale.denominator) {
        return word_problem(problem_kind::math_displacement_scale, word);
    }
    request.displacement_scale = static_cast<double>(scale.numerator) / static_cast<double>(scale.denominator);
    return no_problem();
}

// Called by read_options with one row and its value. The shared source rules are tried first;
// where they take the row, found holds their problem or none, and the switch below is not reached.
problem take_option(option_reading& reading, const option_row& row, const char* value) {
    math_request& request = reading.request;
    problem found;
    if (read_source_option(row.name, row.letter, value, reading.rules, found)) {
        // Notes that the option was given, which the value alone cannot show: -w with the default
        // rule leaves the same edges as no -w. note_ignored_options asks for these flags.
        request.gave_edges = request.gave_edges || row.letter == 'w';
        request.soft = request.soft || row.letter == 's';
        return found;
    }
    switch (row.letter) {
        case 't': request.top_down = true; return no_problem();
        case 'g':
            request.gave_fitting = true;
            if (std::strcmp(value, "cover") == 0 || std::strcmp(value, "fit") == 0) {
                // Both words have been compared in full by now, so the first letter is enough to
                // tell them apart.
                request.fitting = value[0] == 'c' ? frame_fitting::cover : frame_fitting::fit;
                return no_problem();
            }
            return word_problem(problem_kind::math_fitting_word, value);
        case 'd': return read_math_displacement_scale(value, request);
        case 'o':
            request.gave_output = true;
            // A second -o replaces the first one's name.
            request.output = value;
            return no_problem();
        case 'F':
            // Keeps the pointer, not a copy: the argument's characters must live as long as the
            // request.
            request.standard_format = value;
            // Tests only whether the word is known. Which row it means can depend on -d, which may
            // come later, so input_format looks it up again once all options are read.
            if (format_of_extension_word(value, false) != nullptr) return no_problem();
            found = word_problem(problem_kind::math_unknown_format, value);
            found.detail = format_choice_words();
            return found;
        case 'q': request.quiet = true; return no_problem();
        default: break;
    }
    // The switch has no letter for --json, so it is recognised by its row's name.
    if (std::strcmp(row.name, JSON_ROW.name) == 0) request.json = true;
    return no_problem();
}

// Whether a table's name is a field of another tool, and whether -d
// changes how it is read.
bool names_a_field(const std::string& name, const math_request& request) {
    // A name without a known format gives null and counts as no field.
    const file_format* format = input_format(name, request);
    return format != nullptr && format->holds_field;
}

bool names_a_map(const std::string& name, const math_request& request) {
    // Asks as if -d were given: input_format tests only that the scale is above 0, so 1 will do.
    // The copy leaves the caller's request unchanged.
    math_request with_scale = request;
    with_scale.displacement_scale = 1;
    const file_format* format = input_format(name, with_scale);
    return format != nullptr && format->displacement;
}

// Needs the operation set and the tables filled in. Ignored options do not stop the run; each
// leaves a line for the caller to show.
void note_ignored_options(math_request& request) {
    const math_operation& operation = *request.operation;
    std::vector<std::string>& ignored = request.ignored;
    const std::string tail = std::string(" does not apply to ") + operation.word + " and is ignored";
    bool fields = false, maps = false, standard_input = names_standard_stream(request.picture.c_str());
    // One fitting table is enough to make an option count, so the answers are gathered over all of
    // them before any note is written.
    for (const std::string& table : request.tables) {
        fields = fields || names_a_field(table, request);
        maps = maps || names_a_map(table, request);
        standard_input = standard_input || names_standard_stream(table.c_str());
    }
    if (!operation.reads_picture) {
        if (request.soft) ignored.push_back("Option -s" + tail);
        // File order matters to fields as well as to the mask picture, so -t is noted only when
        // neither is read.
        if (request.top_down && !fields) ignored.push_back("Option -t" + tail);
        if (request.gave_fitting) ignored.push_back("Option -g" + tail);
    }
    // A question reads fields by the edge rule, and only fields.
    const bool writes = operation.output != operation_output::none;
    if (!writes && request.gave_edges && !fields) ignored.push_back("Option -w" + tail);
    if (request.displacement_scale > 0 && !maps) {
        ignored.push_back(std::string("Option -d applies to ") + displacement_format().extension +
                          " tables only and is ignored");
    }
    if (!writes && request.gave_output) ignored.push_back("Option -o" + tail);
    if (request.standard_format != nullptr && !standard_input) {
        ignored.emplace_back("Option -F applies to a table - only and is ignored");
    }
}

// What the words and the options ask that cannot be: standard input read
// twice, and two answers on standard output.
problem refusal_of_streams(const math_request& request) {
    // Standard input can be read once only, so the picture counts together with the tables: "mask
    // - - B OUT" comes to 2 and is refused.
    int from_standard_input = names_standard_stream(request.picture.c_str()) ? 1 : 0;
    for (const std::string& table : request.tables) from_standard_input += names_standard_stream(table.c_str()) ? 1 : 0;
    if (from_standard_input > 1) return word_problem(problem_kind::math_standard_input_twice, "");
    if (request.json && names_standard_stream(request.output.c_str())) {
        return word_problem(problem_kind::math_json_and_standard_output, "");
    }
    return no_problem();
}

// The operation's words: its own, the tables, and the output where it is
// the last word.
argument_verdict read_operation(const math_operation& operation, char** words, int count, math_request& request,
                                math_refusal& refusal) {
    // An operation that takes any number of tables would take a forgotten
    // output name for one more table and replace it: its output comes by
    // -o only.
    if (operation.output == operation_output::by_option && !request.gave_output) {
        refusal.found = word_problem(problem_kind::math_output_by_option, operation.word);
        refusal.found.detail = operation.arguments;
        return argument_verdict::refused;
    }
    const bool last_word_output = operation.output == operation_output::last_word && !request.gave_output;
    // Known before the words are checked, so that the console knows where
    // a refusal goes when the output would be standard output.
    if (last_word_output && count > 0) request.output = words[count - 1];
    // For "shift 3 -2 A OUT" this is 4 - 2 - 1 = 1 table. With too few words it can fall below
    // zero ("blend" alone gives 0 - 1 - 1 = -2), which the next test refuses like any other wrong
    // count.
    const int tables = count - operation.words_before - (last_word_output ? 1 : 0);
    if (operation.tables < 0 ? tables < 2 : tables != operation.tables) {
        refusal.found = word_problem(problem_kind::math_operands, operation.word);
        refusal.found.detail = operands_wanted(operation, request.gave_output);
        return argument_verdict::usage;
    }
    // Runs only after the count is checked, since the readers take words[0] and, for shift,
    // words[1] without looking.
    if (operation.read_words != nullptr) refusal.found = operation.read_words(words, request);
    if (refusal.found) return argument_verdict::refused;
    for (int i = 0; i < tables; ++i) request.tables.emplace_back(words[operation.words_before + i]);
    request.words.emplace_back(operation.word);
    for (int i = 0; i < count - (last_word_output ? 1 : 0); ++i) request.words.emplace_back(words[i]);
    // Must follow the reading of picture, tables and output, all of which it looks at.
    if ((refusal.found = refusal_of_streams(request))) return argument_verdict::refused;
    note_ignored_options(request);
    return argument_verdict::ok;
}

}  // namespace

// Built at the first call and kept for the whole run. The options hold pointers into rows,
// operands and operations, so these are static too and stand before them.
const program_options& tablemath_options() {
    static const std::vector<option_row> rows = math_rows();
    // The operation, then its words: tables mostly.
    static const completion operands[] = {completion::words, completion::table};
    static const std::string operations = [] {
        std::string words;
        for (const math_operation& operation : math_operations()) words += (words.empty() ? "" : " ") + std::string(operation.word);
        return words;
    }();
    static const program_options options{"tablemath", rows.data(), rows.size(), "OPERATION WORD... [OUTPUT]",
                                         true, operands, std::size(operands), operations.c_str()};
    return options;
}

problem word_problem(problem_kind kind, const std::string& word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

std::string refusal_text(const math_refusal& refusal) { return problem_message(refusal.found); }

std::string decimal_text(decimal_number value) {
    // The sign is taken off first because the whole part alone would lose it: -5/10 divides to 0,
    // yet has to read "-0.5".
    const bool negative = value.numerator < 0;
    const int64_t magnitude = negative ? -value.numerator : value.numerator;
    std::string text = std::to_string(magnitude / value.denominator);
    if (value.denominator > 1) {
        // Adding the denominator keeps the fraction's leading zeros: for 305/100 the remainder 5
        // becomes 105, and without its first digit "05", so the text is "3.05".
        const std::string fraction = std::to_string(value.denominator + magnitude % value.denominator).substr(1);
        text += "." + fraction;
    }
    return (negative ? "-" : "") + text;
}

const file_format* input_format(const std::string& name, const math_request& request) {
    const bool displacement = request.displacement_scale > 0;
    // A named file goes by its own name, whatever -F says.
    if (!names_standard_stream(name.c_str())) return format_of_name(name.c_str(), displacement);
    if (request.standard_format == nullptr) return &table_file_format();
    return format_of_extension_word(request.standard_format, displacement);
}

argument_verdict read_math_arguments(int argc, char** argv, math_request& request, math_refusal& refusal) {
    option_reading reading{request, {}};
    const options_read read = read_options(argc, argv, tablemath_options(), reading, take_option);
    // Copied before any refusal is returned, so the request holds the rules read so far in either
    // case.
    request.edges = reading.rules.edges;
    request.seed = reading.rules.seed;
    const int first = read.first_operand;
    // Known even when an option is refused: compare's trouble is status 2, not "differ".
    request.operation = first < argc ? operation_of_word(argv[first]) : nullptr;
    // An option's trouble is reported before a missing or unknown operation.
    if (read.trouble) {
        refusal.found = read.trouble;
        return argument_verdict::refused;
    }
    if (first >= argc) {
        refusal.found = word_problem(problem_kind::math_no_operation, "");
        refusal.found.detail = operation_list();
        return argument_verdict::usage;
    }
    if (request.operation == nullptr) {
        refusal.found = word_problem(problem_kind::math_unknown_operation, argv[first]);
        refusal.found.detail = operation_list();
        return argument_verdict::refused;
    }
    return read_operation(*request.operation, argv + first + 1, argc - first - 1, request, refusal);
}
