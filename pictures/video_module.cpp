/*
 * Encodes RGB frames with libavcodec and writes them through libavformat to a descriptor, and
 * hands its functions to the program in one table. Opening builds the whole chain, from colour
 * conversion through encoder and muxer to the descriptor, in a video_file that owns all of it.
 * Each frame is converted into one reused AVFrame and sent to the encoder, whose finished packets
 * are drained into the file at once. Frames may come as pixels or as cells, the latter with a
 * shortcut for 4:2:0 at even zooms. The first failure marks the video as failed, after which
 * frames are refused, but closing is still needed to free it.
 */
#include "video_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}


namespace {

// Encoder threads: a fixed number, not the machine's cores, so that the
// same arguments give the same bytes on any machine.
constexpr int ENCODER_THREADS = 8;
// Lossy quality: the constant-quality level of each codec (lower is
// better), chosen so that a photo-like picture shows no blocks at zoom 2.
constexpr int VP9_QUALITY = 24;
constexpr int H264_QUALITY = 18;

// Lossless H.264 needs an encoder of its own, because libx264 takes no RGB input.
const char* encoder_name(const video_settings& settings) {
    if (settings.container == video_container::webm) return "libvpx-vp9";
    return settings.lossless ? "libx264rgb" : "libx264";
}

// fill_frame knows these three formats only: a new one here needs a case there.
AVPixelFormat pixel_format(const video_settings& settings) {
    if (!settings.lossless) return AV_PIX_FMT_YUV420P;
    return settings.container == video_container::webm ? AV_PIX_FMT_GBRP : AV_PIX_FMT_RGB24;
}

// write may take part of the bytes: of 65536 with 40000 written, the next turn offers the
// remaining 25536. An interrupted call is repeated; any other failure becomes EIO, which
// libavformat keeps in io->error for the opening and closing code to read.
int write_packet(void* opaque, uint8_t* bytes, int size) {
    const int fd = *static_cast<int*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t written = write(fd, bytes + done, static_cast<size_t>(size - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return AVERROR(EIO);
        done += static_cast<int>(written);
    }
    return size;
}

int64_t seek_to(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    // Here libavformat asks for the file's length, not for a move, so the position is put back
    // after looking at the end.
    if (whence == AVSEEK_SIZE) {
        const off_t here = lseek(fd, 0, SEEK_CUR);
        const off_t end = lseek(fd, 0, SEEK_END);
        if (here < 0 || end < 0 || lseek(fd, here, SEEK_SET) < 0) return -1;
        return end;
    }
    // AVSEEK_FORCE is a flag of libavformat's mixed into whence; lseek would not know it.
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

// Must stay at one address while it is open: the write and seek callbacks hold a pointer to its
// fd.
struct video_file {
    // Owned; -1 tells free_video that there is nothing left for it to close.
    int fd = -1;
    video_settings settings;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Colour at the cells (an even zoom, 4:2:0): each cell's Y, U and V,
    // three planes of the cells' size, made by cell_scaler from their RGB.
    SwsContext* cell_scaler = nullptr;
    // The size that cell_scaler and cell_yuv were made for; another size makes them anew.
    int cell_columns = 0;
    int cell_rows = 0;
    std::vector<uint8_t> cell_yuv;
    std::vector<uint8_t> zoomed;  // the cells' pixels, for the other cases
    // Counted in frames, since the encoder's time base is one frame's time on screen.
    int64_t next_pts = 0;
    // Once set, no further frame is taken and closing writes no trailer.
    bool failed = false;
};

namespace {

// Also frees a half-built video, as module_open_video leaves it on failure: FFmpeg's free
// functions accept null pointers.
void free_video(video_file* video) {
    sws_freeContext(video->scaler);
    sws_freeContext(video->cell_scaler);
    av_packet_free(&video->packet);
    av_frame_free(&video->frame);
    avcodec_free_context(&video->codec);
    if (video->io != nullptr) {
        // Freed through the context, because libavformat may have replaced the buffer it was
        // given, and avio_context_free does not release it.
        av_freep(&video->io->buffer);
        avio_context_free(&video->io);
    }
    avformat_free_context(video->format);
    if (video->fd >= 0) close(video->fd);
    delete video;
}

// These are the encoder's private options, read when it is opened, so this comes before
// avcodec_open2.
void set_codec_options(AVCodecContext* codec, const video_settings& settings) {
    void* options = codec->priv_data;
    if (settings.container == video_container::webm) {
        // Real-time speed with rows in parallel: a preview, made in a moment.
        av_opt_set(options, "deadline", "realtime", 0);
        av_opt_set_int(options, "cpu-used", 8, 0);
        av_opt_set_int(options, "row-mt", 1, 0);
        if (settings.lossless) {
            av_opt_set_int(options, "lossless", 1, 0);
        } else {
            av_opt_set_int(options, "crf", VP9_QUALITY, 0);
            // With a bit rate set, libvpx would treat crf as a limit on quality within that rate.
            codec->bit_rate = 0;  // constant quality
        }
    } else {
        av_opt_set(options, "preset", "veryfast", 0);
        if (settings.lossless) {
            av_opt_set_int(options, "qp", 0, 0);
        } else {
            av_opt_set_int(options, "crf", H264_QUALITY, 0);
        }
    }
}

// Drains every packet the encoder has ready into the file.
bool write_ready_packets(video_file* video) {
    for (;;) {
        const int got = avcodec_receive_packet(video->codec, video->packet);
        // Both are normal ends: EAGAIN means the encoder wants more frames before it gives another
        // packet, EOF that a flush has handed out the last one.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // Every packet is one frame; without its length the MP4 muxer's edit
        // list leaves the last frame out.
        video->packet->duration = 1;
        // Comes after the duration is set, so that it is converted with the timestamps: at 1/25 s
        // a frame, a duration of 1 becomes 40 in a time base of 1/1000.
        av_packet_rescale_ts(video->packet, video->codec->time_base, video->stream->time_base);
        video->packet->stream_index = video->stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next turn.
        if (av_interleaved_write_frame(video->format, video->packet) < 0) return false;
    }
}

}  // namespace

// Looks only at whether the encoder and the container exist; settings the encoder refuses, such as
// a size, show when the video is opened.
std::string module_video_unavailable(const video_settings& settings) {
    av_log_set_level(AV_LOG_QUIET);
    if (avcodec_find_encoder_by_name(encoder_name(settings)) == nullptr) {
        return std::string("this libavcodec has no encoder ") + encoder_name(settings);
    }
    const char* container = settings.container == video_container::webm ? "webm" : "mp4";
    if (av_guess_format(container, nullptr, nullptr) == nullptr) {
        return std::string("this libavformat cannot write ") + container;
    }
    return "";
}

std::string module_describe_video(const video_settings& settings) {
    if (settings.container == video_container::webm) {
        return settings.lossless ? "VP9, lossless in RGB (4:4:4)"
                                 : "VP9 at constant quality " + std::to_string(VP9_QUALITY) + " of 63 (4:2:0)";
    }
    return settings.lossless ? "H.264, lossless in RGB (4:4:4)"
                             : "H.264 at constant quality " + std::to_string(H264_QUALITY) + " of 51 (4:2:0)";
}

// Takes the descriptor whatever happens: each failure goes through free_video, which closes it.
video_file* module_open_video(int fd, const video_settings& settings, std::string& problem) {
    // The libraries would print to the error stream; the run says what it needs itself.
    av_log_set_level(AV_LOG_QUIET);
    auto* video = new video_file;
    video->fd = fd;
    video->settings = settings;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoder_name(settings));
    const char* container = settings.container == video_container::webm ? "webm" : "mp4";
    constexpr int IO_BUFFER = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER));
    // A pipe cannot seek; it gets no seek callback and, below, an MP4 layout that needs none.
    const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    if (encoder == nullptr || buffer == nullptr ||
        avformat_alloc_output_context2(&video->format, nullptr, container, nullptr) < 0) {
        // No AVIOContext owns the buffer yet, so free_video would not find it.
        av_free(buffer);
        problem = "the encoder or the container cannot be had";
        free_video(video);
        return nullptr;
    }
    video->io = avio_alloc_context(buffer, IO_BUFFER, 1, &video->fd, nullptr, write_packet, seekable ? seek_to : nullptr);
    video->format->pb = video->io;
    // The first flag tells libavformat that the I/O context is ours; the second keeps its version
    // out of the file, so that equal input can give equal bytes.
    video->format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    video->codec = avcodec_alloc_context3(encoder);
    video->stream = avformat_new_stream(video->format, nullptr);
    video->frame = av_frame_alloc();
    video->packet = av_packet_alloc();
    if (video->io == nullptr || video->codec == nullptr || video->stream == nullptr || video->frame == nullptr ||
        video->packet == nullptr) {
        problem = "out of memory";
        free_video(video);
        return nullptr;
    }
    AVCodecContext* codec = video->codec;
    codec->width = settings.width;
    codec->height = settings.height;
    // One tick is one frame: 4/100 s a frame makes ticks of 0.04 s and, turned over below, a rate
    // of 100/4 = 25 frames a second.
    codec->time_base = AVRational{settings.seconds_per_frame_numerator, settings.seconds_per_frame_denominator};
    codec->framerate = AVRational{settings.seconds_per_frame_denominator, settings.seconds_per_frame_numerator};
    codec->pix_fmt = pixel_format(settings);
    codec->thread_count = ENCODER_THREADS;
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (settings.lossless) {
        // Marks the samples as RGB, so that a player applies no YUV matrix to them.
        codec->colorspace = AVCOL_SPC_RGB;
    } else {
        codec->colorspace = AVCOL_SPC_SMPTE170M;  // swscale's matrix, BT.601
        codec->color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers keep the codec's headers in their own header, not in the stream; the encoder
    // must know before it is opened.
    if ((video->format->oformat->flags & AVFMT_GLOBALHEADER) != 0) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set_codec_options(codec, settings);
    AVDictionary* muxer_options = nullptr;
    // An MP4's index is normally filled in by going back, which a pipe forbids; fragments carry
    // their own. The WebM muxer does not know the option and leaves it in the dictionary, freed
    // below.
    if (!seekable) av_dict_set(&muxer_options, "movflags", "frag_keyframe+empty_moov", 0);
    const bool opened = avcodec_open2(codec, encoder, nullptr) >= 0 &&
                        avcodec_parameters_from_context(video->stream->codecpar, codec) >= 0;
    // Only a wish: writing the header may choose another time base, hence the rescaling in
    // write_ready_packets.
    video->stream->time_base = codec->time_base;
    const bool started = opened && avformat_write_header(video->format, &muxer_options) >= 0;
    av_dict_free(&muxer_options);
    // av_frame_get_buffer works out the planes from the format and size set here.
    video->frame->format = codec->pix_fmt;
    video->frame->width = codec->width;
    video->frame->height = codec->height;
    if (!started || av_frame_get_buffer(video->frame, 0) < 0) {
        // A write that failed is said as every failed write is: no problem line.
        problem = !opened ? std::string("the encoder ") + encoder->name + " refused the settings"
                  : video->io->error != 0 ? "" : "the file cannot be started";
        free_video(video);
        return nullptr;
    }
    // A null scaler also marks the RGB case later, in fill_frame and module_add_video_cells.
    // Source and target have the same size, so only the colour format changes.
    if (!settings.lossless) {
        video->scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                       nullptr);
        if (video->scaler == nullptr) {
            problem = "no colour conversion to 4:2:0";
            free_video(video);
            return nullptr;
        }
    }
    return video;
}

namespace {

// The frame's pixels in the encoder's format.
void fill_frame(video_file* video, const uint8_t* rgb) {
    AVFrame* frame = video->frame;
    const int width = video->settings.width;
    const int height = video->settings.height;
    if (video->scaler != nullptr) {
        const uint8_t* planes[1] = {rgb};
        const int strides[1] = {width * 3};
        sws_scale(video->scaler, planes, strides, 0, height, frame->data, frame->linesize);
        return;
    }
    // Copied row by row, as linesize may be larger than the row's own bytes.
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        if (frame->format == AV_PIX_FMT_RGB24) {
            std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], from, static_cast<size_t>(width) * 3);
            continue;
        }
        // Planar RGB in the order G, B, R.
        uint8_t* g = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        uint8_t* b = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        uint8_t* r = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        for (int x = 0; x < width; ++x) {
            r[x] = from[3 * x];
            g[x] = from[3 * x + 1];
            b[x] = from[3 * x + 2];
        }
    }
}

}  // namespace

namespace {

// The frame filled, to the encoder, and what it has ready to the file.
bool send_frame(video_file* video) {
    // The encoder has been drained after the frame before, so it has room for this one.
    video->frame->pts = video->next_pts++;
    video->failed = avcodec_send_frame(video->codec, video->frame) < 0 || !write_ready_packets(video);
    return !video->failed;
}

// A plane of cells spread over a plane of the frame, each cell a block of
// `side` x `side` samples: the first line of a row of cells widened, the
// others copies of it.
void spread_plane(const uint8_t* cells, int columns, int rows, int side, uint8_t* out, int stride) {
    // The samples written on a line, not its stride: any padding after them is left alone.
    const size_t width = static_cast<size_t>(columns) * static_cast<size_t>(side);
    for (int row = 0; row < rows; ++row) {
        const uint8_t* from = cells + static_cast<size_t>(row) * static_cast<size_t>(columns);
        uint8_t* first = out + static_cast<ptrdiff_t>(row) * side * stride;
        // At side 2, cells 7, 9 become the samples 7, 7, 9, 9.
        for (size_t x = 0; x < static_cast<size_t>(columns); ++x) std::memset(first + x * static_cast<size_t>(side), from[x], static_cast<size_t>(side));
        for (int copy = 1; copy < side; ++copy) std::memcpy(first + static_cast<ptrdiff_t>(copy) * stride, first, width);
    }
}

// The cells' pixels, each cell zoom x zoom, rows top to bottom.
void zoom_cells(const uint8_t* cells, int columns, int rows, int zoom, bool bottom_up, std::vector<uint8_t>& pixels) {
    const size_t row_bytes = static_cast<size_t>(columns) * static_cast<size_t>(zoom) * 3;
    // The vector is kept in the video, so frames of one size allocate only once.
    pixels.resize(row_bytes * static_cast<size_t>(rows) * static_cast<size_t>(zoom));
    for (int screen_row = 0; screen_row < rows; ++screen_row) {
        // With 5 rows and bottom_up, screen row 0 shows row 4.
        const int row = bottom_up ? rows - 1 - screen_row : screen_row;
        const uint8_t* from = cells + static_cast<size_t>(row) * static_cast<size_t>(columns) * 3;
        uint8_t* first = &pixels[static_cast<size_t>(screen_row) * static_cast<size_t>(zoom) * row_bytes];
        for (size_t x = 0; x < static_cast<size_t>(columns) * static_cast<size_t>(zoom); ++x) {
            // The division comes first and drops the remainder: at zoom 3, pixel 7 lies in cell 2,
            // whose bytes start at 6.
            std::memcpy(first + x * 3, from + x / static_cast<size_t>(zoom) * 3, 3);
        }
        for (int copy = 1; copy < zoom; ++copy) std::memcpy(first + static_cast<size_t>(copy) * row_bytes, first, row_bytes);
    }
}

// The cells converted to Y, U and V once each, by the same scaler's
// arithmetic as the zoomed pixels (no scaling: no filter across cells),
// then spread: each cell zoom x zoom luma samples, zoom / 2 x zoom / 2 of
// colour.
bool fill_by_cells(video_file* video, const uint8_t* cells, int columns, int rows, int zoom, bool bottom_up) {
    // Kept from frame to frame, and rebuilt only when the grid's shape changes.
    if (video->cell_scaler == nullptr || video->cell_columns != columns || video->cell_rows != rows) {
        sws_freeContext(video->cell_scaler);
        video->cell_scaler = sws_getContext(columns, rows, AV_PIX_FMT_RGB24, columns, rows, AV_PIX_FMT_YUV444P,
                                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        video->cell_columns = columns;
        video->cell_rows = rows;
        video->cell_yuv.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 3);
        if (video->cell_scaler == nullptr) return false;
    }
    const size_t plane = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // The rows in screen order: from the last one up when bottom_up.
    const uint8_t* from[1] = {bottom_up ? cells + (plane - static_cast<size_t>(columns)) * 3 : cells};
    // A negative stride walks up through the rows: 4 columns by 3 rows start at byte 24 and go on
    // to 12 and 0, with nothing copied to turn them over.
    const int from_stride[1] = {bottom_up ? -columns * 3 : columns * 3};
    // Three planes end to end without padding: for 4 by 3 cells, Y starts at 0, U at 12 and V at
    // 24.
    uint8_t* planes[3] = {video->cell_yuv.data(), video->cell_yuv.data() + plane, video->cell_yuv.data() + 2 * plane};
    const int strides[3] = {columns, columns, columns};
    if (sws_scale(video->cell_scaler, from, from_stride, 0, rows, planes, strides) != rows) return false;
    AVFrame* frame = video->frame;
    // At zoom 4 a cell takes 4 x 4 samples of Y and 2 x 2 each of U and V, since 4:2:0 halves the
    // colour planes both ways.
    spread_plane(planes[0], columns, rows, zoom, frame->data[0], frame->linesize[0]);
    spread_plane(planes[1], columns, rows, zoom / 2, frame->data[1], frame->linesize[1]);
    spread_plane(planes[2], columns, rows, zoom / 2, frame->data[2], frame->linesize[2]);
    return true;
}

}  // namespace

bool module_add_video_frame(video_file* video, const uint8_t* rgb) {
    if (video->failed) return false;
    // The encoder may still hold the last frame's buffer; this gives the frame one of its own
    // before it is overwritten. The assignment yields true, so false is returned.
    if (av_frame_make_writable(video->frame) < 0) return !(video->failed = true);
    fill_frame(video, rgb);
    return send_frame(video);
}

bool module_add_video_cells(video_file* video, const uint8_t* cells, int columns, int rows, int zoom, bool bottom_up) {
    if (video->failed) return false;
    // At an odd zoom a colour sample would straddle two cells. The sizes must match exactly,
    // because spread_plane fills the frame's planes by the cells' count and checks no bounds.
    const bool by_cells = video->scaler != nullptr && zoom % 2 == 0 && columns * zoom == video->settings.width &&
                          rows * zoom == video->settings.height;
    if (!by_cells) {
        zoom_cells(cells, columns, rows, zoom, bottom_up, video->zoomed);
        return module_add_video_frame(video, video->zoomed.data());
    }
    if (av_frame_make_writable(video->frame) < 0 || !fill_by_cells(video, cells, columns, rows, zoom, bottom_up)) {
        return !(video->failed = true);
    }
    return send_frame(video);
}

bool module_close_video(video_file* video) {
    // A null frame starts the flush, after which write_ready_packets runs until EOF. Each step is
    // taken only if those before it worked, so a failed video gets no trailer.
    bool ok = !video->failed && avcodec_send_frame(video->codec, nullptr) >= 0 && write_ready_packets(video) &&
              av_write_trailer(video->format) == 0;
    // Pushes out what is still buffered, so that io->error covers the last bytes too.
    avio_flush(video->io);
    ok = ok && video->io->error == 0;
    const int fd = video->fd;
    // Taken from the video so that free_video leaves it open and the result of close can count.
    video->fd = -1;
    free_video(video);
    // close stands first so that it runs even when ok is already false.
    return close(fd) == 0 && ok;
}


// The one name the program looks up with dlsym: extern "C" keeps it unmangled, and the attribute
// exports it even if the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const video_module_functions* tablepreview_video_functions() {
    // The order must match the members of video_module_functions. The table is static because the
    // program keeps the pointer for the rest of its run.
    static const video_module_functions functions{VIDEO_MODULE_VERSION, module_video_unavailable,
                                                  module_describe_video,  module_open_video,
                                                  module_add_video_frame, module_add_video_cells,
                                                  module_close_video};
    return &functions;
}
