// Start pictures from JPEG files, decoded row by row into the grid, with
// the decoder's memory bounded by the file's size.
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "picture_readers.hpp"

namespace {

// libjpeg holds a progressive picture's coefficients whole, 3 to 6 bytes a
// pixel, and a photo's file has well under a byte a pixel: a bound that grows
// with the file takes the progressive photos of any camera, but not a 1 MB
// file of 64 million flat pixels.
constexpr long MAX_JPEG_MEMORY = 64l * 1024 * 1024;
constexpr long JPEG_MEMORY_PER_FILE_BYTE = 16;

long jpeg_memory_for(FILE* file) {
    struct stat status {};
    const int fd = fileno(file);
    const long size = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? static_cast<long>(status.st_size) : 0;
    return MAX_JPEG_MEMORY + std::min(size, MAX_JPEG_MEMORY) * JPEG_MEMORY_PER_FILE_BYTE;
}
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

bool read_jpeg_header(jpeg_decompress_struct& jpeg, jpeg_errors& errors, FILE* file) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_decompress(&jpeg);
    jpeg.mem->max_memory_to_use = jpeg_memory_for(file);
    jpeg_stdio_src(&jpeg, file);
    jpeg_save_markers(&jpeg, JPEG_COM, 0);  // comments and the like are skipped, not kept
    for (int marker = 0; marker < 16; ++marker) jpeg_save_markers(&jpeg, JPEG_APP0 + marker, 0);
    jpeg_read_header(&jpeg, TRUE);
    jpeg.out_color_space = JCS_EXT_RGBA;
    return true;
}

bool read_jpeg_rows(jpeg_decompress_struct& jpeg, jpeg_errors& errors, const picture_row_taker& take,
                    std::vector<uint8_t>& row) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_start_decompress(&jpeg);
    for (int y = 0; y < static_cast<int>(jpeg.image_height); ++y) {
        JSAMPROW line = row.data();
        if (jpeg_read_scanlines(&jpeg, &line, 1) != 1) ERREXIT(&jpeg, JERR_INPUT_EOF);
        take(y, row.data());
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

}  // namespace

picture_read read_jpeg_rows_of(FILE* file, const picture_rows& rows_of, std::string& problem) {
    jpeg_decompress_struct jpeg{};
    jpeg_errors errors{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_warned;
    picture_read result = picture_read::unreadable;
    if (!read_jpeg_header(jpeg, errors, file)) {
        problem = errors.message;
    } else {
        if (too_large(jpeg.image_width, jpeg.image_height) != nullptr) {
            problem = too_large(jpeg.image_width, jpeg.image_height);
        } else {
            const picture_row_taker take =
                rows_of(static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height));
            std::vector<uint8_t> row(static_cast<size_t>(jpeg.image_width) * 4);
            if (read_jpeg_rows(jpeg, errors, take, row)) {
                result = picture_read::ok;
            } else if (errors.manager.msg_code == JERR_NO_BACKING_STORE) {
                problem = "progressive and needing more memory than 64 MB and 16 times its size";
            } else {
                problem = errors.message;
            }
        }
    }
    jpeg_destroy_decompress(&jpeg);
    return result;
}
