/*
 * Turns one table of option rows into a getopt_long run, the usage line and the --help text. For
 * reading, read_option_rows derives getopt's letters and names from the rows, maps each answer
 * back to its row and hands the value to the caller's take; getopt's own complaints become
 * problems in option_trouble. For printing, usage_line and option_help walk the same rows in table
 * order. getopt keeps its position in global variables, so two readings must not overlap.
 */
#include "option_rows.hpp"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "console.hpp"

namespace {

constexpr size_t HELP_COLUMN = 26;  // where an option's text starts in --help
constexpr int LONG_ONLY = 256;      // getopt's answer for the row at i that has no letter: LONG_ONLY + i
constexpr size_t LINE_WIDTH = 79;

// The leading colon makes getopt answer ':' for a missing value instead of '?', and a "+" must
// stand before it to count. Rows i (required), c (optional) and q (none) give ":i:c::q".
std::string getopt_letters(const program_options& options) {
    std::string letters = options.options_first ? "+:" : ":";
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        if (row.letter == 0) continue;
        letters += row.letter;
        if (row.value == option_value::required) letters += ":";
        if (row.value == option_value::optional) letters += "::";
    }
    return letters;
}

// The null flag makes getopt_long return the entry's last field: the letter, or for a long-only
// row at index 3, 256 + 3 = 259, which no char value can equal. The entries point at the rows'
// names, so the rows must outlive the list.
std::vector<option> getopt_names(const program_options& options) {
    std::vector<option> names;
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        const int has = row.value == option_value::none       ? no_argument
                        : row.value == option_value::required ? required_argument
                                                              : optional_argument;
        // A long name alone answers beyond every letter, by its place.
        names.push_back(option{row.name, has, nullptr, row.letter != 0 ? row.letter : LONG_ONLY + static_cast<int>(i)});
    }
    // getopt_long is given no count; it stops at this entry of zeros.
    names.push_back(option{nullptr, 0, nullptr, 0});
    return names;
}

// "--name" of a word "--name=value".
std::string long_name_of(const char* word) {
    const char* equals = std::strchr(word, '=');
    return equals != nullptr ? std::string(word, equals) : std::string(word);
}

// The rows whose long name starts with what was written after "--".
std::string rows_starting_with(const program_options& options, const std::string& written, size_t& found) {
    // Both sides carry the dashes: "--col" finds rows colour and columns, returns "--colour,
    // --columns" and sets found to 2.
    std::string names;
    found = 0;
    for (size_t i = 0; i < options.count; ++i) {
        const std::string name = std::string("--") + options.rows[i].name;
        if (name.compare(0, written.size(), written) != 0) continue;
        names += (found == 0 ? "" : ", ") + name;
        ++found;
    }
    return names;
}

bool is_one_of(const char* word, const char* words) {
    if (words == nullptr) return false;
    const size_t length = std::strlen(word);
    for (const char* at = words; *at != '\0';) {
        const size_t size = std::strcspn(at, " ");
        // Comparing the lengths first keeps "flat" from matching the start of "flatten".
        if (size == length && std::strncmp(at, word, size) == 0) return true;
        at += size;
        while (*at == ' ') ++at;
    }
    return false;
}

// What getopt's '?' or ':' was about: the word it came from is a long
// option when it starts with "--".
problem option_trouble(const program_options& options, int result, int argc, char** argv) {
    problem trouble;
    const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const bool long_form = std::strncmp(word, "--", 2) == 0 && word[2] != '\0';
    if (!long_form) {
        trouble.kind = result == ':' ? problem_kind::option_needs_value : problem_kind::unknown_option;
        trouble.letter = static_cast<char>(optopt);
        return trouble;
    }
    trouble.word = long_name_of(word);
    if (result == ':') {
        trouble.kind = problem_kind::long_option_needs_value;
    } else if (optopt != 0) {
        // getopt sets optopt to 0 for an unknown or ambiguous long name, but to the option's own
        // answer when a value was glued to one that takes none. Long-only rows answer 256 or more,
        // so they are told apart too.
        trouble.kind = problem_kind::option_takes_no_value;
    } else {
        size_t found = 0;
        trouble.detail = rows_starting_with(options, trouble.word, found);
        trouble.kind = found > 1 ? problem_kind::ambiguous_option : problem_kind::unknown_long_option;
    }
    return trouble;
}

}  // namespace

const option_row* option_of_letter(const program_options& options, char letter) {
    for (size_t i = 0; i < options.count; ++i) {
        if (options.rows[i].letter == letter) return &options.rows[i];
    }
    return nullptr;
}

options_read read_option_rows(int argc, char** argv, const program_options& options, void* settings,
                              option_taker take) {
    const std::string letters = getopt_letters(options);
    const std::vector<option> names = getopt_names(options);
    options_read read;
    opterr = 0;  // our words, not getopt's
    // In GNU getopt, 0 rather than 1 also resets its hidden scanning state and has it look at the
    // leading "+" again.
    optind = 0;  // a fresh start for every reading
    int result;
    while ((result = getopt_long(argc, argv, letters.c_str(), names.data(), nullptr)) != -1) {
        problem this_one;
        // Answers from 256 up are an index into the rows; anything else is looked up as a letter.
        const option_row* row = result >= LONG_ONLY && static_cast<size_t>(result - LONG_ONLY) < options.count
                                    ? &options.rows[result - LONG_ONLY]
                                    : option_of_letter(options, static_cast<char>(result));
        if (result == '?' || result == ':' || row == nullptr) {
            this_one = option_trouble(options, result, argc, argv);
        } else if (row->value == option_value::optional && optarg == nullptr && optind < argc &&
                   is_one_of(argv[optind], row->words)) {
            // "-c flat": the word is taken for an operand unless glued on.
            this_one.kind = problem_kind::optional_value_apart;
            this_one.letter = row->letter;
            this_one.word = argv[optind];
            this_one.other = row->name;
        } else {
            // optarg is null for an option without a value and for an optional value left out.
            // take also runs after an earlier problem, so settings may have changed even when
            // trouble is set.
            this_one = take(settings, *row, optarg);
        }
        // The first problem is said; the rest are read all the same, so
        // that the caller still finds the operands.
        if (!read.trouble) read.trouble = this_one;
    }
    // Unless options_first is set, GNU getopt has by now moved the operands behind the options in
    // argv, so they all stand from here on.
    read.first_operand = optind;
    return read;
}

// A row with a letter shows only that: [-i PICTURE]; a long-only one is written like [--size=N].
// value_name must not be null when the row takes a value.
std::string option_synopsis(const option_row& row) {
    const bool long_only = row.letter == 0;
    std::string text = long_only ? std::string("--") + row.name : std::string("-") + row.letter;
    if (row.value == option_value::required) text += (long_only ? "=" : " ") + std::string(row.value_name);
    if (row.value == option_value::optional) text += std::string(long_only ? "[=" : "[") + row.value_name + "]";
    return "[" + text + "]" + (row.repeats ? "..." : "");
}

std::string usage_line(const program_options& options, const char* base_name) {
    const std::string head = std::string("Usage:  ") + base_name;
    std::vector<std::string> words;
    for (size_t i = 0; i < options.count; ++i) words.push_back(option_synopsis(options.rows[i]));
    words.emplace_back(options.operands);
    std::string text = head, line = head;
    for (const std::string& word : words) {
        // line holds just the current line, for measuring: at 70 columns a word of 8 still fits
        // (70 + 1 + 8 = 79), one of 9 starts a new line. The second test avoids an empty line
        // before a word too long for any. Words are never split, and the operands count as one
        // word.
        if (line.size() + 1 + word.size() > LINE_WIDTH && line.size() > head.size()) {
            text += "\n" + std::string(head.size(), ' ');
            line = std::string(head.size(), ' ');
        }
        text += " " + word;
        line += " " + word;
    }
    return text + "\n";
}

namespace {

// One option's lines: its forms, then its text beside them (or below,
// when the forms reach the text's column), every further line of the text
// under the first.
std::string help_lines(const std::string& forms, const char* help) {
    std::string text = "  " + forms;
    const std::string indent(HELP_COLUMN, ' ');
    // At least two blanks must part the forms from the text, so forms of up to 22 characters fit
    // beside it (2 + 22 + 2 = 26); longer ones push the text to the next line.
    text += text.size() + 2 <= HELP_COLUMN ? std::string(HELP_COLUMN - text.size(), ' ') : "\n" + indent;
    for (const char* at = help; *at != '\0';) {
        const size_t size = std::strcspn(at, "\n");
        text.append(at, size);
        text += "\n";
        at += size;
        if (*at == '\n') {
            ++at;
            // A line feed that ends the help text adds no indent, which would otherwise shift the
            // next option's line.
            if (*at != '\0') text += indent;
        }
    }
    return text;
}

}  // namespace

std::string option_help(const program_options& options) {
    std::string text;
    for (size_t i = 0; i < options.count; ++i) {
        const option_row& row = options.rows[i];
        // The four blanks stand in for "-i, ", so long names line up with or without a letter.
        std::string forms = (row.letter != 0 ? std::string("-") + row.letter + ", --" : std::string("    --")) + row.name;
        if (row.value == option_value::required) forms += std::string("=") + row.value_name;
        if (row.value == option_value::optional) forms += std::string("[=") + row.value_name + "]";
        text += help_lines(forms, row.help);
    }
    // These two are written out here because answer_standard_option handles them apart from the
    // rows.
    text += help_lines("    --help", "show this help and end");
    text += help_lines("    --version", "show the version and end");
    return text;
}

void print_refusal(const problem& refused, const program_options& options, const char* base_name) {
    print_problem(refused);
    // The usage goes to the problems' stream, so it stays out of data on standard output and shows
    // even when quiet.
    std::fputs(usage_line(options, base_name).c_str(), problem_stream());
}
