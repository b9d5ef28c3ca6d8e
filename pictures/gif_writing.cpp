#include "gif_writing.hpp"

#include <algorithm>
#include <cstring>

#include "gif_lanes.hpp"

namespace {

constexpr int LEAST_CODE_SIZE = 2;  // GIF has none smaller
constexpr int WIDEST_INDEX = 8;     // 8-bit indices
constexpr unsigned CODE_LIMIT = 4096;  // codes have at most 12 bits
constexpr unsigned MAX_CODE_SIZE = 12;

// The codes that follow from a frame's minimum code size: the clear code,
// the end code after it and the first string's.
struct code_set {
    unsigned clear;
    unsigned end;
    unsigned first_string;
};
code_set codes_of(int min_code_size) {
    const unsigned clear = 1u << min_code_size;
    return code_set{clear, clear + 1, clear + 2};
}

// The string table: open addressing in 32768 slots of 4 bytes, each the
// string's key (its prefix's code and last index, 20 bits) above its code;
// 0 is empty, as no string has a code below 6. At most 4090 strings, so
// that one lookup in thirty finds another string in the home slot: the
// branch to the next slot then misses, and waits for the load from the
// core's second cache that decided it, which cost more than clearing a
// table twice the size (16384 slots took 1.04 times as long). A dense
// table of every prefix and index (2 MB) was no faster.
constexpr unsigned SLOT_BITS = 15;
constexpr uint32_t SLOTS = 1u << SLOT_BITS;
constexpr uint32_t SLOT_MASK = SLOTS - 1;

// The home slot of (prefix, index): the prefix's code times 4 with the
// index's bits spread across the slot number. No multiplication after the
// prefix is known, as the next lookup waits for it; two strings that end
// in the same index never share a home.
constexpr std::array<uint16_t, 256> index_spreads() {
    std::array<uint16_t, 256> spreads{};
    for (unsigned index = 0; index < 256; ++index) spreads[index] = static_cast<uint16_t>((index * 0x3A5u) & SLOT_MASK);
    return spreads;
}
constexpr std::array<uint16_t, 256> INDEX_SPREADS = index_spreads();
inline uint32_t home_slot(unsigned prefix, unsigned index) { return (prefix << (SLOT_BITS - 12)) ^ INDEX_SPREADS[index]; }

// The strings that end in their last index twice (a run) apart, in a
// table of their own by their prefix's code alone: the prefix's last index
// is the pixel before, so a pixel like the one before it always looks up
// such a string, and one that differs never does. A zoomed frame is mostly
// such pixels; their lookup is one load from 8 KB, with no key to compare
// and no other string in the way. Each entry the string's code, 0 for none.
constexpr size_t RUN_SLOTS = CODE_LIMIT;

// The parse of one frame into its codes, the longest string of the table
// at every pixel, as LZW has it; the codes are packed into bits afterwards
// (pack_codes). Whether a string is in the table is the pixels' choice,
// which no branch predictor foresees: the step takes both ways at once
// through masks and conditional moves, and branches only where another
// string holds the home slot and where the table is full.
struct lzw_parser {
    uint32_t* slots;   // SLOTS entries, empty at the start
    uint16_t* runs;    // RUN_SLOTS entries, empty at the start
    uint16_t* codes;   // where the next code goes
    unsigned prefix;   // the code of the string read so far
    unsigned next_code;
    code_set set;

    void start(uint32_t* table, uint16_t* run_table, uint16_t* into, unsigned first_index, int min_code_size) {
        slots = table;
        runs = run_table;
        codes = into;
        set = codes_of(min_code_size);
        *codes++ = static_cast<uint16_t>(set.clear);
        prefix = first_index;
        next_code = set.first_string;
    }

    // One pixel, the table not full after it: the caller sees to that
    // (steps_left), so that the step has no test of its own for it. The
    // table given: two parsers whose tables lie side by side then keep one
    // address between them.
    inline __attribute__((always_inline)) void step_in(uint32_t* const table, unsigned index) {
        // The key (the prefix's code and the index) in the entry's top 20 bits.
        const uint32_t key = (prefix << 20) | (index << 12);
        uint32_t slot = home_slot(prefix, index);
        uint32_t entry = table[slot];
        // Another string at home: neither empty nor this key (min: one
        // branch for both questions).
        if (__builtin_expect(std::min(entry, (entry ^ key) >> 12) != 0, 0)) {
            do {
                slot = (slot + 1) & SLOT_MASK;
                entry = table[slot];
            } while (entry != 0 && ((entry ^ key) >> 12) != 0);
        }
        const unsigned found = entry & 0xFFFu;
        const unsigned missing = 0u - static_cast<unsigned>(found == 0);  // all ones when not in the table
        // The prefix's code is written always and kept only when the
        // string is new; the slot is written back as it was when it holds
        // the string.
        *codes = static_cast<uint16_t>(prefix);
        codes += missing & 1u;
        table[slot] = key | found | (next_code & missing);
        next_code += missing & 1u;
        // The string goes on, or starts again at the index: by the mask, as
        // a compiler's branch here would miss as often as it hits.
        prefix = found | (index & missing);
    }

    // One pixel like the one before it, the table not full after it.
    inline __attribute__((always_inline)) void run_step(unsigned index) {
        const unsigned found = runs[prefix];
        const unsigned missing = 0u - static_cast<unsigned>(found == 0);
        *codes = static_cast<uint16_t>(prefix);
        codes += missing & 1u;
        runs[prefix] = static_cast<uint16_t>(found | (next_code & missing));
        next_code += missing & 1u;
        prefix = found | (index & missing);
    }
    // The pixel at `at`, by the table its string belongs to when runs are
    // apart (a zoomed frame: the branch follows the zoom's pattern).
    template <bool RUNS>
    inline __attribute__((always_inline)) void step_of(uint32_t* const table, const uint8_t* at) {
        if (RUNS && at[0] == at[-1]) {
            run_step(at[0]);
        } else {
            step_in(table, at[0]);
        }
    }

    void clear_tables() {
        std::memset(slots, 0, SLOTS * sizeof *slots);
        std::memset(runs, 0, RUN_SLOTS * sizeof *runs);
    }

    // How many steps surely leave the table short of full: each adds a
    // string at most.
    unsigned steps_left() const { return CODE_LIMIT - 1 - next_code; }

    // One pixel, and a clear code after it when the table is full.
    template <bool RUNS>
    inline __attribute__((always_inline)) void take(const uint8_t* at) {
        step_of<RUNS>(slots, at);
        if (__builtin_expect(next_code == CODE_LIMIT, 0)) {
            // Full: a clear code, and the table starts again.
            *codes++ = static_cast<uint16_t>(set.clear);
            clear_tables();
            next_code = set.first_string;
        }
    }

    // The last string's code and the end code; the table left empty.
    void finish() {
        *codes++ = static_cast<uint16_t>(prefix);
        *codes++ = static_cast<uint16_t>(set.end);
        clear_tables();
    }
};

size_t pixels_of(const gif_frame& frame) {
    const size_t side = static_cast<size_t>(frame.zoom);
    return static_cast<size_t>(frame.columns) * static_cast<size_t>(frame.rows) * side * side;
}

// What one frame's compression works in, kept per thread and per frame
// side by side: the table (empty between frames) and the codes.
struct frame_space {
    std::vector<uint16_t> codes;
    std::vector<uint8_t> bytes;

    void make_room(size_t pixels) {
        // At most a code per pixel, a clear code per 3838 of them, the
        // first clear code, the last string and the end.
        codes.resize(pixels + pixels / 3838 + 4);
    }
};

// Codes packed low bit first, as GIF has them, runs of one width at a
// time; 4 bytes are stored whenever 32 bits are ready (8 written, into
// room to spare).
struct bit_packer {
    uint8_t* out;
    uint64_t pending = 0;
    unsigned pending_bits = 0;

    template <unsigned WIDTH>
    void put_run(const uint16_t* codes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            pending |= uint64_t{codes[i]} << pending_bits;
            pending_bits += WIDTH;
            if (pending_bits >= 32) {
                std::memcpy(out, &pending, sizeof pending);
                out += 4;
                pending >>= 32;
                pending_bits -= 32;
            }
        }
    }
    void put_run(const uint16_t* codes, size_t count, unsigned width) {
        switch (width) {
            case 3: put_run<3>(codes, count); break;
            case 4: put_run<4>(codes, count); break;
            case 5: put_run<5>(codes, count); break;
            case 6: put_run<6>(codes, count); break;
            case 7: put_run<7>(codes, count); break;
            case 8: put_run<8>(codes, count); break;
            case 9: put_run<9>(codes, count); break;
            case 10: put_run<10>(codes, count); break;
            case 11: put_run<11>(codes, count); break;
            default: put_run<12>(codes, count); break;
        }
    }
    void flush() {
        std::memcpy(out, &pending, sizeof pending);
        out += (pending_bits + 7) / 8;
    }
};

// How wide the codes are, as the decoder reads them: from a clear code on,
// it widens them by a bit once the codes read since then (string or end
// code alike) reach 2^m - 1, then each following power of two (it adds a
// string one code later than the encoder), up to 12 bits; with the table
// full, the encoder's clear code is the 2048th code of 12 bits.
constexpr size_t TWELVE_BIT_RUN = 2048;
size_t run_at_width(int min_code_size, unsigned width) {
    if (width == MAX_CODE_SIZE) return TWELVE_BIT_RUN;
    if (width == static_cast<unsigned>(min_code_size) + 1) return (size_t{1} << min_code_size) - 1;
    return size_t{1} << (width - 1);
}

// The parse's codes packed, each as wide as the decoder expects it: the
// first clear code, and then table after table, each run of one width;
// the last string's code and the end code fall into those runs like any
// other. The length in bytes.
size_t pack_codes(const uint16_t* codes, size_t count, int min_code_size, uint8_t* out) {
    bit_packer packer{out};
    const unsigned first_width = static_cast<unsigned>(min_code_size) + 1;
    packer.put_run(codes, 1, first_width);
    size_t at = 1;
    while (at < count) {
        for (unsigned width = first_width; width <= MAX_CODE_SIZE && at < count; ++width) {
            const size_t length = std::min(run_at_width(min_code_size, width), count - at);
            packer.put_run(codes + at, length, width);
            at += length;
        }
    }
    packer.flush();
    return static_cast<size_t>(packer.out - out);
}

// The packed codes of a parse, in sub-blocks, after the minimum code size.
void append_image_data(const uint16_t* codes, size_t count, int min_code_size, std::vector<uint8_t>& bytes,
                       std::vector<uint8_t>& out) {
    bytes.resize(count * 2 + 16);  // 12 bits a code at most, and 8 bytes to spare
    const size_t length = pack_codes(codes, count, min_code_size, bytes.data());
    out.reserve(out.size() + length + length / 255 + 3);
    out.push_back(static_cast<uint8_t>(min_code_size));
    for (size_t at = 0; at < length; at += 255) {
        const size_t block = std::min<size_t>(255, length - at);
        out.push_back(static_cast<uint8_t>(block));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + block));
    }
    out.push_back(0);
}

// A frame without pixels: only the clear and the end code.
void append_empty_image_data(int min_code_size, std::vector<uint8_t>& out) {
    const code_set set = codes_of(min_code_size);
    const unsigned width = static_cast<unsigned>(min_code_size) + 1;
    const uint32_t bits = set.clear | (set.end << width);
    const size_t length = (2 * width + 7) / 8;
    out.push_back(static_cast<uint8_t>(min_code_size));
    out.push_back(static_cast<uint8_t>(length));
    for (size_t i = 0; i < length; ++i) out.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
    out.push_back(0);
}

thread_local frame_space first_space, second_space;
// The two frames' tables, side by side (empty between frames).
thread_local std::vector<uint32_t> tables(2 * SLOTS, 0);
thread_local std::vector<uint16_t> run_tables(2 * RUN_SLOTS, 0);

// A row of cells, each `zoom` pixels wide: the usual zooms as words of
// copies of the cell.
void widen_cells(const uint8_t* cells, size_t columns, size_t zoom, uint8_t* out) {
    if (zoom == 2) {
        for (size_t x = 0; x < columns; ++x) {
            const auto pair = static_cast<uint16_t>(cells[x] * 0x0101u);
            std::memcpy(out + 2 * x, &pair, 2);
        }
    } else if (zoom == 4) {
        for (size_t x = 0; x < columns; ++x) {
            const uint32_t four = cells[x] * 0x01010101u;
            std::memcpy(out + 4 * x, &four, 4);
        }
    } else {
        for (size_t x = 0; x < columns; ++x) std::memset(out + x * zoom, cells[x], zoom);
    }
}

// A frame's pixels in screen order, zoomed: the parse then reads one
// byte after another, with no loops of the zoom around each step.
void zoomed_pixels(const gif_frame& frame, std::vector<uint8_t>& pixels) {
    const size_t zoom = static_cast<size_t>(frame.zoom);
    const size_t columns = static_cast<size_t>(frame.columns);
    const size_t width = columns * zoom;
    pixels.resize(pixels_of(frame));
    for (int screen_row = 0; screen_row < frame.rows; ++screen_row) {
        const int row = frame.bottom_up ? frame.rows - 1 - screen_row : screen_row;
        const uint8_t* const cells = frame.cells + static_cast<size_t>(row) * columns;
        uint8_t* const out = &pixels[static_cast<size_t>(screen_row) * zoom * width];
        if (zoom == 1) {
            std::memcpy(out, cells, columns);
            continue;
        }
        widen_cells(cells, columns, zoom, out);
        for (size_t copy = 1; copy < zoom; ++copy) std::memcpy(out + copy * width, out, width);
    }
}

// The parse of pixels [from, to), in runs of steps that surely leave the
// table short of full, each followed by the one step that may fill it.
// Through a copy of the parser: its state then stays in registers, where
// the table's stores could otherwise be its own fields, as far as the
// compiler knows.
template <bool RUNS>
void parse_alone(lzw_parser& kept, const uint8_t* pixels, size_t from, size_t to) {
    lzw_parser parser = kept;
    for (size_t at = from; at < to;) {
        const size_t run = std::min<size_t>(to - at, parser.steps_left());
        for (const size_t end = at + run; at < end; ++at) parser.step_of<RUNS>(parser.slots, pixels + at);
        if (at < to) parser.take<RUNS>(pixels + at++);
    }
    kept = parser;
}

// Two parses side by side as long as both have pixels, in the same runs;
// then the longer one alone.
template <bool RUNS>
void parse_side_by_side(lzw_parser& a_kept, const std::vector<uint8_t>& a_pixels, lzw_parser& b_kept,
                        const std::vector<uint8_t>& b_pixels) {
    lzw_parser a = a_kept, b = b_kept;
    uint32_t* const table = a.slots;  // b's follows it
    const size_t both = std::min(a_pixels.size(), b_pixels.size());
    const uint8_t* const a_at = a_pixels.data();
    const uint8_t* const b_at = b_pixels.data();
    for (size_t at = 1; at < both;) {
        const size_t run = std::min<size_t>({both - at, a.steps_left(), b.steps_left()});
        for (const size_t end = at + run; at < end; ++at) {
            a.step_of<RUNS>(table, a_at + at);
            b.step_of<RUNS>(table + SLOTS, b_at + at);
        }
        if (at < both) {
            a.take<RUNS>(a_at + at);
            b.take<RUNS>(b_at + at);
            ++at;
        }
    }
    parse_alone<RUNS>(a, a_at, std::max<size_t>(both, 1), a_pixels.size());
    parse_alone<RUNS>(b, b_at, std::max<size_t>(both, 1), b_pixels.size());
    a_kept = a;
    b_kept = b;
}

thread_local std::vector<uint8_t> first_pixels, second_pixels;
thread_local std::array<std::vector<uint8_t>, GIF_LANES> lane_pixels;

void put_u16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

int gif_code_size_for(unsigned largest_index) {
    int size = LEAST_CODE_SIZE;
    while (size < WIDEST_INDEX && (1u << size) <= largest_index) ++size;
    return size;
}

void compress_gif_frame(const gif_frame& frame, std::vector<uint8_t>& out) {
    const size_t pixels = pixels_of(frame);
    if (pixels == 0) {
        append_empty_image_data(frame.min_code_size, out);
        return;
    }
    frame_space& space = first_space;
    space.make_room(pixels);
    zoomed_pixels(frame, first_pixels);
    lzw_parser parser{};
    parser.start(tables.data(), run_tables.data(), space.codes.data(), first_pixels[0], frame.min_code_size);
    // Runs apart where the zoom makes them; elsewhere a pixel like the one
    // before is as likely as not, and the branch would miss.
    if (frame.zoom > 1) {
        parse_alone<true>(parser, first_pixels.data(), 1, pixels);
    } else {
        parse_alone<false>(parser, first_pixels.data(), 1, pixels);
    }
    parser.finish();
    append_image_data(space.codes.data(), static_cast<size_t>(parser.codes - space.codes.data()), frame.min_code_size,
                      space.bytes, out);
}

void compress_gif_frames(const gif_frame& first, const gif_frame& second, std::vector<uint8_t>& first_out,
                         std::vector<uint8_t>& second_out) {
    if (pixels_of(first) == 0 || pixels_of(second) == 0) {
        compress_gif_frame(first, first_out);
        compress_gif_frame(second, second_out);
        return;
    }
    first_space.make_room(pixels_of(first));
    second_space.make_room(pixels_of(second));
    zoomed_pixels(first, first_pixels);
    zoomed_pixels(second, second_pixels);
    lzw_parser a{}, b{};
    a.start(tables.data(), run_tables.data(), first_space.codes.data(), first_pixels[0], first.min_code_size);
    b.start(tables.data() + SLOTS, run_tables.data() + RUN_SLOTS, second_space.codes.data(), second_pixels[0],
            second.min_code_size);
    if (first.zoom > 1 || second.zoom > 1) {
        parse_side_by_side<true>(a, first_pixels, b, second_pixels);
    } else {
        parse_side_by_side<false>(a, first_pixels, b, second_pixels);
    }
    a.finish();
    b.finish();
    append_image_data(first_space.codes.data(), static_cast<size_t>(a.codes - first_space.codes.data()),
                      first.min_code_size, first_space.bytes, first_out);
    append_image_data(second_space.codes.data(), static_cast<size_t>(b.codes - second_space.codes.data()),
                      second.min_code_size, second_space.bytes, second_out);
}

size_t gif_batch_width() { return gif_lanes_available() ? GIF_LANES : 2; }

void compress_gif_frame_batch(const gif_frame* frames, size_t count, std::vector<uint8_t>* const* outs) {
    // Lanes pay where they are nearly full (a step of sixteen costs about
    // what it costs with fewer), and below zoom 4: there, three pixels in
    // four are like the one before, each a load from the run table of a
    // parse of its own, which two such parses side by side do in less time
    // than a gather.
    constexpr size_t LANES_WORTH = 12;
    if (count < LANES_WORTH || frames[0].zoom >= 4 || !gif_lanes_available()) {
        size_t done = 0;
        for (; done + 2 <= count; done += 2) compress_gif_frames(frames[done], frames[done + 1], *outs[done], *outs[done + 1]);
        if (done < count) compress_gif_frame(frames[done], *outs[done]);
        return;
    }
    for (size_t start = 0; start < count; start += GIF_LANES) {
        const size_t lanes = std::min(GIF_LANES, count - start);
        lane_frame parses[GIF_LANES];
        size_t parsed = 0, which[GIF_LANES];
        for (size_t i = start; i < start + lanes; ++i) {
            if (pixels_of(frames[i]) == 0) {
                append_empty_image_data(frames[i].min_code_size, *outs[i]);
                continue;
            }
            std::vector<uint8_t>& pixels = lane_pixels[parsed];
            zoomed_pixels(frames[i], pixels);
            parses[parsed] = lane_frame{pixels.data(), pixels.size(), frames[i].min_code_size, nullptr, 0};
            which[parsed++] = i;
        }
        parse_in_lanes(parses, parsed);
        for (size_t p = 0; p < parsed; ++p) {
            append_image_data(parses[p].codes, parses[p].code_count, parses[p].min_code_size, first_space.bytes,
                              *outs[which[p]]);
        }
    }
}

std::vector<uint8_t> gif_header(int width, int height, const gif_palette& colours, int colour_bits) {
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put_u16(out, width);
    put_u16(out, height);
    // A global palette of 2^colour_bits entries, 8 bits of colour resolution, unsorted.
    out.push_back(static_cast<uint8_t>(0xF0 | (colour_bits - 1)));
    out.push_back(0);  // the background colour's index
    out.push_back(0);  // no aspect ratio
    for (size_t i = 0; i < (size_t{1} << colour_bits); ++i) out.insert(out.end(), colours[i].begin(), colours[i].end());
    const uint8_t loop_forever[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(loop_forever), std::end(loop_forever));
    return out;
}

void append_gif_frame_start(const gif_frame_place& place, std::vector<uint8_t>& out) {
    // The graphic control: left in place for the next frame to draw over,
    // and the transparent index when there is one.
    const bool transparent = place.transparent >= 0;
    out.insert(out.end(), {0x21, 0xF9, 4, static_cast<uint8_t>(transparent ? 0x05 : 0x04)});
    put_u16(out, place.delay_hundredths);
    out.push_back(static_cast<uint8_t>(transparent ? place.transparent : 0));
    out.push_back(0);
    out.push_back(0x2C);  // the image descriptor: no palette of its own, not interlaced
    put_u16(out, place.left);
    put_u16(out, place.top);
    put_u16(out, place.width);
    put_u16(out, place.height);
    out.push_back(0);
}

void append_gif_frame_start(int width, int height, int delay_hundredths, std::vector<uint8_t>& out) {
    append_gif_frame_start(gif_frame_place{0, 0, width, height, delay_hundredths, -1}, out);
}

void append_gif_frame(const uint8_t* indices, int width, int height, int delay_hundredths, std::vector<uint8_t>& out) {
    append_gif_frame_start(width, height, delay_hundredths, out);
    compress_gif_frame(gif_frame{indices, width, height, 1, false, 8}, out);
}
