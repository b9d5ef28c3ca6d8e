#include "whole_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "input_file.hpp"

whole_file_read read_whole_file(const char* name, size_t limit, std::string& bytes, FILE** kept) {
    FILE* file = open_input_stream(name);  // EISDIR for a folder
    struct stat status {};
    whole_file_read result = whole_file_read::ok;
    int reason = 0;
    if (file == nullptr || fstat(fileno(file), &status) != 0) {
        reason = errno;
        result = whole_file_read::cannot_open;
    } else if (S_ISREG(status.st_mode) && static_cast<unsigned long long>(status.st_size) > limit) {
        // Its size says so before a byte is read (a sparse file may claim
        // gigabytes); a pipe is counted as it is read.
        result = whole_file_read::too_large;
    } else {
        char buffer[65536];
        size_t got;
        while (result == whole_file_read::ok && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.append(buffer, got);
            if (bytes.size() > limit) result = whole_file_read::too_large;
        }
        if (result == whole_file_read::ok && std::ferror(file) != 0) {
            reason = errno;
            result = whole_file_read::failed;
        }
    }
    if (file != nullptr && (kept == nullptr || result != whole_file_read::ok)) {
        std::fclose(file);
        file = nullptr;
    }
    if (kept != nullptr) *kept = file;
    errno = reason;
    return result;
}
