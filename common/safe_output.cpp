#include "safe_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <cstdio>
#include <cstring>

namespace {

// The temporary file to remove should the run be interrupted. Written only
// with the interrupt signals blocked, read by the handler.
char pending_temporary[PATH_MAX];
volatile sig_atomic_t temporary_pending = 0;

void remove_pending_and_end(int signal_number) {
    if (temporary_pending) unlink(pending_temporary);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

bool copy_path(char* to, const char* from) {
    const size_t length = std::strlen(from);
    if (length >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(to, from, length + 1);
    return true;
}

// Follows symbolic links from name to the file that would be replaced; a
// relative link is read from the link's own directory.
bool resolve_links(const char* name, char* target) {
    if (!copy_path(target, name)) return false;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(target, link, sizeof link - 1);
        if (length < 0) return true;
        link[length] = '\0';
        if (link[0] == '/') {
            if (!copy_path(target, link)) return false;
            continue;
        }
        char* slash = std::strrchr(target, '/');
        const size_t directory = slash != nullptr ? static_cast<size_t>(slash - target) + 1 : 0;
        if (directory + static_cast<size_t>(length) >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + directory, link, static_cast<size_t>(length) + 1);
    }
    errno = ELOOP;
    return false;
}

// "<directory>/.<name>.XXXXXX" beside the target.
bool temporary_pattern(const char* target, char* pattern) {
    const char* slash = std::strrchr(target, '/');
    const size_t directory = slash != nullptr ? static_cast<size_t>(slash - target) + 1 : 0;
    const int written = std::snprintf(pattern, PATH_MAX, "%.*s.%s.XXXXXX", static_cast<int>(directory), target,
                                      target + directory);
    return written > 0 && written < PATH_MAX;
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool open_directly(output_file& output) {
    output.direct = true;
    output.temporary[0] = '\0';
    output.fd = open(output.target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return output.fd >= 0;
}

}  // namespace

void prepare_output_signals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = remove_pending_and_end;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by whoever started the run stays ignored.
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

bool create_output(output_file& output, const char* name) {
    output.fd = -1;
    output.direct = false;
    output.temporary[0] = '\0';
    if (!resolve_links(name, output.target)) return false;

    struct stat existing {};
    const bool exists = stat(output.target, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return open_directly(output);
    // A file the user may not write stays refused, as opening it would be:
    // renaming over it would go round its permissions.
    if (exists && access(output.target, W_OK) != 0) return false;

    char pattern[PATH_MAX];
    if (!temporary_pattern(output.target, pattern)) return open_directly(output);
    const sigset_t interrupts = interrupt_signals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
    const int fd = mkostemp(pattern, O_CLOEXEC);
    if (fd >= 0) {
        std::memcpy(pending_temporary, pattern, std::strlen(pattern) + 1);
        temporary_pending = 1;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        // No file can be made beside the target: an existing file is then
        // written in place; a new one fails as it would have anyway.
        return open_directly(output);
    }
    std::memcpy(output.temporary, pattern, std::strlen(pattern) + 1);
    output.fd = fd;
    if (exists) {
        // The owner first: changing it may clear set-id bits.
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only the superuser may give a file away; the bits still follow.
        }
        fchmod(fd, existing.st_mode & 07777);
    } else {
        fchmod(fd, new_file_mode());
    }
    return true;
}

bool finish_output(output_file& output, bool complete) {
    output.fd = -1;
    if (output.direct) return complete;
    const sigset_t interrupts = interrupt_signals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
    const bool placed = complete && rename(output.temporary, output.target) == 0;
    if (!placed) unlink(output.temporary);
    temporary_pending = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    output.temporary[0] = '\0';
    return placed;
}

bool write_all(int fd, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(fd, next + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

bool close_and_finish_output(output_file& output, bool complete) {
    const bool closed = output.fd >= 0 && close(output.fd) == 0;
    return finish_output(output, complete && closed);
}

bool names_an_open_file(const char* name, const int* fds, int count) {
    struct stat target {};
    if (stat(name, &target) != 0) return false;  // not there yet: nothing to overwrite
    for (int i = 0; i < count; ++i) {
        struct stat source {};
        if (fds[i] >= 0 && fstat(fds[i], &source) == 0 && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}
