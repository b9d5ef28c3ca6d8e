// The console of every program: start-up, --help and --version, and each
// message that more than one program prints, defined once. Every message goes
// to standard output, or, when a program of ours sends data there, to
// standard error (arrange_console).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "problem_text.hpp"

struct problem;

// A file name as the console shows it: exactly as given unless it holds
// control characters, bytes that are no UTF-8 or marks that hide or reorder
// text, which show as escapes (\x1b, \r, ...): a planted name must not act
// on the terminal. Every line that echoes a name shows it through this. The
// text stays valid until the fourth call after this one.
const char* shown_name(const char* name);

// Run first thing in main: any of descriptors 0, 1 and 2 that is closed is
// opened on /dev/null (so no file a program opens can take its place),
// SIGPIPE and SIGXFSZ are ignored and the interrupt signals remove an
// unfinished output (safe_output.hpp), and standard output is unbuffered on
// a terminal so that each progress line shows at once.
void prepare_console();

// How a program of ours speaks, said once its options are read and before
// it prints anything (the four oldest programs never say it: they speak as
// they always have, progress lines included):
// - data_on_standard_output: a table, a field or an answer in JSON goes to
//   standard output; every message goes to standard error from then on
//   (the data to the descriptor kept for it: io/standard_streams.hpp);
// - quiet: only problems are printed.
// Progress lines are shown only where the messages go to a terminal, and
// not when quiet.
struct console_arrangement {
    bool data_on_standard_output = false;
    bool quiet = false;
};
// False (errno set) when the descriptors cannot be arranged.
bool arrange_console(const console_arrangement& arrangement);
bool console_shows_progress();
// The stream every problem goes to: the messages', even when quiet.
FILE* problem_stream();
// The stream of the data on standard output (an answer in JSON), or null
// before arrange_console() was asked for it.
FILE* data_output_stream();
// An answer written whole to that stream; false when it has nowhere to go
// (standard output closed when the run began) or was not written whole (a
// full disk, a closed pipe): the run then says answer_unwritable and fails.
bool write_data_answer(const std::string& text);

// "--help" or "--version" anywhere among the arguments (not entry 0): the
// first one found answers the run. Nothing is created or opened then.
enum class standard_option { none, help, version };
standard_option find_standard_option(int argc, char** argv);

// "<program> <version>\n".
void print_version_line(const char* program);

// Answers --help with usage(base name) and --version with the version line;
// true when the run is answered (its status is then STATUS_ANSWERED).
bool answer_standard_option(int argc, char** argv, const char* program, void (*usage)(const char* base_name));

// "<word> line N of 204...\r" for row N - 1, without going through printf:
// it is printed once per row of every run.
void print_progress_line(const char* word, int16_t row);
void print_generating_line(int16_t row);

// "Done." and 26 spaces that blank the rest of the last progress line.
void print_done_line();
// "*** Premature end of file on NAME\n", after a line feed when a progress
// line stands.
void print_premature_end(const char* name, bool after_progress_line);
// "*** Output file NAME would overwrite an input file\n"
void print_would_overwrite(const char* name);

// A problem as every program prints it: "*** ", its text (problem_text.hpp,
// the one table of texts), a line feed. Plain C, for the four oldest
// programs too.
void print_problem_fields(const problem_fields& fields);
// The same for library code's problems (problem.hpp), with the statement
// and its caret where the problem stands in a text of statements.
void print_problem(const problem& found);
