// tableflow's table through its own parts: the options read by its
// reader, the inputs checked and brought to the grid by its readers, the
// pairs measured and combined by its model, rounded by its placer, as its
// run does (tableflow/main.cpp), into a table in memory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "flow_arguments.hpp"
#include "flow_model.hpp"
#include "frame_range.hpp"
#include "input_file.hpp"
#include "library_calls.hpp"
#include "picture_frames.hpp"
#include "velumir/flow.h"
#include "video_clip.hpp"

namespace {

// The options' reader is getopt's, whose place is the process's.
std::mutex& reading_lock() {
    // Made at the first call and shared by all threads; C++ makes that first construction itself
    // free of races.
    static std::mutex lock;
    return lock;
}

velumir_status refused_by(const problem& found) {
    // Only a problem whose outcome is refused counts as the caller's wrong words; other outcomes
    // are told as an input that cannot be used.
    return fail(outcome_of(found) == outcome::refused ? VELUMIR_REFUSED : VELUMIR_CANNOT_USE, found);
}

// Owns one descriptor and closes it when its scope ends, so the early returns below need no
// cleanup. The readers borrow fd and must not close it.
struct open_input_fd {
    int fd = -1;
    ~open_input_fd() {
        if (fd >= 0) close(fd);
    }
};

// Opens an input as tableflow does: without waiting at a FIFO's open.
problem open_flow_input(const char* role, const std::string& name, open_input_fd& input) {
    input.fd = open_input(name.c_str(), O_NONBLOCK);
    if (input.fd < 0) {
        return file_problem(errno == EISDIR ? problem_kind::cannot_open_folder : problem_kind::cannot_open, role, name,
                            errno);
    }
    // The flag was wanted for the open alone. It is taken off so that later reads wait for data
    // instead of failing with EAGAIN; if the flags cannot be read, the descriptor is used as it
    // is.
    const int flags = fcntl(input.fd, F_GETFL);
    if (flags >= 0) fcntl(input.fd, F_SETFL, flags & ~O_NONBLOCK);
    return no_problem();
}

// The readers get only a descriptor and cannot name the input, so its role and name are put into
// their problem here.
problem concerning(problem found, const char* role, const std::string& name) {
    found.role = role;
    found.file = name;
    return found;
}

// Measures both ways. The backward field, from the later frame to the earlier, is what enters the
// combination, since a table tells where each cell comes from. The forward field serves only to
// find where the two disagree by the settings' measure.
void measure_pair(flow_measurer& measurer, const flow_settings& settings, const grey_frame& earlier,
                  const grey_frame& later, flow_combination& combination) {
    const flow_field backward = measure_flow(measurer, later, earlier);
    const flow_field forward = measure_flow(measurer, earlier, later);
    add_pair(combination, backward, round_trip_misses(backward, forward, settings.disagreement));
}

// The two pictures' pair, measured.
problem measure_pictures(const flow_request& request, const flow_settings& settings, flow_measurer& measurer,
                         flow_combination& combination) {
    picture_frame frames[2];
    open_input_fd files[2];
    for (size_t i = 0; i < 2; ++i) {
        const std::string& name = request.inputs[i];
        if (problem found = open_flow_input("picture", name, files[i])) return found;
        if (problem found = read_picture_frame(files[i].fd, request.fitting, request.rules.edges, frames[i])) {
            return concerning(found, "picture", name);
        }
    }
    // Compared once both have been read, as the sizes come from the frames. Flow is measured
    // between pictures of one size, so a difference is refused with both sizes in the problem.
    if (frames[0].width != frames[1].width || frames[0].height != frames[1].height) {
        problem found;
        found.kind = problem_kind::flow_pictures_differ;
        found.file = request.inputs[0];
        found.detail = std::to_string(frames[0].width) + " x " + std::to_string(frames[0].height);
        found.other = request.inputs[1];
        found.word = std::to_string(frames[1].width) + " x " + std::to_string(frames[1].height);
        return found;
    }
    // The first input is the earlier picture; changing the two round would turn the movement
    // about.
    measure_pair(measurer, settings, frames[0].grey, frames[1].grey, combination);
    return no_problem();
}

// Every pair of the clip's range, measured as the frames come.
problem measure_clip(const flow_request& request, const flow_settings& settings, flow_measurer& measurer,
                     flow_combination& combination) {
    const std::string& name = request.inputs[0];
    open_input_fd file;
    clip_survey survey;
    frame_range range;
    if (problem found = open_flow_input("video", name, file)) return found;
    // The order is fixed: the range is resolved against the survey, and the grid is planned from
    // its width and height, before any frame is read.
    if (problem found = survey_clip(file.fd, survey)) return concerning(found, "video", name);
    if (problem found = resolve_frame_range(request, survey, range)) return concerning(found, "video", name);
    const grid_plan plan = plan_grid(survey.width, survey.height, request.fitting);
    grey_frame previous;
    const problem found = read_clip_frames(file.fd, survey, plan, request.rules.edges, range.first, range.last,
                                           [&](long index, const grey_frame& frame) {
                                               // The first frame has none before it and is only
                                               // remembered. Frames 10, 11 and 12 give the pairs 10
                                               // with 11 and 11 with 12.
                                               if (index > range.first) {
                                                   measure_pair(measurer, settings, previous, frame, combination);
                                               }
                                               // Only after the measuring, or the frame would be
                                               // compared with itself.
                                               previous = frame;
                                           });
    return found ? concerning(found, "video", name) : no_problem();
}

velumir_status flow_of(const flow_request& request, velumir_table** table) {
    flow_settings settings = request.settings;
    // One input means a clip and two mean pictures; the count alone decides.
    const bool video = request.inputs.size() == 1;
    // Two pictures make a single pair, so there is nothing more to compose, whatever the options
    // asked. The change is made in a copy and the request stays as read.
    if (!video) settings.compose = 1;
    // OpenCV keeps this number for the whole process, so it stays at 1 for the caller's other
    // OpenCV work too.
    cv::setNumThreads(1);  // the same bytes every run, as tableflow measures
    const std::shared_ptr<flow_measurer> measurer = make_flow_measurer(settings);
    flow_combination combination = start_combination(settings.compose);
    const problem found = video ? measure_clip(request, settings, *measurer, combination)
                                : measure_pictures(request, settings, *measurer, combination);
    // Tested before the combination is finished, so a clip that fails halfway gives no table from
    // the pairs already added.
    if (found) return refused_by(found);
    // All pairs must have been added by now; positions, speed and rounding work on the combined
    // flow.
    const combined_flow flow = finish_combination(combination);
    const source_positions positions = positions_of_flow(flow, settings.speed, settings.unreliable);
    source_placer placer = make_source_placer(request.rules);
    return hand_out(table_of_positions(positions, placer), table);
}

}  // namespace

extern "C" {

// A null second asks for a clip in first; otherwise the two are pictures, the earlier one first.
// The options are the words of a command line, so an option and its value may be two entries.
velumir_status velumir_flow_table(const char* first, const char* second, const char* const* options, size_t count,
                                  velumir_table** table) {
    return guarded([&] {
        if (first == nullptr) return nothing_given(second == nullptr ? "video" : "first picture");
        if (table == nullptr) return nothing_given("place for the table");
        if (options == nullptr && count > 0) return nothing_given("options");
        // tableflow's command line: the options, then the inputs after
        // "--" (a name may start with a minus), and an output it never makes.
        std::vector<std::string> words{"tableflow"};
        for (size_t i = 0; i < count; ++i) {
            // Each entry is tested before a string is made from it, as a std::string cannot be
            // made from null.
            if (options[i] == nullptr) return nothing_given("option");
            words.emplace_back(options[i]);
        }
        words.emplace_back("--");
        words.emplace_back(first);
        if (second != nullptr) words.emplace_back(second);
        words.emplace_back("memory.tab");
        std::vector<char*> argv;
        // The pointers go into the strings of words, so words must not grow or change from here
        // on; short strings lie inside the vector's own storage and would move with it.
        for (std::string& word : words) argv.push_back(word.data());
        // The closing null is what getopt expects after the last word, and is not counted. Two
        // options and two pictures make 7 words: argc is 7 and argv has 8 entries.
        argv.push_back(nullptr);
        flow_request request;
        problem refusal;
        flow_verdict verdict;
        {
            // Held only while the words are read and let go before the measuring, so a long clip
            // does not keep other calls from reading their options.
            const std::lock_guard<std::mutex> hold(reading_lock());
            verdict = read_flow_arguments(static_cast<int>(words.size()), argv.data(), request, refusal);
        }
        // A usage verdict is answered without looking at refusal, which is used only for the
        // refused one.
        if (verdict == flow_verdict::usage) return nothing_given("input");
        if (verdict == flow_verdict::refused) return refused_by(refusal);
        return flow_of(request, table);
    });
}

}  // extern "C"
