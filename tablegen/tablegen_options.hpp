// tablegen's command line: its option rows (which drive getopt, --help,
// the manual's synopsis and the completions) and what a reading of them
// gives. Nothing here opens a file: effect files are named here and read by
// the run, in their places among the -e.
#pragma once

#include <string>
#include <vector>

#include "option_rows.hpp"
#include "problem.hpp"
#include "source_cells.hpp"

// A text of statements in its place on the command line: one -e, or an
// effect file by its name ("-": standard input), read by the run.
struct statement_source {
    std::string text;                 // -e: the statements; -f: filled in once read
    const char* file_name = nullptr;  // null: an -e
};

struct tablegen_settings {
    std::vector<statement_source> sources;
    source_rules rules;
    const char* output_name = nullptr;  // "-": standard output
    // An operand is "-", one output or not: the messages keep off the
    // standard output even when the command line is refused.
    bool standard_output_named = false;
    // The page's start picture (-i): the last one given; every one is an
    // input that the output may not replace.
    const char* start_picture = nullptr;
    std::vector<const char*> pictures;
    bool page = false;  // --page: a page whatever the output's name
    bool quiet = false;
    bool json = false;
};

const program_options& tablegen_options();

// Reads the options and the one output into settings; the first problem of
// the command line (an option or its value, the output missing or given
// twice, standard input named twice, --json with a table on standard
// output), every option read all the same.
problem read_tablegen_command_line(int argc, char** argv, tablegen_settings& settings);

// Whether the output is the page: --page, or a name ending in .html.
bool writes_page(const tablegen_settings& settings);
// Whether the output is the standard output.
bool writes_standard_output(const tablegen_settings& settings);

// --help: the title, the usage line, the options from the rows, the
// outputs, and the names a statement may use.
void print_tablegen_help(const char* base_name);
