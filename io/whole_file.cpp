/*
 * Reads a bounded file through one stdio stream and gathers each outcome in a single kind and
 * reason, so that closing the stream and building the answer happen in one place at the end.
 */
#include "whole_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "input_file.hpp"

namespace {

problem_fields file_problem_fields(problem_kind kind, const char* name, int error, size_t limit) {
    problem_fields found;
    found.kind = kind;
    found.file = name;
    found.error = error;
    found.limit = static_cast<long long>(limit);
    return found;
}

}  // namespace

problem_fields read_whole_file(const char* name, size_t limit, std::string& bytes, FILE** kept) {
    FILE* file = open_input_stream(name);  // EISDIR for a folder
    struct stat status {};
    problem_kind kind = problem_kind::none;
    int reason = 0;
    if (file == nullptr || fstat(fileno(file), &status) != 0) {
        reason = errno;
        kind = problem_kind::cannot_open;
    } else if (S_ISREG(status.st_mode) && static_cast<unsigned long long>(status.st_size) > limit) {
        // Its size says so before a byte is read (a sparse file may claim
        // gigabytes); a pipe is counted as it is read.
        kind = problem_kind::file_too_large;
    } else {
        char buffer[65536];
        size_t got;
        while (kind == problem_kind::none && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Counted after the append, so bytes can pass the limit by up to one buffer: a
            // 70000-byte pipe with a limit of 100 stops at 65536. What the caller left in bytes
            // counts too.
            bytes.append(buffer, got);
            if (bytes.size() > limit) kind = problem_kind::file_too_large;
        }
        if (kind == problem_kind::none && std::ferror(file) != 0) {
            reason = errno;
            kind = problem_kind::cannot_read;
        }
    }
    // After a problem kept receives null, so the caller has a stream to close only on success.
    if (file != nullptr && (kept == nullptr || kind != problem_kind::none)) {
        std::fclose(file);
        file = nullptr;
    }
    if (kept != nullptr) *kept = file;
    return file_problem_fields(kind, name, reason, limit);
}
