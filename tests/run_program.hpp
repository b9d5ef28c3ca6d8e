// Runs one of the suite's programs as a child process and captures what it
// prints, so that tests can check every byte of standard output and the exit
// status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct program_run {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    std::string output;
};

struct run_options {
    std::string argv0;                // empty: the program's path
    long long file_size_limit = -1;   // RLIMIT_FSIZE for the child, with SIGXFSZ ignored
    std::string working_directory;    // empty: the test's own
};

program_run run_program(const std::string& path, const std::vector<std::string>& arguments,
                        const run_options& options = {});

// A fresh empty directory under the system's temporary directory, removed
// when the object goes.
struct scratch_directory {
    std::filesystem::path path;
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::vector<uint8_t> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Decodes a table file's bytes, two per entry, low byte first.
std::vector<uint16_t> table_entries(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> table_bytes(const std::vector<uint16_t>& entries);

// The first `rows` progress lines, "<word> line N of 204...\r" each.
std::string progress_lines(const std::string& word, int rows);
// "Done." and the 26 spaces that blank the last progress line.
std::string done_line();
// What a generator prints for a complete run after its announce line.
std::string generating_lines_and_done();
