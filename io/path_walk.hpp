// Walking a path to the file it names, one component at a time through
// folder descriptors: links are followed as the kernel would follow them,
// with the kernel's rule for links in sticky world-writable folders applied
// whatever its setting, and no limit on the length of a whole path.
#pragma once

#include <sys/stat.h>

#include <climits>

// The file that writing through `name` reaches: its folder (a new
// descriptor) and its name there, every link followed and checked.
struct target_file {
    int folder = -1;
    char name[NAME_MAX + 1] = {};
    bool exists = false;
    // The name is a link of the kernel's own (in /proc) that only the
    // kernel can follow: to a pipe, a socket or a removed file.
    bool by_kernel = false;
    struct stat status {};  // of the file itself, never of a link
};

// The folder and name that writing through `name` reaches; false (errno
// set) when its folder cannot be reached or the name is a folder's.
bool find_target(const char* name, target_file& target);

// Opens the existing target for writing through the name as given, links
// and all, so that the kernel's own checks apply; a name too long for one
// call goes through the target's folder. -1 (errno set) when it cannot.
int open_existing_for_writing(const char* name, const target_file& target);

// Closes fd (when not negative) without changing errno.
void close_keeping_errno(int fd);

// The folder `name` of folder `at` (AT_FDCWD: the working folder), as a
// path descriptor; -1 (errno set) when it is none.
int open_folder_at(int at, const char* name);
