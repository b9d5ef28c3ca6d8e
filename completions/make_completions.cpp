// Writes the bash and zsh completions of every program with option rows
// into FOLDER/bash/NAME and FOLDER/zsh/_NAME.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "completion_scripts.hpp"
#include "option_tables.hpp"

namespace {

bool write_text(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // buffered bytes that fail only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_completions FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The empty part makes FOLDER itself, which must exist before its subfolders. mkdir's result
    // is not needed: it also fails for a folder already there, and a missing one shows when
    // write_text cannot open its file.
    for (const char* part : {"", "/bash", "/zsh"}) mkdir((folder + part).c_str(), 0755);
    // An entry with a null program ends the table.
    for (const option_table_entry* entry = OPTION_TABLES; entry->program != nullptr; ++entry) {
        const program_options& options = entry->options();
        if (!write_text(folder + "/bash/" + entry->program, bash_completion(options)) ||
            !write_text(folder + "/zsh/_" + entry->program, zsh_completion(options))) {
            std::fprintf(stderr, "make_completions: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
