// Which file a name leads to, by device and inode: an output must never
// replace one of its run's inputs, whatever the spelling or link.
#pragma once

#include <sys/types.h>

// An input's device and inode, taken while it was open: a run with more
// inputs than it may keep open closes each once it has been read.
struct file_identity {
    dev_t device;
    ino_t inode;
};
bool identify_open_file(int fd, file_identity& identity);
// True when `name` already leads to one of the files (by device and inode,
// whatever the spelling or link).
bool names_one_of_files(const char* name, const file_identity* files, int count);
