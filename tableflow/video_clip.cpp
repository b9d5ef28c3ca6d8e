#include "video_clip.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "clip_source.hpp"

namespace {

problem clip_problem(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

// A problem at a frame of the clip, in FFmpeg's words.
problem frame_problem(problem_kind kind, long frame, int code) {
    problem found = ffmpeg_problem(kind, code);
    found.number = frame;
    return found;
}

int64_t rescaled_to_microseconds(int64_t time, AVRational base) { return av_rescale_q(time, base, AVRational{1, 1000000}); }

// The colour matrix and range a frame says it has (BT.601, limited range,
// when it says nothing, as FFmpeg's own conversions take it).
void set_frame_colours(SwsContext* converter, const AVFrame* frame) {
    const int matrix = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame->colorspace);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const bool full_range = frame->color_range == AVCOL_RANGE_JPEG ||
                            (format != nullptr && format->name != nullptr && std::string(format->name).rfind("yuvj", 0) == 0);
    int* inverse = nullptr;
    int* table = nullptr;
    int source_range = 0, target_range = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(converter, &inverse, &source_range, &table, &target_range, &brightness, &contrast,
                                 &saturation) < 0) {
        return;  // RGB frames: no matrix
    }
    sws_setColorspaceDetails(converter, sws_getCoefficients(matrix), full_range ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, brightness, contrast, saturation);
}

// Frames whose pixel format has an alpha channel (or a palette with one)
// keep it, so that the grid composes them onto black as it does pictures.
bool has_alpha(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// The frame's pixels as RGB, or RGBA, rows into the grid.
struct frame_converter {
    SwsContext* converter = nullptr;
    int format = -1;
    int channels = 3;
    std::vector<uint8_t> pixels;
    ~frame_converter() { sws_freeContext(converter); }
};

problem convert_frame(frame_converter& conversion, const AVFrame* frame) {
    if (conversion.converter == nullptr || conversion.format != frame->format) {
        sws_freeContext(conversion.converter);
        conversion.channels = has_alpha(frame->format) ? 4 : 3;
        conversion.converter = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                              frame->width, frame->height,
                                              conversion.channels == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24, SWS_BICUBIC,
                                              nullptr, nullptr, nullptr);
        conversion.format = frame->format;
        if (conversion.converter == nullptr) return clip_problem(problem_kind::flow_clip_pixel_format);
    }
    set_frame_colours(conversion.converter, frame);
    const size_t row_bytes = static_cast<size_t>(frame->width) * static_cast<size_t>(conversion.channels);
    conversion.pixels.resize(row_bytes * static_cast<size_t>(frame->height));
    uint8_t* planes[4] = {conversion.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(row_bytes), 0, 0, 0};
    if (sws_scale(conversion.converter, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height) {
        return clip_problem(problem_kind::flow_clip_frame_unconverted);
    }
    return no_problem();
}

// The clockwise turn a player gives the stream's frames, as FFmpeg's own
// tools take it from the display matrix: the nearest multiple of 90
// degrees, or none.
int turn_of(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t)) return 0;
    int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    const double angle = -av_display_rotation_get(values);
    if (!std::isfinite(angle)) return 0;
    const long quarters = std::lround(angle / 90);
    if (std::fabs(angle - 90.0 * static_cast<double>(quarters)) > 1) return 0;
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

// Pixel (x, y) of the frame as it is shown, in the stored frame's pixels.
const uint8_t* stored_pixel(const frame_converter& conversion, int stored_width, int stored_height, int turn, int x, int y) {
    int sx = x, sy = y;
    switch (turn) {
        case 90: sx = y; sy = stored_height - 1 - x; break;
        case 180: sx = stored_width - 1 - x; sy = stored_height - 1 - y; break;
        case 270: sx = stored_width - 1 - y; sy = x; break;
        default: break;
    }
    const size_t at = static_cast<size_t>(sy) * static_cast<size_t>(stored_width) + static_cast<size_t>(sx);
    return &conversion.pixels[at * static_cast<size_t>(conversion.channels)];
}

std::string size_words(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

problem frame_to_grid(frame_converter& conversion, const AVFrame* frame, const clip_survey& survey,
                      const grid_plan& plan, edge_rule edges, grey_frame& grey) {
    if (frame->width != survey.stored_width || frame->height != survey.stored_height) {
        problem found = clip_problem(problem_kind::flow_clip_size_changes);
        found.detail = size_words(survey.stored_width, survey.stored_height);
        found.other = size_words(frame->width, frame->height);
        return found;
    }
    if (problem found = convert_frame(conversion, frame)) return found;
    const size_t channels = static_cast<size_t>(conversion.channels);
    const size_t row_bytes = static_cast<size_t>(frame->width) * channels;
    frame_scaler scaler = start_frame(plan);
    if (survey.turn == 0) {
        for (int y = 0; y < frame->height; ++y) {
            add_frame_row(scaler, y, &conversion.pixels[static_cast<size_t>(y) * row_bytes], conversion.channels);
        }
    } else {
        // The rows of the frame as it is shown, one at a time.
        std::vector<uint8_t> row(static_cast<size_t>(plan.frame_width) * channels);
        for (int y = 0; y < plan.frame_height; ++y) {
            for (int x = 0; x < plan.frame_width; ++x) {
                std::memcpy(&row[static_cast<size_t>(x) * channels],
                            stored_pixel(conversion, frame->width, frame->height, survey.turn, x, y), channels);
            }
            add_frame_row(scaler, y, row.data(), conversion.channels);
        }
    }
    grey = finish_frame(scaler, edges);
    return no_problem();
}

struct packet_deleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct frame_deleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

}  // namespace

problem survey_clip(int fd, clip_survey& survey) {
    open_clip clip;
    if (problem found = open_container(fd, clip)) return found;
    const AVStream* stream = clip.format->streams[clip.stream];
    survey.stored_width = stream->codecpar->width;
    survey.stored_height = stream->codecpar->height;
    survey.turn = turn_of(stream);
    const bool sideways = survey.turn == 90 || survey.turn == 270;
    survey.width = sideways ? survey.stored_height : survey.stored_width;
    survey.height = sideways ? survey.stored_width : survey.stored_height;
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    survey.codec = codec != nullptr ? codec->name : "unknown";
    survey.container = clip.format->iformat != nullptr ? clip.format->iformat->name : "unknown";
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    survey.frame_rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    std::unique_ptr<AVPacket, packet_deleter> packet(av_packet_alloc());
    if (!packet) return clip_problem(problem_kind::flow_clip_out_of_memory);
    std::vector<int64_t> stamps;
    bool every_stamp = true;
    while (true) {
        listen_to_ffmpeg();
        const int read = av_read_frame(clip.format, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return ffmpeg_problem(problem_kind::flow_clip_unreadable_to_end, read);
        // The frames an edit list leaves out are decoded only for the ones
        // after them, and never shown: they are no frames of the clip.
        if (packet->stream_index == clip.stream && (packet->flags & AV_PKT_FLAG_DISCARD) == 0) {
            const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            every_stamp = every_stamp && stamp != AV_NOPTS_VALUE;
            stamps.push_back(stamp);
        }
        av_packet_unref(packet.get());
    }
    if (stamps.empty()) return clip_problem(problem_kind::flow_clip_no_frames);
    survey.times.resize(stamps.size());
    if (every_stamp) {
        std::sort(stamps.begin(), stamps.end());
        for (size_t i = 0; i < stamps.size(); ++i) {
            survey.times[i] = rescaled_to_microseconds(stamps[i] - stamps[0], stream->time_base);
        }
    } else {
        // No times in the file (a raw stream): frames at the stream's rate.
        const double rate_or_one = survey.frame_rate > 0 ? survey.frame_rate : 1;
        for (size_t i = 0; i < stamps.size(); ++i) {
            survey.times[i] = static_cast<int64_t>(static_cast<double>(i) * 1e6 / rate_or_one + 0.5);
        }
    }
    return no_problem();
}

problem read_clip_frames(int fd, const clip_survey& survey, const grid_plan& plan, edge_rule edges, long first,
                         long last, const std::function<void(long index, const grey_frame& frame)>& take) {
    open_clip clip;
    if (problem found = open_container(fd, clip)) return found;
    if (problem found = open_decoder(clip)) return found;
    std::unique_ptr<AVPacket, packet_deleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, frame_deleter> frame(av_frame_alloc());
    if (!packet || !frame) return clip_problem(problem_kind::flow_clip_out_of_memory);
    frame_converter conversion;
    grey_frame grey;
    long index = 0;
    bool draining = false;
    while (index <= last) {
        listen_to_ffmpeg();
        if (!draining) {
            const int read = av_read_frame(clip.format, packet.get());
            if (read == AVERROR_EOF) {
                draining = true;
                avcodec_send_packet(clip.decoder, nullptr);
            } else if (read < 0) {
                return frame_problem(problem_kind::flow_clip_unreadable_past, index, read);
            } else {
                const bool ours = packet->stream_index == clip.stream;
                const int sent = ours ? avcodec_send_packet(clip.decoder, packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    return frame_problem(problem_kind::flow_clip_undecodable_near, index, sent);
                }
            }
        }
        while (index <= last) {
            const int received = avcodec_receive_frame(clip.decoder, frame.get());
            if (received == AVERROR(EAGAIN)) break;
            if (received == AVERROR_EOF) {
                problem found = clip_problem(problem_kind::flow_clip_ends_early);
                found.number = index;
                found.other = index == 1 ? "frame" : "frames";
                found.limit = static_cast<long long>(survey.times.size());
                found.word = std::to_string(last);
                return found;
            }
            if (received < 0) return frame_problem(problem_kind::flow_clip_undecodable_at, index, received);
            if (index >= first) {
                problem found = frame_to_grid(conversion, frame.get(), survey, plan, edges, grey);
                av_frame_unref(frame.get());
                if (found) return found;
                take(index, grey);
            } else {
                av_frame_unref(frame.get());
            }
            ++index;
        }
    }
    return no_problem();
}
