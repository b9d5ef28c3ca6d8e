#include "preview_inputs.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "input_file.hpp"
#include "start_pictures.hpp"

problem table_read_problem(whole_table_read read, const char* name) {
    switch (read) {
        case whole_table_read::ok:
        case whole_table_read::long_file:
        case whole_table_read::word: return no_problem();
        case whole_table_read::cannot_open: return file_problem(problem_kind::cannot_open, "table file", name);
        case whole_table_read::failed:
        case whole_table_read::short_file: break;
    }
    return file_problem(problem_kind::premature_end, "table file", name);
}

problem read_sequence_table(const char* name, table_entries& table, preview_inputs& inputs) {
    size_t bytes = 0;
    file_identity identity{};
    const whole_table_read read = read_whole_table(name, table, bytes, identity);
    // A table file that is short is a file all the same: the output must
    // not replace it. A word names no file.
    if (read != whole_table_read::cannot_open && read != whole_table_read::word) inputs.tables.push_back(identity);
    return table_read_problem(read, name);
}

problem open_start_pictures(const preview_settings& settings, bool used, preview_inputs& inputs) {
    if (settings.start_picture != nullptr) {
        inputs.start = open_input_stream(settings.start_picture);
        if (inputs.start == nullptr && used) {
            const problem_kind kind = errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open;
            return file_problem(kind, "start picture", settings.start_picture);
        }
    }
    for (const char* name : settings.earlier_pictures) {
        if (FILE* file = open_input_stream(name); file != nullptr) inputs.earlier.push_back(file);
    }
    return no_problem();
}

problem read_start_cells(const preview_settings& settings, const preview_inputs& inputs, row_order order, bool colour,
                         start_cells& cells) {
    start_picture picture;
    picture.colour = colour;
    problem found = read_start_picture_file(inputs.start, order, picture);
    if (found) {
        found.role = "start picture";
        found.file = settings.start_picture;
        return found;
    }
    cells = std::move(picture.cells);
    return no_problem();
}

problem output_replaces_input(const char* name, const preview_inputs& inputs) {
    std::vector<file_identity> files = inputs.tables;
    std::vector<FILE*> pictures = inputs.earlier;
    if (inputs.start != nullptr) pictures.push_back(inputs.start);
    for (FILE* file : pictures) {
        file_identity identity{};
        if (identify_open_file(fileno(file), identity)) files.push_back(identity);
    }
    if (!names_one_of_files(name, files.data(), static_cast<int>(files.size()))) return no_problem();
    return file_problem(problem_kind::would_overwrite_input, nullptr, name);
}

problem make_frame_folder(const char* folder) {
    if (mkdir(folder, 0777) == 0) return no_problem();
    struct stat status {};
    if (errno == EEXIST && stat(folder, &status) == 0 && S_ISDIR(status.st_mode)) return no_problem();
    return file_problem(problem_kind::preview_folder_unusable, nullptr, folder);
}

void close_inputs(preview_inputs& inputs) {
    if (inputs.start != nullptr) std::fclose(inputs.start);
    inputs.start = nullptr;
    for (FILE* file : inputs.earlier) std::fclose(file);
    inputs.earlier.clear();
}
