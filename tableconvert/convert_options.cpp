/*
 * Turns an argument vector into settings and a finished run into JSON. A single set of option rows
 * is built at the first request and shared from then on, so parsing and help work from the same
 * data. The shared option reader receives those rows with a callback, which offers each option to
 * the source rules' reader before it handles its own letters. The list of extension words feeds
 * the help texts, the completions and the detail of an unknown format's problem. The format of a
 * file is settled apart from parsing, from its name or from the word kept in the settings.
 */
#include "convert_options.hpp"

#include <cstring>

#include "file_names.hpp"
#include "source_rule_rows.hpp"
#include "standard_streams.hpp"
#include "table_words.hpp"

namespace {

// The letter records which option the word was given to, so -F and -T can share one kind of
// problem.
problem word_problem(problem_kind kind, const char* word, char letter) {
    problem found;
    found.kind = kind;
    found.word = word;
    found.letter = letter;
    return found;
}

// The extensions' words for a row's text: "tab (default), npy, flo or png".
std::string format_choice_words() {
    const std::string words = extension_words();
    std::string text;
    size_t count = 0;
    for (size_t at = 0; at < words.size();) {
        // For the last word find gives npos, which std::min cuts to the length; at then becomes
        // length + 1 and the loop ends.
        const size_t end = std::min(words.find(' ', at), words.size());
        const bool last = end == words.size();
        // The first word is tested before the last, so a list of a single word gets "(default)"
        // and no "or" in front.
        text += (count == 0 ? "" : last ? " or " : ", ") + words.substr(at, end - at) + (count == 0 ? " (default)" : "");
        ++count;
        at = end + 1;
    }
    return text;
}

std::vector<option_row> convert_rows() {
    // These three strings are static because the rows keep only their c_str() pointers, which must
    // stay valid after the vector is returned.
    static const std::string words = extension_words();
    static const std::string from = "what an input - (standard input) is:\n" + format_choice_words() +
                                    "; with -d a png is\na displacement map";
    static const std::string to = "what an output - (standard output) is, likewise";
    return {
        SOURCE_RULE_ROWS,
        {'k', "kind", option_value::required, "KIND", "what a .npy output holds: entries (default) or a\nfield of sources",
         completion::words, "entries field"},
        {'t', "file-order", option_value::none, nullptr,
         "pictures, flows and fields in file order: their\nfirst row is table row 0 (default: upright)"},
        {'d', "displacement", option_value::required, "SCALE",
         "a .png is a displacement map of ImageMagick's\nDisplace with compose:args=SCALE (above 0, at most\n32768)"},
        {'F', "from", option_value::required, "FORMAT", from.c_str(), completion::words, words.c_str()},
        {'T', "to", option_value::required, "FORMAT", to.c_str(), completion::words, words.c_str()},
        QUIET_ROW,
        JSON_ROW,
    };
}

problem take_option(convert_settings& settings, const option_row& row, const char* value) {
    problem found;
    // True means the row belonged to the source rules; found then carries the outcome, which may
    // be a problem. The two flags are set in either case.
    if (read_source_option(row.name, row.letter, value, settings.rules, found)) {
        settings.gave_rounding = settings.gave_rounding || row.letter == 'r';
        settings.gave_seed = settings.gave_seed || row.letter == 's';
        return found;
    }
    switch (row.letter) {
        case 'k':
            settings.gave_kind = true;
            if (std::strcmp(value, "entries") == 0) {
                settings.choices.npy = npy_kind::entries;
            } else if (std::strcmp(value, "field") == 0) {
                settings.choices.npy = npy_kind::field;
            } else {
                return word_problem(problem_kind::convert_unknown_kind, value, 'k');
            }
            return no_problem();
        case 't':
            settings.gave_order = true;
            settings.choices.file_order = true;
            return no_problem();
        case 'd':
            settings.displacement = true;
            return read_displacement_scale(value, settings.choices.displacement_scale);
        case 'F':
        case 'T':
            (row.letter == 'F' ? settings.from : settings.to) = value;
            // The argument's pointer is stored, not its text, so argv must outlive the settings.
            // The word is looked up without the displacement flag because -d may still follow;
            // format_of_file looks it up again with the flag.
            if (format_of_extension_word(value, false) != nullptr) return no_problem();
            found = word_problem(problem_kind::convert_unknown_format, value, row.letter);
            found.detail = format_choice_words();
            return found;
        case 'q': settings.quiet = true; return no_problem();
        default: settings.json = true; return no_problem();  // the one row without a letter
    }
}

}  // namespace

const program_options& tableconvert_options() {
    // The options hold bare pointers into the rows, the operands and the extension text, so all of
    // them are static and are initialised before the options.
    static const std::vector<option_row> rows = convert_rows();
    // A table can be a word (identity, flip-x, ...) as an input only.
    static const completion operands[] = {completion::table_extensions, completion::extensions};
    static const std::string extensions = extension_words();
    static const program_options options{"tableconvert", rows.data(), rows.size(), "INPUT OUTPUT", false,
                                         operands, std::size(operands), extensions.c_str()};
    return options;
}

options_read read_convert_options(int argc, char** argv, convert_settings& settings) {
    return read_options(argc, argv, tableconvert_options(), settings, take_option);
}

problem format_of_file(const char* name, const char* word, bool displacement, const file_format*& format) {
    // A real file name is judged by its extension alone; word matters only for a standard stream.
    if (!names_standard_stream(name)) return format_or_problem(name, displacement, format);
    // The lookup's result is not tested here, so a word that is not null must be one that
    // take_option accepted.
    format = word != nullptr ? format_of_extension_word(word, displacement) : &table_file_format();
    return no_problem();
}

std::string conversion_json(const conversion_summary& summary, const convert_settings& settings) {
    json_answer answer;
    json_member(answer, "program", "tableconvert");
    json_member(answer, "input", summary.input);
    json_member(answer, "input_kind", summary.input_kind);
    json_member(answer, "output", summary.output);
    json_member(answer, "output_kind", summary.output_kind);
    json_member_integer(answer, "bytes", summary.bytes);
    json_member(answer, "edges", edge_rule_word(settings.rules.edges));
    json_member(answer, "rounding", rounding_rule_word(settings.rules.rounding));
    // The counts form a nested object, which is filled completely before it is put into the
    // answer.
    json_answer cells;
    const source_counts& counts = summary.counts;
    json_member_integer(cells, "rounded", counts.rounded);
    json_member_integer(cells, "wrapped", counts.wrapped);
    json_member_integer(cells, "clamped", counts.clamped);
    json_member_integer(cells, "not_finite", counts.not_finite);
    json_member_integer(cells, "zeroed", counts.zeroed);
    json_member_integer(cells, "kept_self", counts.kept_self);
    json_member(answer, "cells", cells);
    json_member(answer, "notes", summary.notes);
    return json_text(answer);
}
