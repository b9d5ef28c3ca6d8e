#include "flow_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "input_file.hpp"
#include "standard_streams.hpp"

namespace {

// Why an input could not be opened.
problem input_problem(const char* role, const std::string& name, int error) {
    return file_problem(error == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open, role, name, error);
}

// Copies everything of `from` into `to`; false (errno set) when reading or
// writing failed.
bool copy_all(int from, int to) {
    char buffer[65536];
    while (true) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = write(to, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno != EINTR) return false;
            if (written > 0) done += written;
        }
    }
}

// Standard input, which is a pipe (or a device), kept whole in an unnamed
// file of $TMPDIR (or /tmp), which the descriptor alone holds.
problem keep_standard_input(const char* role, input_file& input) {
    const char* from_environment = std::getenv("TMPDIR");
    const bool named = from_environment != nullptr && from_environment[0] != '\0';
    const char* folder = named ? from_environment : "/tmp";
    const int kept = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (kept >= 0 && copy_all(STDIN_FILENO, kept)) {
        input.fd = kept;
        return no_problem();
    }
    problem found = file_problem(problem_kind::flow_standard_input_unkept, role, "-", errno);
    found.other = folder;
    found.detail = named ? " ($TMPDIR)" : "";
    if (kept >= 0) close(kept);
    return found;
}

}  // namespace

problem open_flow_input(const char* role, const std::string& name, bool read_twice, input_file& input) {
    if (names_standard_stream(name.c_str())) {
        if (isatty(STDIN_FILENO) != 0) return file_problem(problem_kind::flow_input_terminal, role, name);
        struct stat status {};
        // A file given as standard input (< clip.mp4) is read as the file.
        if (!read_twice || (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode))) {
            input.fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
            return input.fd >= 0 ? no_problem() : input_problem(role, name, errno);
        }
        return keep_standard_input(role, input);
    }
    // Without waiting: a FIFO nobody writes would hold the run at its open.
    // Reads wait as usual.
    input.fd = open_input(name.c_str(), O_NONBLOCK);
    if (input.fd < 0) return input_problem(role, name, errno);
    const int flags = fcntl(input.fd, F_GETFL);
    if (flags >= 0) fcntl(input.fd, F_SETFL, flags & ~O_NONBLOCK);
    return no_problem();
}
