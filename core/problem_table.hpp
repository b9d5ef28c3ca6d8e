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
PROBLEM_ROW(standard_output_is_terminal, "Standard output is a terminal: send the output to a file or a pipe")
PROBLEM_ROW(standard_output_closed, "Standard output was closed when the run began")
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
PROBLEM_ROW(file_too_large, "{Role} {file} is larger than {limit} bytes")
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
PROBLEM_ROW(unknown_edge_rule, "Unknown edge rule \"{word}\" for -{letter}: wrap, clamp, zero or self")
PROBLEM_ROW(unknown_rounding, "Unknown rounding \"{word}\" for -{letter}: nearest or dither")
PROBLEM_ROW(seed_not_a_number, "Seed \"{word}\" for -{letter} is no whole number from 0 to 18446744073709551615")

// --- statements (core/statement_text, core/effect) -----------------------
// Each is shown with its statement and a caret (problem_message).
PROBLEM_ROW(statement_nul_byte, "NUL byte")
PROBLEM_ROW(statement_byte_order_mark, "UTF-8 byte-order mark")
PROBLEM_ROW(statement_lone_carriage_return, "Carriage return without a line feed")
PROBLEM_ROW(statement_too_long, "Statement longer than the expression library's limit of {limit} characters ({number})")
PROBLEM_ROW(statement_unknown_name, "Unknown name \"{word}\"")
PROBLEM_ROW(statement_assigns_read_only, "Assignment to the read-only \"{word}\"")
PROBLEM_ROW(statement_number_out_of_range, "Number \"{word}\" is out of range")
PROBLEM_ROW(statement_assigns_nothing, "Nothing assigned")
PROBLEM_ROW(statement_compares_instead, "Nothing assigned (\"==\" compares, \"=\" assigns)")
// The expression library's own words, without its "at position N".
PROBLEM_ROW(statement_refused_by_library, "{detail}")


// --- pictures (pictures/) --------------------------------------------------
// A picture's problems name it by its role and file, which the caller
// fills in ("start picture", "mask picture"); {other} is its kind, PNG or
// JPEG, and {detail} the decoder's own words.
PROBLEM_ROW(picture_unreadable, "{Role} {file} is no readable {other} ({detail})")
PROBLEM_ROW(picture_empty, "{Role} {file} is no readable {other} (an empty file)")
PROBLEM_ROW(picture_without_pixels, "{Role} {file} is no readable {other} (a picture without pixels)")
PROBLEM_ROW(picture_too_wide, "{Role} {file} is no readable {other} (wider or taller than 65535 pixels)")
PROBLEM_ROW(picture_too_many_pixels, "{Role} {file} is no readable {other} (more than 64 Mi (67108864) pixels)")
PROBLEM_ROW(picture_interlaced_too_many_pixels,
            "{Role} {file} is no readable {other} (interlaced and more than 16 Mi (16777216) pixels)")
PROBLEM_ROW(picture_more_data_than_pixels,
            "{Role} {file} is no readable {other} (more data than its pixels take and 16 MiB besides)")
PROBLEM_ROW(picture_reading_failed, "{Role} {file} is no readable {other} (reading failed: {reason})")
PROBLEM_ROW(picture_out_of_memory, "{Role} {file} is no readable {other} (out of memory)")
PROBLEM_ROW(picture_colour_components,
            "{Role} {file} is no readable {other} (colour components of no kind it reads: grey, YCbCr, RGB or CMYK)")
PROBLEM_ROW(picture_progressive_too_large,
            "{Role} {file} is no readable {other} (progressive and needing more memory than 64 MiB and 16 times its "
            "size)")
PROBLEM_ROW(picture_no_palette, "{Role} {file} gives no palette (libimagequant could not make a palette)")
// Videos: {other} the container (WebM, MP4), {detail} FFmpeg's or the
// module loader's words.
PROBLEM_ROW(video_unwritable, "This tablepreview writes no {other} video: {detail}")
PROBLEM_ROW(video_not_started, "The video cannot be started: {detail}")


// --- formats (formats/) ----------------------------------------------------
// A displacement map's scale as -d takes it (tableconvert, the page).
PROBLEM_ROW(displacement_scale_refused, "Scale \"{word}\" for -d is no number above 0 and at most 32768")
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
PROBLEM_ROW(format_map_unreadable, "{file} {detail}")  // {detail}: the picture library's words
PROBLEM_ROW(png_not_16_bit, "{file} is not a 16-bit PNG: 8 bits give 256 levels, which cannot name 320 columns")
PROBLEM_ROW(png_not_rgb, "{file} is no RGB PNG: an ST map holds the column in red and the row in green")
PROBLEM_ROW(png_wrong_size, "{file} is {detail} pixels, not 320 x 204")


// --- the page (page/) ------------------------------------------------------
PROBLEM_ROW(page_effect_file_too_large, "Effect file {file} is larger than 64 KiB")
PROBLEM_ROW(page_not_built, "This {word} was built without emscripten, so it has no page to write")
// A viewer page's tables: {limit} the most it runs, {number} how many were given.
PROBLEM_ROW(page_too_many_tables, "A viewer page runs at most {limit} tables, not {number}: each table takes 174080 "
                                  "bytes of the page, which stays under 1.5 MB")
PROBLEM_ROW(page_too_many_tables_with_picture,
            "A viewer page with a start picture runs at most {limit} tables, not {number}: each table takes 174080 "
            "bytes of the page, the picture 87040, which stays under 1.5 MB")
PROBLEM_ROW(page_too_many_tables_with_colours,
            "A viewer page with a start picture in colour runs at most {limit} table, not {number}: each table takes "
            "174080 bytes of the page, the picture 348160, which stays under 1.5 MB")
// A page past its bound: {number} the bytes it would take, {limit} the bound.
PROBLEM_ROW(page_too_large,
            "The page would take {number} bytes, more than the {limit} that a page may take so that it can be sent")
// A number of a control of the page: the speed, the randomness, a column, ...
PROBLEM_ROW(page_number_refused, "{Role} \"{word}\" is no whole number from {number} to {limit}")
// A file dropped as a field, larger than tableconvert reads.
PROBLEM_ROW(field_file_too_large, "{file} is larger than any file a table can come from")
// A mask of the page's chain of operations with no picture chosen.
PROBLEM_ROW(page_mask_without_picture, "A mask takes a picture: choose a PNG or JPEG for it, light where the first table is kept")


// --- tablepreview ----------------------------------------------------------
// {detail} names what a switch takes ("a zoom"), {word} the word given.
PROBLEM_ROW(preview_switch_number, "Switch -{letter} takes {detail} from {number} to {limit}, not \"{word}\"")
PROBLEM_ROW(preview_frame_counts_word,
            "Switch -f takes frames from {number} to {limit}, one count or one per table joined by colons, not "
            "\"{word}\"")
PROBLEM_ROW(preview_rate_and_delay, "Switches -r and -d both set the frame rate: give one of them")
PROBLEM_ROW(preview_colour_word, "Switch -c takes nothing (a dithered palette) or \"flat\", not \"{word}\"")
PROBLEM_ROW(preview_period_and_frames, "Switches -p and -f both set the frames: -p makes as many as one period has")
PROBLEM_ROW(preview_fitting_word, "Switch -g takes cover or fit, not \"{word}\"")
// {detail}: the kinds' words, from their rows.
PROBLEM_ROW(preview_kind_word, "Switch -k takes {detail}, not \"{word}\"")
PROBLEM_ROW(preview_kind_disagrees,
            "Switch -k {word} names the kind of an output \"-\"; output file {file} has the kind its ending says")
PROBLEM_ROW(preview_operands, "tablepreview takes one or more tables and then an output")
PROBLEM_ROW(preview_standard_input_twice,
            "Standard input is read once: only one of the tables and the start picture may be \"-\"")
PROBLEM_ROW(preview_json_and_standard_output,
            "Option --json and the output \"-\" both write to standard output: give one of them")
PROBLEM_ROW(preview_input_terminal,
            "{Role} {file} is read from standard input, which is a terminal: send it through a pipe or from a file")
// The cause of a failed_to_create "-".
PROBLEM_ROW(preview_output_terminal, "Standard output is a terminal: send the picture to a file or a pipe")
PROBLEM_ROW(preview_output_unseekable,
            "An MP4 is finished by going back to its start, which a pipe cannot do: send it to a file")
// {detail}: the output kinds' endings, from their rows.
PROBLEM_ROW(preview_output_ending, "Output file {file} must end in {detail}")
PROBLEM_ROW(preview_colour_without_picture, "Switch -c keeps the colours of a start picture: give one with -i")
PROBLEM_ROW(preview_flow_map_of_sequence, "A flow map shows one table, not a sequence of them")
PROBLEM_ROW(preview_period_of_sequence, "Switch -p makes one period of one table, not of a sequence")
PROBLEM_ROW(preview_period_without_picture,
            "Switch -p makes one period of a start picture's animation: give one with -i (the burning wave form never "
            "repeats)")
PROBLEM_ROW(preview_frame_counts_for_one_table,
            "Switch -f gives {number} frame counts for 1 table: give one count, or one per table")
PROBLEM_ROW(preview_frame_counts_for_tables,
            "Switch -f gives {number} frame counts for {limit} tables: give one count, or one per table")
PROBLEM_ROW(preview_too_many_frames, "The sequence runs for {number} frames; at most {limit} are made")
PROBLEM_ROW(preview_without_webp, "This tablepreview was built without libwebp, so it writes no WebP")
// -p: {word} the lead-in, {other} the cycle, in frames (exact, of any length).
PROBLEM_ROW(preview_no_loop,
            "Table {file} comes back to no start picture: after a lead-in of {word} frames it repeats every {other}, "
            "so no loop of it is seamless")
PROBLEM_ROW(preview_period_too_long, "Table {file} repeats every {other} frames, more than the {limit} an animation may have")
PROBLEM_ROW(preview_folder_unusable, "Output folder {file} cannot be made or is no folder")


// --- tablegen --------------------------------------------------------------
PROBLEM_ROW(effect_file_unreadable, "Failed to read effect file {file}: {reason}")
PROBLEM_ROW(output_looks_like_effect_file, "Output file {file} looks like an effect file; use -f to read it")
// The command line: {word} what it names, {detail} the words as given.
PROBLEM_ROW(tablegen_output_missing, "No output given: name a table (.tab), a page (.html) or - for standard output")
PROBLEM_ROW(tablegen_outputs_too_many,
            "One output is written, and {number} are given: {detail} (quote statements that hold blanks)")
PROBLEM_ROW(tablegen_json_with_standard_output,
            "--json puts its object on standard output, where the {word} would go: name the output a file")
PROBLEM_ROW(tablegen_standard_input_twice, "Standard input can be read once, and {word} reads it again")
PROBLEM_ROW(tablegen_too_many_arguments, "{number} arguments after the program's name are too many: at most 32766 are read")
PROBLEM_ROW(tablegen_output_is_terminal, "Standard output is a terminal: send the {word} to a file or a pipe")
PROBLEM_ROW(answer_unwritable, "Error while writing the answer to standard output")


// --- tableconvert ----------------------------------------------------------
PROBLEM_ROW(convert_unknown_kind, "Unknown kind \"{word}\" for -k: entries or field")
// {detail}: the formats' words, from their rows.
PROBLEM_ROW(convert_unknown_format, "Unknown format \"{word}\" for -{letter}: {detail}")
PROBLEM_ROW(convert_operands, "tableconvert takes an input and an output")
PROBLEM_ROW(convert_json_and_standard_output,
            "Option --json and the output \"-\" both write to standard output: give one of them")
PROBLEM_ROW(convert_input_terminal,
            "{Role} {file} is read from standard input, which is a terminal: send it through a pipe or from a file")
// The cause of a failed_to_create "-".
PROBLEM_ROW(convert_output_terminal, "Standard output is a terminal: send the table or field to a file or a pipe")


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
// {detail}: what the operation's row takes ("a share, two tables and an output").
PROBLEM_ROW(math_operands, "{word} takes {detail}")
PROBLEM_ROW(math_no_operation, "tablemath takes an operation and its words: {detail}")
// {detail}: the formats' words, from their rows.
PROBLEM_ROW(math_unknown_format, "Unknown format \"{word}\" for -F: {detail}")
PROBLEM_ROW(math_fitting_word, "Unknown fitting \"{word}\" for -g: cover or fit")
PROBLEM_ROW(math_standard_input_twice,
            "Standard input is read once: only one of the tables and the mask picture may be \"-\"")
PROBLEM_ROW(math_json_and_standard_output,
            "Option --json and the output \"-\" both write to standard output: give one of them")
PROBLEM_ROW(math_input_terminal,
            "{Role} {file} is read from standard input, which is a terminal: send it through a pipe or from a file")
// The cause of a failed_to_create "-".
PROBLEM_ROW(math_output_terminal, "Standard output is a terminal: send the table to a file or a pipe")


// --- tableflow -------------------------------------------------------------
// The switches: {other} names what the value is ("method"), {detail} the
// words or the kind of number it may be.
PROBLEM_ROW(flow_unknown_word, "Unknown {other} \"{word}\" for -{letter}: {detail}")
PROBLEM_ROW(flow_number_outside, "{other} \"{word}\" for -{letter} is no {detail} from {number} to {limit}")
PROBLEM_ROW(flow_number_not_above, "{other} \"{word}\" for -{letter} is no {detail} above {number} and at most {limit}")
PROBLEM_ROW(flow_seed_unreadable, "Seed \"{word}\" for -S is no whole number from 0 to 18446744073709551615")
PROBLEM_ROW(flow_frame_unreadable,
            "Frame \"{word}\" for -{letter} is neither a frame number (0, 1, ...) nor a time in seconds (1.5s)")
PROBLEM_ROW(flow_pair_and_range, "-o names one pair of frames, -f and -l a range: give one or the other")
PROBLEM_ROW(flow_output_extension, "{file} must end in {detail}")
PROBLEM_ROW(flow_operands, "tableflow takes a video and an output, or two pictures and an output")
PROBLEM_ROW(flow_standard_input_twice, "Standard input is read once: only one of the two pictures may be \"-\"")
PROBLEM_ROW(flow_json_and_standard_output,
            "Option --json and the output \"-\" both write to standard output: give one of them")
PROBLEM_ROW(flow_kind_disagrees, "-k {word} names the kind of an output \"-\"; {file} has the kind its extension says")
// The cause of a failed_to_create "-", and standard input that cannot be read as a clip.
PROBLEM_ROW(flow_output_terminal, "Standard output is a terminal: send the table or field to a file or a pipe")
PROBLEM_ROW(flow_input_terminal,
            "{Role} {file} is read from standard input, which is a terminal: send it through a pipe or from a file")
PROBLEM_ROW(flow_standard_input_unkept,
            "{Role} {file} comes down a pipe and is read twice, but no copy of it can be kept in the temporary folder "
            "{other}{detail}: {reason}")
// The clip ({Role} "Video"): what FFmpeg's libraries find in it.
PROBLEM_ROW(flow_clip_not_regular, "{Role} {file} is not a regular file")
PROBLEM_ROW(flow_clip_empty, "{Role} {file} is empty")
PROBLEM_ROW(flow_clip_out_of_memory, "{Role} {file} cannot be read: out of memory")
PROBLEM_ROW(flow_clip_unreadable, "{Role} {file} is no video FFmpeg can read ({detail})")
PROBLEM_ROW(flow_clip_names_other_files, "{Role} {file} names another file to read ({detail}): playlists and lists are not followed")
PROBLEM_ROW(flow_clip_too_wide, "{Role} {file} has frames wider or taller than {limit} pixels")
PROBLEM_ROW(flow_clip_too_many_pixels, "{Role} {file} has frames larger than 64 million pixels")
PROBLEM_ROW(flow_clip_no_video, "{Role} {file} holds no video stream")
PROBLEM_ROW(flow_clip_no_pixels, "{Role} {file} has frames without pixels")
PROBLEM_ROW(flow_clip_matrix_unfollowed,
            "{Role} {file} is to be shown {detail}, which cannot be followed: only quarter turns and mirrors are")
PROBLEM_ROW(flow_clip_orientation_changes,
            "{Role} {file} shows frame {number} another way than its first frame (its display matrix changes): a table "
            "follows one way only")
PROBLEM_ROW(flow_clip_unknown_codec, "{Role} {file} has video in a codec FFmpeg cannot decode")
PROBLEM_ROW(flow_clip_decoder_refuses, "{Role} {file} has video FFmpeg cannot decode ({detail})")
PROBLEM_ROW(flow_clip_size_changes, "{Role} {file} changes its frame size from {detail} to {other}")
PROBLEM_ROW(flow_clip_pixel_format, "{Role} {file} has frames in a pixel format that cannot be converted")
PROBLEM_ROW(flow_clip_frame_unconverted, "{Role} {file} has a frame that cannot be converted")
PROBLEM_ROW(flow_clip_unreadable_to_end, "{Role} {file} cannot be read to its end ({detail})")
PROBLEM_ROW(flow_clip_no_frames, "{Role} {file} holds no frames")
PROBLEM_ROW(flow_clip_unreadable_past, "{Role} {file} cannot be read past frame {number} ({detail})")
PROBLEM_ROW(flow_clip_undecodable_near, "{Role} {file} has a frame FFmpeg cannot decode near frame {number} ({detail})")
PROBLEM_ROW(flow_clip_undecodable_at, "{Role} {file} has a frame FFmpeg cannot decode at frame {number} ({detail})")
PROBLEM_ROW(flow_clip_ends_early, "{Role} {file} ends after {number} {other} ({limit} packets), before frame {word}")
// The frames the switches name in the clip: {number} frames ({other}
// "frame" or "frames"), lasting {detail}.
PROBLEM_ROW(flow_mark_past_end, "{Role} {file} has {number} {other} ({detail}), so -{letter} {word} is past its end")
PROBLEM_ROW(flow_pair_past_end, "{Role} {file} has {number} {other}, so frame {limit} of -o {word} has no frame after it")
PROBLEM_ROW(flow_clip_one_frame, "{Role} {file} has 1 frame: a flow needs two")
PROBLEM_ROW(flow_frames_out_of_order,
            "The frames are out of order: -f {word} is frame {number}, -l {other} frame {limit}; the first must come "
            "before the last")
PROBLEM_ROW(flow_no_pair_left, "{Role} {file} has {number} frames: -{letter} {word} leaves no pair of frames")
PROBLEM_ROW(flow_compose_too_long,
            "-n {number} composes {number} pairs of frames, and frames {word} to {other} hold {limit} {detail}")
// Two pictures ({Role} "Picture").
PROBLEM_ROW(flow_picture_not_read, "{Role} {file} cannot be read")
PROBLEM_ROW(flow_pictures_differ, "Pictures {file} ({detail}) and {other} ({word}) differ in size")



// --- the library (lib/) ----------------------------------------------------
PROBLEM_ROW(table_file_short, "{file} is no table: {number} bytes, not 130560")
PROBLEM_ROW(table_file_long, "{file} is no table: more than 130560 bytes")
PROBLEM_ROW(table_bytes_wrong_size, "{word} bytes are no table: a table is 130560 bytes")
PROBLEM_ROW(table_entries_wrong_count, "{word} entries are no table: a table has 65280")
PROBLEM_ROW(table_array_unusable, "A table is an array of uint16 of shape (204, 320), not {detail}")
PROBLEM_ROW(table_names_no_cell, "{number} entries name no cell (65280 or more), the first that of cell {limit}")
PROBLEM_ROW(no_table_word, "{word} stands for no table: the words are {detail}")
PROBLEM_ROW(nothing_given, "No {detail} given")
PROBLEM_ROW(unknown_slowing, "Unknown slowing {word}: the slowings are {detail}")
PROBLEM_ROW(unknown_row_order, "Unknown row order {word}: the orders are {detail}")
PROBLEM_ROW(flow_unknown_keyword, "Unknown option {word}: tableflow's options are {detail}")
PROBLEM_ROW(words_refused, "{detail}")  // a line a reader every program shares words itself
PROBLEM_ROW(name_holds_nul, "The name {word}... holds a NUL byte, which no file's name can")
PROBLEM_ROW(no_memory, "Not enough memory")
