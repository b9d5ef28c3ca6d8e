// The safe outputs the library writes through (io/safe_output): one at a
// time, and their problems in the words the programs print
// (common/console.cpp composes the same fields).
#include <cstring>
#include <mutex>

#include "library_calls.hpp"
#include "safe_output.hpp"

std::mutex& output_lock() {
    static std::mutex lock;
    return lock;
}

namespace {

// Why a safe output could not be created or put in place, as the programs
// say it (common/console.cpp composes the same fields).
const char* named_by(const output_report& report) { return report.from_environment ? " ($TMPDIR)" : ""; }

}  // namespace

problem creation_problem(const char* name, int error) {
    problem found = file_problem(problem_kind::failed_to_create, nullptr, name, error);
    const output_report& report = last_output_report();
    if (report.name != nullptr && std::strcmp(report.name, name) == 0) {
        if (report.trouble == output_trouble::temporary_folder) {
            found.cause = problem_kind::temporary_folder_unusable;
            found.other = report.folder != nullptr ? report.folder : "";
            found.detail = named_by(report);
            found.error = report.error;
        } else if (report.trouble == output_trouble::standard_output) {
            found.cause = problem_kind::output_is_standard_output;
        }
    }
    return found;
}

problem writing_problem() {
    problem found;
    found.kind = problem_kind::write_failed;
    const output_report& report = last_output_report();
    if (const char* lost = output_with_lost_content()) {
        found.cause = problem_kind::old_content_lost;
        found.file = lost;
    } else if (report.trouble == output_trouble::no_room) {
        found.cause = report.over_limit ? problem_kind::kept_over_size_limit : problem_kind::kept_without_room;
        found.file = report.name != nullptr ? report.name : "";
    } else if (report.trouble == output_trouble::none && report.copying) {
        found.cause = problem_kind::kept_temporary_folder_failed;
        found.file = report.name != nullptr ? report.name : "";
        found.other = report.folder != nullptr ? report.folder : "";
        found.detail = named_by(report);
    }
    return found;
}

