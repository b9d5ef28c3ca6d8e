/*
 * Turns the frame marks of a request into the first and last frame to use, both included, for a
 * surveyed clip. The range starts as the whole clip, is set by -o, then by -f and -l, and is
 * checked for order and length once the marks are applied. The first problem met is returned at
 * once, and the range may then hold unfinished values, even -1.
 */
#include "frame_range.hpp"

#include <cmath>
#include <cstdio>

namespace {

std::string seconds_text(int64_t microseconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return text;
}

const char* frames_word(long count) { return count == 1 ? "frame" : "frames"; }

problem range_problem(problem_kind kind, long frames) {
    problem found;
    found.kind = kind;
    found.number = frames;
    found.other = frames_word(frames);
    return found;
}

// The frame a mark names, or the problem of a mark past the clip's end.
problem frame_of(const frame_mark& mark, char letter, const clip_survey& survey, int64_t frame_length, long& frame) {
    frame = frame_of_mark(mark, survey.times, frame_length);
    if (frame >= 0) return no_problem();
    problem found = range_problem(problem_kind::flow_mark_past_end, static_cast<long>(survey.times.size()));
    // The clip ends one frame length after its last start: 50 frames at 25 a second from 0 end at
    // 1960000 + 40000 microseconds, "2.000 s".
    found.detail = seconds_text(survey.times.back() + frame_length);
    found.letter = letter;
    found.word = mark.text;
    return found;
}

// -n's runs need as many pairs as it says.
problem check_compose(const flow_request& request, const frame_range& range) {
    // Frames 10 to 14 make 4 pairs, so -n 4 passes and -n 5 is refused. The caller has already
    // made sure that first is below last.
    const long pairs = range.last - range.first;
    if (request.settings.compose <= pairs) return no_problem();
    problem found = range_problem(problem_kind::flow_compose_too_long, request.settings.compose);
    found.word = std::to_string(range.first);
    found.other = std::to_string(range.last);
    found.limit = pairs;
    found.detail = pairs == 1 ? "pair" : "pairs";
    return found;
}

}  // namespace

problem resolve_frame_range(const flow_request& request, const clip_survey& survey, frame_range& range) {
    const long count = static_cast<long>(survey.times.size());
    // 25 frames a second give 40000 microseconds; without a known rate the length is 0, and the
    // clip ends at its last start.
    const int64_t frame_length =
        survey.frame_rate > 0 ? static_cast<int64_t>(std::llround(1e6 / survey.frame_rate)) : 0;
    range.first = 0;
    range.last = count - 1;
    if (request.pair.given) {
        if (problem found = frame_of(request.pair, 'o', survey, frame_length, range.first)) return found;
        range.last = range.first + 1;
        // A pair needs a following frame: in a clip of 50, -o 49 would end at frame 50.
        if (range.last >= count) {
            problem found = range_problem(problem_kind::flow_pair_past_end, count);
            found.limit = range.first;
            found.word = request.pair.text;
            return found;
        }
    }
    if (request.first.given) {
        if (problem found = frame_of(request.first, 'f', survey, frame_length, range.first)) return found;
    }
    if (request.last.given) {
        if (problem found = frame_of(request.last, 'l', survey, frame_length, range.last)) return found;
    }
    if (count < 2) return range_problem(problem_kind::flow_clip_one_frame, count);
    // Equal ends are refused too, since one frame holds no pair.
    if (range.first >= range.last) {
        if (request.first.given && request.last.given) {
            problem found;
            found.kind = problem_kind::flow_frames_out_of_order;
            found.word = request.first.text;
            found.number = range.first;
            found.other = request.last.text;
            found.limit = range.last;
            return found;
        }
        // Exactly one of -f and -l was given here: both are handled above, and without either the
        // range is in order.
        const frame_mark& mark = request.first.given ? request.first : request.last;
        problem found = range_problem(problem_kind::flow_no_pair_left, count);
        found.letter = request.first.given ? 'f' : 'l';
        found.word = mark.text;
        return found;
    }
    return check_compose(request, range);
}
