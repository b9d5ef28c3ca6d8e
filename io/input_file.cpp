#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "path_walk.hpp"

namespace {

// The descriptor of standard input as the run was handed it, read from
// where it stands. Opened again by name, the kernel would refuse a socket
// and a file that the caller opened but this user may not read, and would
// start a file from its first byte.
int standard_input_descriptor() {
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
        const int reason = S_ISDIR(opened.st_mode) ? EISDIR : errno;
        close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

}  // namespace

int open_input(const char* name, int extra_flags) {
    if (std::strcmp(name, "/dev/stdin") == 0) return standard_input_descriptor();
    target_file target;
    if (!find_target(name, target)) return -1;
    if (!target.exists) {
        close(target.folder);
        errno = ENOENT;
        return -1;
    }
    if (S_ISDIR(target.status.st_mode)) {
        close(target.folder);
        errno = EISDIR;
        return -1;
    }
    // The walk followed every link but the kernel's own.
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (target.by_kernel ? 0 : O_NOFOLLOW) | extra_flags;
    const int fd = openat(target.folder, target.name, flags);
    close_keeping_errno(target.folder);
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
        const int reason = S_ISDIR(opened.st_mode) ? EISDIR : errno;
        close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

FILE* open_input_stream(const char* name) {
    const int fd = open_input(name);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (file == nullptr) close_keeping_errno(fd);
    return file;
}
