#include "math_arguments.hpp"

#include <getopt.h>

#include "formats.hpp"
#include "math_operations.hpp"
#include "program_frame.hpp"

namespace {

// -d: above 0, at most the largest scale (formats.hpp), with a few
// decimals: tablemath keeps positions exact.
problem read_math_displacement_scale(const char* word, math_request& request) {
    decimal_number scale;
    const int64_t most = static_cast<int64_t>(MAX_DISPLACEMENT_SCALE);
    if (!read_decimal_number(word, MAX_SCALE_DECIMALS, scale) || scale.numerator <= 0 ||
        scale.numerator > most * scale.denominator) {
        return word_problem(problem_kind::math_displacement_scale, word);
    }
    request.displacement_scale = static_cast<double>(scale.numerator) / static_cast<double>(scale.denominator);
    return no_problem();
}

bool read_options(int argc, char** argv, math_request& request, math_refusal& refusal) {
    opterr = 0;  // every message goes to standard output, in our words
    optind = 0;  // a fresh start of getopt for every reading
    source_rules rules;
    bool gave_seed = false;
    int option;
    // "+": options stop at the operation, so that "shift -5 3" keeps its numbers.
    // After a bad option the rest are still passed over, so that the caller
    // sees the operation: compare's trouble is status 2, not "differ".
    while ((option = getopt(argc, argv, "+:w:s:td:o:")) != -1) {
        math_refusal this_one;
        switch (option) {
            case 'w':
            case 's':
                request.gave_edges = request.gave_edges || option == 'w';
                gave_seed = gave_seed || option == 's';
                this_one.found = read_source_switch(static_cast<char>(option), optarg, rules);
                break;
            case 't': request.top_down = true; break;
            case 'd': this_one.found = read_math_displacement_scale(optarg, request); break;
            case 'o':
                request.gave_output = true;
                request.output = optarg;
                break;
            default: this_one.shared_line = option_problem(option, optopt); break;
        }
        // The first one is said.
        if (!refusal.found && refusal.shared_line.empty()) refusal = this_one;
    }
    request.edges = rules.edges;
    request.seed = rules.seed;
    request.soft = gave_seed;
    return !refusal.found && refusal.shared_line.empty();
}

// Whether a table's name is a field of another tool, and whether -d
// changes how it is read.
bool names_a_field(const std::string& name, const math_request& request) {
    const file_format* format = format_of_name(name.c_str(), request.displacement_scale > 0);
    return format != nullptr && format->holds_field;
}

bool names_a_map(const std::string& name) {
    const file_format* format = format_of_name(name.c_str(), true);
    return format != nullptr && format->displacement;
}

void note_ignored_options(math_request& request) {
    const math_operation& operation = *request.operation;
    std::vector<std::string>& ignored = request.ignored;
    const std::string tail = std::string(" does not apply to ") + operation.word + " and is ignored";
    bool fields = false, maps = false;
    for (const std::string& table : request.tables) {
        fields = fields || names_a_field(table, request);
        maps = maps || names_a_map(table);
    }
    if (!operation.reads_picture) {
        if (request.soft) ignored.push_back("Option -s" + tail);
        if (request.top_down && !fields) ignored.push_back("Option -t" + tail);
    }
    // A question reads fields by the edge rule, and only fields.
    const bool writes = operation.output != operation_output::none;
    if (!writes && request.gave_edges && !fields) ignored.push_back("Option -w" + tail);
    if (request.displacement_scale > 0 && !maps) {
        ignored.push_back(std::string("Option -d applies to ") + displacement_format().extension +
                          " tables only and is ignored");
    }
    if (!writes && request.gave_output) ignored.push_back("Option -o" + tail);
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
    const int tables = count - operation.words_before - (last_word_output ? 1 : 0);
    if (operation.tables < 0 ? tables < 2 : tables != operation.tables) return argument_verdict::usage;
    if (operation.read_words != nullptr) refusal.found = operation.read_words(words, request);
    if (refusal.found) return argument_verdict::refused;
    for (int i = 0; i < tables; ++i) request.tables.emplace_back(words[operation.words_before + i]);
    if (last_word_output) request.output = words[count - 1];
    request.words.emplace_back(operation.word);
    for (int i = 0; i < count - (last_word_output ? 1 : 0); ++i) request.words.emplace_back(words[i]);
    note_ignored_options(request);
    return argument_verdict::ok;
}

}  // namespace

problem word_problem(problem_kind kind, const std::string& word) {
    problem found;
    found.kind = kind;
    found.word = word;
    return found;
}

std::string refusal_text(const math_refusal& refusal) {
    return refusal.found ? problem_message(refusal.found) : refusal.shared_line;
}

std::string decimal_text(decimal_number value) {
    const bool negative = value.numerator < 0;
    const int64_t magnitude = negative ? -value.numerator : value.numerator;
    std::string text = std::to_string(magnitude / value.denominator);
    if (value.denominator > 1) {
        const std::string fraction = std::to_string(value.denominator + magnitude % value.denominator).substr(1);
        text += "." + fraction;
    }
    return (negative ? "-" : "") + text;
}

argument_verdict read_math_arguments(int argc, char** argv, math_request& request, math_refusal& refusal) {
    if (argc < 2) return argument_verdict::usage;
    const bool options_read = read_options(argc, argv, request, refusal);
    const math_operation* operation = optind < argc ? operation_of_word(argv[optind]) : nullptr;
    if (!options_read) {
        request.operation = operation;
        return argument_verdict::refused;
    }
    if (optind >= argc) return argument_verdict::usage;
    if (operation == nullptr) {
        refusal.found = word_problem(problem_kind::math_unknown_operation, argv[optind]);
        refusal.found.detail = operation_list();
        return argument_verdict::refused;
    }
    request.operation = operation;
    return read_operation(*operation, argv + optind + 1, argc - optind - 1, request, refusal);
}
