// Start pictures from JPEG files, decoded row by row into the grid, with
// the decoder's memory bounded by the file's size and its reading by the
// picture's.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "picture_readers.hpp"

namespace {

// libjpeg holds a picture of several scans (a progressive one) whole while
// it decodes it: 128 bytes for every 8 x 8 block of each colour component,
// 3 to 8 bytes a pixel. A photo's file has well under a byte a pixel, so a
// bound that grows with the file takes the progressive photos of any
// camera, but not a 1 MB file of 64 million flat pixels.
constexpr unsigned long long MAX_JPEG_MEMORY = 64ull * 1024 * 1024;
constexpr unsigned long long JPEG_MEMORY_PER_FILE_BYTE = 16;

// The most a JPEG's entropy-coded data takes for one sample of one colour
// component: noise at quality 100 without subsampling takes one byte.
constexpr unsigned long long MAX_JPEG_BYTES_PER_SAMPLE = 4;

// libjpeg's errors return to the setjmp of the read in progress, like libpng's.
struct jpeg_errors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_failed(j_common_ptr jpeg) {
    auto* errors = reinterpret_cast<jpeg_errors*>(jpeg->err);
    (*jpeg->err->format_message)(jpeg, errors->message);
    longjmp(errors->jump, 1);
}

// libjpeg makes up the rest of a file that ends early and only warns:
// such a picture is refused, as a PNG that ends early is. Other warnings
// (stray bytes between markers) leave a picture that browsers show too.
void jpeg_warned(j_common_ptr jpeg, int level) {
    if (level < 0 && jpeg->err->msg_code == JWRN_JPEG_EOF) jpeg_failed(jpeg);
}

// libjpeg's input from a picture source: read in order, never seeked, so a
// pipe reads as a file does.
struct jpeg_input {
    jpeg_source_mgr manager;  // first, so that the library's pointer is ours
    picture_source* source;
};

const JOCTET FAKE_END[2] = {0xFF, JPEG_EOI};

void start_input(j_decompress_ptr) {}
void end_input(j_decompress_ptr) {}

boolean fill_input(j_decompress_ptr jpeg) {
    auto* input = reinterpret_cast<jpeg_input*>(jpeg->src);
    const uint8_t* bytes = nullptr;
    const size_t got = take_picture_bytes(*input->source, bytes, 65536);
    if (got == 0) {
        // Beyond what the picture may take, or a failed read: the problem
        // is said from the source. At the end of the file libjpeg warns,
        // and the warning refuses the picture.
        if (bytes_ran_out(*input->source)) ERREXIT(jpeg, JERR_INPUT_EOF);
        WARNMS(jpeg, JWRN_JPEG_EOF);
        input->manager.next_input_byte = FAKE_END;
        input->manager.bytes_in_buffer = sizeof FAKE_END;
        return TRUE;
    }
    input->manager.next_input_byte = bytes;
    input->manager.bytes_in_buffer = got;
    return TRUE;
}

void skip_input(j_decompress_ptr jpeg, long count) {
    jpeg_source_mgr& manager = *jpeg->src;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        fill_input(jpeg);
    }
    if (count <= 0) return;
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<size_t>(count);
}

void read_from(jpeg_decompress_struct& jpeg, jpeg_input& input, picture_source& source) {
    input.source = &source;
    input.manager.init_source = start_input;
    input.manager.fill_input_buffer = fill_input;
    input.manager.skip_input_data = skip_input;
    input.manager.resync_to_restart = jpeg_resync_to_restart;
    input.manager.term_source = end_input;
    input.manager.next_input_byte = nullptr;
    input.manager.bytes_in_buffer = 0;
    jpeg.src = &input.manager;
}

bool read_jpeg_header(jpeg_decompress_struct& jpeg, jpeg_errors& errors, jpeg_input& input, picture_source& source) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_decompress(&jpeg);
    read_from(jpeg, input, source);
    jpeg_save_markers(&jpeg, JPEG_COM, 0);  // comments and the like are skipped, not kept
    for (int marker = 0; marker < 16; ++marker) jpeg_save_markers(&jpeg, JPEG_APP0 + marker, 0);
    jpeg_read_header(&jpeg, TRUE);
    return true;
}

// What libjpeg holds of a picture of several scans: every component's
// blocks, rounded up to its sampling factors, 128 bytes each.
unsigned long long whole_picture_bytes(const jpeg_decompress_struct& jpeg) {
    unsigned long long total = 0;
    for (int c = 0; c < jpeg.num_components; ++c) {
        const jpeg_component_info& component = jpeg.comp_info[c];
        const auto round_up = [](unsigned long long value, unsigned long long factor) {
            return factor == 0 ? value : (value + factor - 1) / factor * factor;
        };
        total += round_up(component.width_in_blocks, static_cast<unsigned long long>(component.h_samp_factor)) *
                 round_up(component.height_in_blocks, static_cast<unsigned long long>(component.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return total;
}

// Whether a picture that is held whole may take the memory it needs: 64
// MiB and 16 bytes for each byte of the file. A stream of unknown size is
// read ahead to see whether it holds enough bytes.
bool may_hold_whole(jpeg_decompress_struct& jpeg, picture_source& source) {
    const unsigned long long needed = whole_picture_bytes(jpeg);
    if (needed <= MAX_JPEG_MEMORY) return true;
    const unsigned long long file_bytes = (needed - MAX_JPEG_MEMORY + JPEG_MEMORY_PER_FILE_BYTE - 1) / JPEG_MEMORY_PER_FILE_BYTE;
    return file_bytes <= MAX_JPEG_MEMORY && holds_at_least(source, static_cast<size_t>(file_bytes));
}

// Adobe's CMYK, which every CMYK JPEG is written in (inverted: 255 is no
// ink), to RGB on its own place in the row: R = C K / 255, rounded, and so
// on, as ImageMagick reads such a file (it truncates where this rounds).
void cmyk_to_rgba(uint8_t* row, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        uint8_t* p = row + 4 * x;
        const unsigned k = p[3];
        for (size_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * k + 127) / 255);
        p[3] = 255;
    }
}

bool read_jpeg_rows(jpeg_decompress_struct& jpeg, jpeg_errors& errors, const picture_row_taker& take,
                    std::vector<uint8_t>& row, picture_source& source) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_start_decompress(&jpeg);
    const bool cmyk = jpeg.out_color_space == JCS_CMYK;
    const int height = static_cast<int>(jpeg.image_height);
    for (int y = 0; y < height; ++y) {
        JSAMPROW line = row.data();
        if (jpeg_read_scanlines(&jpeg, &line, 1) != 1) ERREXIT(&jpeg, JERR_INPUT_EOF);
        if (cmyk) cmyk_to_rgba(row.data(), static_cast<size_t>(jpeg.image_width));
        take(y, row.data());
    }
    // What may follow the last row: markers up to the end of the picture.
    source.limit = std::min(source.limit, source.taken + MAX_PICTURE_EXTRA_BYTES);
    jpeg_finish_decompress(&jpeg);
    return true;
}

// Whether the picture's colours can be read: grey, YCbCr, RGB and CMYK
// (YCCK too, which libjpeg turns into CMYK) can.
bool readable_colours(jpeg_decompress_struct& jpeg) {
    switch (jpeg.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB: jpeg.out_color_space = JCS_EXT_RGBA; return true;
        case JCS_CMYK:
        case JCS_YCCK: jpeg.out_color_space = JCS_CMYK; return true;
        default: return false;
    }
}

problem jpeg_problem(problem_kind kind) { return picture_problem(kind, picture_kind::jpeg); }

// Why libjpeg stopped: the bytes running out for a reason of their own,
// or libjpeg's words.
problem why_libjpeg_stopped(const jpeg_errors& errors, const picture_source& source) {
    if (problem why = why_bytes_ran_out(source, picture_kind::jpeg)) return why;
    if (errors.manager.msg_code == JERR_NO_BACKING_STORE) return jpeg_problem(problem_kind::picture_progressive_too_large);
    problem found = jpeg_problem(problem_kind::picture_unreadable);
    found.detail = errors.message;
    return found;
}

// Once the header is read: the rows, when the picture may be read.
problem read_jpeg_picture(jpeg_decompress_struct& jpeg, jpeg_errors& errors, picture_source& source,
                          const picture_rows& rows_of) {
    if (problem found = too_large(jpeg.image_width, jpeg.image_height, picture_kind::jpeg)) return found;
    if (!readable_colours(jpeg)) return jpeg_problem(problem_kind::picture_colour_components);
    if (jpeg_has_multiple_scans(&jpeg) && !may_hold_whole(jpeg, source)) {
        return jpeg_problem(problem_kind::picture_progressive_too_large);
    }
    const unsigned long long samples =
        static_cast<unsigned long long>(jpeg.image_width) * jpeg.image_height * static_cast<unsigned>(jpeg.num_components);
    allow_picture_bytes(source, static_cast<size_t>(samples * MAX_JPEG_BYTES_PER_SAMPLE) + MAX_PICTURE_EXTRA_BYTES);
    // A backstop for whatever else libjpeg allocates.
    const unsigned long long whole = jpeg_has_multiple_scans(&jpeg) ? whole_picture_bytes(jpeg) : 0;
    jpeg.mem->max_memory_to_use = static_cast<long>(MAX_JPEG_MEMORY + whole + MAX_DECODER_BYTES);
    const picture_row_taker take = rows_of(static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height)).rgba;
    std::vector<uint8_t> row(static_cast<size_t>(jpeg.image_width) * 4);
    if (!read_jpeg_rows(jpeg, errors, take, row, source)) return why_libjpeg_stopped(errors, source);
    return no_problem();
}

}  // namespace

problem read_jpeg_rows_of(picture_source& source, const picture_rows& rows_of) {
    jpeg_decompress_struct jpeg{};
    jpeg_errors errors{};
    jpeg_input input{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_warned;
    problem found;
    if (!read_jpeg_header(jpeg, errors, input, source)) {
        // As the header is read, a lack of memory is libjpeg's to say.
        found = why_bytes_ran_out(source, picture_kind::jpeg);
        if (!found) {
            found = jpeg_problem(problem_kind::picture_unreadable);
            found.detail = errors.message;
        }
    } else {
        found = read_jpeg_picture(jpeg, errors, source, rows_of);
    }
    jpeg_destroy_decompress(&jpeg);
    return found;
}
