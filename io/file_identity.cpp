#include "file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "path_walk.hpp"

namespace {

// The status of the existing file that the name leads to; false when there
// is none (creating it fails, or it is not there yet: nothing to overwrite).
bool existing_target(const char* name, struct stat& status) {
    target_file target;
    if (!find_target(name, target)) return false;
    close(target.folder);
    if (!target.exists) return false;
    status = target.status;
    return true;
}

}  // namespace

bool identify_open_file(int fd, file_identity& identity) {
    struct stat source {};
    if (fd < 0 || fstat(fd, &source) != 0) return false;
    identity = file_identity{source.st_dev, source.st_ino};
    return true;
}

bool names_one_of_files(const char* name, const file_identity* files, int count) {
    struct stat target {};
    if (!existing_target(name, target)) return false;
    for (int i = 0; i < count; ++i) {
        if (files[i].device == target.st_dev && files[i].inode == target.st_ino) return true;
    }
    return false;
}
