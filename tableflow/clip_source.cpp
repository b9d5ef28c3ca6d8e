#include "clip_source.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "video_clip.hpp"

namespace {

constexpr int IO_BUFFER_BYTES = 64 * 1024;

int read_descriptor(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<descriptor_source*>(opaque);
    const ssize_t got = pread(source->fd, buffer, static_cast<size_t>(size), static_cast<off_t>(source->offset));
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    source->offset += got;
    return static_cast<int>(got);
}

int64_t seek_descriptor(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<descriptor_source*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return source->size;
        case SEEK_SET: break;
        case SEEK_CUR: offset += source->offset; break;
        case SEEK_END: offset += source->size; break;
        default: return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    source->offset = offset;
    return offset;
}

// What FFmpeg said went wrong since it was last listened to, and the first
// other file a clip asked to have opened (the run is on one thread).
std::string last_message;
std::string other_file;

// FFmpeg's libraries log to the error stream; every message of the suite
// goes to standard output, and what went wrong is said there in one line.
// So its errors are kept, not printed, and the last one is the reason. A
// file that a reader inside FFmpeg opens by itself (a concatenation list's
// clips: the empty protocol list refuses them) is announced at the debug
// level, and noted as another file asked for.
void keep_message(void*, int level, const char* format, va_list arguments) {
    constexpr const char* OPENING = "Opening '%s' for ";
    if (level <= AV_LOG_DEBUG && std::strncmp(format, OPENING, std::strlen(OPENING)) == 0) {
        va_list copy;
        va_copy(copy, arguments);
        const char* name = va_arg(copy, const char*);
        if (other_file.empty() && name != nullptr) other_file = name[0] != '\0' ? name : "(no name)";
        va_end(copy);
    }
    if (level > AV_LOG_ERROR) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (!message.empty()) last_message = message;
}

// A playlist or a concatenation list names other files; none is opened.
int refuse_other_files(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
    if (other_file.empty()) other_file = url != nullptr && url[0] != '\0' ? url : "(no name)";
    return AVERROR(EPERM);
}

problem clip_problem(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

// The picture readers' bounds on a frame's sides.
problem frame_size_problem(const AVCodecParameters* parameters) {
    const long long width = parameters->width, height = parameters->height;
    if (width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) {
        problem found = clip_problem(problem_kind::flow_clip_too_wide);
        found.limit = MAX_FRAME_SIDE;
        return found;
    }
    if (width * height > MAX_FRAME_PIXELS) return clip_problem(problem_kind::flow_clip_too_many_pixels);
    return no_problem();
}

// A clip that asked for another file is refused for that, whatever FFmpeg
// made of the refusal.
problem unreadable(int code) {
    if (other_file.empty()) return ffmpeg_problem(problem_kind::flow_clip_unreadable, code);
    problem found = clip_problem(problem_kind::flow_clip_names_other_files);
    found.detail = other_file;
    return found;
}

// The clip's own reader: every read through the descriptor, no other file.
problem start_reading(int fd, open_clip& clip) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return clip_problem(problem_kind::flow_clip_not_regular);
    if (status.st_size == 0) return clip_problem(problem_kind::flow_clip_empty);
    clip.source = {fd, 0, static_cast<int64_t>(status.st_size)};
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (buffer == nullptr) return clip_problem(problem_kind::flow_clip_out_of_memory);
    clip.io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, &clip.source, read_descriptor, nullptr, seek_descriptor);
    if (clip.io == nullptr) {
        av_free(buffer);
        return clip_problem(problem_kind::flow_clip_out_of_memory);
    }
    clip.format = avformat_alloc_context();
    if (clip.format == nullptr) return clip_problem(problem_kind::flow_clip_out_of_memory);
    clip.format->pb = clip.io;
    clip.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    clip.format->io_open = refuse_other_files;
    return no_problem();
}

}  // namespace

open_clip::~open_clip() {
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
}

void listen_to_ffmpeg() {
    av_log_set_level(AV_LOG_DEBUG);
    av_log_set_callback(keep_message);
    last_message.clear();
}

problem ffmpeg_problem(problem_kind kind, int code) {
    problem found = clip_problem(kind);
    if (!last_message.empty()) {
        found.detail = last_message;
    } else {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        found.detail = text;
    }
    return found;
}

problem open_container(int fd, open_clip& clip) {
    listen_to_ffmpeg();
    other_file.clear();
    if (problem found = start_reading(fd, clip)) return found;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    // A concatenation list's reader would refuse a name of its own choosing
    // (an absolute one, say) before asking for it; let it ask, so that the
    // refusal is always that a list is not followed.
    av_dict_set(&options, "safe", "0", 0);
    // A name without an extension (probing goes by the bytes alone) against
    // which a playlist's names are resolved: so that its reader goes on to
    // ask for them, and the refusal names one.
    const int opened = avformat_open_input(&clip.format, "clip", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return unreadable(opened);
    // Sides a header gives are checked before any packet is read for them.
    for (unsigned int i = 0; i < clip.format->nb_streams; ++i) {
        const AVCodecParameters* parameters = clip.format->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (problem found = frame_size_problem(parameters)) return found;
    }
    listen_to_ffmpeg();
    const int found = avformat_find_stream_info(clip.format, nullptr);
    if (found < 0 || !other_file.empty()) return unreadable(found);
    clip.stream = av_find_best_stream(clip.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (clip.stream < 0) return clip_problem(problem_kind::flow_clip_no_video);
    for (unsigned int i = 0; i < clip.format->nb_streams; ++i) {
        clip.format->streams[i]->discard = static_cast<int>(i) == clip.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVCodecParameters* parameters = clip.format->streams[clip.stream]->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0) return clip_problem(problem_kind::flow_clip_no_pixels);
    return frame_size_problem(parameters);
}

problem open_decoder(open_clip& clip) {
    const AVCodecParameters* parameters = clip.format->streams[clip.stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) return clip_problem(problem_kind::flow_clip_unknown_codec);
    clip.decoder = avcodec_alloc_context3(codec);
    if (clip.decoder == nullptr || avcodec_parameters_to_context(clip.decoder, parameters) < 0) {
        return clip_problem(problem_kind::flow_clip_out_of_memory);
    }
    // One thread: the run's figures are measured on one core, and a frame
    // whose size grows inside the stream is still bounded.
    clip.decoder->thread_count = 1;
    clip.decoder->max_pixels = MAX_FRAME_PIXELS;
    listen_to_ffmpeg();
    const int opened = avcodec_open2(clip.decoder, codec, nullptr);
    if (opened < 0) return ffmpeg_problem(problem_kind::flow_clip_decoder_refuses, opened);
    return no_problem();
}
