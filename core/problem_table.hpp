// Every problem a program of the suite reports, one row each: its kind and
// its text, the line after "*** ". The enum (problem.hpp) and the texts
// (problem_text.cpp) are both made from these rows, so a new problem is
// one row here and nothing else.
//
// What a text may name, filled in from the problem (problem_fields):
//   {role}, {Role}  what the file is to the run ("table file", "start
//                   picture"); {Role} with a capital first letter
//   {file}          the file's name, as given, shown escaped
//   {word}          a word of the command line or of the statements, escaped
//   {other}         a second name or word, escaped
//   {detail}        a library's own words, or a piece the caller chose, escaped
//   {number}        a count, a size, a position
//   {limit}         the bound it broke
//   {letter}        an option's letter, escaped
//   {reason}        the system's words for the error number
// A problem may have a cause, a second row whose text follows on a line of
// its own, filled in from the same fields.
//
// Rows are grouped by the layer or program that reports them; keep a new
// row within its group (the groups stay apart, so that rows added in
// different groups never touch).
//
// No include guard: each includer defines PROBLEM_ROW(kind, text) first.

PROBLEM_ROW(none, "")

// --- outputs and the console (io/, common/): every program ---------------
PROBLEM_ROW(failed_to_create, "Failed to create output file {file}")
PROBLEM_ROW(temporary_folder_unusable, "No file can be made in the temporary folder {other}{detail}: {reason}")
PROBLEM_ROW(output_is_standard_output, "It is the standard output, where the messages go")
PROBLEM_ROW(write_failed, "Error while writing to output file (disk full?)")
PROBLEM_ROW(old_content_lost, "The old content of output file {file} is lost")
PROBLEM_ROW(kept_over_size_limit, "Output file {file} is as it was: the new content is larger than the file-size limit")
PROBLEM_ROW(kept_without_room, "Output file {file} is as it was: its disk has no room for the new content")
PROBLEM_ROW(kept_temporary_folder_failed,
            "The output was being made in the temporary folder {other}{detail}; output file {file} is as it was")
PROBLEM_ROW(would_overwrite_input, "Output file {file} would overwrite an input file")
PROBLEM_ROW(premature_end, "Premature end of file on {file}")
PROBLEM_ROW(cannot_open, "Failed to open {role} {file}")
PROBLEM_ROW(cannot_open_folder, "Failed to open {role} {file}: it is a folder")
PROBLEM_ROW(cannot_read, "Failed to read {role} {file}")
PROBLEM_ROW(option_needs_value, "Option -{letter} needs a value")
PROBLEM_ROW(unknown_option, "Unknown option -{letter}")
PROBLEM_ROW(long_option_needs_value, "Option {word} needs a value")
PROBLEM_ROW(unknown_long_option, "Unknown option {word}")
PROBLEM_ROW(ambiguous_option, "Option {word} is ambiguous: it could be {detail}")
PROBLEM_ROW(option_takes_no_value, "Option {word} takes no value")
PROBLEM_ROW(optional_value_apart,
            "Option -{letter} takes its value glued on, -{letter}{word} or --{other}={word}: a word apart is an operand")
PROBLEM_ROW(name_without_extension, "{Role} {file} is a name without an extension (a leading dot starts none)")

// --- numbers and the source rules (core/numbers, core/source_cells) ------


// --- statements (core/statement_text, core/effect) -----------------------


// --- pictures (pictures/) --------------------------------------------------


// --- formats (formats/) ----------------------------------------------------


// --- the page (page/) ------------------------------------------------------


// --- tablepreview ----------------------------------------------------------


// --- tablegen --------------------------------------------------------------


// --- tableconvert ----------------------------------------------------------


// --- tablemath -------------------------------------------------------------


// --- tableflow -------------------------------------------------------------



// --- the library (lib/) ----------------------------------------------------
PROBLEM_ROW(table_file_short, "{file} is no table: {number} bytes, not 130560")
PROBLEM_ROW(table_file_long, "{file} is no table: more than 130560 bytes")
PROBLEM_ROW(table_bytes_wrong_size, "{number} bytes are no table: a table is 130560 bytes")
PROBLEM_ROW(table_entries_wrong_count, "{number} entries are no table: a table has 65280")
PROBLEM_ROW(table_array_unusable, "A table is an array of uint16 of shape (204, 320), not {detail}")
PROBLEM_ROW(table_names_no_cell, "{number} entries name no cell (65280 or more), the first that of cell {limit}")
PROBLEM_ROW(no_table_word, "{word} stands for no table: the words are {detail}")
PROBLEM_ROW(nothing_given, "No {detail} given")
PROBLEM_ROW(unknown_slowing, "Unknown slowing {word}: the slowings are {detail}")
PROBLEM_ROW(unknown_row_order, "Unknown row order {word}: the orders are {detail}")
PROBLEM_ROW(name_holds_nul, "The name {word}... holds a NUL byte, which no file's name can")
PROBLEM_ROW(no_memory, "Not enough memory")
