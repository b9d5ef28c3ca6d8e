/*
 * Decodes GIF and PNG files into pixels, writes PNGs, and checks a GIF's bytes against the
 * format's rules. decode_gif loads a whole file through giflib and keeps each frame as the screen
 * shows it; for_each_gif_frame reads line by line and hands out one canvas that it reuses. Both
 * turn colours into grey levels or places in the fire palette where they can. gif_stream_problem
 * uses no library: one gif_reader moves through the bytes, check_extension and check_image take
 * their parts from it, and code_stream_problem decodes the joined image data. The first rule that
 * breaks ends that walk and is the text returned.
 */
#include "image_decoding.hpp"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include "preview_model.hpp"

namespace {

// The loop count of a NETSCAPE2.0 extension among an image's blocks, -1
// without one. The extension's data sub-block follows it: 1, then the
// count, low byte first.
int loop_count_of(const SavedImage& image) {
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        // The length is tested before memcmp, which could otherwise read past a shorter block, and
        // e + 1 because the count stands in the next block. Data bytes 1, 44, 1 give 44 + 256 =
        // 300.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
            const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
            if (data.ByteCount == 3 && data.Bytes[0] == 1) return data.Bytes[1] | data.Bytes[2] << 8;
        }
    }
    return -1;
}

// What the screen shows: the file's index and the colour of every pixel.
struct screen {
    int width, height;
    // Both vectors go row by row and must change together: pixel (x, y) is at y * width + x in
    // indices, and its three bytes start at three times that in rgb.
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgb;
};

// One image drawn over the screen: its rectangle (clipped to the screen),
// its transparent pixels left as they were.
void draw_image(const SavedImage& image, const ColorMapObject* map, int transparent, screen& shown) {
    const GifImageDesc& place = image.ImageDesc;
    for (int y = 0; y < place.Height; ++y) {
        for (int x = 0; x < place.Width; ++x) {
            const int sx = place.Left + x, sy = place.Top + y;
            if (sx >= shown.width || sy >= shown.height) continue;
            const uint8_t index = image.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(place.Width) + static_cast<size_t>(x)];
            // transparent is -1 for an image without one, which equals no index. An index past the
            // palette, or an image with no palette at all, also leaves the pixel as it was.
            if (index == transparent || map == nullptr || index >= map->ColorCount) continue;
            // On a screen 10 wide, pixel (1, 1) of an image placed at (3, 2) lands at (4, 3):
            // index 34, with its colour at bytes 102 to 104.
            const size_t at = static_cast<size_t>(sy) * static_cast<size_t>(shown.width) + static_cast<size_t>(sx);
            shown.indices[at] = index;
            const GifColorType& colour = map->Colors[index];
            shown.rgb[at * 3] = colour.Red;
            shown.rgb[at * 3 + 1] = colour.Green;
            shown.rgb[at * 3 + 2] = colour.Blue;
        }
    }
}

// Puts the image's rectangle, cut at the screen's right and bottom edges, back to the state
// decode_gif starts from: the background's index, with black as its colour.
void clear_to_background(const GifImageDesc& place, uint8_t background, screen& shown) {
    for (int y = place.Top; y < std::min(place.Top + place.Height, shown.height); ++y) {
        for (int x = place.Left; x < std::min(place.Left + place.Width, shown.width); ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x);
            shown.indices[at] = background;
            std::fill_n(&shown.rgb[at * 3], 3, uint8_t{0});
        }
    }
}

// The index in tablepreview's palette of each colour the frames show.
std::vector<std::vector<uint8_t>> palette_indices(const decoded_gif& decoded) {
    const palette fire = fire_palette();
    std::map<std::array<uint8_t, 3>, uint8_t> fire_index;
    // Runs from the last entry to the first, so that a colour found twice in the palette ends up
    // with its lowest index.
    for (size_t i = fire.size(); i-- > 0;) fire_index[fire[i]] = static_cast<uint8_t>(i);
    // One choice holds for the whole file, so that indices can be compared between frames. Grey
    // wins when both fit, as for frames that are black throughout; when neither fits, the file's
    // own indices are returned.
    bool all_grey = true, all_fire = true;
    for (const std::vector<uint8_t>& rgb : decoded.frames) {
        for (size_t at = 0; at < rgb.size(); at += 3) {
            all_grey = all_grey && rgb[at] == rgb[at + 1] && rgb[at] == rgb[at + 2];
            all_fire = all_fire && fire_index.count({rgb[at], rgb[at + 1], rgb[at + 2]}) > 0;
        }
    }
    if (!all_grey && !all_fire) return decoded.file_indices;
    std::vector<std::vector<uint8_t>> indices;
    for (const std::vector<uint8_t>& rgb : decoded.frames) {
        std::vector<uint8_t> frame(rgb.size() / 3);
        for (size_t pixel = 0; pixel < frame.size(); ++pixel) {
            const uint8_t* colour = &rgb[pixel * 3];
            // at() finds its colour here, because without all_grey this point is reached only if
            // all_fire held for every pixel.
            frame[pixel] = all_grey ? colour[0] : fire_index.at({colour[0], colour[1], colour[2]});
        }
        indices.push_back(std::move(frame));
    }
    return indices;
}

}  // namespace

decoded_gif decode_gif(const std::string& path) {
    decoded_gif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return result;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    const size_t pixels = static_cast<size_t>(gif->SWidth) * static_cast<size_t>(gif->SHeight);
    const auto background = static_cast<uint8_t>(gif->SBackGroundColor);
    screen shown{gif->SWidth, gif->SHeight, std::vector<uint8_t>(pixels, background), std::vector<uint8_t>(pixels * 3, 0)};
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const int count = loop_count_of(image);
        if (count >= 0) result.loop_count = count;
        GraphicsControlBlock control{};
        // Set before the extension is read, so that an image without a graphic control has no
        // transparent index and is drawn whole.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        const bool has_control = DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK;
        result.delays.push_back(has_control ? control.DelayTime : -1);
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        // The screen is copied before drawing because DISPOSE_PREVIOUS must bring back what was
        // there before this image.
        const screen before = shown;
        draw_image(image, map, control.TransparentColor, shown);
        // The frame is stored before its disposal, which changes only what the next image is drawn
        // over.
        result.frames.push_back(shown.rgb);
        result.file_indices.push_back(shown.indices);
        if (control.DisposalMode == DISPOSE_BACKGROUND) clear_to_background(image.ImageDesc, background, shown);
        if (control.DisposalMode == DISPOSE_PREVIOUS) shown = before;
    }
    DGifCloseFile(gif, &error);
    // Needs the finished frames and file_indices, since it looks at the colours of the whole file
    // before it chooses.
    result.indices = palette_indices(result);
    result.loops = result.loop_count == 0;
    result.ok = true;
    return result;
}

// Keeps one canvas for the whole file, so memory does not grow with the number of frames. take
// gets a reference to that canvas, and the next image draws over it: a caller that needs a frame
// later must copy it. On false, frames before the failure may already have been handed out.
bool for_each_gif_frame(const std::string& path, const std::function<void(const std::vector<uint8_t>& indices)>& take) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return false;
    // Each colour's index in tablepreview's palette: a grey names its level,
    // another colour its place in the fire palette.
    const palette fire = fire_palette();
    std::map<std::array<uint8_t, 3>, uint8_t> fire_index;
    for (size_t i = fire.size(); i-- > 0;) fire_index[fire[i]] = static_cast<uint8_t>(i);
    const auto model_index = [&](const GifColorType& c) -> uint8_t {
        // The choice is made colour by colour, as later frames are not known yet: a grey gives its
        // level even if the fire palette holds it too, and a colour found in neither gives 0.
        if (c.Red == c.Green && c.Red == c.Blue) return c.Red;
        const auto found = fire_index.find({c.Red, c.Green, c.Blue});
        return found != fire_index.end() ? found->second : 0;
    };
    const size_t width = static_cast<size_t>(gif->SWidth);
    std::vector<uint8_t> canvas(width * static_cast<size_t>(gif->SHeight), 0), line;
    int transparent = -1;
    bool ok = true;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (ok && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            for (int got = DGifGetExtension(gif, &code, &block); got == GIF_OK && block != nullptr;
                 got = DGifGetExtensionNext(gif, &block)) {
                // giflib puts a sub-block's length in block[0], so the data start at block[1]: the
                // flags, whose lowest bit says that there is a transparent index, then the delay
                // in two bytes, then that index in block[4].
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4) transparent = (block[1] & 1) != 0 ? block[4] : -1;
            }
            continue;
        }
        ok = record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK;
        if (!ok) break;
        const GifImageDesc& place = gif->Image;
        const ColorMapObject* map = place.ColorMap != nullptr ? place.ColorMap : gif->SColorMap;
        line.resize(static_cast<size_t>(place.Width));
        for (int y = 0; ok && y < place.Height; ++y) {
            ok = DGifGetLine(gif, line.data(), place.Width) == GIF_OK;
            for (int x = 0; ok && x < place.Width; ++x) {
                if (line[static_cast<size_t>(x)] == transparent || map == nullptr || line[static_cast<size_t>(x)] >= map->ColorCount) continue;
                canvas[static_cast<size_t>(place.Top + y) * width + static_cast<size_t>(place.Left + x)] =
                    model_index(map->Colors[line[static_cast<size_t>(x)]]);
            }
        }
        if (ok) take(canvas);
        // A graphic control holds for one image, so its transparent index must not reach the next.
        transparent = -1;
    }
    DGifCloseFile(gif, &error);
    return ok;
}

decoded_png decode_png(const std::string& path) {
    decoded_png result;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return result;
    // Asks libpng to convert whatever the file holds to 8-bit RGB. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer's size from the format.
    png.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(png));
    result.ok = png_image_finish_read(&png, nullptr, result.rgb.data(), 0, nullptr) != 0;
    result.width = static_cast<int>(png.width);
    result.height = static_cast<int>(png.height);
    png_image_free(&png);
    return result;
}

bool write_grey_png(const std::string& path, int width, int height, const std::vector<uint8_t>& grey) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_GRAY;
    // The row stride of 0 means rows packed without gaps, so grey must hold width * height bytes.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    // Packed rows again, now with three bytes a pixel.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Through libpng's own writer, so that the file holds only IHDR, IDAT and
// IEND: no gamma information, as many tools write 16-bit files.
bool write_plain_grey16_png(const std::string& path, int width, int height, const std::vector<uint16_t>& grey) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Sized by width and height but filled by grey.size(), so grey must hold no more than width *
    // height values.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    for (size_t i = 0; i < grey.size(); ++i) {
        rows[2 * i] = static_cast<uint8_t>(grey[i] >> 8);  // PNG is big-endian
        rows[2 * i + 1] = static_cast<uint8_t>(grey[i] & 0xFF);
    }
    bool ok = false;
    // An error inside libpng jumps back to this setjmp, which then returns non-zero and skips the
    // block. ok is set as the last step and so is still false after a jump. rows is built before
    // this point, so that a jump passes over no destructor.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * static_cast<size_t>(width) * 2]);
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false.
    return std::fclose(file) == 0 && ok;
}

namespace {

// A GIF's bytes read in order, each rule that breaks said with where.
struct gif_reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    std::string problem;

    bool fail(const std::string& what) {
        // The first problem is kept and later ones are dropped. The result is false so that a
        // check can return fail(...) directly.
        if (problem.empty()) problem = what + " (at byte " + std::to_string(at) + ")";
        return false;
    }
    bool take(size_t count, const uint8_t*& start) {
        // at never passes bytes.size(), so the subtraction cannot wrap round; at + count could
        // overflow. On failure at stays where it was, and start is not set.
        if (bytes.size() - at < count) return fail("the file ends early");
        start = &bytes[at];
        at += count;
        return true;
    }
    int u16(const uint8_t* p) const { return p[0] | p[1] << 8; }
    // The sub-blocks from here to the empty one that ends them, joined.
    bool sub_blocks(std::vector<uint8_t>& data) {
        for (;;) {
            const uint8_t* length = nullptr;
            if (!take(1, length)) return false;
            // The empty block is taken too, so the reader stands just after it: the bytes 2, A, B,
            // 1, C, 0 add A, B, C to data.
            if (*length == 0) return true;
            const uint8_t* block = nullptr;
            if (!take(*length, block)) return false;
            data.insert(data.end(), block, block + *length);
        }
    }
};

// One image's code stream, decoded as strictly as the format allows.
std::string code_stream_problem(const std::vector<uint8_t>& data, int min_code_size, size_t pixels, int colours) {
    if (min_code_size < 2 || min_code_size > 8) return "a minimum code size of " + std::to_string(min_code_size);
    // A minimum size of 2 gives clear code 4, end code 5, 6 as the first free code, and codes of 3
    // bits to begin with.
    const unsigned clear = 1u << min_code_size, end = clear + 1;
    size_t bit = 0;
    const auto read = [&](unsigned width, unsigned& code) {
        if (bit + width > data.size() * 8) return false;
        code = 0;
        // Codes are packed from the lowest bit up and may cross bytes. With 3 bits, the byte 0x8C
        // gives 4 from bits 0 to 2, then 1 from bits 3 to 5.
        for (unsigned i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1u) << i;
        return true;
    };
    // No pixels are written out: a string's length is enough to count them, and its first and last
    // index to check them against the palette. What lies between was checked when the earlier
    // codes it was built from were read.
    std::vector<uint16_t> prefix(4096), length(4096);
    std::vector<uint8_t> first(4096), last(4096);
    for (unsigned code = 0; code < clear; ++code) {
        length[code] = 1;
        first[code] = last[code] = static_cast<uint8_t>(code);
    }
    unsigned width = static_cast<unsigned>(min_code_size) + 1, next = clear + 2, read_since_clear = 0;
    int previous = -1;
    size_t decoded = 0;
    bool started = false;
    for (unsigned code = 0;;) {
        if (!read(width, code)) return "the code stream ends without an end code";
        if (!started && code != clear) return "the code stream does not start with a clear code";
        started = true;
        ++read_since_clear;
        if (code == clear) {
            // The old strings stay in the tables but cannot be reached: a code above next is
            // refused, and the entries are overwritten as next grows again.
            width = static_cast<unsigned>(min_code_size) + 1, next = clear + 2, read_since_clear = 0, previous = -1;
            continue;
        }
        if (code == end) break;
        if (code > next || (code == next && previous < 0) || (code >= clear && code < clear + 2)) {
            return "code " + std::to_string(code) + " names no string (the next is " + std::to_string(next) + ")";
        }
        // A code equal to next names the string about to be added: the previous one followed by
        // its own first index. If the previous string was the single index 7, this one is 7, 7 and
        // counts two pixels.
        const unsigned string = code == next ? static_cast<unsigned>(previous) : code;
        const size_t count = length[string] + (code == next ? 1u : 0u);
        decoded += count;
        if (decoded > pixels) return "more pixels than the image holds";
        const uint8_t head = first[string];
        if (head >= colours || last[string] >= colours) return "an index outside the palette";
        // The first code after a clear has no previous string and adds nothing. At 4096 entries
        // the table is full and stays as it is until a clear code.
        if (previous >= 0 && next < 4096) {
            prefix[next] = static_cast<uint16_t>(previous);
            first[next] = first[previous];
            last[next] = head;
            length[next] = static_cast<uint16_t>(length[previous] + 1);
            ++next;
        }
        previous = static_cast<int>(code);
        // A decoder widens the codes once the codes read since the clear
        // code pass the table's size at this width.
        if (clear + 2 + read_since_clear > (1u << width) && width < 12) ++width;
    }
    if (decoded != pixels) return std::to_string(decoded) + " pixels of " + std::to_string(pixels) + " before the end code";
    // The end code may stop inside a byte; the rest of that byte must be zero, and the next test
    // allows no byte after it.
    if (bit % 8 != 0 && (data[bit / 8] >> (bit % 8)) != 0) return "bits after the end code that are not zero";
    if ((bit + 7) / 8 != data.size()) return std::to_string(data.size() - (bit + 7) / 8) + " bytes after the end code";
    return "";
}

// An image: its place inside the screen, its palette, its code stream.
bool check_image(gif_reader& in, int screen_width, int screen_height, int global_colours, int transparent) {
    const uint8_t* desc = nullptr;
    if (!in.take(9, desc)) return false;
    const int left = in.u16(desc), top = in.u16(desc + 2), width = in.u16(desc + 4), height = in.u16(desc + 6);
    if (left + width > screen_width || top + height > screen_height) return in.fail("an image beyond the screen");
    int colours = global_colours;
    if ((desc[8] & 0x80) != 0) {
        // The low three bits n of the flags mean 2 << n colours, from 2 to 256. The colours
        // themselves are stepped over, as only their number matters here.
        colours = 2 << (desc[8] & 7);
        const uint8_t* table = nullptr;
        if (!in.take(static_cast<size_t>(colours) * 3, table)) return false;
    }
    if (colours == 0) return in.fail("an image without a palette");
    if (transparent >= colours) return in.fail("a transparent index outside the palette");
    const uint8_t* size = nullptr;
    if (!in.take(1, size)) return false;
    std::vector<uint8_t> data;
    if (!in.sub_blocks(data)) return false;
    const std::string problem =
        code_stream_problem(data, *size, static_cast<size_t>(width) * static_cast<size_t>(height), colours);
    // fail adds the reader's position, which by now is the end of the image's data and not the
    // place of the bad code.
    return problem.empty() || in.fail(problem);
}

// An extension: a graphic control says the next image's transparent index.
bool check_extension(gif_reader& in, int& transparent) {
    const uint8_t* label = nullptr;
    if (!in.take(1, label)) return false;
    std::vector<uint8_t> data;
    if (!in.sub_blocks(data)) return false;
    // The other extensions are passed over and leave transparent as it was, so one may stand
    // between a graphic control and its image.
    if (*label == 0xF9) {
        if (data.size() != 4) return in.fail("a graphic control of " + std::to_string(data.size()) + " bytes");
        transparent = (data[0] & 1) != 0 ? data[3] : -1;
    }
    return true;
}

}  // namespace

// An empty result means that no rule was broken.
std::string gif_stream_problem(const std::vector<uint8_t>& file) {
    gif_reader in{file, 0, ""};
    const uint8_t* head = nullptr;
    if (!in.take(13, head)) return in.problem;
    if (std::memcmp(head, "GIF89a", 6) != 0 && std::memcmp(head, "GIF87a", 6) != 0) return "not a GIF";
    const int screen_width = in.u16(head + 6), screen_height = in.u16(head + 8);
    int global_colours = 0;
    if ((head[10] & 0x80) != 0) {
        global_colours = 2 << (head[10] & 7);
        const uint8_t* table = nullptr;
        if (!in.take(static_cast<size_t>(global_colours) * 3, table)) return in.problem;
    }
    // Carries the transparent index from a graphic control to the next image; -1 means none, and
    // it is set back after each image.
    int transparent = -1;
    for (;;) {
        const uint8_t* kind = nullptr;
        // A file without the trailer 0x3B fails here, when no byte is left to take.
        if (!in.take(1, kind)) return in.problem;
        if (*kind == 0x3B) break;
        const bool ok = *kind == 0x21   ? check_extension(in, transparent)
                        : *kind == 0x2C ? check_image(in, screen_width, screen_height, global_colours, transparent)
                                        : in.fail("a block of kind " + std::to_string(*kind));
        if (!ok) return in.problem;
        if (*kind == 0x2C) transparent = -1;
    }
    if (in.at != file.size()) return std::to_string(file.size() - in.at) + " bytes after the trailer";
    return "";
}
