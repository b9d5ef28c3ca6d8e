// What tablepreview writes, one row per kind of output: the ending of the
// output's name that chooses it, what it needs, the switches it ignores,
// its words, the line that announces it and its writer. Every text about
// the outputs (the usage's list of endings, the refusal of a name that
// ends in none, the lines of switches that do not apply) comes from these
// rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "preview_settings.hpp"
#include "problem.hpp"
#include "video_file.hpp"

struct output_file;   // safe_output.hpp
struct preview_run;   // preview_run.hpp
struct preview_end;

// Told of each frame as it is drawn: frame (from 1) of frames.
using frame_progress = std::function<void(long frame, long frames)>;

// The switches that a kind may ignore, as the lines name them.
enum class preview_switch : uint8_t {
    none,
    frames,        // -f
    frames_alone,  // -f, with one table: a sequence's counts are used
    timing,        // -r or -d, whichever was given
    picture,       // -i
    colour,        // -c
    full_length,   // -n
    arrows,        // -a
    still,         // -s
    lossless,      // -l
    period,        // -p
    flat,          // -cflat
    fitting,       // -g
};

struct ignored_switch {
    preview_switch which = preview_switch::none;
    const char* word = nullptr;  // what it does not apply to; null: the kind's own word
};

// What a kind needs of the build beyond the programs' own libraries.
enum class kind_need : uint8_t { nothing, page, libwebp, video };

inline constexpr size_t MOST_IGNORED_SWITCHES = 7;

struct output_kind {
    const char* ending = "";          // ".gif", in either case; "/" for a folder
    bool still = false;               // a .png with -s (the still picture), else without (the flow map)
    const char* usage_word = "";      // in the usage's list of outputs: ".gif", "folder/"
    const char* word = "";            // "an animation": what the switches it ignores do not apply to
    const char* manual_tag = "";      // its entry in the manual page's list of outputs
    bool start_picture = false;       // starts from -i's picture, and so takes -c
    bool sequence = false;            // takes a sequence of tables
    bool one_period = false;          // takes -p
    bool palette = false;             // in colour, one palette made from the start picture
    bool full_colour = false;         // the figures give the flow map's full colour
    bool upright_start = false;       // keeps the start picture upright itself (read in file order)
    bool animates = false;            // moves the picture frame by frame (an animation, a still)
    bool seeks = false;               // written by seeking back (an MP4's index): no pipe can take it
    kind_need needs = kind_need::nothing;
    video_container container = video_container::webm;  // for a video
    ignored_switch ignored[MOST_IGNORED_SWITCHES] = {};
    std::string (*announce)(const preview_run& run) = nullptr;
    preview_end (*write)(const preview_run& run, output_file& output, const frame_progress& progress) = nullptr;

    bool is_folder() const { return ending[0] == '/'; }
};

// Every kind, in the order the usage lists them.
const std::vector<output_kind>& output_kinds();

// The kind an output name asks for, by its ending in either case (a .png
// by -s), or null.
const output_kind* output_kind_of(const char* name, bool still);

// The kind an output "-" (standard output) is by -k's word ("gif": a
// row's ending without its dot; a .png by -s as a name's), or null. A
// folder has no word: its frames are files of their own.
const output_kind* output_kind_of_word(const char* word, bool still);
bool is_kind_word(const char* word);
// "gif webp webm mp4 png html", the words -k takes, and "gif, webp, ... or html".
std::string kind_words();
std::string kind_words_listed();

// The kind an output asks for: by its name's ending, or for "-" by -k
// (a GIF when -k is not given); else the refusal that says why none, or
// why not the kind -k names.
problem kind_of_output(const char* name, const preview_settings& settings, const output_kind*& kind);

// Why a name asks for no kind: it ends in none of the kinds' endings, or
// in one only as a name that starts with a dot, which is no extension.
problem unknown_output_problem(const char* name);

// "output.gif|.webp|...|folder/", the usage's word for the output.
std::string output_usage_word();
// ".gif, .webp, ... or .html, or in / for a folder of PNG frames".
std::string output_endings_words();

// No problem when this build makes the kind, else why it does not.
problem unbuilt_kind_problem(const output_kind& kind, const preview_settings& settings);

// A line for each switch given that the kind ignores, in the row's order:
// "Switch -n does not apply to an animation and is ignored".
std::string ignored_switch_lines(const output_kind& kind, const preview_settings& settings, size_t tables);

// A video's codec, size and timing from the switches.
video_settings video_settings_of(const output_kind& kind, const preview_settings& settings);
