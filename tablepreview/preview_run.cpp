/*
 * Carries a run from its settings to what the writers draw and report. refusal_of weighs the
 * request against the output kind; summarise_sequence then has to fill the summaries before
 * summaries_text or json_summary reads them by table index. For the picture itself, first_frame
 * picks one of three forms (palette indices from the wave or a grey picture, a quantised picture,
 * or true colours), advance moves it on by one frame, and rgb_frame turns it into pixels. These
 * three share one moving_picture, whose frames_done decides which table applies next.
 */
#include "preview_run.hpp"

#include <algorithm>
#include <cstdio>

#include "json_answer.hpp"
#include "page_rules.hpp"
#include "safe_output.hpp"
#include "shown_text.hpp"
#include "table_algebra.hpp"

// frame counts from 0, and each step's length is taken off until the rest falls inside a step.
// With 40 and 24 frames, frame 45 is not below 40, leaves 5, and 5 is below 24: the second table.
const table_entries& table_sequence::table_of_frame(long frame) const {
    for (size_t step = 0; step < frames.size(); ++step) {
        if (frame < frames[step]) return tables[step];
        frame -= frames[step];
    }
    // A frame past the end stays with the last table. tables must not be empty, for back needs an
    // element.
    return tables.back();
}

preview_end finish_preview(output_file& output, bool written) {
    preview_end end;
    // end_output is called whether the writer succeeded or not, as it settles the file in both
    // cases. Without trouble, end keeps its default result, written.
    if (const problem_fields trouble = end_output(output, written)) {
        end.result = outcome::write_failed;
        end.found = problem_of(trouble);
    }
    return end;
}

namespace {

problem refusal(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

// The counts of -f against the tables, and the sequence's length.
problem frame_count_refusal(const preview_settings& settings, size_t tables) {
    const size_t counts = settings.step_frames.size();
    // A single count serves any number of tables; several must match them one to one. The message
    // gets the counts as number and the tables as limit.
    if (counts > 1 && counts != tables) {
        problem found = refusal(tables == 1 ? problem_kind::preview_frame_counts_for_one_table
                                            : problem_kind::preview_frame_counts_for_tables);
        found.number = static_cast<long long>(counts);
        found.limit = static_cast<long long>(tables);
        return found;
    }
    long total = 0;
    // step_frames must hold at least one count, since counts - 1 is unsigned and would wrap at 0.
    // The min repeats a single count: 40 with three tables adds up to 120, while 40:24 with two
    // gives 64.
    for (size_t step = 0; step < tables; ++step) total += settings.step_frames[std::min(step, counts - 1)];
    if (total <= MAX_TOTAL_FRAMES) return no_problem();
    problem found = refusal(problem_kind::preview_too_many_frames);
    found.number = total;
    found.limit = MAX_TOTAL_FRAMES;
    return found;
}

}  // namespace

// The first refusal found is the one reported, so the order of the checks is the order of
// precedence. Trouble from the command line goes first, because the other settings may be
// incomplete after it.
problem refusal_of(const preview_settings& settings, const output_kind& kind, size_t tables) {
    if (settings.refused) return settings.refused;
    if (settings.colour && settings.start_picture == nullptr) {
        return refusal(problem_kind::preview_colour_without_picture);
    }
    if (tables > 1 && !kind.sequence) return refusal(problem_kind::preview_flow_map_of_sequence);
    if (kind.needs == kind_need::page) {
        if (problem found = too_many_page_tables(tables, settings.start_picture != nullptr, settings.colour)) {
            return found;
        }
    }
    // -p counts only for a kind that has one_period set; for others it is passed over here. A run
    // with several tables and no picture hears about the tables.
    if (settings.one_period && kind.one_period && tables > 1) return refusal(problem_kind::preview_period_of_sequence);
    if (settings.one_period && kind.one_period && settings.start_picture == nullptr) {
        return refusal(problem_kind::preview_period_without_picture);
    }
    // Checked for every kind, still ones too, so a total above MAX_TOTAL_FRAMES is refused even
    // where nothing moves.
    return frame_count_refusal(settings, tables);
}

// The first elements of tables, names and frames must exist. Looking at table 0 alone is enough
// where refusal_of has turned down -p for a sequence. On a refusal the sequence is left unchanged.
problem one_period_of(table_sequence& sequence) {
    const table_period period = period_of(sequence.tables[0]);
    if (!period.loops_from_start()) {
        problem found = file_problem(problem_kind::preview_no_loop, nullptr, sequence.names[0]);
        found.word = period.lead_in;
        found.other = period.cycle;
        return found;
    }
    long frames = 0;
    if (!period.fits_frames(MAX_STEP_FRAMES, frames)) {
        problem found = file_problem(problem_kind::preview_period_too_long, nullptr, sequence.names[0]);
        found.other = period.cycle;
        found.limit = MAX_STEP_FRAMES;
        return found;
    }
    // Both are set, because they must agree: table_of_frame and the frame ranges in the texts go
    // by frames, while the progress and the JSON frame count go by total.
    sequence.total = frames;
    sequence.frames[0] = frames;
    return no_problem();
}

std::string one_period_line(const table_sequence& sequence) {
    return "One period of table " + shown_text(sequence.names[0]) + ": " + frames_words(sequence.total) +
           ", the last of them the start picture again\n";
}

// Appends to summaries, so it is meant to run once on a sequence: summaries[step] has to belong to
// tables[step]. The loop goes on after an outside entry is found, as every table needs its
// figures.
bool summarise_sequence(table_sequence& sequence, offset_measure measure) {
    bool any_outside = false;
    for (const table_entries& table : sequence.tables) {
        sequence.summaries.push_back(summarise_table(table, measure));
        any_outside = any_outside || sequence.summaries.back().outside_entries > 0;
    }
    return any_outside;
}

problem make_palette(const preview_settings& settings, const start_cells& start, bool keep_black,
                     quantised_picture& quantised) {
    palette_choice choice;
    // The flat of -cflat becomes a dithering strength of 0 and everything else 1, with nothing
    // between.
    choice.dithering = settings.flat ? 0.0f : 1.0f;
    problem found = quantise_colours(start.colour, keep_black, choice, quantised);
    // quantise_colours sees cells and no file, so its refusal gets the picture's name here.
    if (found) {
        found.role = "start picture";
        found.file = settings.start_picture;
    }
    return found;
}

// A full_length of 0 stands for no -n. reason_of_full_colour begins with the same test, and the
// two must stay in step, or the text would explain a length that was not used.
double full_colour_length(const preview_settings& settings, const table_summary& summary) {
    return settings.full_length > 0 ? settings.full_length : default_full_length(summary);
}

namespace {

std::string summary_text(const table_summary& summary) {
    char text[400];
    // With five-digit counts and offsets within their seven columns, the six lines take 186
    // characters of the 400; snprintf would cut a longer text, not overrun.
    std::snprintf(text, sizeof text,
                  "Cells naming themselves:  %5ld\n"
                  "Cells naming cell 0:      %5ld\n"
                  "Entries outside the grid: %5ld\n"
                  "Mean offset:    %7.2f cells\n"
                  "Median offset:  %7.2f cells\n"
                  "Longest offset: %7.2f cells\n",
                  summary.self_cells, summary.zero_cells, summary.outside_entries, summary.mean_offset,
                  summary.median_offset, summary.longest_offset);
    return text;
}

// Why the full colour is where it is: its words, and its word in JSON.
struct full_colour_reason {
    const char* words;
    const char* key;
};

// The order of the tests matters. A table with no entry inside the grid has no offsets to take a
// percentile of, so it is caught before the percentile is looked at. A percentile equal to
// LEAST_FULL_LENGTH still counts as the percentile. The second string of each pair goes into the
// JSON answer, so changing one changes what its readers get.
full_colour_reason reason_of_full_colour(const preview_settings& settings, const table_summary& summary) {
    if (settings.full_length > 0) return {"as -n gives it", "option"};
    if (summary.outside_entries == TABLE_CELLS) return {"the least: no entry names a cell inside the grid", "none_inside"};
    if (summary.percentile_offset >= LEAST_FULL_LENGTH) {
        return {"the offset that 95 % of the cells inside the grid do not exceed", "percentile"};
    }
    return {"the least: 95 % of the cells inside the grid move less", "least"};
}

std::string full_colour_text(const preview_settings& settings, const table_summary& summary) {
    char text[200];
    // The words go in through %s and not as part of the format, since one of them contains a
    // percent sign.
    std::snprintf(text, sizeof text, "Full colour at: %7.2f cells, %s\n", full_colour_length(settings, summary),
                  reason_of_full_colour(settings, summary).words);
    return text;
}

// first is the table's first frame counted from 1, which the caller keeps, as it depends on the
// lengths of all tables before this one.
json_answer table_json(const preview_run& run, size_t step, long first) {
    const table_summary& summary = run.sequence.summaries[step];
    json_answer table;
    json_member(table, "name", run.sequence.names[step]);
    json_member_integer(table, "first_frame", first);
    json_member_integer(table, "last_frame", first + run.sequence.frames[step] - 1);
    json_member_integer(table, "cells_naming_themselves", summary.self_cells);
    json_member_integer(table, "cells_naming_cell_0", summary.zero_cells);
    json_member_integer(table, "entries_outside_the_grid", summary.outside_entries);
    json_member(table, "mean_offset", summary.mean_offset);
    json_member(table, "median_offset", summary.median_offset);
    json_member(table, "longest_offset", summary.longest_offset);
    json_member(table, "full_colour", full_colour_length(run.settings, summary));
    json_member(table, "full_colour_reason", reason_of_full_colour(run.settings, summary).key);
    return table;
}

}  // namespace

std::string summaries_text(const preview_run& run) {
    const table_sequence& sequence = run.sequence;
    std::string text;
    if (run.settings.measure == offset_measure::straight) {
        text += "Offsets measured straight across the grid, not the short way round the edges\n";
    }
    long first = 1;
    // The ranges run on from table to table: 40 and 24 frames give 1 to 40 and 41 to 64.
    // json_summary counts in the same way, and the two should change together.
    for (size_t step = 0; step < sequence.tables.size(); ++step) {
        const long last = first + sequence.frames[step] - 1;
        if (sequence.tables.size() > 1) {
            text += "Table " + shown_text(sequence.names[step]) + ", frames " + std::to_string(first) + " to " +
                    std::to_string(last) + ":\n";
        }
        text += summary_text(sequence.summaries[step]);
        if (run.kind.full_colour) text += full_colour_text(run.settings, sequence.summaries[step]);
        first = last + 1;
    }
    return text;
}

std::string json_summary(const preview_run& run) {
    const output_kind& kind = run.kind;
    json_answer answer;
    json_member(answer, "output", run.output_name);
    // ending + 1 leaves out the first character of the ending.
    json_member(answer, "kind", kind.is_folder() ? "folder" : kind.ending + 1);
    json_member(answer, "what", kind.word);
    // A kind that does not animate reports 0 frames, though its sequence may still have a total.
    json_member_integer(answer, "frames", kind.animates ? run.sequence.total : 0L);
    json_member_integer(answer, "width", run.width);
    json_member_integer(answer, "height", run.height);
    if (run.has_start) {
        json_answer start;
        json_member(start, "picture", run.settings.start_picture);
        json_member(start, "fitting", run.settings.fitting == frame_fitting::cover ? "cover" : "fit");
        json_member(start, "colour", run.in_colour);
        json_member(answer, "start", start);
    } else {
        // The key is written without a start picture too, so the object has the same members in
        // either case. The cast gives the null the type of a text value.
        json_member(answer, "start", static_cast<const char*>(nullptr));
    }
    json_member(answer, "measure", run.settings.measure == offset_measure::straight ? "straight" : "short_way");
    std::vector<json_answer> tables;
    long first = 1;
    for (size_t step = 0; step < run.sequence.tables.size(); ++step) {
        tables.push_back(table_json(run, step, first));
        first += run.sequence.frames[step];
    }
    json_member(answer, "tables", tables);
    return json_text(answer);
}

// Begins with a black grid, the fire palette and burning left at true; a start picture replaces
// all three.
moving_picture first_frame(const preview_run& run) {
    moving_picture moving;
    moving.picture.assign(static_cast<size_t>(TABLE_CELLS), 0);
    moving.colours = fire_palette();
    if (run.has_start) {
        moving.picture = run.start.grey;
        moving.colours = grey_palette();
        moving.burning = false;
    }
    // Both colour branches count on a start picture, which refusal_of demands for colour: the
    // block above has then cleared burning. A quantised count of 0 means that no palette was made.
    if (run.in_colour && run.quantised.count > 0) {
        moving.picture = run.quantised.indices;
        moving.colours = run.quantised.colours;
    } else if (run.in_colour) {
        moving.true_colour = true;
        moving.colour = run.start.colour;
        moving.colour_scratch.resize(moving.colour.size());
    }
    // Sized last, once picture has its final contents, so that the two buffers match.
    moving.scratch.resize(moving.picture.size());
    return moving;
}

// Before the increment, frames_done is the number from 0 of the frame being made: with 40 and 24
// frames, the call that finds 40 is the first to use the second table. It goes up after the step,
// so progress hears of finished frames, from 1 to total.
void advance(const table_sequence& sequence, moving_picture& moving, const frame_progress& progress) {
    const table_entries& table = sequence.table_of_frame(moving.frames_done);
    if (moving.true_colour) {
        move_colours(table, moving.colour, moving.colour_scratch);
        // The new colours land in the scratch buffer, as a cell may still be needed as a source
        // while others are written; the swap then exchanges the buffers without copying cells.
        moving.colour.swap(moving.colour_scratch);
    } else {
        step_animation(table, moving.picture, moving.scratch, static_cast<int>(moving.frames_done), moving.burning);
    }
    ++moving.frames_done;
    progress(moving.frames_done, sequence.total);
}

// Leaves moving unchanged, so zoom and order affect the pixels returned and not the frames to
// come.
std::vector<uint8_t> rgb_frame(const moving_picture& moving, int zoom, row_order order) {
    return zoom_colours(moving.true_colour ? moving.colour : through_palette(moving.picture, moving.colours), zoom, order);
}

std::string start_words(const preview_run& run) {
    // A colour GIF names its palette, every other kind its colours.
    std::string colours;
    // The same test as in first_frame, so that the words match the form the picture really takes.
    if (run.in_colour && run.quantised.count > 0) {
        colours = " in " + std::to_string(run.quantised.count) + (run.quantised.count == 1 ? " colour" : " colours") +
                  (run.settings.flat ? ", flat" : ", dithered");
    } else if (run.in_colour) {
        colours = " in colour";
    }
    if (!run.has_start) return "from the burning wave form" + colours;
    return "from picture " + shown_text(run.settings.start_picture) + colours;
}

std::string table_words(const table_sequence& sequence) {
    if (sequence.names.size() == 1) return "table " + shown_text(sequence.names[0]);
    return "a sequence of " + std::to_string(sequence.names.size()) + " tables";
}

std::string frames_words(long frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

// Names the side on which row 0 of the grid is drawn.
const char* bottom_or_top(row_order order) { return order == row_order::bottom_up ? "bottom" : "top"; }
