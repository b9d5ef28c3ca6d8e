#include "run_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

program_run run_program(const std::string& path, const std::vector<std::string>& arguments,
                        const run_options& options) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> words;
    words.push_back(options.argv0.empty() ? path : options.argv0);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
        if (options.file_size_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    program_run run;
    char buffer[65536];
    ssize_t got;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return run;
}

scratch_directory::scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tables-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint16_t> table_entries(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> entries;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        entries.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return entries;
}

std::vector<uint8_t> table_bytes(const std::vector<uint16_t>& entries) {
    std::vector<uint8_t> bytes;
    for (uint16_t entry : entries) {
        bytes.push_back(static_cast<uint8_t>(entry & 0xFF));
        bytes.push_back(static_cast<uint8_t>(entry >> 8));
    }
    return bytes;
}

std::string progress_lines(const std::string& word, int rows) {
    std::string text;
    for (int row = 1; row <= rows; ++row) text += word + " line " + std::to_string(row) + " of 204...\r";
    return text;
}

std::string done_line() { return "Done." + std::string(26, ' ') + "\n"; }

std::string generating_lines_and_done() { return progress_lines("Generating", 204) + done_line(); }
