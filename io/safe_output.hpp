// Outputs that appear whole or not at all.
//
// A regular output file is written under a temporary name in its own folder,
// ".NAME.XXXXXX" (NAME shortened when that would not fit in a file name),
// and renamed onto its name only once it is complete and closed without
// error; on any failure, and on SIGINT, SIGTERM or SIGHUP, the temporary file
// is removed and a previous file of that name stays exactly as it was. The
// folder is reached through a descriptor, so a path of any length works.
//
// When the folder cannot take a replacement (no new file may be made there,
// no file could be removed again from an append-only folder, it is a sticky
// folder and the existing file is not the caller's, or a file is mounted on
// the name), this is found before any work: the output is then made whole in
// a temporary file of $TMPDIR (or /tmp) and copied over the existing file
// only once it is complete. Before the copy the new content's room is
// reserved on the existing file's disk (and checked against the file-size
// limit): when it cannot be had the old file stays as it was, as it does
// for any failure before the copy. A failure during the copy all the same
// loses the old content, and print_write_error() then says so. An existing
// file that is also the standard output is refused: the copy would mix the
// run's messages into it; so is a pipe or FIFO that is the standard output
// (/dev/stdout into a pipe). A new file in an append-only folder is refused
// too: it could not be removed on failure.
//
// An output name that is a symbolic link replaces the file the link names
// and keeps the link, as writing through it would; a link in a sticky
// world-writable folder whose owner is neither the caller nor the folder's
// owner is refused, as the kernel refuses to follow it when protecting
// links. The file is opened through the link for writing before any work, so
// a file the caller may not write is refused. An existing output keeps its
// permission bits (set-id bits only when the superuser writes it: the system
// drops them for anyone else), its access list, its group where the caller may
// set it, and its owner where allowed. Only what is not a regular file (devices, FIFOs) is written
// directly.
#pragma once

#include <sys/types.h>

#include <climits>

#include "problem_text.hpp"

// Ignores SIGPIPE and SIGXFSZ (a console that cannot be written never stops
// a run, and a write past a file-size limit fails like any other write), and
// makes SIGINT, SIGTERM and SIGHUP remove the unfinished output before they
// end the program. prepare_console() calls it.
void prepare_output_signals();

enum class output_way {
    replace,  // a temporary file beside the target, renamed onto it
    copy,     // a temporary file of $TMPDIR, copied over the existing file
    direct,   // written in place: not a regular file
};

struct output_file {
    int fd = -1;  // where to write; the writer closes it
    output_way way = output_way::replace;
    const char* name = nullptr;         // as the user gave it, for messages
    int folder = -1;                    // the temporary file's folder (replace: the target's too)
    char temporary[NAME_MAX + 1] = {};  // its name there; empty when direct
    char target[NAME_MAX + 1] = {};     // replace: the target's name in the folder
    int existing = -1;                  // copy: the existing file, open for writing
    int written = -1;                   // copy: the temporary file, read back
};

// Opens a new output for `name`; when it cannot be created, the problem:
// failed_to_create, and its cause where the output itself is not it (no
// file can be made in the temporary folder; the output is the standard
// output). Nothing is then left behind and nothing has changed. The
// problem's names live as long as the name given.
problem_fields open_output(output_file& output, const char* name);

// Ends an output whose descriptor the writer has closed: with complete,
// puts it in place. When it was not complete or could not be put in place,
// the output is gone and the problem is write_failed, with where it failed
// when that was not the output's own disk (the old content lost, the new
// content too large or without room beside the old file, the temporary
// folder).
problem_fields end_output(output_file& output, bool complete);
// Closes the descriptor first, for writers that leave it open.
problem_fields close_and_end_output(output_file& output, bool complete);

// The same answers as a yes or a no, errno and last_output_report() saying
// why: for the callers that have not yet moved to the problems above.
bool create_output(output_file& output, const char* name);

// Ends an output whose descriptor the writer has closed. With complete true,
// puts the file in place and returns true when that worked; otherwise (or
// when it did not work) removes the temporary file and returns false.
bool finish_output(output_file& output, bool complete);

// The name of the output whose old content was lost because the copy over
// it failed (output_way::copy), or null.
const char* output_with_lost_content();

// Why the last output could not be created or put in place, where errno
// alone would blame the wrong file: for the messages (console.hpp).
enum class output_trouble {
    none,
    temporary_folder,  // copy: no file could be made in the temporary folder
    standard_output,   // the output is the run's standard output, where the messages go
    no_room,           // copy: the new content does not fit on the existing file's disk, or
                       // under the file-size limit; the old file is as it was
    lost,              // copy: the copy failed part way; the old content is lost
};
struct output_report {
    output_trouble trouble = output_trouble::none;
    const char* name = nullptr;    // the output, as given
    const char* folder = nullptr;  // copy: the temporary folder
    bool from_environment = false; // copy: the folder is $TMPDIR's
    bool copying = false;          // the output is made in the temporary folder: a
                                   // failed write before the copy failed there
    bool over_limit = false;       // no_room: the file-size limit is the cause
    int error = 0;                 // the system's reason, when known
};
const output_report& last_output_report();
// The problems of the last output as open_output() and end_output() give
// them, for the callers of the yes-or-no forms.
problem_fields last_creation_problem(const char* name);
problem_fields last_writing_problem();

// Writes all the bytes, however the system splits the write; false when
// any part cannot be written.
bool write_all(int fd, const void* bytes, size_t size);

// Closes the descriptor and finishes the output: the verdict of the whole
// write, for writers that leave the descriptor open.
bool close_and_finish_output(output_file& output, bool complete);
