#include "console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arguments.hpp"
#include "safe_output.hpp"

#ifndef TABLES_VERSION
#define TABLES_VERSION "unknown"
#endif

namespace {

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
}

}  // namespace

void prepare_console() {
    open_closed_standard_descriptors();
    prepare_output_signals();
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

standard_option find_standard_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return standard_option::help;
        if (std::strcmp(argv[i], "--version") == 0) return standard_option::version;
    }
    return standard_option::none;
}

void print_version_line(const char* program) { std::printf("%s %s\n", program, TABLES_VERSION); }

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

void print_progress_line(const char* word, int16_t row) {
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

void print_write_error() {
    std::fputs("\n*** Error while writing to output file (disk full?)\n", stdout);
    if (const char* lost = output_with_lost_content()) std::printf("*** The old content of output file %s is lost\n", lost);
}

void print_failed_to_create(const char* name) { std::printf("*** Failed to create output file %s\n", name); }

void print_premature_end(const char* name, bool after_progress_line) {
    std::printf("%s*** Premature end of file on %s\n", after_progress_line ? "\n" : "", name);
}

void print_would_overwrite(const char* name) {
    std::printf("*** Output file %s would overwrite an input file\n", name);
}
