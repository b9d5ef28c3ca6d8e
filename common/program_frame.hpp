// The frame of every program's main(): the console's start-up, --help and
// --version, and the usage text for a command line that cannot be a run,
// before the program's own body; and getopt's faults in the suite's words.
#pragma once

#include <string>

#include "exit_status.hpp"

struct program_frame {
    const char* name;                      // "tablegen": the --version line's word
    void (*usage)(const char* base_name);  // the usage text, given the program's word
    int least_arguments;                   // fewer words after the program's own show the usage
    program_statuses statuses;             // the status of a shown usage is statuses.usage
    // A program whose options are rows (option_rows.hpp) counts its own
    // words and refuses with a line and the usage line: the frame shows no
    // usage text for it, whatever the count. The four oldest programs keep
    // the rule of their 16-bit counts.
    bool counts_its_words = false;
};

// prepare_console(); then --help or --version anywhere answers the run
// (status 0, nothing opened); more than 32767 arguments (argument_count)
// or fewer than frame.least_arguments show the usage; otherwise the body
// runs, given the program's word for its usage lines, and its status is the
// run's.
int run_program(int argc, char** argv, const program_frame& frame,
                int (*body)(int argc, char** argv, const char* base_name));

// What getopt's ':' (an option without its value) or '?' (an unknown
// option) means, as one line.
std::string option_problem(int result, int option);

// The text in lines of at most `width` columns, each after `indent` spaces
// and ending in a line feed, broken between words.
std::string wrapped_lines(const std::string& text, size_t indent, size_t width);
