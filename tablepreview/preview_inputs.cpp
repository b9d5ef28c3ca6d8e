/*
 * Takes in what a run reads, and keeps enough about it to tell whether an output would overwrite
 * it. Tables are read whole and leave a file_identity in preview_inputs; pictures stay open there,
 * and input_identities asks their descriptors. The output checks compare a path with that list, so
 * they belong after the reading and opening, and before close_inputs, which drops the pictures.
 * Failures come back as problem values that carry the name as the user gave it, not /dev/stdin.
 * The last part finds or makes the folder for an animation's frames.
 */
#include "preview_inputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "input_file.hpp"
#include "path_walk.hpp"
#include "standard_streams.hpp"
#include "start_pictures.hpp"

namespace {

// The file a name opens: "-" is standard input.
const char* file_of(const char* name) { return names_standard_stream(name) ? "/dev/stdin" : name; }

// Standard input on a terminal would wait for bytes typed in: refused.
problem terminal_input(const char* role, const char* name) {
    // isatty gives 0 for a pipe and for a redirected file, so those pass and a terminal is held
    // back.
    if (!names_standard_stream(name) || isatty(STDIN_FILENO) == 0) return no_problem();
    return file_problem(problem_kind::preview_input_terminal, role, name);
}

}  // namespace

problem table_read_problem(whole_table_read read, const char* name) {
    switch (read) {
        case whole_table_read::ok:
        case whole_table_read::long_file:
        case whole_table_read::word: return no_problem();
        case whole_table_read::cannot_open: return file_problem(problem_kind::cannot_open, "table file", name);
        case whole_table_read::failed:
        case whole_table_read::short_file: break;
    }
    // Reached by a failed read and by a short file alike. The switch has no default, so a compiler
    // that warns about unhandled values can point out a new one.
    return file_problem(problem_kind::premature_end, "table file", name);
}

problem read_sequence_table(const char* name, table_entries& table, preview_inputs& inputs) {
    // Checked before the read, which would otherwise block; after this refusal inputs.tables has
    // gained nothing.
    if (problem found = terminal_input("table file", name)) return found;
    size_t bytes = 0;
    file_identity identity{};
    const whole_table_read read = read_whole_table(file_of(name), table, bytes, identity);
    // A table file that is short is a file all the same: the output must
    // not replace it. A word names no file.
    if (read != whole_table_read::cannot_open && read != whole_table_read::word) inputs.tables.push_back(identity);
    return table_read_problem(read, name);
}

problem open_start_pictures(const preview_settings& settings, bool used, preview_inputs& inputs) {
    if (settings.start_picture != nullptr) {
        if (problem found = terminal_input("start picture", settings.start_picture); found && used) return found;
        inputs.start = open_input_stream(file_of(settings.start_picture));
        if (inputs.start == nullptr && used) {
            // errno is still what open_input_stream left, as no call comes between; one put in
            // before this line could lose the EISDIR that picks the folder message.
            const problem_kind kind = errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open;
            return file_problem(kind, "start picture", settings.start_picture);
        }
    }
    // An overridden "-" is not read: standard input may be the run's table.
    for (const char* name : settings.earlier_pictures) {
        if (names_standard_stream(name)) continue;
        // A picture that cannot be opened is passed over without a message.
        if (FILE* file = open_input_stream(name); file != nullptr) inputs.earlier.push_back(file);
    }
    return no_problem();
}

// Needs open_start_pictures to have run first. cells is assigned only on success; after a refusal
// it still holds what it held before.
problem read_start_cells(const preview_settings& settings, const preview_inputs& inputs, row_order order, bool colour,
                         start_cells& cells) {
    start_picture picture;
    picture.colour = colour;
    picture.fitting = settings.fitting;
    problem found = read_start_picture_file(inputs.start, order, picture);
    if (found) {
        // The reader is handed a stream and no name, so the role and the file are filled in here
        // for the message.
        found.role = "start picture";
        found.file = settings.start_picture;
        return found;
    }
    cells = std::move(picture.cells);
    return no_problem();
}

// Works on copies of both lists, so inputs stays as it was. A picture whose descriptor cannot be
// identified is left out. Asking the descriptor and not the name gives the file that was really
// opened, even if the path has since come to mean another.
std::vector<file_identity> input_identities(const preview_inputs& inputs) {
    std::vector<file_identity> files = inputs.tables;
    std::vector<FILE*> pictures = inputs.earlier;
    if (inputs.start != nullptr) pictures.push_back(inputs.start);
    for (FILE* file : pictures) {
        file_identity identity{};
        if (identify_open_file(fileno(file), identity)) files.push_back(identity);
    }
    return files;
}

problem output_replaces_input(const char* name, const preview_inputs& inputs) {
    const std::vector<file_identity> files = input_identities(inputs);
    if (!names_one_of_files(name, files.data(), static_cast<int>(files.size()))) return no_problem();
    return file_problem(problem_kind::would_overwrite_input, nullptr, name);
}

// folder must already end in a slash, as none is added. The width comes from frames, not from
// frame, so the names of a run are equally long: frame 7 of 64 is frame-0007.png, frame 7 of 12000
// is frame-00007.png.
std::string frame_file_name(const std::string& folder, long frame, long frames) {
    const int digits = std::max(4, static_cast<int>(std::to_string(frames).size()));
    char number[32];
    std::snprintf(number, sizeof number, "%0*ld", digits, frame);
    return folder + "frame-" + number + ".png";
}

// The names checked are the names written only if the writer calls frame_file_name with the same
// frames, since another count can change the digits. The first clash ends the loop.
problem frames_replace_input(const char* folder, long frames, const preview_inputs& inputs) {
    for (long frame = 1; frame <= frames; ++frame) {
        if (problem found = output_replaces_input(frame_file_name(folder, frame, frames).c_str(), inputs)) return found;
    }
    return no_problem();
}

namespace {

// Whether the folder is there, or could be made: its last component found
// by the walk and made in the folder that holds it.
bool folder_is_there(const char* folder) {
    // Trailing slashes go, so that the walk has a last component to look for: out// becomes out.
    // One character is left in any case, so // ends as /, which is there already.
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (name == "/") return true;
    target_file target;
    if (!find_target(name.c_str(), target)) {
        // "dir/.." and the like: no entry to make, a folder or none.
        if (errno != EISDIR) return false;
        const int at = open_folder_at(AT_FDCWD, name.c_str());
        close_keeping_errno(at);
        return at >= 0;
    }
    // An entry that exists but is no folder leaves this false and is not touched.
    bool there = target.exists && S_ISDIR(target.status.st_mode);
    if (!target.exists) {
        struct stat status {};
        // The folder is made relative to the descriptor the walk opened, and the umask trims 0777.
        // EEXIST means an entry turned up after the walk found none; it still counts if it is a
        // folder, links followed.
        there = mkdirat(target.folder, target.name, 0777) == 0 ||
                (errno == EEXIST && fstatat(target.folder, target.name, &status, 0) == 0 && S_ISDIR(status.st_mode));
    }
    close_keeping_errno(target.folder);
    return there;
}

}  // namespace

problem make_frame_folder(const char* folder) {
    if (folder_is_there(folder)) return no_problem();
    return file_problem(problem_kind::preview_folder_unusable, nullptr, folder);
}

// A second call does nothing, as the pointer is null and the list empty by then. tables stays,
// since it holds identities and no open files.
void close_inputs(preview_inputs& inputs) {
    if (inputs.start != nullptr) std::fclose(inputs.start);
    inputs.start = nullptr;
    for (FILE* file : inputs.earlier) std::fclose(file);
    inputs.earlier.clear();
}
