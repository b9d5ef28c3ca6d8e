// tableconvert's command line as option rows (common/option_rows.hpp): the
// rows drive getopt_long, --help, the usage line and the shell completions;
// the settings they read, and the run's answer in JSON. In memory, for the
// tests and the frame (main.cpp).
#pragma once

#include <string>
#include <vector>

#include "formats.hpp"
#include "json_answer.hpp"
#include "option_rows.hpp"
#include "problem.hpp"
#include "source_cells.hpp"

struct convert_settings {
    source_rules rules;
    format_choices choices;
    bool gave_kind = false;     // -k
    bool gave_rounding = false;  // -r
    bool gave_seed = false;      // -s
    bool gave_order = false;    // -t
    bool displacement = false;  // -d
    // -F and -T: the format of an input or output "-", by its extension's
    // word (tab, npy, ...); null when not given (a table then).
    const char* from = nullptr;
    const char* to = nullptr;
    bool quiet = false;  // -q
    bool json = false;   // --json
};

const program_options& tableconvert_options();

// Reads the options of argv into settings: the first problem, and where
// the operands start.
options_read read_convert_options(int argc, char** argv, convert_settings& settings);

// The format of a file: a name by its extension, "-" by -F or -T (a table
// by default); or why it has none.
problem format_of_file(const char* name, const char* word, bool displacement, const file_format*& format);

// What a conversion did, for its line and its answer in JSON.
struct conversion_summary {
    std::string input, input_kind;    // the input's name as given and its kind ("numpy array")
    std::string output, output_kind;  // the output's and its description
    size_t bytes = 0;                 // written
    source_counts counts;
    std::vector<std::string> notes;   // the lines of options that did not apply
};

// The run's answer (--json): the files, their kinds, the bytes written, the
// rules and the counts of the cells they decided.
std::string conversion_json(const conversion_summary& summary, const convert_settings& settings);
