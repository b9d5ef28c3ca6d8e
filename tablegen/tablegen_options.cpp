/*
 * Turns tablegen's command line into tablegen_settings and prints its help, both from the same
 * table of option rows. read_options hands the options to take_option, with a reading that carries
 * the settings and what must be remembered between options. read_tablegen_command_line then judges
 * the operands and the combination with --json. writes_page and writes_standard_output work from
 * the finished settings, so they are meaningful once the output name and --page are in.
 */
#include "tablegen_options.hpp"

#include <cstdio>
#include <cstring>

#include "file_names.hpp"
#include "source_rule_rows.hpp"
#include "standard_streams.hpp"
#include "statement_names.hpp"

namespace {

// A new row also needs its handling in take_option, which tells rows apart by letter, or by name
// where the letter is 0 as for --page.
constexpr option_row ROWS[] = {
    {'e', "statements", option_value::required, "STATEMENTS",
     "statements, separated by ';' or new lines; '#'\n"
     "starts a comment",
     completion::nothing, nullptr, true},
    {'f', "effect-file", option_value::required, "EFFECT_FILE",
     "an effect file of statements, at most 64 KiB, read\n"
     "in its place among the -e; - reads standard input",
     completion::effect, nullptr, true},
    EDGES_ROW,
    ROUNDING_ROW,
    // tablegen's seed is rand()'s too.
    with_help(SEED_ROW,
              "the seed of rand() and of the dithering, 0 to\n"
              "2^64 - 1 (default 1)"),
    {'i', "picture", option_value::required, "PICTURE",
     "the page's start picture, PNG or JPEG, in colour;\n"
     "- reads standard input",
     completion::picture},
    {0, "page", option_value::none, nullptr,
     "write the page whatever the output's name (an\n"
     "OUTPUT of - is a table without it)"},
    QUIET_ROW,
    JSON_ROW,
};

constexpr completion OPERANDS[] = {completion::file};

// The second reading of standard input, named as given: it can be read
// only once.
problem standard_input_again(const char* option) {
    problem found;
    found.kind = problem_kind::tablegen_standard_input_twice;
    found.word = std::string(option) + " -";
    return found;
}

// Lives for one reading of the command line, so that a "-" given to -f is still known when -i
// comes later.
struct reading {
    tablegen_settings* settings;
    bool standard_input_read = false;
};

problem take_option(reading& read, const option_row& row, const char* value) {
    tablegen_settings& settings = *read.settings;
    problem found;
    // True ends the matter here: found is returned as it stands, whether or not it holds a
    // problem.
    if (read_source_option(row.name, row.letter, value, settings.rules, found)) return found;
    // The value may be null, as for an option that takes none, so that is tested before the name
    // is looked at.
    const bool standard_input = value != nullptr && names_standard_stream(value);
    if (standard_input && (row.letter == 'f' || row.letter == 'i')) {
        // The old state is taken before the flag is set: in "-f - -i -" the first passes and the
        // second is refused, named "-i -".
        const bool again = read.standard_input_read;
        read.standard_input_read = true;
        if (again) return standard_input_again(row.letter == 'f' ? "-f" : "-i");
    }
    // Both -e and -f append to one list, which keeps their order across the two kinds. File and
    // picture names are kept as pointers, so the argument strings must outlive the settings.
    switch (row.letter) {
        case 'e': settings.sources.push_back({value, nullptr}); break;
        case 'f': settings.sources.push_back({"", value}); break;
        case 'i':
            settings.start_picture = value;
            settings.pictures.push_back(value);
            break;
        case 'q': settings.quiet = true; break;
        default:
            if (std::strcmp(row.name, "page") == 0) settings.page = true;
            if (std::strcmp(row.name, JSON_ROW.name) == 0) settings.json = true;
            break;
    }
    return no_problem();
}

// "a, b and c" (the problem's text shows each word safely).
std::string listed_words(char** words, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The last word is joined by "and", the ones before it by commas: two words give "a and
        // b", a single word stands alone.
        if (i > 0) text += i + 1 == count ? " and " : ", ";
        text += words[i];
    }
    return text;
}

// Expects a count other than 1: zero means the output is missing, and anything else is taken as
// too many.
problem operand_problem(int count, char** operands) {
    problem found;
    if (count == 0) {
        found.kind = problem_kind::tablegen_output_missing;
    } else {
        found.kind = problem_kind::tablegen_outputs_too_many;
        found.number = count;
        found.detail = listed_words(operands, count);
    }
    return found;
}

}  // namespace

const program_options& tablegen_options() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const program_options options{"tablegen", ROWS, std::size(ROWS), "OUTPUT", false,
                                         OPERANDS, std::size(OPERANDS)};
    return options;
}

problem read_tablegen_command_line(int argc, char** argv, tablegen_settings& settings) {
    reading read{&settings};
    const options_read options = read_options(argc, argv, tablegen_options(), read, take_option);
    const int operands = argc - options.first_operand;
    // This scan and the output name come before the returns below, so a refused command line still
    // leaves them in settings.
    for (int i = options.first_operand; i < argc; ++i) {
        if (names_standard_stream(argv[i])) settings.standard_output_named = true;
    }
    if (operands == 1) settings.output_name = argv[options.first_operand];
    // A problem with an option goes before one with the number of operands.
    if (options.trouble) return options.trouble;
    if (operands != 1) return operand_problem(operands, argv + options.first_operand);
    // The answer and the output would share one stream. "--json -" is refused with the word
    // "table", and with --page added the word is "page".
    if (settings.json && writes_standard_output(settings)) {
        problem found;
        found.kind = problem_kind::tablegen_json_with_standard_output;
        found.word = writes_page(settings) ? "page" : "table";
        return found;
    }
    return no_problem();
}

bool writes_page(const tablegen_settings& settings) {
    // The name stays null unless exactly one operand was given, hence the test. "out.html" makes a
    // page by itself, "-" needs --page.
    return settings.page || (settings.output_name != nullptr && has_extension(settings.output_name, ".html"));
}

bool writes_standard_output(const tablegen_settings& settings) {
    return settings.output_name != nullptr && names_standard_stream(settings.output_name);
}

void print_tablegen_help(const char* base_name) {
    std::fputs("Formula table generator for VELUMIR.\n"
               "Computes a table from statements: every cell's source from the motion\n"
               "parameters or from srcx and srcy.\n"
               "\n",
               stdout);
    std::fputs(usage_line(tablegen_options(), base_name).c_str(), stdout);
    std::fputs(option_help(tablegen_options()).c_str(), stdout);
    std::fputs("OUTPUT is a table (.tab), or a page (.html) that holds the statements and\n"
               "switches, computes the table as you edit them and runs it live; - writes\n"
               "the table (with --page the page) to standard output.\n",
               stdout);
    std::fputs(statement_names_help().c_str(), stdout);
}
