// What a table does, through tablepreview's own parts: the same kinds of
// output, made by the same writers from the same run, so that the bytes
// are tablepreview's; into memory through a memory file given to the
// writer as its output.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "library_calls.hpp"
#include "output_kinds.hpp"
#include "preview_inputs.hpp"
#include "preview_run.hpp"
#include "safe_output.hpp"
#include "velumir/animation.h"

// Keeps the switches for one table's animation and turns a table into a file, a folder of frames
// or bytes in memory. The setters change the handle through set_switch. The three producing calls
// then share one path: an output kind is chosen, prepare checks the settings and fills an
// animation_parts, and run_of hands that to the kind's writer, or to the frame stepper for raw
// frames. They only read the handle, but the parts borrow pointers into its strings, so it must
// not be changed or freed while one of them runs.
struct velumir_animation {
    preview_settings settings;
    std::string picture;
    bool has_picture = false;
    std::string table_name = "table.tab";
};

namespace {

// "Switch -z takes a zoom from 1 to 4, not "5"": tablepreview's words for
// a number a switch cannot take.
velumir_status number_refused(char letter, const char* what, long long low, long long high, long long value) {
    problem found;
    found.kind = problem_kind::preview_switch_number;
    found.letter = letter;
    found.detail = what;
    found.number = low;
    found.limit = high;
    found.word = std::to_string(value);
    return fail(VELUMIR_REFUSED, found);
}

// The shared path of the setters: the null check comes first, so a Set body may use the animation
// itself as well as the settings it is handed. Set returns the status, and it must test its value
// before it stores anything, so that a refused value leaves the earlier setting in place.
template <class Set>
velumir_status set_switch(velumir_animation* animation, Set set) {
    return guarded([&] {
        if (animation == nullptr) return nothing_given("animation");
        return set(animation->settings);
    });
}

// Everything a run of tablepreview reads and makes before its writer
// starts, as its prepare() does, for one table.
struct animation_parts {
    preview_settings settings;
    table_sequence sequence;
    preview_inputs inputs;
    // True only when a picture was given and the output kind takes one; a picture given for
    // another kind is left unused.
    bool has_start = false;
    // Implies has_start: colour comes from the start picture, so without one the colour switch has
    // no effect.
    bool in_colour = false;
    start_cells start;
    quantised_picture quantised;
    // Closes the inputs on every way out, including a return from the middle of prepare. Pass this
    // struct by reference, since a copy would run close_inputs a second time.
    ~animation_parts() { close_inputs(inputs); }
};

// Fills parts in the order that the checks need and stops at the first problem. A null output_name
// means that nothing is written by name, so the checks against the inputs and the making of a
// folder are both left out.
velumir_status prepare(const velumir_animation& animation, const velumir_table& table, const output_kind& kind,
                       const char* output_name, animation_parts& parts) {
    preview_settings& settings = parts.settings;
    settings = animation.settings;
    // Points into the animation's own string, not a copy; parts.settings is usable only as long as
    // the animation stays as it is.
    settings.start_picture = animation.has_picture ? animation.picture.c_str() : nullptr;
    // The settings are judged as a whole against the kind before any file is opened, because the
    // setters test only single values.
    if (problem refused = refusal_of(settings, kind, 1)) return fail(VELUMIR_REFUSED, refused);
    // A sequence of one table: it gets one name, one set of entries and one frame count, so the
    // total is that same count. With 30 frames set, frames holds {30} and total is 30.
    parts.sequence.names.push_back(animation.table_name.c_str());
    parts.sequence.tables.push_back(table.entries);
    parts.sequence.frames.push_back(settings.step_frames[0]);
    parts.sequence.total = settings.step_frames[0];
    parts.has_start = kind.start_picture && settings.start_picture != nullptr;
    parts.in_colour = parts.has_start && settings.colour;
    problem found;
    if ((found = open_start_pictures(settings, parts.has_start, parts.inputs))) return fail(VELUMIR_CANNOT_USE, found);
    // This needs the inputs already open, and must come before the output is created, or a start
    // picture could be overwritten by its own animation. For a folder, the frame files that would
    // be made are what is compared.
    if (output_name != nullptr &&
        (found = kind.is_folder() ? frames_replace_input(output_name, parts.sequence.total, parts.inputs)
                                  : output_replaces_input(output_name, parts.inputs))) {
        return fail(VELUMIR_CANNOT_USE, found);
    }
    // A kind with upright_start reads its start picture from the top down whatever order the
    // caller set; other kinds follow the setting.
    const row_order picture_order = kind.upright_start ? row_order::top_down : settings.order;
    if (parts.has_start &&
        (found = read_start_cells(settings, parts.inputs, picture_order, parts.in_colour, parts.start))) {
        return fail(VELUMIR_CANNOT_USE, found);
    }
    // Must come before the palette, which takes into account whether any part of the sequence lies
    // outside.
    const bool any_outside = summarise_sequence(parts.sequence, settings.measure);
    if (parts.in_colour && kind.palette && (found = make_palette(settings, parts.start, any_outside, parts.quantised))) {
        return fail(VELUMIR_CANNOT_USE, found);
    }
    // Last on purpose: a refusal or an unreadable picture above returns before a folder has been
    // made.
    if (output_name != nullptr && kind.is_folder() && (found = make_frame_folder(output_name))) {
        return fail(VELUMIR_CANNOT_USE, found);
    }
    return VELUMIR_OK;
}

// The braces fill preview_run by position, so a field added or moved there must be matched here.
// The last two values are the size in pixels: at zoom 2 a frame is 2 * TABLE_WIDTH by 2 *
// TABLE_HEIGHT.
preview_run run_of(const animation_parts& parts, const output_kind& kind, const char* output_name) {
    return preview_run{parts.sequence, output_name,     parts.settings,   kind,
                       parts.inputs,   parts.has_start, parts.start,      parts.quantised,
                       parts.in_colour, TABLE_WIDTH * parts.settings.zoom, TABLE_HEIGHT * parts.settings.zoom};
}

// Wrong usage and a refusal both become VELUMIR_REFUSED. A result that no case names would come
// out as VELUMIR_OK, so a new outcome needs its own case here.
velumir_status status_of(const preview_end& end) {
    switch (end.result) {
        case outcome::written: return VELUMIR_OK;
        case outcome::usage:
        case outcome::refused: return fail(VELUMIR_REFUSED, end.found);
        case outcome::cannot_use: return fail(VELUMIR_CANNOT_USE, end.found);
        case outcome::input_short: return fail(VELUMIR_INPUT_SHORT, end.found);
        case outcome::write_failed: return fail(VELUMIR_WRITE_FAILED, end.found);
    }
    return VELUMIR_OK;
}

// The still setting takes part in the choice, so one name can lead to different kinds. found is
// written only when null is returned.
const output_kind* kind_of(const char* name, const velumir_animation& animation, problem& found) {
    const output_kind* kind = output_kind_of(name, animation.settings.still);
    if (kind == nullptr) found = unknown_output_problem(name);
    return kind;
}

// The writers and advance ask for a progress callback; the library reports nothing while it works.
const frame_progress no_progress = [](long, long) {};

// Reads the whole memory file from its start.
bool read_back(int fd, std::vector<uint8_t>& data) {
    // The seek is needed because the writer's descriptor is a dup of this one and shares its
    // offset, which stands at the end of what was written.
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A read broken off by a signal is tried again; other errors give up, and data may then
        // hold a part of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        // Only a read of 0 bytes marks the end. A file of 150000 bytes comes as 65536, 65536 and
        // 18928, then 0.
        if (got == 0) return true;
        data.insert(data.end(), buffer, buffer + got);
    }
}

}  // namespace

extern "C" {

velumir_status velumir_animation_new(velumir_animation** animation) {
    return guarded([&] {
        if (animation == nullptr) return nothing_given("place for the animation");
        *animation = new velumir_animation;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_frames(velumir_animation* animation, long frames) {
    return set_switch(animation, [&](preview_settings& settings) {
        if (frames < 1 || frames > MAX_STEP_FRAMES) return number_refused('f', "frames", 1, MAX_STEP_FRAMES, frames);
        // Replaces the whole list by one number, since prepare reads only the first entry for its
        // single table.
        settings.step_frames = {frames};
        settings.gave_frames = true;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_zoom(velumir_animation* animation, int zoom) {
    return set_switch(animation, [&](preview_settings& settings) {
        if (zoom < 1 || zoom > MAX_ZOOM) return number_refused('z', "a zoom", 1, MAX_ZOOM, zoom);
        settings.zoom = zoom;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_delay(velumir_animation* animation, int hundredths) {
    return set_switch(animation, [&](preview_settings& settings) {
        if (hundredths < 1 || hundredths > MAX_DELAY) {
            return number_refused('d', "a delay in hundredths of a second", 1, MAX_DELAY, hundredths);
        }
        settings.delay = hundredths;
        // Delay and rate exclude each other and the later call wins: a delay sets the rate to 0,
        // and a rate clears gave_delay while the old delay stays stored. Delay 5 followed by rate
        // 2 leaves delay 5, rate 2 and gave_delay false.
        settings.rate = 0;
        settings.gave_delay = true;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_rate(velumir_animation* animation, int per_second) {
    return set_switch(animation, [&](preview_settings& settings) {
        if (per_second < 1 || per_second > MAX_RATE) {
            return number_refused('r', "frames per second", 1, MAX_RATE, per_second);
        }
        settings.rate = per_second;
        settings.gave_delay = false;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_picture(velumir_animation* animation, const char* name) {
    return set_switch(animation, [&](preview_settings&) {
        // Null takes the picture away again. The name is copied and not opened here, so a missing
        // file shows only when output is made.
        animation->has_picture = name != nullptr;
        animation->picture = name != nullptr ? name : "";
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_colour(velumir_animation* animation, int colour, int flat) {
    return set_switch(animation, [&](preview_settings& settings) {
        settings.colour = colour != 0;
        // Flat counts only together with colour: colour 0 with flat 1 stores false for both.
        settings.flat = colour != 0 && flat != 0;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_lossless(velumir_animation* animation, int lossless) {
    return set_switch(animation, [&](preview_settings& settings) {
        settings.lossless = lossless != 0;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_still(velumir_animation* animation, int still) {
    return set_switch(animation, [&](preview_settings& settings) {
        settings.still = still != 0;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_order(velumir_animation* animation, int order) {
    return set_switch(animation, [&](preview_settings& settings) {
        if (order != VELUMIR_UPRIGHT && order != VELUMIR_FILE_ORDER) return unknown_order(order);
        // The two enumerations name opposite things: upright output goes with bottom_up, file
        // order with top_down. Keep the pairs as they are when adding an order.
        settings.order = order == VELUMIR_UPRIGHT ? row_order::bottom_up : row_order::top_down;
        return VELUMIR_OK;
    });
}

velumir_status velumir_animation_set_table_name(velumir_animation* animation, const char* name) {
    return set_switch(animation, [&](preview_settings&) {
        // Unlike the picture, the name cannot be taken away with null; the handle keeps its
        // earlier name.
        if (name == nullptr) return nothing_given("table name");
        animation->table_name = name;
        return VELUMIR_OK;
    });
}

// Null is accepted, as delete does nothing with it.
void velumir_animation_free(velumir_animation* animation) { delete animation; }

velumir_status velumir_animation_write(const velumir_animation* animation, const velumir_table* table,
                                       const char* name) {
    return guarded([&] {
        if (animation == nullptr) return nothing_given("animation");
        if (table == nullptr) return nothing_given("table");
        if (name == nullptr) return nothing_given("output file");
        problem found;
        // An empty name has no ending to judge, so it is answered before kind_of, with the error
        // that opening it would give.
        if (name[0] == '\0') return fail(VELUMIR_CANNOT_USE, creation_problem(name, ENOENT));
        const output_kind* kind = kind_of(name, *animation, found);
        if (kind == nullptr) return fail(VELUMIR_REFUSED, found);
        // The same lock is taken by velumir_animation_encode and held from prepare until the
        // writer has returned. It is declared before parts, so the inputs are closed while it is
        // still held.
        const std::lock_guard<std::mutex> hold(output_lock());
        animation_parts parts;
        if (const velumir_status prepared = prepare(*animation, *table, *kind, name, parts); prepared != VELUMIR_OK) {
            return prepared;
        }
        output_file output;
        // A folder was already made by prepare and its writer gets an unopened output. A single
        // file is created only now, after all that prepare can refuse, so a refused call does not
        // touch an existing file.
        if (!kind->is_folder()) {
            // Cleared so that the problem cannot report a code left by an earlier call.
            errno = 0;
            if (!create_output(output, name)) return fail(VELUMIR_CANNOT_USE, creation_problem(name, errno));
            // The start picture is in parts.start by now. The destructor of parts calls
            // close_inputs again later, so it has to bear a second call.
            close_inputs(parts.inputs);
        }
        return status_of(kind->write(run_of(parts, *kind, name), output, no_progress));
    });
}

velumir_status velumir_animation_encode(const velumir_animation* animation, const velumir_table* table,
                                        const char* ending, velumir_bytes** bytes) {
    return guarded([&] {
        if (animation == nullptr) return nothing_given("animation");
        if (table == nullptr) return nothing_given("table");
        if (ending == nullptr) return nothing_given("kind of output");
        if (bytes == nullptr) return nothing_given("place for the bytes");
        problem found;
        const std::string name = std::string("memory") + ending;
        const output_kind* kind = kind_of(name.c_str(), *animation, found);
        if (kind == nullptr || kind->is_folder()) {
            // Set again here because a folder kind is found without a problem, yet cannot be given
            // as one run of bytes.
            found = unknown_output_problem(name.c_str());
            found.file = ending;  // the ending alone: no file is named
            return fail(VELUMIR_REFUSED, found);
        }
        const std::lock_guard<std::mutex> hold(output_lock());
        animation_parts parts;
        if (const velumir_status prepared = prepare(*animation, *table, *kind, nullptr, parts); prepared != VELUMIR_OK) {
            return prepared;
        }
        const int memory = memfd_create("velumir", MFD_CLOEXEC);
        if (memory < 0) return fail(VELUMIR_NO_MEMORY, problem_kind::no_memory);
        output_file output;
        output.way = output_way::direct;
        output.name = name.c_str();
        // The memory file lives as long as one descriptor to it is open, so the one kept here
        // still reaches the bytes after the writer has closed its own.
        output.fd = dup(memory);  // the writer closes its own
        velumir_status status = output.fd < 0 ? fail(VELUMIR_NO_MEMORY, problem_kind::no_memory)
                                              : status_of(kind->write(run_of(parts, *kind, name.c_str()), output,
                                                                      no_progress));
        auto made = std::make_unique<velumir_bytes>();
        if (status == VELUMIR_OK && !read_back(memory, made->data)) status = fail(VELUMIR_NO_MEMORY, problem_kind::no_memory);
        close(memory);
        // The caller's pointer is set only on success; on failure it keeps its value and the bytes
        // are dropped with made. The caller frees them with velumir_bytes_free.
        if (status == VELUMIR_OK) *bytes = made.release();
        return status;
    });
}

velumir_status velumir_animation_frames(const velumir_animation* animation, const velumir_table* table,
                                        velumir_bytes** frames) {
    return guarded([&] {
        if (animation == nullptr) return nothing_given("animation");
        if (table == nullptr) return nothing_given("table");
        if (frames == nullptr) return nothing_given("place for the frames");
        // The kind is fixed with still off, whatever the animation's own still setting is. It is a
        // folder kind, but the null name given to prepare keeps a folder from being made.
        const output_kind& kind = *output_kind_of("frames/", false);
        animation_parts parts;
        if (const velumir_status prepared = prepare(*animation, *table, kind, nullptr, parts); prepared != VELUMIR_OK) {
            return prepared;
        }
        const preview_run run = run_of(parts, kind, "frames/");
        moving_picture moving = first_frame(run);
        auto made = std::make_unique<velumir_bytes>();
        // Three bytes a pixel, with each factor widened first so that the product is not worked
        // out in int. At zoom 2 and 10 frames this is 120 * TABLE_WIDTH * TABLE_HEIGHT bytes.
        made->data.reserve(static_cast<size_t>(run.width) * static_cast<size_t>(run.height) * 3 *
                           static_cast<size_t>(parts.sequence.total));
        while (moving.frames_done < parts.sequence.total) {
            // The picture is moved on before it is taken, so the untouched start is not among the
            // frames. The loop relies on advance to raise frames_done.
            advance(parts.sequence, moving, no_progress);
            const std::vector<uint8_t> pixels = rgb_frame(moving, parts.settings.zoom, parts.settings.order);
            made->data.insert(made->data.end(), pixels.begin(), pixels.end());
        }
        *frames = made.release();
        return VELUMIR_OK;
    });
}

// The pointer is into the handle's own buffer and ends with velumir_bytes_free. For empty data it
// may or may not be null, so go by the size.
const unsigned char* velumir_bytes_data(const velumir_bytes* bytes) {
    return bytes != nullptr ? bytes->data.data() : nullptr;
}

size_t velumir_bytes_size(const velumir_bytes* bytes) { return bytes != nullptr ? bytes->data.size() : 0; }

void velumir_bytes_free(velumir_bytes* bytes) { delete bytes; }

}  // extern "C"
