#include "gif_animation.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "frame_pipeline.hpp"

namespace {

// The cells that changed, on screen: [left, right) x [top, bottom), empty
// when none did.
struct cell_rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left; }
};

// The frame's cells and how their rows stand on screen.
struct frame_geometry {
    int columns;
    int rows;
    bool bottom_up;
    // Where the cells of screen row `screen_row` start.
    size_t start_of(int screen_row) const {
        const int row = bottom_up ? rows - 1 - screen_row : screen_row;
        return static_cast<size_t>(row) * static_cast<size_t>(columns);
    }
};

cell_rectangle changed_rectangle(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame) {
    cell_rectangle changed{frame.columns, frame.rows, 0, 0};
    const size_t width = static_cast<size_t>(frame.columns);
    for (int screen_row = 0; screen_row < frame.rows; ++screen_row) {
        const uint8_t* was = previous + frame.start_of(screen_row);
        const uint8_t* is = current + frame.start_of(screen_row);
        if (std::memcmp(was, is, width) == 0) continue;
        int first = 0, last = frame.columns - 1;
        while (was[first] == is[first]) ++first;
        while (was[last] == is[last]) --last;
        changed.left = std::min(changed.left, first);
        changed.right = std::max(changed.right, last + 1);
        changed.top = std::min(changed.top, screen_row);
        changed.bottom = std::max(changed.bottom, screen_row + 1);
    }
    return changed;
}

// What the frame's changed cells show: whether each index appears among
// them (one store a cell, no branch), for the transparent index and for
// the check that the file's palette has every index they show; all cells
// for the first frame, which shows them all.
struct shown_indices {
    std::array<uint8_t, 512> shown{};  // 256 and on: what the unchanged cells show
};

// The rectangle's cells in the file's numbering, rows top to bottom, and
// what its changed cells show, in one pass.
void number_cells(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                  const cell_rectangle& area, const uint8_t* numbers, uint8_t* out, shown_indices& found) {
    const size_t width = static_cast<size_t>(area.right - area.left);
    uint8_t* const shown = found.shown.data();
    for (int screen_row = area.top; screen_row < area.bottom; ++screen_row) {
        const size_t start = frame.start_of(screen_row) + static_cast<size_t>(area.left);
        const uint8_t* const is = current + start;
        if (previous == nullptr) {
            for (size_t x = 0; x < width; ++x) {
                out[x] = numbers[is[x]];
                shown[is[x]] = 1;
            }
        } else {
            const uint8_t* const was = previous + start;
            for (size_t x = 0; x < width; ++x) {
                out[x] = numbers[is[x]];
                shown[is[x] + (static_cast<size_t>(was[x] == is[x]) << 8)] = 1;
            }
        }
        out += width;
    }
}

// The lowest number of the file that no changed cell shows: those pixels
// can be left transparent. -1 when every number the palette has is shown.
int free_number(const shown_indices& found, const uint8_t* numbers, int colour_bits) {
    std::array<bool, 256> taken{};
    for (size_t index = 0; index < 256; ++index) {
        if (found.shown[index] != 0) taken[numbers[index]] = true;
    }
    for (int number = 0; number < (1 << colour_bits); ++number) {
        if (!taken[static_cast<size_t>(number)]) return number;
    }
    return -1;
}

// Where an unchanged cell may be written either way at no cost in runs (a
// tie), the transparent index pays when many cells are unchanged and their
// values vary: it turns them into one symbol that repeats. Where one value
// holds most of them (a black background) that value makes the same runs,
// and shares its strings with the changed cells that show it too. Counted
// on every fourth row, which tells as well.
bool ties_go_transparent(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                         const cell_rectangle& area) {
    std::array<uint32_t, 512> values{};  // of unchanged cells, then of changed ones from 256 on
    size_t counted = 0;
    for (int screen_row = area.top; screen_row < area.bottom; screen_row += 4) {
        const size_t start = frame.start_of(screen_row);
        for (size_t x = static_cast<size_t>(area.left); x < static_cast<size_t>(area.right); ++x) {
            const uint8_t value = current[start + x];
            ++values[value + (static_cast<size_t>(previous[start + x] != value) << 8)];
        }
        counted += static_cast<size_t>(area.right - area.left);
    }
    size_t unchanged = 0, most = 0;
    for (size_t value = 0; value < 256; ++value) {
        unchanged += values[value];
        most = std::max<size_t>(most, values[value]);
    }
    return unchanged * 4 >= counted && most * 8 < unchanged * 7;
}

// The rows of the rectangle as written: each unchanged cell as its own
// number or the transparent number, so that each row has as few runs of one
// symbol as it can (LZW's strings grow along runs), by dynamic programming
// over the two ways of writing each cell (a changed cell has one); ties as
// ties_go_transparent says. The costs of the two ways to a cell differ by
// -1, 0 or 1, or the transparent way is closed (a changed cell): the step
// from a cell to the next is one of few, kept in a table, so that no
// branch guesses at the pictures. Each step waits for the one before, so
// four rows go side by side, each filling the others' waits.
struct rows_writer {
    // A step's byte: the state of the cell (bits 0 and 1: the transparent
    // way's cost less the own way's, plus one, or CLOSED), what the cell
    // and the one before it are (bits 2 to 5, the step's input), and where
    // each way to it came from (bit 6: the own number came from a
    // transparent cell; bit 7: the transparent number did).
    static constexpr unsigned EVEN = 1, CLOSED = 3;  // and 0, 2: less, more
    static constexpr unsigned APART = 4, HERE_SHOWN = 8, LEFT_SHOWN = 16, OPEN = 32;
    static constexpr unsigned VALUE_CAME_HIDDEN = 64, HIDDEN_CAME_HIDDEN = 128;
    std::array<uint8_t, 256> steps{};  // by the step before, whose inputs are this cell's
    std::array<uint8_t, 4> ends_hidden{};
    std::vector<uint8_t> work;  // per cell: its inputs, then its step
    std::vector<size_t> rows;   // the rows with an unchanged cell
    std::vector<uint8_t> run_steps;
    std::vector<uint64_t> marks;
    uint8_t transparent = 0;
    bool prefer_transparent = false;

    void prepare(uint8_t symbol, bool prefer) {
        transparent = symbol;
        prefer_transparent = prefer;
        const auto better = [prefer](int challenger, int holder) {
            return prefer ? challenger <= holder : challenger < holder;
        };
        constexpr int FAR = 1 << 10;
        for (unsigned index = 0; index < 256; ++index) {
            const unsigned state = index & 3u;
            const int difference = state == CLOSED ? FAR : static_cast<int>(state) - 1;
            const int apart = (index & APART) != 0, here_shown = (index & HERE_SHOWN) != 0;
            const int left_shown = (index & LEFT_SHOWN) != 0;
            // Relative to the own way's cost at the cell before.
            const int value_after_value = apart, value_after_hidden = difference + here_shown;
            const int hidden_after_value = left_shown, hidden_after_hidden = difference;
            const int value = std::min(value_after_value, value_after_hidden);
            const int hidden = std::min(hidden_after_value, hidden_after_hidden);
            const unsigned next = (index & OPEN) != 0 ? static_cast<unsigned>(std::clamp(hidden - value, -1, 1) + 1) : CLOSED;
            steps[index] = static_cast<uint8_t>(next | (better(value_after_hidden, value_after_value) ? VALUE_CAME_HIDDEN : 0u) |
                                                (better(hidden_after_hidden, hidden_after_value) ? HIDDEN_CAME_HIDDEN : 0u));
        }
        for (unsigned state = 0; state < 4; ++state) {
            ends_hidden[state] = state != CLOSED && better(static_cast<int>(state) - 1, 0) ? 1 : 0;
        }
    }

    // Each cell's inputs, for one row, 8 cells at a time: the bytes of
    // two words that differ, each a flag in its top bit.
    void inputs(const uint8_t* was, const uint8_t* is, const uint8_t* out, size_t width, uint8_t* in) const {
        constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Fu, TOPS = 0x8080808080808080u;
        const auto differing = [](uint64_t a, uint64_t b) {
            const uint64_t bits = a ^ b;
            return (((bits & LOW_SEVEN) + LOW_SEVEN) | bits) & TOPS;
        };
        const auto word = [](const uint8_t* at) {
            uint64_t value;
            std::memcpy(&value, at, 8);
            return value;
        };
        const uint64_t symbols = uint64_t{transparent} * 0x0101010101010101u;
        in[0] = static_cast<uint8_t>(was[0] == is[0] ? OPEN : 0u);
        size_t x = 1;
        for (; x + 8 <= width; x += 8) {
            const uint64_t left = word(out + x - 1), here = word(out + x);
            const uint64_t flags = differing(left, here) >> 5 | differing(here, symbols) >> 4 |
                                   differing(left, symbols) >> 3 | (differing(word(was + x), word(is + x)) ^ TOPS) >> 2;
            std::memcpy(in + x, &flags, 8);
        }
        for (; x < width; ++x) {
            in[x] = static_cast<uint8_t>((out[x - 1] != out[x] ? APART : 0u) | (out[x] != transparent ? HERE_SHOWN : 0u) |
                                         (out[x - 1] != transparent ? LEFT_SHOWN : 0u) | (was[x] == is[x] ? OPEN : 0u));
        }
    }

    // The steps of ROWS rows, in place of their inputs; then the rows
    // written back from their last cells. Whether any cell got the
    // transparent number.
    template <size_t ROWS>
    bool walk(uint8_t* const* step_rows, uint8_t* const* out_rows, size_t width) const {
        const uint8_t* const table = steps.data();
        uint8_t* step_row[ROWS];
        uint8_t* out[ROWS];
        unsigned state[ROWS];
        for (size_t r = 0; r < ROWS; ++r) {
            step_row[r] = step_rows[r];
            out[r] = out_rows[r];
            state[r] = (step_row[r][0] & OPEN) != 0 ? EVEN : CLOSED;
        }
        for (size_t x = 1; x < width; ++x) {
#pragma GCC unroll 4
            for (size_t r = 0; r < ROWS; ++r) {
                const uint8_t step = table[state[r] | step_row[r][x]];
                step_row[r][x] = step;
                state[r] = step & 3u;
            }
        }
        // Back from the last cell: whether each cell is written
        // transparent, in place of its step.
        unsigned hidden[ROWS];
        for (size_t r = 0; r < ROWS; ++r) hidden[r] = ends_hidden[state[r]];
        for (size_t x = width; x-- > 0;) {
#pragma GCC unroll 4
            for (size_t r = 0; r < ROWS; ++r) {
                const unsigned step = step_row[r][x];
                step_row[r][x] = static_cast<uint8_t>(hidden[r]);
                hidden[r] = (step >> (6 + hidden[r])) & 1u;
            }
        }
        bool any = false;
        for (size_t r = 0; r < ROWS; ++r) any = hide(step_row[r], out[r], width) || any;
        return any;
    }

    // The cells marked transparent (a byte of 1 each) written so, 8 at a
    // time; whether there was one.
    bool hide(const uint8_t* marks, uint8_t* out, size_t width) const {
        const uint64_t symbols = uint64_t{transparent} * 0x0101010101010101u;
        uint64_t any = 0;
        size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t marked, cells;
            std::memcpy(&marked, marks + x, 8);
            std::memcpy(&cells, out + x, 8);
            const uint64_t mask = marked * 0xFF;  // each byte of 1 to a byte of ones
            cells = (cells & ~mask) | (symbols & mask);
            std::memcpy(out + x, &cells, 8);
            any |= marked;
        }
        for (; x < width; ++x) {
            any |= marks[x];
            if (marks[x] != 0) out[x] = transparent;
        }
        return any != 0;
    }

    // With ties to the own numbers, a lone unchanged cell keeps its own
    // (the transparent one would start a run as well): only runs of two
    // or more unchanged cells are walked, each with the changed cell after
    // it, which closes the transparent way. The same cells as a walk of
    // the whole row; far fewer steps where few cells are unchanged.
    bool write_runs(const uint8_t* was, const uint8_t* is, size_t width, uint8_t* out) {
        mark_unchanged(was, is, width);
        bool any = false;
        size_t x = 0;
        while ((x = next_cell(x, width, false)) < width) {
            const size_t end = next_cell(x, width, true);
            if (end - x >= 2) any = walk_run(was, is, x, end, width, out) || any;
            x = end;
        }
        return any;
    }

    bool walk_run(const uint8_t* was, const uint8_t* is, size_t from, size_t end, size_t width, uint8_t* out) {
        const uint8_t* const table = steps.data();
        const uint8_t symbol = transparent;
        const size_t last = std::min(end, width - 1);
        run_steps.resize(last - from + 1);
        uint8_t* const run = run_steps.data() - from;  // indexed by cell
        unsigned state = from == 0 ? EVEN : CLOSED;
        for (size_t cell = from == 0 ? 1 : from; cell <= last; ++cell) {
            const unsigned in = (out[cell - 1] != out[cell] ? APART : 0u) | (out[cell] != symbol ? HERE_SHOWN : 0u) |
                                (out[cell - 1] != symbol ? LEFT_SHOWN : 0u) | (was[cell] == is[cell] ? OPEN : 0u);
            run[cell] = table[state | in];
            state = run[cell] & 3u;
        }
        unsigned hidden = end < width ? 0u : ends_hidden[state];
        bool any = false;
        for (size_t cell = last;; --cell) {
            if (cell < end && hidden != 0) {
                out[cell] = symbol;
                any = true;
            }
            if (cell == from) break;
            hidden = (run[cell] >> (6 + hidden)) & 1u;
        }
        return any;
    }

    // The cells of a row that did not change, a bit each (bit x % 64 of
    // word x / 64), 8 cells at a time: the bytes of two words alike.
    void mark_unchanged(const uint8_t* was, const uint8_t* is, size_t width) {
        marks.assign((width + 63) / 64, 0);
        constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Fu;
        constexpr uint64_t GATHER = 0x0102040810204080u;  // the top bit of each byte into one byte
        size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t a, b;
            std::memcpy(&a, was + x, 8);
            std::memcpy(&b, is + x, 8);
            const uint64_t differ = a ^ b;
            const uint64_t alike = ~(((differ & LOW_SEVEN) + LOW_SEVEN) | differ | LOW_SEVEN);
            marks[x / 64] |= (((alike >> 7) * GATHER) >> 56) << (x % 64);
        }
        for (; x < width; ++x) marks[x / 64] |= static_cast<uint64_t>(was[x] == is[x]) << (x % 64);
    }

    // The first cell from `x` on that changed (or, when `changed` is
    // false, that did not), or the width.
    size_t next_cell(size_t x, size_t width, bool changed) const {
        while (x < width) {
            const uint64_t word = (changed ? ~marks[x / 64] : marks[x / 64]) >> (x % 64);
            if (word != 0) return std::min(width, x + static_cast<size_t>(std::countr_zero(word)));
            x = (x / 64 + 1) * 64;
        }
        return width;
    }

    bool write(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
               const cell_rectangle& area, uint8_t* cells) {
        const size_t width = static_cast<size_t>(area.right - area.left);
        if (!prefer_transparent) {
            bool any = false;
            for (int row = 0; row < area.bottom - area.top; ++row) {
                const size_t start = frame.start_of(area.top + row) + static_cast<size_t>(area.left);
                any = write_runs(previous + start, current + start, width, cells + static_cast<size_t>(row) * width) || any;
            }
            return any;
        }
        work.resize(width * static_cast<size_t>(area.bottom - area.top));
        rows.clear();
        for (size_t row = 0; row < static_cast<size_t>(area.bottom - area.top); ++row) {
            const size_t start = frame.start_of(area.top + static_cast<int>(row)) + static_cast<size_t>(area.left);
            if (!any_unchanged(previous + start, current + start, width)) continue;
            inputs(previous + start, current + start, cells + row * width, width, &work[row * width]);
            rows.push_back(row);
        }
        constexpr size_t GROUP = 4;
        bool any = false;
        size_t done = 0;
        for (; done + GROUP <= rows.size(); done += GROUP) {
            uint8_t* step_rows[GROUP];
            uint8_t* out_rows[GROUP];
            for (size_t r = 0; r < GROUP; ++r) {
                step_rows[r] = &work[rows[done + r] * width];
                out_rows[r] = cells + rows[done + r] * width;
            }
            any = walk<GROUP>(step_rows, out_rows, width) || any;
        }
        for (; done < rows.size(); ++done) {
            uint8_t* step_row = &work[rows[done] * width];
            uint8_t* out_row = cells + rows[done] * width;
            any = walk<1>(&step_row, &out_row, width) || any;
        }
        return any;
    }

    // Whether some cell of the row did not change, 8 cells at a time: a
    // byte of the two words alike.
    static bool any_unchanged(const uint8_t* was, const uint8_t* is, size_t width) {
        constexpr uint64_t LOW = 0x0101010101010101u, HIGH = 0x8080808080808080u;
        size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t a, b;
            std::memcpy(&a, was + x, 8);
            std::memcpy(&b, is + x, 8);
            const uint64_t differ = a ^ b;
            if (((differ - LOW) & ~differ & HIGH) != 0) return true;
        }
        for (; x < width; ++x) {
            if (was[x] == is[x]) return true;
        }
        return false;
    }
};

thread_local rows_writer rows_written;


// A frame's change stored, its cells in the file's numbering (`numbers`
// for each index of the cells).
stored_gif_frame store_change(const uint8_t* previous, const uint8_t* current, const frame_geometry& frame,
                              const uint8_t* numbers, int colour_bits, shown_indices& found) {
    cell_rectangle area{0, 0, frame.columns, frame.rows};
    if (previous != nullptr) area = changed_rectangle(previous, current, frame);
    // Nothing changed: one cell drawn again as it is, so that the frame
    // still takes its time on screen.
    if (area.empty()) area = cell_rectangle{0, 0, 1, 1};
    stored_gif_frame stored;
    stored.left = area.left;
    stored.top = area.top;
    stored.columns = area.right - area.left;
    stored.rows = area.bottom - area.top;
    stored.cells.resize(static_cast<size_t>(stored.columns) * static_cast<size_t>(stored.rows));
    number_cells(previous, current, frame, area, numbers, stored.cells.data(), found);
    stored.transparent = previous == nullptr ? -1 : free_number(found, numbers, colour_bits);
    bool hidden = false;
    if (stored.transparent >= 0) {
        rows_writer& writer = rows_written;
        writer.prepare(static_cast<uint8_t>(stored.transparent), ties_go_transparent(previous, current, frame, area));
        hidden = writer.write(previous, current, frame, area, stored.cells.data());
    }
    // The codes as narrow as the numbers written allow.
    unsigned largest = hidden ? static_cast<unsigned>(stored.transparent) : 0;
    for (size_t index = 0; index < 256; ++index) {
        if ((found.shown[index] | found.shown[index + 256]) != 0) largest = std::max<unsigned>(largest, numbers[index]);
    }
    stored.min_code_size = gif_code_size_for(largest);
    return stored;
}

constexpr std::array<uint8_t, 256> identity_numbers() {
    std::array<uint8_t, 256> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<uint8_t>(i);
    return numbers;
}

}  // namespace

stored_gif_frame store_frame_change(const uint8_t* previous, const uint8_t* current, int columns, int rows,
                                    bool bottom_up, int colour_bits) {
    static constexpr std::array<uint8_t, 256> IDENTITY = identity_numbers();
    shown_indices found;
    return store_change(previous, current, frame_geometry{columns, rows, bottom_up}, IDENTITY.data(), colour_bits,
                        found);
}

namespace {

// The file's numbering of the cells' indices: each index its place in the
// order of settings.indices.
struct file_numbering {
    std::array<uint8_t, 256> number{};
    std::array<bool, 256> known{};
    gif_palette colours{};
    int colour_bits = 1;

    // Whether every index the frame's changed cells show has a number.
    bool numbers_all(const shown_indices& found) const {
        for (size_t index = 0; index < 256; ++index) {
            if (found.shown[index] != 0 && !known[index]) return false;
        }
        return true;
    }
};

file_numbering number_indices(const gif_animation_settings& settings) {
    file_numbering numbering;
    size_t next = 0;
    for (uint8_t index : settings.indices) {
        if (numbering.known[index]) continue;
        numbering.known[index] = true;
        numbering.colours[next] = settings.colours[index];
        numbering.number[index] = static_cast<uint8_t>(next++);
    }
    while (numbering.colour_bits < 8 && (size_t{1} << numbering.colour_bits) < next) ++numbering.colour_bits;
    return numbering;
}

// A frame's blocks before its image data: where it goes.
void append_stored_frame(const stored_gif_frame& stored, const gif_animation_settings& settings,
                         std::vector<uint8_t>& out) {
    const int zoom = settings.zoom;
    append_gif_frame_start(gif_frame_place{stored.left * zoom, stored.top * zoom, stored.columns * zoom,
                                           stored.rows * zoom, settings.delay_hundredths, stored.transparent},
                           out);
}

gif_frame frame_of(const stored_gif_frame& stored, int zoom) {
    return gif_frame{stored.cells.data(), stored.columns, stored.rows, zoom, false, stored.min_code_size};
}

}  // namespace

bool write_gif_animation(const gif_animation_settings& settings, int frames, int threads,
                         const std::function<void(std::vector<uint8_t>& cells)>& next,
                         const std::function<bool(const uint8_t* bytes, size_t size)>& write) {
    const file_numbering numbering = number_indices(settings);
    const frame_geometry geometry{settings.columns, settings.rows, settings.bottom_up};
    const size_t cells = static_cast<size_t>(settings.columns) * static_cast<size_t>(settings.rows);
    const std::vector<uint8_t> header =
        gif_header(settings.columns * settings.zoom, settings.rows * settings.zoom, numbering.colours,
                   numbering.colour_bits);
    if (!write(header.data(), header.size())) return false;
    // Each frame travels with the one before it: its change is worked out
    // where it is encoded.
    std::vector<uint8_t> last;
    frame_work work;
    work.make = [&](int frame, std::vector<uint8_t>& both) {
        next(both);
        both.resize(2 * cells);
        if (frame > 0) std::memcpy(both.data() + cells, last.data(), cells);
        last.assign(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(cells));
    };
    // The change stored, or false when it shows an index without a number.
    const auto store = [&](int frame, const std::vector<uint8_t>& both, stored_gif_frame& stored) {
        shown_indices found;
        stored = store_change(frame > 0 ? both.data() + cells : nullptr, both.data(), geometry,
                              numbering.number.data(), numbering.colour_bits, found);
        return numbering.numbers_all(found);
    };
    work.encode = [&](int frame, const std::vector<uint8_t>& both, std::vector<uint8_t>& encoded) {
        stored_gif_frame stored;
        if (!store(frame, both, stored)) return false;
        append_stored_frame(stored, settings, encoded);
        compress_gif_frame(frame_of(stored, settings.zoom), encoded);
        return true;
    };
    // Frames taken at once go to the compressor side by side: as many as
    // it takes to good effect, fewer on many threads, so that at most 64
    // frames are in flight.
    work.batch = std::clamp<size_t>(64 / static_cast<size_t>(std::max(threads, 1)), 2, gif_batch_width());
    work.encode_batch = [&](int frame, size_t count, const std::vector<uint8_t>* const* both,
                            std::vector<uint8_t>* const* encoded) {
        std::vector<stored_gif_frame> stored(count);
        std::vector<gif_frame> parts(count);
        for (size_t i = 0; i < count; ++i) {
            if (!store(frame + static_cast<int>(i), *both[i], stored[i])) return false;
            append_stored_frame(stored[i], settings, *encoded[i]);
            parts[i] = frame_of(stored[i], settings.zoom);
        }
        compress_gif_frame_batch(parts.data(), count, encoded);
        return true;
    };
    work.write = [&](int, std::vector<uint8_t>& encoded) { return write(encoded.data(), encoded.size()); };
    return run_frames(frames, threads, work) && write(&GIF_TRAILER, 1);
}
