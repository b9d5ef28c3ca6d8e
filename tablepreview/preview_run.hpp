// A run of tablepreview once its inputs are read and its output is
// created: the tables and the frames each runs for, the start picture, the
// kind of output; what every writer shares (the picture as it moves, the
// words of the announce lines) and the texts the frame prints before a
// writer starts: the checks that refuse a run, the figures of the tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exit_status.hpp"
#include "output_kinds.hpp"
#include "palette.hpp"
#include "preview_inputs.hpp"
#include "preview_model.hpp"
#include "preview_settings.hpp"
#include "problem.hpp"

// The tables of a run and the frames each runs for, in order.
struct table_sequence {
    std::vector<const char*> names;
    std::vector<table_entries> tables;
    std::vector<long> frames;
    std::vector<table_summary> summaries;
    long total = 0;

    const table_entries& table_of_frame(long frame) const;
};

// What every output kind is made from.
struct preview_run {
    const table_sequence& sequence;
    const char* output_name;
    const preview_settings& settings;
    const output_kind& kind;
    const preview_inputs& inputs;  // what a folder's frames may not replace
    bool has_start;
    const start_cells& start;
    const quantised_picture& quantised;  // a colour GIF's palette, or none
    bool in_colour;
    int width;
    int height;
};

// How a writer ended, for the frame to say: written ("Done."), or a
// problem (a write error says where it failed).
struct preview_end {
    outcome result = outcome::written;
    problem found;           // when there is one
    bool line_feed = false;  // a progress line stands before the problem
};
// Puts the output in place when it was written whole (written), else
// removes it (the write error, and where it failed).
preview_end finish_preview(output_file& output, bool written);

// What a run asks that cannot be made, found before anything is opened;
// no problem when all of it can be. (What this build cannot make is
// unbuilt_kind_problem's.)
problem refusal_of(const preview_settings& settings, const output_kind& kind, size_t tables);

// -p: the sequence's one table runs for exactly one period, when the start
// picture is on its loop and the loop is short enough; else why not.
problem one_period_of(table_sequence& sequence);
// "One period of table NAME: N frames, the last of them the start picture again".
std::string one_period_line(const table_sequence& sequence);

// Each table's figures, by the measure; whether any entry is outside the grid.
bool summarise_sequence(table_sequence& sequence, offset_measure measure);
// A colour GIF's palette, made once from the start picture.
problem make_palette(const preview_settings& settings, const start_cells& start, bool keep_black,
                     quantised_picture& quantised);

// The figures of every table, the full colour where the kind shows a flow
// map, in a sequence each under its name and frames.
std::string summaries_text(const preview_run& run);
// The flow map's full-colour length: -n, or else the default.
double full_colour_length(const preview_settings& settings, const table_summary& summary);

// The run as one JSON object (--json): the output and its kind, the frames
// drawn, the start, and every table's figures with its full colour and why.
std::string json_summary(const preview_run& run);

// The picture of an animation as it moves: palette indices (the wave form,
// a grey start picture, a GIF's colours) or the start picture's own colours.
struct moving_picture {
    brightness_picture picture;
    brightness_picture scratch;
    palette colours{};
    bool burning = true;
    bool true_colour = false;
    colour_cells colour;
    colour_cells colour_scratch;
    long frames_done = 0;
};
// The first frame: burning, the start picture in grey, its palette of
// colours (a GIF) or its own colours (every other kind).
moving_picture first_frame(const preview_run& run);
// One frame. Each step's table moves the picture from where the step before
// left it; the wave form's frames count on across the steps, so it burns on.
void advance(const table_sequence& sequence, moving_picture& moving, const frame_progress& progress);
std::vector<uint8_t> rgb_frame(const moving_picture& moving, int zoom, row_order order);

// The words of the announce lines: "from the burning wave form" or "from
// picture NAME" with its colours; "table NAME" or "a sequence of N
// tables"; "5 frames"; "bottom" or "top".
std::string start_words(const preview_run& run);
std::string table_words(const table_sequence& sequence);
std::string frames_words(long frames);
const char* bottom_or_top(row_order order);
