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
PROBLEM_ROW(name_without_extension, "{Role} {file} is a name without an extension (a leading dot starts none)")

// --- numbers and the source rules (core/numbers, core/source_cells) ------


// --- statements (core/statement_text, core/effect) -----------------------


// --- pictures (pictures/) --------------------------------------------------


// --- formats (formats/) ----------------------------------------------------
// {file} is the file read; the readers leave it to their caller.
PROBLEM_ROW(format_unknown_extension, "{file} must end in {detail}")
PROBLEM_ROW(format_name_without_extension, "{file} is a name without an extension (a leading dot starts none)")
PROBLEM_ROW(format_file_too_large, "{file} is larger than any file a table can come from")
PROBLEM_ROW(table_wrong_size, "{file} is no table: {number} bytes, not 130560")
PROBLEM_ROW(npy_wrong_magic, "{file} is no numpy file: wrong magic number")
PROBLEM_ROW(npy_ends_in_header, "{file} is a numpy file that ends in its header")
PROBLEM_ROW(npy_unknown_version, "{file} is a numpy file of version {number}, not 1, 2 or 3")
PROBLEM_ROW(npy_unknown_minor_version, "{file} is a numpy file of version {detail}, not 1.0, 2.0 or 3.0")
PROBLEM_ROW(npy_header_too_long, "{file} has a numpy header of {number} bytes; numpy reads at most {limit}")
PROBLEM_ROW(npy_header_unreadable, "{file} has a numpy header that cannot be read")
PROBLEM_ROW(npy_header_no_dictionary, "{file} has a numpy header that is no dictionary")
PROBLEM_ROW(npy_key_not_taken, "{file} has a numpy header with the key {word}, which numpy does not take")
PROBLEM_ROW(npy_key_no_string, "{file} has a numpy header with a key that is no string, which numpy does not take")
PROBLEM_ROW(npy_key_twice, "{file} has a numpy header with the key {word} twice")
PROBLEM_ROW(npy_no_data_type, "{file} has a numpy header without a data type")
PROBLEM_ROW(npy_no_fortran_order, "{file} has a numpy header without fortran_order")
PROBLEM_ROW(npy_no_shape, "{file} has a numpy header without a shape")
PROBLEM_ROW(npy_shape_unreadable, "{file} has a numpy shape that cannot be read")
PROBLEM_ROW(npy_shape_too_large, "{file} has a numpy shape too large to be a table")
PROBLEM_ROW(npy_fortran_order_unreadable, "{file} has a numpy header whose fortran_order is neither True nor False")
PROBLEM_ROW(npy_structured_type,
            "{file} holds a structured data type; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)")
PROBLEM_ROW(npy_data_type_no_string, "{file} has a numpy header whose data type is no string")
PROBLEM_ROW(npy_unreadable_type,
            "{file} holds data type '{word}'; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)")
PROBLEM_ROW(npy_fortran_order, "{file} is in Fortran order; only C order is readable")
PROBLEM_ROW(npy_unreadable_shape,
            "{file} holds shape {detail}; readable are (204, 320) entries and (204, 320, 2) fields")
PROBLEM_ROW(npy_data_size, "{file} holds {number} bytes of data where its header promises {limit}")
PROBLEM_ROW(flo_wrong_magic, "{file} is no optical-flow file: wrong magic number")
PROBLEM_ROW(flo_wrong_size, "{file} is a flow field of {detail}; only 320 x 204 is readable")
PROBLEM_ROW(flo_data_size, "{file} holds {number} bytes of flow where 320 x 204 takes 522240")
PROBLEM_ROW(png_unreadable, "{file} is no readable PNG ({detail})")
PROBLEM_ROW(png_not_16_bit, "{file} is not a 16-bit PNG: 8 bits give 256 levels, which cannot name 320 columns")
PROBLEM_ROW(png_not_rgb, "{file} is no RGB PNG: an ST map holds the column in red and the row in green")
PROBLEM_ROW(png_wrong_size, "{file} is {detail} pixels, not 320 x 204")


// --- the page (page/) ------------------------------------------------------


// --- tablepreview ----------------------------------------------------------


// --- tablegen --------------------------------------------------------------


// --- tableconvert ----------------------------------------------------------
PROBLEM_ROW(convert_unknown_kind, "Unknown kind \"{word}\" for -k: entries or field")
PROBLEM_ROW(convert_scale_refused, "Scale \"{word}\" for -d is no number above 0 and at most 32768")


// --- tablemath -------------------------------------------------------------
PROBLEM_ROW(math_unknown_operation, "Unknown operation \"{word}\": {detail}")
PROBLEM_ROW(math_output_by_option,
            "{word} names its output by -o, before the operation: tablemath -o OUTPUT {word} {detail}")
PROBLEM_ROW(math_displacement_scale,
            "Scale \"{word}\" for -d is no number above 0 and at most 32768 with at most 6 decimals")
PROBLEM_ROW(math_repeat_count, "Count \"{word}\" for repeat is no whole number from 1 to 10000")
PROBLEM_ROW(math_mirror_axis, "Unknown axis \"{word}\" for mirror: x, y or xy")
PROBLEM_ROW(math_shift_columns, "Columns \"{word}\" for shift are no whole number from -319 to 319")
PROBLEM_ROW(math_shift_rows, "Rows \"{word}\" for shift are no whole number from -203 to 203")
PROBLEM_ROW(math_scale_factor, "Factor \"{word}\" for scale is no number from -100 to 100 with at most 6 decimals")
PROBLEM_ROW(math_blend_share, "Share \"{word}\" for blend is no number from 0 to 100 with at most 6 decimals")
PROBLEM_ROW(math_table_too_long, "{file} is no table: more than 130560 bytes")
PROBLEM_ROW(math_picture_unreadable, "{Role} {file} is no readable {other} ({detail})")


// --- tableflow -------------------------------------------------------------

