// What the PNG and JPEG readers of start pictures share, and nothing
// outside pictures/ sees.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "start_pictures.hpp"

// What a picture file may make the decoders allocate besides its rows: no
// chunk or decoder buffer beyond this, whatever the file's lengths claim.
inline constexpr size_t MAX_DECODER_BYTES = 8u * 1024 * 1024;

// Why a picture of these sides is not read, or null when it may be.
const char* too_large(unsigned long long width, unsigned long long height);

// The rows of each kind of picture as read_picture_rows hands them out.
picture_read read_png_rows_of(FILE* file, const picture_rows& rows_of, std::string& problem);
picture_read read_jpeg_rows_of(FILE* file, const picture_rows& rows_of, std::string& problem);
