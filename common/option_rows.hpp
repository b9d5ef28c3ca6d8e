// A program's options as one table, the way GNU tools take them: every row
// a short letter and a long name, and whether it takes a value. The same
// rows drive getopt_long, the --help text, the usage line and the shell
// completions (tests hold the manual pages to them), so an option is one
// row and nothing else.
//
// A value that an option must have comes glued or as the next word
// (-i photo.png, -iphoto.png, --picture=photo.png, --picture photo.png). A
// value that an option may have comes glued only (-cflat, --colour=flat):
// the next word could as well be an operand. Where such a word is one the
// option takes, the run is refused with a line that says to glue it. "--"
// ends the options.
#pragma once

#include <cstddef>
#include <string>

#include "problem.hpp"

enum class option_value { none, required, optional };

// What a value, or an operand, completes to in a shell.
enum class completion {
    nothing,  // a number or free text: no completion
    words,    // one of the row's words
    file,     // any file
    table,    // a table file (.tab) or one of the words that stand for tables
    picture,  // a picture (.png, .jpg, .jpeg)
    effect,   // an effect file (.eff)
    folder,   // a folder
    // A file of one of the extensions in the words (blank-separated, without
    // their dots), or with table_extensions one of the words that stand for
    // tables as well.
    extensions,
    table_extensions,
};

struct option_row {
    char letter;             // -i, or 0 for an option that has a long name only
    const char* name;        // --picture
    option_value value;
    const char* value_name;  // PICTURE, in the help and the usage line
    const char* help;        // what it does; may run on several lines ('\n')
    completion completes = completion::nothing;
    const char* words = nullptr;  // completion::words: the words, blank-separated
    bool repeats = false;         // may be given more than once, each counting
};

// A program's command line: its options and what follows them.
struct program_options {
    const char* program;      // "tablepreview"
    const option_row* rows;
    size_t count;
    const char* operands;     // the usage line's operands: "TABLE... OUTPUT"
    // Options end at the first operand (getopt's "+"), so that a negative
    // number after it stays a number; otherwise they may stand anywhere.
    bool options_first = false;
    // What each operand completes to, in order; the last repeats.
    const completion* operand_completions = nullptr;
    size_t operand_count = 0;
    const char* operand_words = nullptr;  // completion::words for an operand
};

// Takes one option's value into the program's settings; a problem when
// the value cannot be used.
using option_taker = problem (*)(void* settings, const option_row& row, const char* value);

// Reads the options of argv (entry 0 is the program) in order, handing
// each to take; the index of the first operand, or the first problem
// (unknown options, missing values, a value given to an option that takes
// none, an optional value given apart). getopt is started afresh.
struct options_read {
    problem trouble;
    int first_operand = 1;
};
options_read read_option_rows(int argc, char** argv, const program_options& options, void* settings,
                              option_taker take);

// The same with the settings' own type.
template <class Settings>
options_read read_options(int argc, char** argv, const program_options& options, Settings& settings,
                          problem (*take)(Settings&, const option_row&, const char*)) {
    struct holder {
        problem (*take)(Settings&, const option_row&, const char*);
        Settings* settings;
    } held{take, &settings};
    return read_option_rows(argc, argv, options, &held, [](void* data, const option_row& row, const char* value) {
        holder* h = static_cast<holder*>(data);
        return h->take(*h->settings, row, value);
    });
}

// "-i PICTURE" or "-c[flat]": how a row is written in the usage line.
std::string option_synopsis(const option_row& row);
// "Usage:  PROGRAM [-f FRAMES] [-z ZOOM] ... OPERANDS\n", broken into lines of
// at most 79 columns, continued under the program's word.
std::string usage_line(const program_options& options, const char* base_name);
// The options' part of --help: for each row "  -i, --picture=PICTURE" and
// its help text beside or below, then --help and --version.
std::string option_help(const program_options& options);

// The row of a letter, or null.
const option_row* option_of_letter(const program_options& options, char letter);

// The options every program of ours has: -q, --quiet prints only problems;
// --json gives the answer and the summary as one JSON object on standard
// output (every message then on standard error).
inline constexpr option_row QUIET_ROW{'q', "quiet", option_value::none, nullptr, "print only problems"};
inline constexpr option_row JSON_ROW{0, "json", option_value::none, nullptr,
                                     "the answer and the summary as one JSON object\n"
                                     "on standard output (messages on standard error)"};

// A refusal as every program of ours says it: the problem's line, then the
// usage line (the whole help only for --help).
void print_refusal(const problem& refused, const program_options& options, const char* base_name);
