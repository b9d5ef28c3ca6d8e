// tableflow's command line, read in memory: the options as rows for
// getopt_long (common/option_rows.hpp), strictly, and which frames to use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exit_status.hpp"
#include "flow_model.hpp"
#include "formats.hpp"
#include "frame_grid.hpp"
#include "option_rows.hpp"
#include "problem.hpp"
#include "source_cells.hpp"

// A frame named on the command line: its number (from 0) or a time.
struct frame_mark {
    bool given = false;
    bool is_time = false;
    long frame = 0;
    int64_t microseconds = 0;
    std::string text;  // as given
};

struct flow_request {
    flow_settings settings;
    frame_fitting fitting = frame_fitting::cover;
    // Footage does not wrap round: a source beyond an edge takes the edge
    // by default, where the other programs wrap.
    source_rules rules{edge_rule::clamp, rounding_rule::nearest, 1};
    double displacement_scale = 0;  // -d; 0 when not given
    frame_mark first, last, pair;   // -f, -l, -o
    bool gave_preset = false;
    bool gave_compose = false;
    bool gave_rounding = false;  // -r
    bool gave_seed = false;      // -S
    std::string kind;            // -k: what an output "-" is ("tab", ...); empty when not given
    bool quiet = false;          // -q
    bool json = false;           // --json
    std::vector<std::string> inputs;  // a video, or two pictures; "-" is standard input
    std::string output;               // "-" is standard output
};

// tableflow's options, one row each.
const program_options& tableflow_options();

enum class flow_verdict { run, usage, refused };

// Reads the arguments (argv[0] is the program; options may stand anywhere
// among the operands); for `refused`, `refusal` says why, and for `usage`
// (no video and output, nor two pictures and an output) too.
flow_verdict read_flow_arguments(int argc, char** argv, flow_request& request, problem& refusal);

// What the output is: by its name's extension, or for "-" by -k (a table
// when -k is not given); null with the refusal when none, or when -k names
// another kind than a named output's extension.
const file_format* flow_output_format(const flow_request& request, problem& refusal);

// The range a number switch takes ("-100 to 100", "above 0, at most
// 32768"), for the usage text: the same bounds that the reading holds to.
std::string number_range_words(char letter);

// A frame's number, or a time in seconds ending in "s" ("1.5s", up to six
// decimals); false for anything else.
bool read_frame_mark(const char* text, frame_mark& mark);

// The frame a mark names in a clip whose frames start at `times`
// (microseconds): the frame on show at that time, or -1 past the clip's
// end (`frame_length` after its last start).
long frame_of_mark(const frame_mark& mark, const std::vector<int64_t>& times, int64_t frame_length);

// What a problem of a run comes to, by its kind alone, so that one mistake
// has one status however it is made: a word, number or switch that cannot
// be used, frames named out of order and an -n longer than the range are
// refusals; anything else is an input or output that cannot be used.
outcome outcome_of(const problem& found);
