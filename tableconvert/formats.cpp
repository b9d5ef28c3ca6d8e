/*
 * Converts between four file forms and one table of 320 x 204 sixteen-bit entries, all in memory.
 * A reader checks the size and header of its bytes, then fills a cell_field with either exact
 * entries or a source position per cell. table_from_field turns that into the table, asking the
 * placer about positions, and the writers start from the table, so a conversion between two forms
 * passes through it. The PNG code is split so that libpng's error jumps cross only plain data,
 * while buffers belong to the calling functions. Helpers fix the byte order of numbers
 * independently of the machine.
 */
#include "formats.hpp"

#include <png.h>
#include <strings.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include "table.hpp"

namespace {

// 320 x 204 = 65280 cells. A 16-bit entry reaches 65535, so 256 values lie beyond the grid and
// need care in each form that stores positions.
constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);
// This value is exact in a float, so comparing it with != in read_flo_bytes is reliable.
constexpr float FLO_MAGIC = 202021.25f;
constexpr double FLO_UNKNOWN = 1e9;  // beyond this a flow value means unknown

// Built from single bytes, least significant first, so neither the machine's byte order nor the
// alignment of p matters. The casts come before the shifts so that a high top byte is not shifted
// into the sign of an int.
uint32_t load_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void store_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

float load_f32(const uint8_t* p) {
    // The bits are copied with memcpy because reading them through a float pointer would break the
    // aliasing rules.
    const uint32_t bits = load_u32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void store_f32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    store_u32(out, bits);
}

// Into bytes already there: the bulk of the field and offset files.
void put_f32(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double load_f64(const uint8_t* p) {
    const uint64_t bits = static_cast<uint64_t>(load_u32(p)) | static_cast<uint64_t>(load_u32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// The position a table entry names; entries of 65280 and above lie in
// row 204, as the offset and field forms carry them.
double entry_column(uint16_t entry) { return cell_column(entry); }
double entry_row(uint16_t entry) { return cell_row(entry); }

// Switches a field to positions. The zeros only give the vectors their size: a reader overwrites
// each cell afterwards. Entries already stored are left in place but no longer count once exact is
// false.
void start_positions(cell_field& field) {
    field.exact = false;
    field.column.assign(CELLS, 0);
    field.row.assign(CELLS, 0);
}

// ---- numpy ----

struct npy_header {
    // The type string without its quotes, such as <u2.
    std::string descr;
    bool fortran_order = false;
    std::vector<long long> shape;
};

// The value behind 'key': in numpy's header, a Python dict literal.
bool find_value(const std::string& header, const char* key, size_t& at) {
    // Sets at to the first character of the value that is not a space. In a header starting
    // {'descr': '<u2' the key is found at 1, the colon at 8 and at becomes 10, the opening quote
    // of the type.
    const std::string quoted = std::string("'") + key + "'";
    size_t found = header.find(quoted);
    if (found == std::string::npos) return false;
    found = header.find(':', found + quoted.size());
    if (found == std::string::npos) return false;
    at = header.find_first_not_of(' ', found + 1);
    return at != std::string::npos;
}

// Not a general parser of Python literals: each of the three keys is searched for from the start
// of the text, so their order does not matter. On failure problem is set and the header may be
// partly filled.
bool parse_npy_header(const std::string& text, npy_header& header, std::string& problem) {
    size_t at = 0;
    if (!find_value(text, "descr", at) || (text[at] != '\'' && text[at] != '"')) {
        problem = "has a numpy header without a data type";
        return false;
    }
    // The type ends at the same kind of quote that opened it. A structured type, whose value
    // starts with a bracket, was already refused above.
    const size_t end = text.find(text[at], at + 1);
    if (end == std::string::npos) {
        problem = "has a numpy header that cannot be read";
        return false;
    }
    header.descr = text.substr(at + 1, end - at - 1);
    if (!find_value(text, "fortran_order", at)) {
        problem = "has a numpy header without fortran_order";
        return false;
    }
    header.fortran_order = text.compare(at, 4, "True") == 0;
    if (!find_value(text, "shape", at) || text[at] != '(') {
        problem = "has a numpy header without a shape";
        return false;
    }
    size_t p = at + 1;
    while (p < text.size() && text[p] != ')') {
        if (text[p] >= '0' && text[p] <= '9') {
            long long value = 0;
            while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
                // Tested before each multiplication, so value stays below about 10^13 and cannot
                // overflow a long long, however many digits follow.
                if (value > 1000000000000LL) {
                    problem = "has a numpy shape too large to be a table";
                    return false;
                }
                value = value * 10 + (text[p] - '0');
                ++p;
            }
            header.shape.push_back(value);
        } else if (text[p] == ',' || text[p] == ' ' || text[p] == 'L') {
            // The L is the suffix Python 2 gave long integers, as in (204L, 320L).
            ++p;
        } else {
            problem = "has a numpy shape that cannot be read";
            return false;
        }
    }
    return true;
}

std::string shape_text(const std::vector<long long>& shape) {
    std::string text = "(";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    // Python writes a tuple of one element with a trailing comma, as in (65280,).
    if (shape.size() == 1) text += ",";
    return text + ")";
}

enum class npy_type { none, u2, i2, i4, f4, f8 };

// Only little-endian types are known. Any other string gives none, whose item size of 0 makes
// read_npy_bytes refuse the file.
npy_type type_of(const std::string& descr) {
    if (descr == "<u2") return npy_type::u2;
    if (descr == "<i2") return npy_type::i2;
    if (descr == "<i4") return npy_type::i4;
    if (descr == "<f4") return npy_type::f4;
    if (descr == "<f8") return npy_type::f8;
    return npy_type::none;
}

int item_size(npy_type type) {
    switch (type) {
        case npy_type::u2:
        case npy_type::i2: return 2;
        case npy_type::i4:
        case npy_type::f4: return 4;
        case npy_type::f8: return 8;
        case npy_type::none: break;
    }
    return 0;
}

// Each readable type fits a double exactly, so the range and whole-number tests in read_npy_bytes
// see the stored value unchanged.
double load_item(npy_type type, const uint8_t* p) {
    switch (type) {
        case npy_type::u2: return static_cast<double>(static_cast<uint16_t>(p[0] | p[1] << 8));
        // The bytes FF FF give 65535 as uint16_t and -1 as int16_t; as an entry, -1 then names no
        // cell.
        case npy_type::i2: return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)));
        case npy_type::i4: return static_cast<double>(static_cast<int32_t>(load_u32(p)));
        case npy_type::f4: return static_cast<double>(load_f32(p));
        case npy_type::f8: return load_f64(p);
        case npy_type::none: break;
    }
    return NAN;
}

// ---- PNG through libpng's own reader and writer, with no colour
// conversion: an ST map's values are coordinates, not colours. ----

struct png_memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void read_from_memory(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<png_memory*>(png_get_io_ptr(png));
    // png_error does not return: it reaches note_png_error, which jumps, so the copy below runs
    // only when enough bytes remain.
    if (source->at + length > source->bytes->size()) png_error(png, "the file ends early");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

void write_to_memory(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passing null instead would select libpng's own flush, which takes the io pointer for a FILE*,
// while here it is a vector.
void flush_nothing(png_structp) {}

// Keeps the message of a libpng error across the jump, for read_st_map_bytes to quote. A fixed
// array needs no allocation; longer messages are cut by snprintf.
char png_problem[200];

// libpng requires that an error handler never returns, so this one ends by jumping back to the
// setjmp of the read or write in progress.
void note_png_error(png_structp png, png_const_charp message) {
    std::snprintf(png_problem, sizeof png_problem, "%s", message);
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

enum class st_read { ok, unreadable, not_16_bit, not_rgb, wrong_size };

// The most bytes a row of the map can take: RGBA, 16 bits a channel.
constexpr size_t MAX_ROW_BYTES = static_cast<size_t>(TABLE_WIDTH) * 4 * 2;

// Only plain data crosses the jump: the caller owns every buffer, so that
// nothing allocated after setjmp can be lost by a longjmp.
st_read read_st_rows(const std::vector<uint8_t>* bytes, uint16_t* rgb, png_bytep row_bytes, png_uint_32* width,
                     png_uint_32* height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, note_png_error, ignore_png_warning);
    if (png == nullptr) return st_read::unreadable;
    png_infop info = png_create_info_struct(png);
    png_memory source{bytes, 0};
    // Volatile because it changes after setjmp and is read after a possible longjmp; an ordinary
    // local would then have an indeterminate value. png and info are set before setjmp and not
    // changed until cleanup, so they need no such care. A jump at any point before the end leaves
    // unreadable as the result.
    volatile st_read result = st_read::unreadable;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, read_from_memory);
        // Larger pictures fail inside png_read_info and come back as unreadable. A 16-bit RGB
        // picture of 640 x 408 passes this limit and is reported with its size as wrong_size.
        png_set_user_limits(png, 4096, 4096);
        png_read_info(png, info);
        *width = png_get_image_width(png, info);
        *height = png_get_image_height(png, info);
        const int depth = png_get_bit_depth(png, info);
        const int colour = png_get_color_type(png, info);
        // Depth is judged before colour and colour before size, so a picture wrong in several ways
        // is reported by the first of these.
        if (depth != 16) {
            result = st_read::not_16_bit;
        } else if (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) {
            result = st_read::not_rgb;
        } else if (*width != static_cast<png_uint_32>(TABLE_WIDTH) || *height != static_cast<png_uint_32>(TABLE_HEIGHT)) {
            result = st_read::wrong_size;
        } else {
            const int channels = colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
            // Must precede png_read_update_info, which fixes how rows are delivered;
            // png_read_image then merges the passes of an interlaced file into full rows.
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            const size_t stride = png_get_rowbytes(png, info);
            // The caller's buffer has MAX_ROW_BYTES for each row. RGB takes 320 x 6 = 1920 bytes
            // and RGBA 320 x 8 = 2560, which is exactly the limit.
            if (stride > MAX_ROW_BYTES) png_error(png, "rows longer than an ST map's");
            png_bytep rows[TABLE_HEIGHT];
            for (int y = 0; y < TABLE_HEIGHT; ++y) rows[y] = row_bytes + stride * static_cast<size_t>(y);
            png_read_image(png, rows);
            for (int y = 0; y < TABLE_HEIGHT; ++y) {
                for (int x = 0; x < TABLE_WIDTH; ++x) {
                    // The step follows the file's channels but only three are copied, so alpha is
                    // skipped: pixel 2 starts at byte 12 in RGB and at byte 16 in RGBA. High bytes
                    // come first.
                    const png_bytep p = rows[y] + static_cast<size_t>(x * channels * 2);
                    for (int c = 0; c < 3; ++c) {
                        rgb[(static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                            static_cast<uint16_t>(p[2 * c] << 8 | p[2 * c + 1]);
                    }
                }
            }
            result = st_read::ok;
        }
    }
    // Reached after success, refusal and jump alike, so the libpng structures are released on each
    // path.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return result;
}

// Needs CELLS * 3 values in rgb and room for 320 x 6 bytes in row, both owned by the caller. When
// it returns false, out may already hold part of a file.
bool write_st_rows(const uint16_t* rgb, png_bytep row, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, note_png_error, ignore_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    volatile bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, out, write_to_memory, flush_nothing);
        // Maps are smooth ramps: the fastest compression already makes them
        // small, and the slower levels cost several times the run.
        png_set_compression_level(png, 1);
        // The Sub filter stores each byte's difference from the same byte of the pixel to the
        // left, which on a steady ramp is nearly constant and compresses well.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, TABLE_WIDTH, TABLE_HEIGHT, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < TABLE_HEIGHT; ++y) {
            for (size_t i = 0; i < static_cast<size_t>(TABLE_WIDTH) * 3; ++i) {
                const uint16_t value = rgb[static_cast<size_t>(y) * TABLE_WIDTH * 3 + i];
                row[2 * i] = static_cast<png_byte>(value >> 8);  // PNG is big-endian
                row[2 * i + 1] = static_cast<png_byte>(value & 0xFF);
            }
            png_write_row(png, row);
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok;
}

// Channel values that came from whole cells give back those cells: the
// scale's inexactness in the last bits is not a fraction of a cell.
double snap_to_whole(double value, double levels_per_cell) {
    // The tolerance is half a channel level, the largest error that rounding to a level can cause.
    // Column 1 is written as 205, which reads back as 0.99786; that is 0.00214 from 1, within 0.5
    // / 205.4 = 0.00243, so it becomes 1 again. Anything farther from a whole cell keeps its
    // fraction for the placer.
    const double whole = round_half_away(value);
    return std::fabs(value - whole) <= 0.5 / levels_per_cell ? whole : value;
}

}  // namespace

file_kind kind_of_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    // A dot before the last slash belongs to a directory, so maps.v2/out has no extension. Only
    // the last dot counts: flow.tab.png is a PNG.
    if (dot == nullptr || (slash != nullptr && dot < slash)) return file_kind::unknown;
    if (strcasecmp(dot, ".tab") == 0) return file_kind::table;
    if (strcasecmp(dot, ".npy") == 0) return file_kind::npy;
    if (strcasecmp(dot, ".flo") == 0) return file_kind::flo;
    if (strcasecmp(dot, ".png") == 0) return file_kind::png;
    return file_kind::unknown;
}

const char* kind_word(file_kind kind) {
    switch (kind) {
        case file_kind::table: return "table";
        case file_kind::npy: return "numpy array";
        case file_kind::flo: return "optical-flow file";
        case file_kind::png: return "ST map";
        case file_kind::unknown: break;
    }
    return "unknown";
}

bool read_table_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem) {
    // The form has no header, so the length, 65280 x 2 = 130560 bytes, is the only thing to check;
    // each 16-bit value is accepted as an entry.
    if (bytes.size() != CELLS * 2) {
        problem = "is no table: " + std::to_string(bytes.size()) + " bytes, not 130560";
        return false;
    }
    field.exact = true;
    field.entries.resize(CELLS);
    for (size_t i = 0; i < CELLS; ++i) field.entries[i] = load_entry_bytes(&bytes[2 * i]);
    return true;
}

bool read_npy_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem) {
    static const uint8_t MAGIC[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    // Ten bytes hold the magic, two version bytes and the 16-bit header length of version 1, so
    // the reads below stay inside the buffer.
    if (bytes.size() < 10 || std::memcmp(bytes.data(), MAGIC, 6) != 0) {
        problem = "is no numpy file: wrong magic number";
        return false;
    }
    const int major = bytes[6];
    size_t header_start = 10;
    // Version 1 stores a 16-bit length at byte 8. Versions 2 and 3 store 32 bits there, which
    // moves the header's start from 10 to 12.
    size_t header_length = static_cast<size_t>(bytes[8] | bytes[9] << 8);
    if (major == 2 || major == 3) {
        if (bytes.size() < 12) {
            problem = "is a numpy file that ends in its header";
            return false;
        }
        header_start = 12;
        header_length = load_u32(&bytes[8]);
    } else if (major != 1) {
        problem = "is a numpy file of version " + std::to_string(major) + ", not 1, 2 or 3";
        return false;
    }
    // Subtracting cannot go below zero, as the size was checked against header_start, and it
    // avoids a sum with a length taken from the file.
    if (header_length > bytes.size() - header_start) {
        problem = "is a numpy file that ends in its header";
        return false;
    }
    npy_header header;
    const std::string text(reinterpret_cast<const char*>(&bytes[header_start]), header_length);
    if (!parse_npy_header(text, header, problem)) return false;
    const npy_type type = type_of(header.descr);
    const int size = item_size(type);
    if (size == 0) {
        problem = "holds data type '" + header.descr + "'; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)";
        return false;
    }
    if (header.fortran_order) {
        problem = "is in Fortran order; only C order is readable";
        return false;
    }
    // The whole shape is compared, number of dimensions included, so (204, 320, 1) and a flat
    // (65280,) are both refused.
    const bool entries = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH};
    const bool positions = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH, 2};
    if (!entries && !positions) {
        problem = "holds shape " + shape_text(header.shape) + "; readable are (204, 320) entries and (204, 320, 2) fields";
        return false;
    }
    const size_t values = CELLS * (positions ? 2 : 1);
    const size_t data = bytes.size() - header_start - header_length;
    // The match must be exact: extra bytes are refused as well as missing ones. A float32 field
    // needs 65280 x 2 x 4 = 522240.
    if (data != values * static_cast<size_t>(size)) {
        problem = "holds " + std::to_string(data) + " bytes of data where its header promises " +
                  std::to_string(values * static_cast<size_t>(size));
        return false;
    }
    const uint8_t* p = &bytes[header_start + header_length];
    if (positions) {
        start_positions(field);
        // Column and row of a cell lie side by side, column first.
        for (size_t i = 0; i < CELLS; ++i) {
            field.column[i] = load_item(type, p + (2 * i) * static_cast<size_t>(size));
            field.row[i] = load_item(type, p + (2 * i + 1) * static_cast<size_t>(size));
        }
        return true;
    }
    // Entries: whole numbers 0..65535 as they are; others become positions
    // that the placer rounds or gives up, so that -w and -r decide them too.
    field.exact = true;
    field.entries.resize(CELLS);
    bool all_whole = true;
    // The values are kept because one unsuitable value sends the whole array through the second
    // pass below.
    std::vector<double> values_read(CELLS);
    for (size_t i = 0; i < CELLS; ++i) {
        const double value = load_item(type, p + i * static_cast<size_t>(size));
        values_read[i] = value;
        // The range is tested before the cast, since converting a double outside uint16_t's range
        // is undefined. NaN fails the comparisons and so clears all_whole.
        if (value >= 0 && value <= 65535 && value == std::floor(value)) {
            field.entries[i] = static_cast<uint16_t>(value);
        } else {
            all_whole = false;
        }
    }
    if (all_whole) return true;
    // A value that is not a whole number is rounded to the nearest entry;
    // one outside 0..65535 or not finite names no cell and follows the edge
    // rule as a position that is not finite does.
    start_positions(field);
    for (size_t i = 0; i < CELLS; ++i) {
        const double value = values_read[i];
        // Values that are not finite skip the rounding and fail the range test below, ending as
        // NAN. 65535.4 rounds to 65535 and stays an entry, while 65535.6 rounds to 65536 and names
        // no cell.
        const double whole = std::isfinite(value) ? round_half_away(value) : value;
        if (whole >= 0 && whole <= 65535) {
            // Counted here because the placer later sees only the whole position of the rounded
            // entry; table_from_field adds this number to the placer's count.
            if (whole != value) ++field.rounded_entries;
            const uint16_t entry = static_cast<uint16_t>(whole);
            // An entry of 65280 or more becomes a position in row 204, which table_from_field
            // recognises and turns back into the same entry.
            field.column[i] = entry_column(entry);
            field.row[i] = entry_row(entry);
        } else {
            field.column[i] = NAN;
            field.row[i] = NAN;
        }
    }
    return true;
}

bool read_flo_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem) {
    // Twelve bytes cover the magic, the width and the height. The size test comes first so that
    // load_f32 has its four bytes.
    if (bytes.size() < 12 || load_f32(bytes.data()) != FLO_MAGIC) {
        problem = "is no optical-flow file: wrong magic number";
        return false;
    }
    const int32_t width = static_cast<int32_t>(load_u32(&bytes[4]));
    const int32_t height = static_cast<int32_t>(load_u32(&bytes[8]));
    if (width != TABLE_WIDTH || height != TABLE_HEIGHT) {
        problem = "is a flow field of " + std::to_string(width) + " x " + std::to_string(height) +
                  "; only 320 x 204 is readable";
        return false;
    }
    if (bytes.size() != 12 + CELLS * 8) {
        problem = "holds " + std::to_string(bytes.size() - 12) + " bytes of flow where 320 x 204 takes 522240";
        return false;
    }
    start_positions(field);
    for (size_t i = 0; i < CELLS; ++i) {
        const double u = load_f32(&bytes[12 + 8 * i]);
        const double v = load_f32(&bytes[16 + 8 * i]);
        // Written as a negated <= so that NaN, which fails every such comparison, counts as
        // unknown too. One unknown component discards the whole cell.
        const bool unknown = !(std::fabs(u) <= FLO_UNKNOWN) || !(std::fabs(v) <= FLO_UNKNOWN);
        // Flow values are offsets from the cell itself: i = 325 is column 5 of row 1, so u = -2
        // and v = 0 name column 3 of row 1.
        field.column[i] = unknown ? NAN : static_cast<double>(i % TABLE_WIDTH) + u;
        field.row[i] = unknown ? NAN : static_cast<double>(i / TABLE_WIDTH) + v;
    }
    return true;
}

bool read_st_map_bytes(const std::vector<uint8_t>& bytes, cell_field& field, std::string& problem) {
    // Both buffers live here rather than in read_st_rows, so a libpng jump cannot skip their
    // destructors. row_bytes is sized for RGBA, the widest form accepted.
    std::vector<uint16_t> rgb(CELLS * 3);
    std::vector<png_byte> row_bytes(MAX_ROW_BYTES * static_cast<size_t>(TABLE_HEIGHT));
    png_uint_32 width = 0, height = 0;
    switch (read_st_rows(&bytes, rgb.data(), row_bytes.data(), &width, &height)) {
        case st_read::ok: break;
        case st_read::unreadable:
            problem = std::string("is no readable PNG (") + png_problem + ")";
            return false;
        case st_read::not_16_bit:
            problem = "is not a 16-bit PNG: 8 bits give 255 levels, which cannot name 320 columns";
            return false;
        case st_read::not_rgb:
            problem = "is no RGB PNG: an ST map holds the column in red and the row in green";
            return false;
        case st_read::wrong_size:
            problem = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, not 320 x 204";
            return false;
    }
    start_positions(field);
    const double columns = TABLE_WIDTH - 1, rows = TABLE_HEIGHT - 1;
    for (size_t i = 0; i < CELLS; ++i) {
        // Red 65535 gives column 319, the last one. Red 32768 gives 159.5024, too far from a whole
        // cell to snap, so the placer decides it. Blue is not read.
        field.column[i] = snap_to_whole(rgb[3 * i] * columns / ST_MAP_LEVELS, ST_MAP_LEVELS / columns);
        field.row[i] = snap_to_whole(rgb[3 * i + 1] * rows / ST_MAP_LEVELS, ST_MAP_LEVELS / rows);
    }
    return true;
}

std::vector<uint16_t> table_from_field(const cell_field& field, source_placer& placer) {
    // Exact entries bypass the placer, so its edge and rounding rules do not touch them and its
    // counts stay as they were.
    if (field.exact) return field.entries;
    placer.counts.rounded += field.rounded_entries;
    std::vector<uint16_t> table(CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        // Cells are placed row by row from left to right, each row announced to the placer first;
        // st_map_bytes keeps the same order.
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            const double column = field.column[i], row = field.row[i];
            // Must come before place_source, for which row 204 lies outside the grid. Column 10
            // gives 65290 and column 255 gives 65535; 256 would no longer fit 16 bits. A
            // fractional column or a NAN fails the test and goes to the placer.
            if (row == TABLE_HEIGHT && column >= 0 && column <= 255 && column == std::floor(column)) {
                table[i] = static_cast<uint16_t>(TABLE_CELLS + static_cast<int>(column));
                continue;
            }
            table[i] = place_source(placer, x, y, column, row);
        }
    }
    return table;
}

// Like the other writers, this expects a table of TABLE_CELLS entries and does not check its size.
std::vector<uint8_t> table_file_bytes(const std::vector<uint16_t>& table) {
    std::vector<uint8_t> bytes(CELLS * 2);
    for (size_t i = 0; i < CELLS; ++i) store_entry_bytes(&bytes[2 * i], table[i]);
    return bytes;
}

std::vector<uint8_t> npy_bytes(const std::vector<uint16_t>& table, npy_kind kind) {
    std::string header = kind == npy_kind::entries
                             ? "{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), }"
                             : "{'descr': '<f4', 'fortran_order': False, 'shape': (204, 320, 2), }";
    // Version 1.0: the magic, the version, the header length, then the
    // header padded with spaces and a line feed to a multiple of 64 bytes.
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    // The loop left one place for this line feed. The header for entries has 63 characters, is
    // padded to 117 and ends at 118, so with the 10 bytes before it the data starts at 128.
    header += '\n';
    // The constructor's count of 7 covers the six magic bytes and the major version. The zero
    // minor version is added as a single char, then the header length with its low byte first.
    const std::string start = std::string("\x93NUMPY\x01", 7) + '\0' + static_cast<char>(header.size() & 0xFF) +
                              static_cast<char>(header.size() >> 8) + header;
    std::vector<uint8_t> bytes;
    bytes.reserve(start.size() + CELLS * (kind == npy_kind::entries ? 2 : 8));
    for (char c : start) bytes.push_back(static_cast<uint8_t>(c));
    const size_t start_of_data = bytes.size();
    bytes.resize(start_of_data + CELLS * (kind == npy_kind::entries ? 2 : 8));
    // Taken after the last resize, since a change of size could move the buffer and leave the
    // pointer dangling.
    uint8_t* data = &bytes[start_of_data];
    for (size_t i = 0; i < CELLS; ++i) {
        if (kind == npy_kind::entries) {
            store_entry_bytes(data + 2 * i, table[i]);
        } else {
            put_f32(data + 8 * i, static_cast<float>(entry_column(table[i])));
            put_f32(data + 8 * i + 4, static_cast<float>(entry_row(table[i])));
        }
    }
    return bytes;
}

std::vector<uint8_t> flo_bytes(const std::vector<uint16_t>& table) {
    std::vector<uint8_t> bytes;
    store_f32(bytes, FLO_MAGIC);
    store_u32(bytes, static_cast<uint32_t>(TABLE_WIDTH));
    store_u32(bytes, static_cast<uint32_t>(TABLE_HEIGHT));
    // Extends the 12 header bytes to the full file at once, so that the loop can write in place
    // instead of appending.
    bytes.resize(12 + CELLS * 8);
    for (size_t i = 0; i < CELLS; ++i) {
        // The inverse of read_flo_bytes: the cell's own position is subtracted. Entry 323, column
        // 3 of row 1, in cell 325 gives the offset -2, 0.
        put_f32(&bytes[12 + 8 * i], static_cast<float>(entry_column(table[i]) - static_cast<double>(i % TABLE_WIDTH)));
        put_f32(&bytes[16 + 8 * i], static_cast<float>(entry_row(table[i]) - static_cast<double>(i / TABLE_WIDTH)));
    }
    return bytes;
}

std::vector<uint8_t> st_map_bytes(const std::vector<uint16_t>& table, source_placer& placer) {
    // Starts at zero, and the loop sets only red and green, so blue stays 0 throughout.
    std::vector<uint16_t> rgb(CELLS * 3, 0);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        start_source_row(placer);
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * TABLE_WIDTH + static_cast<size_t>(x);
            uint16_t entry = table[i];
            // Has to happen before the scaling: row 204 would give 204 x 65535 / 203, about 65858,
            // which does not fit a 16-bit channel.
            if (entry >= TABLE_CELLS) entry = place_source(placer, x, y, entry_column(entry), entry_row(entry));
            // Column 1 becomes 205.44 and is stored as 205; snap_to_whole recovers the cell when
            // the map is read.
            rgb[3 * i] = static_cast<uint16_t>(round_half_away(cell_column(entry) * ST_MAP_LEVELS / (TABLE_WIDTH - 1)));
            rgb[3 * i + 1] = static_cast<uint16_t>(round_half_away(cell_row(entry) * ST_MAP_LEVELS / (TABLE_HEIGHT - 1)));
        }
    }
    std::vector<uint8_t> bytes;
    std::vector<png_byte> row(static_cast<size_t>(TABLE_WIDTH) * 6);
    // Failure is reported as an empty vector, so that a partly written PNG is never returned;
    // callers have to test for empty.
    if (!write_st_rows(rgb.data(), row.data(), &bytes)) bytes.clear();
    return bytes;
}
