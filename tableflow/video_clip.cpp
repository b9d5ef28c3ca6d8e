/*
 * Reads a clip through FFmpeg in two passes over the same descriptor. The first pass, survey_clip,
 * goes through the packets to the end, decodes only the first frame, and records the sizes, the
 * orientation and the time of each frame. The second, read_clip_frames, decodes from the start and
 * hands the frames of a range to a callback, each converted to RGB or RGBA, turned as it is to be
 * shown and scaled into the grid. The second pass relies on the survey: frames that differ from it
 * in size or orientation are refused, because one grid plan serves them all.
 */
#include "video_clip.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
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

// Rounds to the nearest microsecond: 3003 ticks of 1/90000 s become 33367.
int64_t rescaled_to_microseconds(int64_t time, AVRational base) { return av_rescale_q(time, base, AVRational{1, 1000000}); }

// The colour matrix and range a frame says it has (BT.601, limited range,
// when it says nothing, as FFmpeg's own conversions take it).
void set_frame_colours(SwsContext* converter, const AVFrame* frame) {
    const int matrix = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame->colorspace);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // The yuvj pixel formats are full range by definition, so their name counts even when the
    // frame's range field says nothing.
    const bool full_range = frame->color_range == AVCOL_RANGE_JPEG ||
                            (format != nullptr && format->name != nullptr && std::string(format->name).rfind("yuvj", 0) == 0);
    int* inverse = nullptr;
    int* table = nullptr;
    int source_range = 0, target_range = 0, brightness = 0, contrast = 0, saturation = 0;
    // Read first because the setter below takes all the values at once: brightness, contrast and
    // saturation go back unchanged, and only matrix and ranges are new.
    if (sws_getColorspaceDetails(converter, &inverse, &source_range, &table, &target_range, &brightness, &contrast,
                                 &saturation) < 0) {
        return;  // RGB frames: no matrix
    }
    // The 1 for the target asks for full-range RGB, 0 to 255.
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
    // Owned here and freed by the destructor, so this struct must not be copied.
    SwsContext* converter = nullptr;
    int format = -1;
    // Bytes to a pixel, 3 for RGB or 4 for RGBA. convert_frame sets it, and frame_to_grid reads it
    // afterwards to find rows and choose the row function.
    int channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> row;  // a row of the frame as shown, when it is turned
    ~frame_converter() { sws_freeContext(converter); }
};

problem convert_frame(frame_converter& conversion, const AVFrame* frame) {
    // The converter is kept from frame to frame and rebuilt only for a new pixel format. The size
    // is not compared, because check_frame has already refused a frame of another size; calling
    // this without that check would break the assumption.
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
    // Done for each frame, also with a kept converter, since the colour fields belong to the frame
    // and can change without the format changing.
    set_frame_colours(conversion.converter, frame);
    // Rows are packed without padding, so row y starts at y * row_bytes: a 1920-pixel RGB row
    // takes 5760 bytes. frame_to_grid computes the same offsets.
    const size_t row_bytes = static_cast<size_t>(frame->width) * static_cast<size_t>(conversion.channels);
    conversion.pixels.resize(row_bytes * static_cast<size_t>(frame->height));
    uint8_t* planes[4] = {conversion.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(row_bytes), 0, 0, 0};
    // sws_scale returns the number of rows it put out, so anything but the full height means an
    // incomplete picture.
    if (sws_scale(conversion.converter, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height) {
        return clip_problem(problem_kind::flow_clip_frame_unconverted);
    }
    return no_problem();
}

// The way a display matrix in side data asks the frames to be shown; none
// (`given` false) when there is no matrix.
problem orientation_of(const uint8_t* data, size_t size, frame_orientation& orientation, bool& given) {
    // A display matrix is nine 32-bit integers, 36 bytes. Shorter data counts as no matrix, and
    // the orientation is then left as the caller had it.
    given = data != nullptr && size >= 9 * sizeof(int32_t);
    if (!given) return no_problem();
    int32_t matrix[9];
    // Copied out, because a byte pointer does not promise the alignment that int32_t needs.
    std::memcpy(matrix, data, sizeof matrix);
    std::string asked;
    if (orientation_of_matrix(matrix, orientation, asked)) return no_problem();
    problem found = clip_problem(problem_kind::flow_clip_matrix_unfollowed);
    found.detail = asked;
    return found;
}

std::string size_words(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// Frame `index` as stored, checked against the survey: its size, and the
// way it is to be shown (its own matrix, or the stream's), which one table
// cannot change mid-clip.
problem check_frame(const AVFrame* frame, long index, const clip_survey& survey) {
    // Compared with the stored size, since decoded frames have not been turned yet.
    if (frame->width != survey.stored_width || frame->height != survey.stored_height) {
        problem found = clip_problem(problem_kind::flow_clip_size_changes);
        found.detail = size_words(survey.stored_width, survey.stored_height);
        found.other = size_words(frame->width, frame->height);
        return found;
    }
    const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
    // A frame without a matrix of its own follows the stream's; a matrix on the frame replaces
    // that, as in find_orientation.
    frame_orientation orientation = survey.stream_orientation;
    bool followed = survey.stream_followed;
    if (side != nullptr) {
        bool given = false;
        followed = !orientation_of(side->data, side->size, orientation, given);
    }
    // A matrix that cannot be followed counts as a change, as does one that asks for another
    // orientation than the surveyed one.
    if (followed && orientation == survey.orientation) return no_problem();
    problem changed = clip_problem(problem_kind::flow_clip_orientation_changes);
    changed.number = index;
    return changed;
}

problem frame_to_grid(frame_converter& conversion, const AVFrame* frame, long index, const clip_survey& survey,
                      const grid_plan& plan, edge_rule edges, grey_frame& grey) {
    // The check has to precede the conversion, which trusts the frame's size, and the conversion
    // has to precede the reading of channels, which it sets.
    if (problem found = check_frame(frame, index, survey)) return found;
    if (problem found = convert_frame(conversion, frame)) return found;
    const size_t channels = static_cast<size_t>(conversion.channels);
    const size_t row_bytes = static_cast<size_t>(frame->width) * channels;
    grid_scaler scaler = start_scaling(plan, false);
    // Both functions take the same arguments, so the loops below need not know whether there is
    // alpha.
    const auto add_row = conversion.channels == 4 ? add_source_row : add_rgb_source_row;
    // The default orientation means shown as stored, so the converted rows can go to the scaler
    // directly, without the copy pixel by pixel.
    if (survey.orientation == frame_orientation{}) {
        for (int y = 0; y < frame->height; ++y) {
            add_row(scaler, y, &conversion.pixels[static_cast<size_t>(y) * row_bytes]);
        }
    } else {
        // The rows of the frame as it is shown, one at a time.
        conversion.row.resize(static_cast<size_t>(plan.frame_width) * channels);
        // The plan has the size as shown. A stored frame of 1920 x 1080 with a quarter turn is
        // walked as 1920 rows of 1080 pixels, and each shown x, y is looked up at stored column p
        // and row q.
        for (int y = 0; y < plan.frame_height; ++y) {
            for (int x = 0; x < plan.frame_width; ++x) {
                int p = 0, q = 0;
                stored_position(survey.orientation, frame->width, frame->height, x, y, p, q);
                std::memcpy(&conversion.row[static_cast<size_t>(x) * channels],
                            &conversion.pixels[static_cast<size_t>(q) * row_bytes + static_cast<size_t>(p) * channels],
                            channels);
            }
            add_row(scaler, y, conversion.row.data());
        }
    }
    grey = finish_frame(scaler, edges);
    return no_problem();
}

struct packet_deleter {
    // av_packet_free wants the pointer's address so that it can clear it; here it clears only this
    // parameter, which is enough for a unique_ptr.
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct frame_deleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The stream's words and sides, before a frame is decoded.
void describe_stream(const open_clip& clip, clip_survey& survey) {
    const AVStream* stream = clip.format->streams[clip.stream];
    survey.stored_width = stream->codecpar->width;
    survey.stored_height = stream->codecpar->height;
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    survey.codec = codec != nullptr ? codec->name : "unknown";
    survey.container = clip.format->iformat != nullptr ? clip.format->iformat->name : "unknown";
    // The average rate is preferred, and r_frame_rate stands in when the container gives none.
    // 30000/1001 becomes about 29.97; an unknown rate becomes 0, which survey_clip has to handle.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    survey.frame_rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

// The first frame shown, decoded from the packets as they come (nullptr to
// drain the decoder at the end); `first` holds it once `found`.
problem decode_first(open_clip& clip, const AVPacket* packet, AVFrame* first, bool& found) {
    listen_to_ffmpeg();
    const int sent = avcodec_send_packet(clip.decoder, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
        return frame_problem(problem_kind::flow_clip_undecodable_near, 0, sent);
    }
    const int received = avcodec_receive_frame(clip.decoder, first);
    // No frame yet is not a problem: found stays false and scan_packets calls again with the next
    // packet.
    found = received >= 0;
    if (received < 0 && received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
        return frame_problem(problem_kind::flow_clip_undecodable_at, 0, received);
    }
    return no_problem();
}

// Every packet of the stream; the start of each one shown (an edit list
// marks those it leaves out), and the first frame.
problem scan_packets(open_clip& clip, std::vector<int64_t>& stamps, bool& every_stamp, AVFrame* first, bool& decoded) {
    std::unique_ptr<AVPacket, packet_deleter> packet(av_packet_alloc());
    if (!packet) return clip_problem(problem_kind::flow_clip_out_of_memory);
    every_stamp = true;
    while (true) {
        listen_to_ffmpeg();
        const int read = av_read_frame(clip.format, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return ffmpeg_problem(problem_kind::flow_clip_unreadable_to_end, read);
        if (packet->stream_index == clip.stream) {
            // A packet marked for discarding is not counted as a frame, but it still goes to the
            // decoder below, since later frames may be built from it.
            if ((packet->flags & AV_PKT_FLAG_DISCARD) == 0) {
                // The presentation time is preferred, with the decoding time in its place when it
                // is missing. If a packet has neither, every_stamp turns false for good and the
                // stamps serve only as a count.
                const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                every_stamp = every_stamp && stamp != AV_NOPTS_VALUE;
                stamps.push_back(stamp);
            }
            // Decoding stops with the first frame; from then on the packets are only counted,
            // which keeps the survey of a long clip short.
            if (!decoded) {
                if (problem found = decode_first(clip, packet.get(), first, decoded)) return found;
            }
        }
        av_packet_unref(packet.get());
    }
    // A decoder may hold frames back until it is told that no more packets come, so a very short
    // clip can give its first frame only now.
    if (!decoded) return decode_first(clip, nullptr, first, decoded);
    return no_problem();
}

// How the frames are to be shown: by the first frame's display matrix, or
// the stream's when it has none.
problem find_orientation(const open_clip& clip, const AVFrame* first, bool decoded, clip_survey& survey) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(clip.format->streams[clip.stream], AV_PKT_DATA_DISPLAYMATRIX, &size);
    bool given = false;
    // Kept and not returned yet: a matrix on the first frame takes precedence, and then a stream
    // matrix that cannot be followed does no harm.
    const problem of_stream = orientation_of(matrix, size, survey.stream_orientation, given);
    survey.stream_followed = !of_stream;
    const AVFrameSideData* side = decoded ? av_frame_get_side_data(first, AV_FRAME_DATA_DISPLAYMATRIX) : nullptr;
    if (side != nullptr) {
        if (problem found = orientation_of(side->data, side->size, survey.orientation, given)) return found;
    } else if (of_stream) {
        return of_stream;
    } else {
        survey.orientation = survey.stream_orientation;
    }
    // Gives the size as shown, with the sides exchanged for a quarter turn. The grid plan is made
    // from this size.
    shown_size(survey.orientation, survey.stored_width, survey.stored_height, survey.width, survey.height);
    return no_problem();
}

}  // namespace

problem survey_clip(int fd, clip_survey& survey) {
    open_clip clip;
    if (problem found = open_container(fd, clip)) return found;
    if (problem found = open_decoder(clip)) return found;
    describe_stream(clip, survey);
    std::unique_ptr<AVFrame, frame_deleter> first(av_frame_alloc());
    if (!first) return clip_problem(problem_kind::flow_clip_out_of_memory);
    std::vector<int64_t> stamps;
    bool every_stamp = true, decoded = false;
    // The scan fills both the stamps and the first frame, so it has to come before the orientation
    // is sought. The stamps' number is the clip's frame count from here on.
    if (problem found = scan_packets(clip, stamps, every_stamp, first.get(), decoded)) return found;
    if (problem found = find_orientation(clip, first.get(), decoded, survey)) return found;
    if (stamps.empty()) return clip_problem(problem_kind::flow_clip_no_frames);
    survey.times.resize(stamps.size());
    // One packet without a time is enough to set all the stamps aside, since mixing them with
    // computed times could put frames out of order.
    if (every_stamp) {
        // Packets come in decoding order, which differs from the order shown when frames refer to
        // later ones: 0, 3, 1, 2 becomes 0, 1, 2, 3. Times are then counted from the earliest, so
        // frame 0 is at 0.
        std::sort(stamps.begin(), stamps.end());
        const AVRational base = clip.format->streams[clip.stream]->time_base;
        for (size_t i = 0; i < stamps.size(); ++i) survey.times[i] = rescaled_to_microseconds(stamps[i] - stamps[0], base);
    } else {
        // No times in the file (a raw stream): frames at the stream's rate.
        const double rate_or_one = survey.frame_rate > 0 ? survey.frame_rate : 1;
        // Adding 0.5 rounds to the nearest microsecond: at 30 frames a second, frame 2 is at
        // 66667. With no known rate, frames are taken to be one second apart.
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
    // Frames are numbered by counting what the decoder gives out from the start of the clip,
    // without seeking. Those before the range are decoded as well, because later frames may depend
    // on them, and reading stops once the last one is taken.
    while (index <= last) {
        listen_to_ffmpeg();
        if (!draining) {
            const int read = av_read_frame(clip.format, packet.get());
            if (read == AVERROR_EOF) {
                draining = true;
                // A null packet tells the decoder that the input has ended, so that it gives out
                // the frames it still holds. After this no more packets are read.
                avcodec_send_packet(clip.decoder, nullptr);
            } else if (read < 0) {
                return frame_problem(problem_kind::flow_clip_unreadable_past, index, read);
            } else {
                const bool ours = packet->stream_index == clip.stream;
                // Packets of other streams, such as sound, count as sent without trouble and are
                // only released.
                const int sent = ours ? avcodec_send_packet(clip.decoder, packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    return frame_problem(problem_kind::flow_clip_undecodable_near, index, sent);
                }
            }
        }
        // One packet may yield no frame or several, so the decoder is emptied before the next
        // packet is sent.
        while (index <= last) {
            const int received = avcodec_receive_frame(clip.decoder, frame.get());
            if (received == AVERROR(EAGAIN)) break;
            // The decoder is drained and the range is still not complete, so fewer frames could be
            // decoded than the survey counted. At this point index is the number of frames that
            // did come.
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
                problem found = frame_to_grid(conversion, frame.get(), index, survey, plan, edges, grey);
                // Released before the result is looked at, so that success and failure both free
                // the frame's buffers; the grid has its own copy of what it needs.
                av_frame_unref(frame.get());
                if (found) return found;
                // The same grey is filled again for the next frame, so the callback must not hold
                // on to the reference.
                take(index, grey);
            } else {
                av_frame_unref(frame.get());
            }
            ++index;
        }
    }
    return no_problem();
}
