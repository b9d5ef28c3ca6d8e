#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "path_walk.hpp"

int open_input(const char* name, int extra_flags) {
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
    if (file == nullptr) close_keeping_errno(fd);
    return file;
}
