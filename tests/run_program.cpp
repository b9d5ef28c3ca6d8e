/*
 * Runs a program in a forked child with chosen streams, identity, limits and environment, and
 * hands back what it printed and how it ended. run_program makes the pipes, argument words and
 * environment before the fork, prepare_child sets up the child just before exec, and read_both
 * drains the pipes before the child is waited for. Programs run as nobody go through a copy shared
 * by later runs in the same test process. The remaining helpers make scratch directories, read and
 * write table bytes, rewrite command words and build the progress text that tests compare with.
 */
#include "run_program.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace {

// Copies of the programs that user nobody can run. A clone in a folder only
// its owner may enter (as mktemp -d makes them) keeps the build's programs
// out of nobody's reach, so a run as nobody takes a copy: the program and
// the modules beside it (tablepreview loads its video module from its own
// folder), in a folder under the system's temporary directory that everyone
// may enter. Made once per program and test process, removed at its end.
class programs_for_nobody {
public:
    // An empty folder_ means no copy was ever asked for. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    ~programs_for_nobody() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Each program gets its own numbered subfolder, the first "0", the next "1", so modules of the
    // same name from different build folders cannot collide. The returned reference stays valid as
    // more copies are added, because a map does not move its elements.
    const std::string& copy_of(const std::string& path) {
        const auto found = copies_.find(path);
        if (found != copies_.end()) return found->second;
        const std::filesystem::path program(path);
        const std::filesystem::path place = make_folder() / std::to_string(copies_.size());
        std::filesystem::create_directory(place);
        // The mode given at creation is cut down by the umask, so it is set again explicitly.
        std::filesystem::permissions(place, std::filesystem::perms(0755));
        for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
            const bool beside = entry.path().extension() == ".so" && entry.is_regular_file();
            if (entry.path() != program && !beside) continue;
            const std::filesystem::path copy = place / entry.path().filename();
            std::filesystem::copy_file(entry.path(), copy);
            std::filesystem::permissions(copy, std::filesystem::perms(0755));
        }
        // The loop copies only what it finds in the folder, so a missing program shows up here and
        // not as a failed exec in the child.
        if (!std::filesystem::exists(place / program.filename())) throw std::runtime_error("no program " + path);
        return copies_.emplace(path, (place / program.filename()).string()).first->second;
    }

private:
    const std::filesystem::path& make_folder() {
        if (!folder_.empty()) return folder_;
        // mkdtemp writes the chosen name over the X's in place and makes the folder with mode
        // 0700, which is why it is opened to everyone afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tables-programs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
        return folder_;
    }
    std::filesystem::path folder_;
    std::map<std::string, std::string> copies_;
};

// In the child, between fork and exec: only async-signal-safe calls.
void prepare_child(const run_options& options, int out_pipe, int error_pipe, int broken_pipe) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    // Exec resets caught signals but keeps ignored ones, so each is set to its default here. The
    // calls for SIGKILL and SIGSTOP fail, which does not matter.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    dup2(error_pipe, STDERR_FILENO);
    switch (options.out) {
        case stdout_kind::captured:
            dup2(out_pipe, STDOUT_FILENO);
            break;
        case stdout_kind::closed:
            close(STDOUT_FILENO);
            break;
        case stdout_kind::broken_pipe:
            dup2(broken_pipe, STDOUT_FILENO);
            break;
        case stdout_kind::file: {
            // Without O_CREAT the file must already exist. Setup failures end the child with their
            // own statuses: 123 standard input, 124 identity, 125 this file, 126 working
            // directory, and 127 for a failed exec.
            const int fd = open(options.stdout_path.c_str(), O_WRONLY);
            if (fd < 0) _exit(125);
            dup2(fd, STDOUT_FILENO);
            close(fd);
            break;
        }
    }
    if (options.stdin_fd >= 0 && dup2(options.stdin_fd, STDIN_FILENO) < 0) _exit(123);
    if (options.close_stdin_and_stderr) {
        close(STDIN_FILENO);
        close(STDERR_FILENO);
    }
    // Done while the child still has the test's own rights, so the working directory may be one
    // that nobody could not enter by its path.
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    // Only the groups asked for: none of the test's own (root's) stay.
    if (options.as_nobody && geteuid() == 0 &&
        (setgroups(options.groups.size(), options.groups.data()) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        // The order of the three calls matters: groups and group id go first, since after setuid
        // the child no longer has the right to change them.
        _exit(124);
    }
    // Must come after the loop that restores the defaults, which would undo it; the ignored state
    // then survives exec.
    if (options.ignore_sigxfsz) signal(SIGXFSZ, SIG_IGN);
    if (options.file_size_limit >= 0) {
        // Soft and hard limit are equal, so an unprivileged program cannot raise it again. A limit
        // of 0 is a real limit; only a negative value means none.
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// Reads both pipes to their ends, whichever the child fills first.
void read_both(int out_fd, int error_fd, program_run& run) {
    // Both pipes are watched together because a child blocked on one full pipe would never close
    // the other.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {error_fd, POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    int open_ends = 2;
    char buffer[65536];
    while (open_ends > 0) {
        // A poll interrupted by a signal is simply tried again.
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe drops out while the other
                // is still read.
                fds[i].fd = -1;
                --open_ends;
            }
        }
    }
}

}  // namespace

program_run run_program(const std::string& path, const std::vector<std::string>& arguments,
                        const run_options& options) {
    int out_ends[2], error_ends[2], broken_ends[2];
    if (pipe(out_ends) != 0 || pipe(error_ends) != 0 || pipe(broken_ends) != 0) throw std::runtime_error("pipe failed");
    // Closed before the fork so that the child does not inherit a reading end either; otherwise
    // its writes would succeed until the pipe filled.
    close(broken_ends[0]);  // nobody will ever read this one
    std::vector<std::string> words;
    words.push_back(options.argv0.empty() ? path : options.argv0);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete by now: growing it
    // later could move them.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // An inherited TMPDIR is left out when the run sets its own, so the child sees just one.
        if (options.temporary_directory.empty() || std::string(*variable).rfind("TMPDIR=", 0) != 0) {
            variables.push_back(*variable);
        }
    }
    if (!options.temporary_directory.empty()) variables.push_back("TMPDIR=" + options.temporary_directory);
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    // Run as nobody, the program is a copy that nobody can reach; its first
    // word stays the program's own path, so that what it prints is the same.
    static programs_for_nobody copies;
    const bool as_nobody = options.as_nobody && geteuid() == 0;
    // The copy is made before the fork, since it allocates and throws, which the child must not
    // do.
    const std::string& program = as_nobody ? copies.copy_of(path) : path;

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        prepare_child(options, out_ends[1], error_ends[1], broken_ends[1]);
        close(out_ends[0]);
        close(error_ends[0]);
        for (int fd : {out_ends[1], error_ends[1], broken_ends[1]}) {
            // A descriptor numbered 0 to 2 is spared, because it may now be one of the child's
            // standard streams.
            if (fd > STDERR_FILENO) close(fd);
        }
        execve(program.c_str(), argv.data(), environment.data());
        // _exit skips the destructors of static objects, so a failed exec does not remove the
        // parent's copies.
        _exit(127);
    }
    // The parent must give up its writing ends, or read_both would never see the end of either
    // pipe.
    close(out_ends[1]);
    close(error_ends[1]);
    close(broken_ends[1]);
    // Nothing is read until this returns, so it must not wait for a child that may have filled a
    // pipe.
    if (options.while_running) options.while_running(child);
    program_run run;
    read_both(out_ends[0], error_ends[0], run);
    int wait_status = 0;
    // Waiting comes after reading, since a child stuck on a full pipe would never exit. A child
    // killed by SIGKILL gives status -1 and signal 9.
    waitpid(child, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    // Every message goes to standard output, unless data does.
    if (!options.messages_on_standard_error) {
        EXPECT_EQ(run.errors, "") << path << " wrote to standard error";
    }
    return run;
}

bool rows_needing_root::lets_run(const std::string& row) {
    if (geteuid() == 0) return true;
    rows.push_back(row);
    return false;
}

std::string rows_needing_root::reason() const {
    std::string text = "needs root: ";
    for (size_t i = 0; i < rows.size(); ++i) text += (i == 0 ? "" : "; ") + rows[i];
    return text;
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

std::vector<std::string> scratch_directory::names() const {
    std::vector<std::string> found;
    // The iterator gives names in no fixed order and does not enter subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(path)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint16_t> decode_table_bytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> entries;
    // The bytes 34 12 (hexadecimal) give the entry 0x1234. An odd last byte is dropped.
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

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so replacing "a" with "aa" ends. `what` must not
    // be empty, as an empty string is found at every position.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// With "i" in file_switches, "-iA" becomes "-i" and dir/A, while a bare "-i" or "-" stays as it is
// and "=then" becomes "then".
std::vector<std::string> paths_in(const scratch_directory& dir, const std::vector<std::string>& words,
                                  const std::string& file_switches) {
    std::vector<std::string> result;
    for (const std::string& word : words) {
        if (!word.empty() && word[0] == '=') {
            result.push_back(word.substr(1));
        } else if (word.empty() || word[0] != '-') {
            result.push_back(dir.file(word));
        } else if (word.size() > 2 && file_switches.find(word[1]) != std::string::npos) {
            result.push_back(word.substr(0, 2) + dir.file(word.substr(2)));
        } else {
            result.push_back(word);
        }
    }
    return result;
}

std::string progress_lines(const std::string& word, int rows) {
    std::string text;
    for (int row = 1; row <= rows; ++row) text += word + " line " + std::to_string(row) + " of 204...\r";
    return text;
}

std::string done_line() { return "Done." + std::string(26, ' ') + "\n"; }

std::string generating_lines_and_done() { return progress_lines("Generating", 204) + done_line(); }

std::string copy_deep(const scratch_directory& dir, const std::string& name, int depth) {
    const std::vector<uint8_t> bytes = read_file_bytes(dir.file(name));
    const std::string part(200, 'd');
    int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = dir.path.string();
    for (int i = 0; i < depth && folder >= 0; ++i) {
        mkdirat(folder, part.c_str(), 0755);
        // Each step is relative to the folder just opened, so only one short name is passed at a
        // time. At depth 25 the names and slashes alone add 5025 bytes, beyond Linux's limit of
        // 4096 for a path.
        const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
        path += "/" + part;
    }
    // A folder that could not be opened leaves -1, which ends the loop early and is reported by
    // the check below.
    const int fd = folder >= 0 ? openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    EXPECT_GE(fd, 0) << "a copy of " << name << " " << depth << " folders deep";
    if (fd >= 0) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    if (folder >= 0) close(folder);
    return path + "/" + name;
}
