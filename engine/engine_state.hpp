// What the engine's files share beside their C functions: the table the
// engine runs, set by whichever source made it (statements in
// engine_api.cpp; generators, fields and the chain in files of their own).
#pragma once

#include <vector>

#include "preview_model.hpp"
#include "problem.hpp"
#include "table.hpp"

// From now on the engine runs this one table (a sequence of one that runs on).
void run_engine_table(table_entries table);
// The table that made the frame shown (the first of a sequence at frame 0).
const table_entries& engine_running_table();

// The animation as it stands: the brightness of every cell (file order,
// row 0 first), whether it burns (no start picture), and the tables it
// runs.
const brightness_picture& engine_picture();
bool engine_burning();
const std::vector<table_entries>& engine_tables();
// For a colour GIF: the start picture becomes the indices of tablepreview's
// palette of its colours (false when it has none) until end_colour_indices().
bool start_colour_indices(bool top_down, bool keep_black, palette& colours);
void end_colour_indices();

// A displacement map's scale as tableconvert's -d reads it: a plain
// decimal number above 0 and at most 32768, no sign (engine_sources.cpp).
