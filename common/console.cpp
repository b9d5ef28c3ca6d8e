/*
 * Sets up where a program's messages, progress lines and data go, and prints the messages that the
 * programs share. prepare_console has to run first, since the later redirections count on
 * descriptors 0 to 2 being taken. arrange_console may then move data or problems to descriptors of
 * their own and records the outcome in progress_shown and problems, which the printing functions
 * read. Without that call, problems go to standard output and progress is shown.
 */
#include "console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arguments.hpp"
#include "safe_output.hpp"
#include "problem_text.hpp"
#include "shown_piece.hpp"
#include "standard_streams.hpp"

#ifndef TABLES_VERSION
#define TABLES_VERSION "unknown"
#endif

namespace {

// Standard output was closed when the run began: data for it has nowhere
// to go, even though /dev/null now holds its place.
bool standard_output_was_closed = false;

// A descriptor left closed would be given to the next file opened, and messages would then be
// written into that file. Going upwards from 0 keeps the lowest free number equal to fd.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (fd == STDOUT_FILENO) standard_output_was_closed = true;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
}

// True when every byte of the name shows as itself.
bool shows_as_it_is(const char* name, size_t length) {
    // The sizes are compared first, so memcmp reads no further than the bytes this piece consumed.
    for (size_t at = 0; at < length;) {
        const shown_piece piece = show_piece(name, length, at);
        if (piece.size != piece.consumed || std::memcmp(piece.text, name + at, piece.size) != 0) return false;
        at += piece.consumed;
    }
    return true;
}

}  // namespace

// The result is either name itself or one of four static buffers, so it must not be freed, and the
// fifth converted name overwrites the first.
const char* shown_name(const char* name) {
    // Four at a time: a message may show two names, and its caller may
    // hold two more.
    static char* shown[4] = {};
    static size_t sizes[4] = {};
    static int next = 0;
    const size_t length = std::strlen(name);
    if (shows_as_it_is(name, length)) return name;
    char*& slot = shown[next];
    size_t& size = sizes[next];
    next = (next + 1) % 4;
    // A name of 10 bytes asks for 41, the last for the closing zero. A slot only grows, and when
    // realloc fails the old buffer stays in place for later names.
    const size_t needed = length * 4 + 1;  // no byte shows as more than four
    if (size < needed) {
        char* larger = static_cast<char*>(std::realloc(slot, needed));
        if (larger == nullptr) return "(a name too long to show)";
        slot = larger;
        size = needed;
    }
    size_t filled = 0;
    for (size_t at = 0; at < length;) {
        const shown_piece piece = show_piece(name, length, at);
        std::memcpy(slot + filled, piece.text, piece.size);
        filled += piece.size;
        at += piece.consumed;
    }
    slot[filled] = '\0';
    return slot;
}

namespace {

bool progress_shown = true;    // the four oldest programs always show it
FILE* problems = nullptr;      // quiet: where the problems still go
FILE* data_stream = nullptr;

}  // namespace

FILE* problem_stream() { return problems != nullptr ? problems : stdout; }

// The order matters when both settings are on: standard output already leads to standard error
// when quiet copies it, so problems go there and not among the data. The flush comes first so that
// text already buffered reaches the old destination.
bool arrange_console(const console_arrangement& arrangement) {
    std::fflush(stdout);
    if (arrangement.data_on_standard_output) {
        // No descriptor kept for the data: its output refuses to open.
        const int data = standard_output_was_closed ? -1 : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if ((data < 0 && !standard_output_was_closed) || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
        keep_data_output_descriptor(data);
    }
    if (arrangement.quiet) {
        const int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (kept < 0 || nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0) return false;
        // Standard output now has its own copy of /dev/null, so this one is no longer needed.
        close(nothing);
        problems = fdopen(kept, "w");
        if (problems == nullptr) return false;
        // Fully buffered by default; on a terminal a problem should appear at once.
        if (isatty(kept)) std::setvbuf(problems, nullptr, _IONBF, 0);
    }
    // Asked after the redirections, so it is about where standard output leads now: with the data
    // apart, that is standard error.
    progress_shown = !arrangement.quiet && isatty(STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IONBF : _IOFBF, BUFSIZ);
    return true;
}

bool console_shows_progress() { return progress_shown; }

// The stream is made once and kept. The result is nullptr when no descriptor was kept for the
// data, so callers must check it.
FILE* data_output_stream() {
    if (data_stream == nullptr && data_output_descriptor() >= 0) data_stream = fdopen(data_output_descriptor(), "w");
    return data_stream;
}

// Flushing here makes a full disk or a closed pipe show in the result instead of going unnoticed
// at exit.
bool write_data_answer(const std::string& text) {
    FILE* data = data_output_stream();
    return data != nullptr && std::fwrite(text.data(), 1, text.size(), data) == text.size() && std::fflush(data) == 0;
}

void prepare_console() {
    open_closed_standard_descriptors();
    prepare_output_signals();
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// Looks at every argument after the program's name, wherever it stands, and the first match wins:
// "--version --help" gives the version. Only the whole word counts.
standard_option find_standard_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return standard_option::help;
        if (std::strcmp(argv[i], "--version") == 0) return standard_option::version;
    }
    return standard_option::none;
}

void print_version_line(const char* program) { std::printf("%s %s\n", program, TABLES_VERSION); }

// True means that the answer is printed and the program has nothing more to do.
bool answer_standard_option(int argc, char** argv, const char* program, void (*usage)(const char* base_name)) {
    switch (find_standard_option(argc, argv)) {
        case standard_option::help:
            usage(program_base_name(argc > 0 ? argv[0] : ""));
            return true;
        case standard_option::version:
            print_version_line(program);
            return true;
        case standard_option::none:
            break;
    }
    return false;
}

// Rows count from 0 and are shown from 1, so row 203 reads "204 of 204". The digits are filled in
// from the end of the buffer and written by length, as no zero closes them. The final \r lets the
// next line overwrite this one.
void print_progress_line(const char* word, int16_t row) {
    if (!progress_shown) return;
    char number[8];
    char* digits = number + sizeof number;
    int value = row + 1;
    do {
        *--digits = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::fputs(word, stdout);
    std::fputs(" line ", stdout);
    std::fwrite(digits, 1, static_cast<size_t>(number + sizeof number - digits), stdout);
    std::fputs(" of 204...\r", stdout);
}

void print_generating_line(int16_t row) { print_progress_line("Generating", row); }

void print_done_line() { std::printf("Done.%26s\n", ""); }

namespace {

void put_to(void* stream, const char* text, size_t size) { std::fwrite(text, 1, size, static_cast<FILE*>(stream)); }

}  // namespace

void print_problem_fields(const problem_fields& fields) {
    FILE* to = problem_stream();
    // A write fails with a progress line standing: the message starts a line.
    if (fields.kind == problem_kind::write_failed && progress_shown) std::fputs("\n", to);
    std::fputs("*** ", to);
    compose_problem_text(fields, problem_sink{put_to, to});
    std::fputs("\n", to);
}

// The caller tells whether a progress line may be standing; the line break is left out when
// progress is not shown.
void print_premature_end(const char* name, bool after_progress_line) {
    if (after_progress_line && progress_shown) std::fputs("\n", problem_stream());
    problem_fields fields;
    fields.kind = problem_kind::premature_end;
    fields.file = name;
    print_problem_fields(fields);
}

void print_would_overwrite(const char* name) {
    problem_fields fields;
    fields.kind = problem_kind::would_overwrite_input;
    fields.file = name;
    print_problem_fields(fields);
}
