// Any command line at all: tableflow's options are read, or refused with
// one line (missing operands too), and a frame mark names a frame of the
// clip or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow_arguments.hpp"
#include "fuzz_words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The words of the command line, split at NUL bytes.
    std::vector<std::string> words = words_of_bytes("tableflow", data, size, word_breaks::nul_bytes, 64);
    std::vector<char*> argv = argv_of(words);
    flow_request request;
    problem refusal;
    const flow_verdict verdict = read_flow_arguments(static_cast<int>(words.size()), argv.data(), request, refusal);
    if ((verdict == flow_verdict::run) == static_cast<bool>(refusal)) std::abort();
    // One line, whatever the words (each shown escaped).
    const std::string message = problem_message(refusal);
    if (verdict != flow_verdict::run && (message.rfind("*** ", 0) != 0 || message.find('\n') + 1 != message.size())) {
        std::abort();
    }
    if (verdict == flow_verdict::run && (request.inputs.empty() || request.inputs.size() > 2)) std::abort();

    const std::vector<int64_t> times{0, 33333, 66667, 100000};
    for (size_t i = 1; i < words.size(); ++i) {
        frame_mark mark;
        if (!read_frame_mark(words[i].c_str(), mark)) continue;
        if (mark.frame < 0 || mark.microseconds < 0) std::abort();
        const long frame = frame_of_mark(mark, times, 33333);
        if (frame < -1 || frame >= static_cast<long>(times.size())) std::abort();
    }
    return 0;
}
