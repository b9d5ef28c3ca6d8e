#include "path_walk.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

bool copy_component(const char* text, size_t length, char* name) {
    if (length > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(name, text, length);
    name[length] = '\0';
    return true;
}


// The kernel's rule for the links it protects, applied whatever its setting:
// a link in a sticky world-writable folder is followed only when the caller
// or the folder's owner owns it. A link planted there by another user must
// not make a run write where that user chose.
bool may_follow_link(int folder, const struct stat& link) {
    struct stat status {};
    if (fstat(folder, &status) != 0) return false;
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    if (!shared || link.st_uid == geteuid() || link.st_uid == status.st_uid) return true;
    errno = EACCES;
    return false;
}

// The text of link `name` in `folder`, once it may be followed.
bool read_link(int folder, const char* name, const struct stat& status, char* text, int& links) {
    if (++links > MAX_LINKS) {
        errno = ELOOP;
        return false;
    }
    if (!may_follow_link(folder, status)) return false;
    const ssize_t length = readlinkat(folder, name, text, PATH_MAX - 1);
    if (length < 0) return false;
    text[length] = '\0';
    return true;
}

int open_folder_path(int start, const char* path, size_t length, int& links);
bool find_target_from(int start, const char* name, target_file& target, int links);

// True when the folder is the kernel's own /proc. Its links (a process's
// descriptors, /dev/stdin's and /dev/fd's end) are made by the kernel, not
// planted by a user, and some name no path: a pipe's reads "pipe:[1234]".
bool in_process_folder(int folder) {
    struct statfs status {};
    return fstatfs(folder, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

// The folder that entry `name` of folder `at` is, its links followed.
int open_subfolder(int at, const char* name, int& links) {
    if (std::strcmp(name, "..") == 0) return open_folder_at(at, name);
    struct stat status {};
    if (fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(status.st_mode)) return openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    char text[PATH_MAX];
    if (!read_link(at, name, status, text, links)) return -1;
    const int folder = open_folder_path(at, text, std::strlen(text), links);
    // A link of the kernel's whose text leads nowhere (a removed folder
    // still open): the kernel follows it itself.
    if (folder < 0 && in_process_folder(at)) return open_folder_at(at, name);
    return folder;
}

// The folder that the first `length` bytes of `path` name from folder
// `start`, one component at a time: every link is checked on the way, and no
// limit on the length of a whole path applies.
int open_folder_path(int start, const char* path, size_t length, int& links) {
    int folder = -1;
    if (length > 0 && path[0] == '/') {
        folder = open_folder_at(AT_FDCWD, "/");
    } else if (start == AT_FDCWD) {
        folder = open_folder_at(AT_FDCWD, ".");
    } else {
        folder = fcntl(start, F_DUPFD_CLOEXEC, 0);
    }
    size_t begin = 0;
    while (folder >= 0 && begin < length) {
        size_t end = begin;
        while (end < length && path[end] != '/') ++end;
        const size_t size = end - begin;
        if (size > 0 && !(size == 1 && path[begin] == '.')) {
            char name[NAME_MAX + 1];
            const int next = copy_component(path + begin, size, name) ? open_subfolder(folder, name, links) : -1;
            close_keeping_errno(folder);
            folder = next;
        }
        begin = end + 1;
    }
    return folder;
}

// True when the link text of a link in `folder` names no file that a walk
// can reach: "pipe:[1234]", or a removed file's path.
bool leads_nowhere(int folder, const char* text, int links) {
    target_file reached;
    if (!find_target_from(folder, text, reached, links)) return true;
    close_keeping_errno(reached.folder);
    return !reached.exists;
}

// find_target from folder `start` (AT_FDCWD: the working folder), with
// `links` links followed on the way there.
bool find_target_from(int start, const char* name, target_file& target, int links) {
    if (name[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    // `at` is a descriptor of this walk's own once a link was followed.
    int at = start == AT_FDCWD ? AT_FDCWD : fcntl(start, F_DUPFD_CLOEXEC, 0);
    if (start != AT_FDCWD && at < 0) return false;
    char text[PATH_MAX];
    const char* path = name;
    for (;;) {
        const size_t length = std::strlen(path);
        const char* slash = std::strrchr(path, '/');
        const char* last = slash != nullptr ? slash + 1 : path;
        const size_t folder_length = slash == nullptr ? 0 : slash == path ? 1 : static_cast<size_t>(slash - path);
        const size_t last_length = length - static_cast<size_t>(last - path);
        if (last_length == 0 || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
            close_keeping_errno(at == AT_FDCWD ? -1 : at);
            errno = EISDIR;
            return false;
        }
        target.folder = open_folder_path(at, path, folder_length, links);
        close_keeping_errno(at == AT_FDCWD ? -1 : at);
        if (target.folder < 0) return false;
        if (!copy_component(last, last_length, target.name)) break;
        if (fstatat(target.folder, target.name, &target.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) break;
            target.exists = false;
            return true;
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return true;
        }
        if (!read_link(target.folder, target.name, target.status, text, links)) break;
        if (in_process_folder(target.folder) && leads_nowhere(target.folder, text, links)) {
            // A pipe or socket behind /dev/stdout, /dev/fd/N and the like:
            // only the kernel can follow its link.
            if (fstatat(target.folder, target.name, &target.status, 0) != 0) break;
            target.exists = true;
            target.by_kernel = true;
            return true;
        }
        at = target.folder;
        target.folder = -1;
        path = text;
    }
    close_keeping_errno(target.folder);
    target.folder = -1;
    return false;
}

}  // namespace

int open_folder_at(int at, const char* name) { return openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

void close_keeping_errno(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

bool find_target(const char* name, target_file& target) { return find_target_from(AT_FDCWD, name, target, 0); }

int open_existing_for_writing(const char* name, const target_file& target) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    const int fd = std::strlen(name) < PATH_MAX ? open(name, flags)
                   : target.by_kernel         ? openat(target.folder, target.name, flags)
                                              : openat(target.folder, target.name, flags | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != target.status.st_dev || opened.st_ino != target.status.st_ino) {
        close(fd);
        errno = EAGAIN;  // the file changed under the run: try again
        return -1;
    }
    return fd;
}
