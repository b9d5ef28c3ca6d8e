// What a run came to, in one vocabulary for every program, and the exit
// status each program gives for it, in one table. Library code returns what
// happened; main() prints it and chooses the status here.
//
// The rule (RULE_STATUSES), which every program follows unless it has a row
// of its own below, and every program added from now on follows without
// one:
//   0  written: the output was written (or the question answered)
//   1  usage shown, or arguments that cannot be used (a bad word or number)
//   2  an input or an output that cannot be used: missing, unreadable, short,
//      not creatable, or an output that would replace an input
//   3  writing the output failed
// The oldest programs keep the statuses their users' scripts know, which
// differ (tablemix reports a short input and a failed write as 1,
// tablepreview a short table as 1), and tablemath compare answers as cmp
// does.
#pragma once

enum class outcome {
    written,       // the output was written, or the question answered
    usage,         // the usage text was shown
    refused,       // an argument (a word, a number, a switch) cannot be used
    cannot_use,    // an input cannot be opened or used, or the output cannot be created or would replace an input
    input_short,   // an input ended before its last entry
    write_failed,  // the output could not be written whole
};

struct program_statuses {
    int written, usage, refused, cannot_use, input_short, write_failed;
};

inline constexpr program_statuses RULE_STATUSES{0, 1, 1, 2, 2, 3};
inline constexpr program_statuses TABLEMIX_STATUSES{0, 1, 1, 2, 1, 1};
inline constexpr program_statuses TABLEPREVIEW_STATUSES{0, 1, 1, 2, 1, 3};
// tablemath compare: 0 equal, COMPARE_DIFFERENT, and 2 for any trouble.
inline constexpr program_statuses COMPARE_STATUSES{0, 2, 2, 2, 2, 2};
inline constexpr int COMPARE_DIFFERENT = 1;

constexpr int exit_status(const program_statuses& statuses, outcome result) {
    switch (result) {
        case outcome::written: return statuses.written;
        case outcome::usage: return statuses.usage;
        case outcome::refused: return statuses.refused;
        case outcome::cannot_use: return statuses.cannot_use;
        case outcome::input_short: return statuses.input_short;
        case outcome::write_failed: return statuses.write_failed;
    }
    return statuses.refused;
}
