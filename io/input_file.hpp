// Opening an input: one way for every reader of every program, over the
// same walk as the outputs (path_walk.hpp), so that whatever path a program
// can write it can read back, and a link is followed by the same rules.
#pragma once

#include <cstdio>

// Opens the file `name` for reading: a path of any length, each link
// followed as the kernel would follow it (a link planted by another user in
// a sticky world-writable folder is refused whatever the kernel's setting),
// the kernel's own links of /dev/fd/N included; /dev/stdin (what "-" opens)
// is standard input's own descriptor, from where it stands. -1 (errno
// set) when it cannot be opened; a folder is none (EISDIR). `extra_flags`
// join the open's own (O_NONBLOCK: a FIFO nobody writes does not hold the
// open; the caller clears it for reading).
int open_input(const char* name, int extra_flags = 0);

// The same as a stream, for reading in binary; null (errno set) when the
// file cannot be opened.
FILE* open_input_stream(const char* name);
