// Runs one of the suite's programs as a child process and captures what it
// prints, so that tests can check every byte of standard output, that
// nothing goes to standard error, the exit status and the files left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct program_run {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    int signal = 0;   // the signal that ended the child, if one did
    std::string output;
    std::string errors;  // standard error: empty unless the run put data on standard output
};

enum class stdout_kind {
    captured,     // a pipe that the harness reads
    closed,       // descriptor 1 closed when the program starts
    broken_pipe,  // a pipe whose reading end is already closed
    file,         // opened on stdout_path for writing (for example /dev/full)
};

struct run_options {
    std::string argv0;                // empty: the program's path
    long long file_size_limit = -1;   // RLIMIT_FSIZE for the child
    bool ignore_sigxfsz = false;      // the child starts with SIGXFSZ ignored
    std::string working_directory;    // empty: the test's own
    stdout_kind out = stdout_kind::captured;
    std::string stdout_path;          // for stdout_kind::file
    bool close_stdin_and_stderr = false;
    int stdin_fd = -1;                // the child's standard input: this descriptor (the parent keeps it)
    bool as_nobody = false;           // when the tests run as root: the child runs as user nobody
    std::vector<gid_t> groups;        // as_nobody: its supplementary groups (none by default)
    std::string temporary_directory;  // TMPDIR for the child; empty: the test's own
    // The run puts data on standard output ("-", --json), so its messages
    // go to standard error; otherwise standard error must stay empty.
    bool messages_on_standard_error = false;
    // Called in the parent once the child runs, before its output is read;
    // for example to feed a FIFO or to send a signal.
    std::function<void(pid_t)> while_running;
};

// The child starts with the default signal dispositions and an empty signal
// mask, whatever the test process has.
program_run run_program(const std::string& path, const std::vector<std::string>& arguments,
                        const run_options& options = {});

// The rows of a table of cases that need root (another user, chown, mounts),
// when the tests run as someone else: each such row is noted instead of run,
// and the test, once its other rows have run, ends skipped with their names:
//     if (c.needs_root && !root.lets_run(c.name)) continue;
//     ...
//     if (root.skipped()) GTEST_SKIP() << root.reason();
struct rows_needing_root {
    std::vector<std::string> rows;
    // True as root; otherwise notes the row and says false.
    bool lets_run(const std::string& row);
    bool skipped() const { return !rows.empty(); }
    // "needs root: " and the rows' names.
    std::string reason() const;
};

// A fresh empty directory under the system's temporary directory, removed
// when the object goes.
struct scratch_directory {
    std::filesystem::path path;
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
    // The names in the directory, sorted: what a run left behind.
    std::vector<std::string> names() const;
};

// Copies the file `name` of dir into folders `depth` deep, each of a
// 200-byte name, a folder at a time (no call takes a path that long); the
// copy's whole path.
std::string copy_deep(const scratch_directory& dir, const std::string& name, int depth);

std::vector<uint8_t> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Decodes a table file's bytes, two per entry, low byte first.
std::vector<uint16_t> decode_table_bytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> table_bytes(const std::vector<uint16_t>& entries);

// Every program's message for a failed write, after the progress line.
inline const std::string WRITE_ERROR = "\n*** Error while writing to output file (disk full?)\n";

// text with every `what` replaced by `with`.
std::string replaced(std::string text, const std::string& what, const std::string& with);

// The words of a command line written with bare file names, as a run in
// `dir` takes them: a word that is no switch becomes dir/word, and so does
// the name glued to a switch whose letter is in `file_switches` ("-iNAME"
// with "i"); other switches stay as they are, and so does a word written
// with a leading '=' (an operation such as "=then"), without the '='.
std::vector<std::string> paths_in(const scratch_directory& dir, const std::vector<std::string>& words,
                                  const std::string& file_switches = "");

// The first `rows` progress lines, "<word> line N of 204...\r" each.
std::string progress_lines(const std::string& word, int rows);
// "Done." and the 26 spaces that blank the last progress line.
std::string done_line();
// What a generator prints for a complete run after its announce line.
std::string generating_lines_and_done();
