// Outputs that appear whole or not at all. A regular output file is written
// under a temporary name in its own directory and renamed onto its name only
// once it is complete and closed without error; on any failure, and on
// SIGINT, SIGTERM or SIGHUP, the temporary file is removed and a previous
// file of that name stays exactly as it was.
//
// An output name that is a symbolic link replaces the file the link points
// to and keeps the link; an existing output keeps its permission bits (and,
// where allowed, its owner), and one the user may not write is refused as
// before. Outputs that are not regular files (devices,
// FIFOs) are written directly, and so is an existing file whose directory
// does not let a temporary file be made beside it.
#pragma once

#include <sys/types.h>

#include <climits>

// Ignores SIGPIPE and SIGXFSZ (a console that cannot be written never stops
// a run, and a write past a file-size limit fails like any other write), and
// makes SIGINT, SIGTERM and SIGHUP remove the unfinished output before they
// end the program. prepare_console() calls it.
void prepare_output_signals();

struct output_file {
    int fd = -1;                   // where to write; the writer closes it
    bool direct = false;           // written in place: not a regular file
    char target[PATH_MAX] = {};    // the file that is replaced
    char temporary[PATH_MAX] = {}; // empty when direct
};

// Opens a new output for `name`. False (with errno set) when it cannot be
// created; nothing is then left behind.
bool create_output(output_file& output, const char* name);

// Ends an output whose descriptor the writer has closed. With complete true,
// puts the file in place and returns true when that worked; otherwise (or
// when it did not work) removes the temporary file and returns false.
bool finish_output(output_file& output, bool complete);

// Writes all the bytes, however the system splits the write; false when
// any part cannot be written.
bool write_all(int fd, const void* bytes, size_t size);

// Closes the descriptor and finishes the output: the verdict of the whole
// write, for writers that leave the descriptor open.
bool close_and_finish_output(output_file& output, bool complete);

// True when `name` already names one of the open files in fds (by device
// and inode, whatever the spelling or link). An output must never replace
// one of its run's inputs.
bool names_an_open_file(const char* name, const int* fds, int count);
