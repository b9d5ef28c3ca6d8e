// The files a run of tablepreview reads: its tables, read whole, and the
// start pictures it names, each opened whether it is used or not (a file
// named on the command line is an input either way, and the output must
// replace none of them).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "file_identity.hpp"
#include "preview_model.hpp"
#include "preview_settings.hpp"
#include "problem.hpp"
#include "table_files.hpp"

struct preview_inputs {
    std::vector<file_identity> tables;  // the table files read
    FILE* start = nullptr;              // the start picture, open
    std::vector<FILE*> earlier;         // pictures of -i switches that a later one overrides
};

// What io's reading of a table comes to, as a problem: none for a table
// (a longer file's first, or a word for one), else why not.
problem table_read_problem(whole_table_read read, const char* name);

// Reads the table `name` ("-": standard input) and notes its file.
problem read_sequence_table(const char* name, table_entries& table, preview_inputs& inputs);

// Opens the start picture ("-": standard input), and every picture of an
// earlier -i that can be opened (but "-"); a start picture that cannot be
// opened is a problem only when it is used. Standard input on a terminal
// is refused rather than waited for.
problem open_start_pictures(const preview_settings& settings, bool used, preview_inputs& inputs);

// Reads the opened start picture into the grid, in the given order.
problem read_start_cells(const preview_settings& settings, const preview_inputs& inputs, row_order order, bool colour,
                         start_cells& cells);

// The files of every table and picture opened.
std::vector<file_identity> input_identities(const preview_inputs& inputs);

// Whether the output `name` would replace a table or a picture of the
// run, whatever name or link it goes by: the problem that says so.
problem output_replaces_input(const char* name, const preview_inputs& inputs);

// Frame `frame` (from 1) of `frames` in the folder: frame-0001.png, as many
// digits as the last frame needs and at least four, so that the names sort
// in order.
std::string frame_file_name(const std::string& folder, long frame, long frames);
// Whether any frame's file of a folder would replace an input: checked for
// every frame before the first is written, so that nothing is made.
problem frames_replace_input(const char* folder, long frames, const preview_inputs& inputs);

// The folder of an animation's frames, made when it is not there (not its
// parents), reached as every output is, through the path walk: a path of
// any length, its links followed by the same rules.
problem make_frame_folder(const char* folder);

void close_inputs(preview_inputs& inputs);
