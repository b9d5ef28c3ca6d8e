// Every program's exit statuses, side by side. Each program returns only its
// own names; a status is an outcome of the whole run, never a routine's
// "went well" flag: library code returns a problem, and main() prints it and
// chooses the status.
//
// The rule for a new program (tablegen and tableconvert follow it, and every
// program added from now on does):
//   0  the output was written (or the question answered)
//   1  usage shown, or arguments that cannot be used (a bad word or number)
//   2  an input or an output that cannot be used: missing, unreadable, short,
//      not creatable, or an output that would replace an input
//   3  writing the output failed
// The four oldest programs keep the statuses their users' scripts know,
// which differ (tablemix reports a short input and a failed write as 1):
// they stay exactly as they are.
#pragma once

// spacegen, smokegen and hurricanegen.
enum generator_status : int {
    STATUS_WRITTEN = 0,        // the whole table was written
    STATUS_USAGE = 1,          // the usage text was shown
    STATUS_CANNOT_CREATE = 2,  // the output cannot be created
    STATUS_WRITE_FAILED = 3,   // an entry cannot be written
};

// tablemix.
enum mixer_status : int {
    MIX_WRITTEN = 0,
    MIX_FAILED = 1,       // usage shown, an input ended early, or writing failed
    MIX_CANNOT_OPEN = 2,  // an input cannot be opened or the output created
};

// tablepreview.
enum preview_status : int {
    PREVIEW_WRITTEN = 0,
    PREVIEW_UNUSABLE = 1,      // usage shown, unknown output kind, short table
    PREVIEW_CANNOT_OPEN = 2,   // an input cannot be opened or read, the output created
    PREVIEW_WRITE_FAILED = 3,
};

// tablegen: written by the generators' frame, so with their statuses.
enum formula_status : int {
    FORMULA_WRITTEN = STATUS_WRITTEN,
    FORMULA_REFUSED = STATUS_USAGE,  // usage shown, or the statements cannot be used
    FORMULA_CANNOT_CREATE = STATUS_CANNOT_CREATE,
    FORMULA_WRITE_FAILED = STATUS_WRITE_FAILED,
};

// tableconvert.
enum convert_status : int {
    CONVERT_WRITTEN = 0,
    CONVERT_USAGE = 1,         // usage shown, or an unknown extension or switch word
    CONVERT_CANNOT_READ = 2,   // the input cannot be opened or is no usable file
    CONVERT_WRITE_FAILED = 3,  // the output cannot be created or written
};

// tablemath.
enum math_status : int {
    MATH_WRITTEN = 0,
    MATH_USAGE = 1,         // usage shown, or a word that cannot be used
    MATH_CANNOT_USE = 2,    // an input cannot be read or is no table; the output cannot be created or is an input
    MATH_WRITE_FAILED = 3,
};

// tablemath compare, as cmp has it.
enum compare_status : int {
    COMPARE_EQUAL = 0,
    COMPARE_DIFFERENT = 1,
    COMPARE_CANNOT_READ = 2,  // an input cannot be read, or the words do not fit
};

// Every program: --help and --version.
inline constexpr int STATUS_ANSWERED = 0;
