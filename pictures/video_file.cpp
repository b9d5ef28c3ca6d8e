/*
 * Forwards the video calls to a shared object that is looked up beside the program, loaded and
 * checked for its version on first use. The outcome, a function table or the reason there is none,
 * is kept for the rest of the run and shared by every call here. Asking whether a video can be
 * written, describing one and opening one all cope with a missing module. Adding frames and
 * closing do not check for it: they need a video that open_video returned.
 */
#include "video_file.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "problem.hpp"

#ifndef TABLES_VIDEO_MODULE_FOLDER
#define TABLES_VIDEO_MODULE_FOLDER "lib"
#endif

namespace {

inline constexpr const char* MODULE_NAME = "tablepreview-video.so";

// The folder of the running program.
std::string program_folder() {
    // readlink writes no terminator, so the string below is built from the length it returns.
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) return "";
    const std::string whole(path, static_cast<size_t>(length));
    const size_t slash = whole.rfind('/');
    // "/usr/bin/tablepreview" gives "/usr/bin"; a program directly in the root gives "", to which
    // load_module adds the slash again.
    return slash == std::string::npos ? "" : whole.substr(0, slash);
}

// Either functions is set and problem is empty, or functions is null and problem says why.
struct loaded_module {
    const video_module_functions* functions = nullptr;
    std::string problem;
};

// Beside the program (the build), then in the prefix's library folder
// (bin/../lib/velumir-tables). Never through the library search path, so
// that no LD_LIBRARY_PATH can put another module in its place.
loaded_module load_module() {
    loaded_module module;
    const std::string folder = program_folder();
    const std::string places[] = {folder + "/" + MODULE_NAME,
                                  folder + "/../" + TABLES_VIDEO_MODULE_FOLDER + "/velumir-tables/" + MODULE_NAME};
    for (const std::string& place : places) {
        // Only a missing file moves the search on: one that is there but does not load, or has
        // another version, ends it with its own reason.
        if (access(place.c_str(), F_OK) != 0) continue;
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of
        // a video. The handle is not closed on success, as the function table lies inside the
        // module.
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            module.problem = std::string("its video module cannot be loaded (") + (why != nullptr ? why : "?") + ")";
            return module;
        }
        using table_function = const video_module_functions* (*)();
        auto find = reinterpret_cast<table_function>(dlsym(handle, "tablepreview_video_functions"));
        const video_module_functions* functions = find != nullptr ? find() : nullptr;
        // The version is the table's first member, so it is read before anything relies on the
        // members after it.
        if (functions == nullptr || functions->version != VIDEO_MODULE_VERSION) {
            module.problem = "its video module " + place + " is of another version";
            return module;
        }
        module.functions = functions;
        return module;
    }
    module.problem = "it was built without libavcodec and libavformat (no " + std::string(MODULE_NAME) + ")";
    return module;
}

const loaded_module& video_module() {
    static const loaded_module module = load_module();
    return module;
}

// A video problem with its reason: the module's words, or why it is not there.
problem video_problem(problem_kind kind, const std::string& why) {
    problem found;
    found.kind = kind;
    found.detail = why;
    return found;
}

}  // namespace

problem video_unavailable(const video_settings& settings) {
    const loaded_module& module = video_module();
    const std::string why = module.functions == nullptr ? module.problem : module.functions->unavailable(settings);
    if (why.empty()) return no_problem();
    problem found = video_problem(problem_kind::video_unwritable, why);
    found.other = settings.container == video_container::webm ? "WebM" : "MP4";
    return found;
}

std::string describe_video(const video_settings& settings) {
    const loaded_module& module = video_module();
    return module.functions == nullptr ? "" : module.functions->describe(settings);
}

video_file* open_video(int fd, const video_settings& settings, problem& found) {
    const loaded_module& module = video_module();
    std::string why = module.problem;
    video_file* video = nullptr;
    if (module.functions == nullptr) {
        // The descriptor is used up even without a module, as it is when the module's own open
        // fails.
        close(fd);
    } else {
        why.clear();
        video = module.functions->open(fd, settings, why);
    }
    // A null video with no reason leaves found empty, so the returned pointer is what tells
    // success from failure.
    found = video != nullptr || why.empty() ? no_problem() : video_problem(problem_kind::video_not_started, why);
    return video;
}

bool add_video_frame(video_file* video, const uint8_t* rgb) { return video_module().functions->add_frame(video, rgb); }

bool add_video_cells(video_file* video, const uint8_t* cells, int columns, int rows, int zoom, bool bottom_up) {
    return video_module().functions->add_cells(video, cells, columns, rows, zoom, bottom_up);
}

bool close_video(video_file* video) { return video_module().functions->close(video); }
