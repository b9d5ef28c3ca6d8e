// The GIF of an animation that stores of each frame only what changed:
// decoded by giflib as a player shows it, its blocks and code streams
// checked to the last bit, each stored frame's rectangle and transparent
// index held to the frames, and the check itself shown to catch broken
// streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gif_animation.hpp"
#include "gif_change_wide.hpp"
#include "gif_lanes.hpp"
#include "image_decoding.hpp"
#include "preview_model.hpp"
#include "run_program.hpp"

namespace {

using cell_frames = std::vector<std::vector<uint8_t>>;

struct animation_case {
    const char* what;
    int columns, rows, zoom;
    bool bottom_up;
    cell_frames frames;
    std::vector<uint8_t> indices;  // the indices the frames may show, in order
};

// A palette whose every colour differs.
gif_palette distinct_colours() {
    gif_palette colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>((i * 7) & 0xFF)};
    }
    return colours;
}

std::vector<uint8_t> file_of(const animation_case& c, int threads = 2) {
    gif_animation_settings settings;
    settings.columns = c.columns;
    settings.rows = c.rows;
    settings.zoom = c.zoom;
    settings.bottom_up = c.bottom_up;
    settings.delay_hundredths = 3;
    settings.colours = distinct_colours();
    settings.indices = c.indices;
    size_t made = 0;
    std::vector<uint8_t> file;
    const bool ok = write_gif_animation(
        settings, static_cast<int>(c.frames.size()), threads, [&](std::vector<uint8_t>& cells) { cells = c.frames[made++]; },
        [&](const uint8_t* bytes, size_t size) {
            file.insert(file.end(), bytes, bytes + size);
            return true;
        });
    EXPECT_TRUE(ok) << c.what;
    return file;
}

// The frame as it should be shown: RGB rows top to bottom, each cell
// zoom x zoom pixels.
std::vector<uint8_t> shown_frame(const animation_case& c, const std::vector<uint8_t>& cells) {
    const gif_palette colours = distinct_colours();
    const size_t width = static_cast<size_t>(c.columns * c.zoom);
    std::vector<uint8_t> rgb(width * static_cast<size_t>(c.rows * c.zoom) * 3);
    for (size_t y = 0; y < static_cast<size_t>(c.rows * c.zoom); ++y) {
        const size_t screen_row = y / static_cast<size_t>(c.zoom);
        const size_t row = c.bottom_up ? static_cast<size_t>(c.rows) - 1 - screen_row : screen_row;
        for (size_t x = 0; x < width; ++x) {
            const auto& colour = colours[cells[row * static_cast<size_t>(c.columns) + x / static_cast<size_t>(c.zoom)]];
            std::copy(colour.begin(), colour.end(), &rgb[(y * width + x) * 3]);
        }
    }
    return rgb;
}

std::vector<uint8_t> all_indices() {
    std::vector<uint8_t> indices(256);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i);
    return indices;
}

// Frames that reach each way of storing one: none changed, all changed,
// a few cells changed, noise of every index (no index left for
// transparency), a picture moved (many unchanged cells of many values), a
// black background with a few colours (small code sizes, the palette
// numbered in the order given), odd sizes and zooms, both row orders.
std::vector<animation_case> cases() {
    std::mt19937 random(5);
    const auto noise = [&](int columns, int rows, int values) {
        std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
        for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() % static_cast<unsigned>(values));
        return cells;
    };
    std::vector<animation_case> all;
    {
        animation_case c{"still, then everything, then a few cells", 37, 23, 2, true, {}, all_indices()};
        c.frames.push_back(noise(37, 23, 256));
        c.frames.push_back(c.frames.back());  // no change
        std::vector<uint8_t> every = c.frames.back();
        for (uint8_t& cell : every) cell = static_cast<uint8_t>(cell + 1);  // every cell changes
        c.frames.push_back(every);
        every[5] = 9, every[37 * 22 + 36] = 200;  // two corners apart
        c.frames.push_back(every);
        c.frames.push_back(every);
        all.push_back(c);
    }
    {
        animation_case c{"noise of every index", 64, 40, 1, false, {}, all_indices()};
        for (int i = 0; i < 4; ++i) c.frames.push_back(noise(64, 40, 256));
        all.push_back(c);
    }
    {
        // A smooth picture moved a cell a frame: many unchanged cells.
        animation_case c{"a gradient moving", 90, 51, 3, true, {}, all_indices()};
        for (int shift = 0; shift < 6; ++shift) {
            std::vector<uint8_t> cells(90 * 51);
            for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>((i % 90 + static_cast<size_t>(shift)) / 8 + i / 90);
            c.frames.push_back(cells);
        }
        all.push_back(c);
    }
    {
        animation_case c{"black and a few colours", 50, 30, 4, false, {}, {0, 250, 3, 77, 1}};
        std::vector<uint8_t> cells(50 * 30, 0);
        for (int frame = 0; frame < 5; ++frame) {
            for (int x = frame; x < 50; x += 7) cells[static_cast<size_t>(frame * 50 + x)] = c.indices[static_cast<size_t>(1 + frame % 4)];
            c.frames.push_back(cells);
        }
        all.push_back(c);
    }
    {
        animation_case c{"one cell", 1, 1, 1, false, {{7}, {7}, {8}}, {7, 8}};
        all.push_back(c);
    }
    return all;
}

TEST(GifAnimation, DecodesToItsFramesAndKeepsEveryRuleOfItsStream) {
    for (const animation_case& c : cases()) {
        const std::vector<uint8_t> file = file_of(c);
        EXPECT_EQ(gif_stream_problem(file), "") << c.what;
        scratch_directory dir;
        const std::string path = dir.file("a.gif");
        write_file_bytes(path, file);
        const decoded_gif decoded = decode_gif(path);
        ASSERT_TRUE(decoded.ok) << c.what;
        ASSERT_EQ(decoded.frames.size(), c.frames.size()) << c.what;
        EXPECT_EQ(decoded.delays, std::vector<int>(c.frames.size(), 3)) << c.what;
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            EXPECT_EQ(decoded.frames[frame], shown_frame(c, c.frames[frame])) << c.what << ", frame " << frame;
        }
    }
}

// Each stored frame against the frames: its rectangle holds every changed
// cell and each of its edges has one; no changed cell shows the
// transparent index, and a transparent cell is an unchanged one.
TEST(GifAnimation, RectangleAndTransparencyHoldToTheChange) {
    for (const animation_case& c : cases()) {
        for (size_t frame = 1; frame < c.frames.size(); ++frame) {
            const std::vector<uint8_t>& was = c.frames[frame - 1];
            const std::vector<uint8_t>& is = c.frames[frame];
            const stored_gif_frame stored = store_frame_change(was.data(), is.data(), c.columns, c.rows, c.bottom_up, 8);
            const std::string what = std::string(c.what) + ", frame " + std::to_string(frame);
            std::vector<bool> row_changed(static_cast<size_t>(c.rows)), column_changed(static_cast<size_t>(c.columns));
            bool any = false;
            for (int screen_row = 0; screen_row < c.rows; ++screen_row) {
                const int row = c.bottom_up ? c.rows - 1 - screen_row : screen_row;
                for (int x = 0; x < c.columns; ++x) {
                    const size_t cell = static_cast<size_t>(row * c.columns + x);
                    const bool inside = x >= stored.left && x < stored.left + stored.columns && screen_row >= stored.top &&
                                        screen_row < stored.top + stored.rows;
                    if (was[cell] != is[cell]) {
                        any = row_changed[static_cast<size_t>(screen_row)] = column_changed[static_cast<size_t>(x)] = true;
                        EXPECT_TRUE(inside) << what << ": a changed cell outside the rectangle";
                        EXPECT_NE(is[cell], stored.transparent) << what << ": a changed cell shows the transparent index";
                    }
                    if (!inside) continue;
                    const uint8_t written = stored.cells[static_cast<size_t>((screen_row - stored.top) * stored.columns + x - stored.left)];
                    if (written != is[cell]) {
                        EXPECT_EQ(written, stored.transparent) << what;
                        EXPECT_EQ(was[cell], is[cell]) << what << ": a changed cell written transparent";
                    }
                }
            }
            if (!any) {
                EXPECT_EQ(stored.columns * stored.rows, 1) << what << ": nothing changed, one cell drawn again";
                continue;
            }
            EXPECT_TRUE(row_changed[static_cast<size_t>(stored.top)] && row_changed[static_cast<size_t>(stored.top + stored.rows - 1)]) << what;
            EXPECT_TRUE(column_changed[static_cast<size_t>(stored.left)] && column_changed[static_cast<size_t>(stored.left + stored.columns - 1)]) << what;
        }
    }
}

// Where the changed cells show every index, there is none for
// transparency: the frame is stored opaque, and still decodes (above).
TEST(GifAnimation, NoTransparentIndexWhereEveryIndexIsShown) {
    std::vector<uint8_t> was(256), is(256);
    for (size_t i = 0; i < 256; ++i) {
        was[i] = static_cast<uint8_t>(i);
        is[i] = static_cast<uint8_t>(255 - i);
    }
    EXPECT_EQ(store_frame_change(was.data(), is.data(), 16, 16, false, 8).transparent, -1);
    is[3] = was[3];  // cell 3 unchanged: 252, which it showed, is shown by no changed cell
    EXPECT_EQ(store_frame_change(was.data(), is.data(), 16, 16, false, 8).transparent, 252);
    // A palette of 2^4 colours all shown: none free below 16.
    std::vector<uint8_t> small_was(16), small_is(16);
    for (size_t i = 0; i < 16; ++i) small_was[i] = static_cast<uint8_t>(i), small_is[i] = static_cast<uint8_t>(15 - i);
    EXPECT_EQ(store_frame_change(small_was.data(), small_is.data(), 16, 1, false, 4).transparent, -1);
}

// A frame that shows an index the palette lacks is no file.
TEST(GifAnimation, AnIndexWithoutANumberFailsTheFile) {
    animation_case c{"an index not given", 4, 4, 1, false, {std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2)}, {1}};
    gif_animation_settings settings;
    settings.columns = 4;
    settings.rows = 4;
    settings.indices = c.indices;
    size_t made = 0;
    EXPECT_FALSE(write_gif_animation(
        settings, 2, 1, [&](std::vector<uint8_t>& cells) { cells = c.frames[made++]; },
        [](const uint8_t*, size_t) { return true; }));
}

// The values a burning animation can show: every one its frames show, in
// the order they first appear.
TEST(GifAnimation, TheValuesFramesMayShowAreTheirs) {
    const table_entries table = [] {
        table_entries entries(static_cast<size_t>(TABLE_CELLS));
        for (size_t cell = 0; cell < entries.size(); ++cell) entries[cell] = static_cast<uint16_t>(cell >= 320 ? cell - 320 : cell + 65280 - 320);
        return entries;
    }();
    for (int frames : {1, 5, 30}) {
        const std::vector<uint8_t> values = values_frames_may_show(brightness_picture(static_cast<size_t>(TABLE_CELLS), 0), true, false, frames);
        brightness_picture picture(static_cast<size_t>(TABLE_CELLS), 0), scratch(picture.size());
        std::vector<uint8_t> first_seen;
        std::vector<bool> seen(256);
        for (int frame = 0; frame < frames; ++frame) {
            step_animation(table, picture, scratch, frame, true);
            for (uint8_t value : picture) {
                if (!seen[value]) first_seen.push_back(value);
                seen[value] = true;
            }
        }
        for (uint8_t value : first_seen) {
            EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << int{value} << " of " << frames;
        }
        EXPECT_EQ(values.size(), static_cast<size_t>(frames + 1)) << "black and the wave's fading, " << frames << " frames";
    }
    brightness_picture start(static_cast<size_t>(TABLE_CELLS), 9);
    start[4] = 200;
    EXPECT_EQ(values_frames_may_show(start, false, false, 3), (std::vector<uint8_t>{9, 200}));
    EXPECT_EQ(values_frames_may_show(start, false, true, 3), (std::vector<uint8_t>{9, 200, 0}));
}

// The strict check catches what tolerant decoders let pass: each fault
// planted in a good file is its own failure.
TEST(GifAnimation, TheStreamCheckCatchesBrokenStreams) {
    // Small enough for one sub-block of data a frame, in a palette of 8.
    animation_case c{"a few frames", 10, 5, 1, false, {}, {0, 1, 2, 3, 4}};
    std::mt19937 random(3);
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> cells(50);
        for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() % 5);
        c.frames.push_back(cells);
    }
    const std::vector<uint8_t> good = file_of(c);
    ASSERT_EQ(gif_stream_problem(good), "");
    // The first image's data: after the header (13 + 3 x 2^3), the loop
    // extension (19), the graphic control (8), the descriptor (10) and the
    // minimum code size.
    const size_t header = 13 + 3 * (size_t{1} << ((good[10] & 7) + 1));
    const size_t first_block = header + 19 + 8 + 10 + 1;
    ASSERT_EQ(good[first_block - 11], 0x2C);
    const size_t block_length = good[first_block];
    ASSERT_EQ(good[first_block + block_length + 1], 0) << "the data in one sub-block";
    const struct {
        const char* what;
        void (*plant)(std::vector<uint8_t>&, size_t, size_t);
    } faults[] = {
        {"the end code cut off", [](std::vector<uint8_t>& f, size_t at, size_t length) {
             // The block one byte shorter: the end code's last bits gone.
             f[at] = static_cast<uint8_t>(length - 1);
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(at + length));
         }},
        {"a byte after the end code", [](std::vector<uint8_t>& f, size_t at, size_t length) {
             f[at] = static_cast<uint8_t>(length + 1);
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(at + length + 1), uint8_t{0});
         }},
        {"bits after the end code", [](std::vector<uint8_t>& f, size_t at, size_t length) { f[at + length] |= 0x80; }},
        {"no clear code first", [](std::vector<uint8_t>& f, size_t at, size_t) { f[at + 1] ^= 0x01; }},
        {"a wider minimum code size", [](std::vector<uint8_t>& f, size_t at, size_t) { f[at - 1] = 9; }},
        {"an image beyond the screen", [](std::vector<uint8_t>& f, size_t at, size_t) { f[at - 10] = 1; }},
        {"a transparent index outside the palette", [](std::vector<uint8_t>& f, size_t at, size_t) {
             f[at - 16] |= 1;   // the graphic control's transparency flag
             f[at - 13] = 255;  // outside a palette of 8
         }},
        {"a byte after the trailer", [](std::vector<uint8_t>& f, size_t, size_t) { f.push_back(0); }},
    };
    for (const auto& fault : faults) {
        std::vector<uint8_t> broken = good;
        fault.plant(broken, first_block, block_length);
        EXPECT_NE(gif_stream_problem(broken), "") << fault.what;
    }
}

// The unchanged cells that go transparent leave each row with as few runs
// of one symbol as any choice would (LZW's strings grow along runs), ties
// going either way: every choice for rows of up to 12 unchanged cells
// tried, in frames of more than 64 rows (the rows are worked out 64 at a
// time) and of more than 64 columns, of few values and of many, with
// unchanged cells that show the transparent number themselves.
TEST(GifAnimation, TransparencyLeavesTheFewestRuns) {
    std::mt19937 random(23);
    const struct {
        int columns, rows, values, unchanged_in_8;
    } cases[] = {{12, 70, 3, 4}, {12, 70, 40, 6}, {9, 130, 5, 7}, {12, 66, 2, 2}, {70, 3, 4, 1}};
    for (const auto& c : cases) {
        const size_t cells = static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows);
        std::vector<uint8_t> was(cells), is(cells);
        for (size_t i = 0; i < cells; ++i) {
            was[i] = static_cast<uint8_t>(random() % static_cast<unsigned>(c.values));
            is[i] = random() % 8 < static_cast<unsigned>(c.unchanged_in_8)
                        ? was[i]
                        : static_cast<uint8_t>((was[i] + 1 + random() % static_cast<unsigned>(c.values)) % 256);
        }
        const stored_gif_frame stored = store_frame_change(was.data(), is.data(), c.columns, c.rows, false, 8);
        ASSERT_GE(stored.transparent, 0) << c.values << " values";
        const auto runs = [](const std::vector<uint8_t>& row) {
            size_t count = 1;
            for (size_t x = 1; x < row.size(); ++x) count += row[x] != row[x - 1];
            return count;
        };
        const size_t width = static_cast<size_t>(stored.columns);
        for (int r = 0; r < stored.rows; ++r) {
            const size_t start = static_cast<size_t>(stored.top + r) * static_cast<size_t>(c.columns) + static_cast<size_t>(stored.left);
            const std::vector<uint8_t> written(stored.cells.begin() + static_cast<std::ptrdiff_t>(r * stored.columns),
                                               stored.cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * stored.columns));
            std::vector<size_t> open;
            for (size_t x = 0; x < width; ++x) {
                if (was[start + x] == is[start + x]) open.push_back(x);
            }
            if (open.size() > 12) continue;
            size_t fewest = SIZE_MAX;
            for (uint32_t choice = 0; choice < (1u << open.size()); ++choice) {
                std::vector<uint8_t> row(is.begin() + static_cast<std::ptrdiff_t>(start),
                                         is.begin() + static_cast<std::ptrdiff_t>(start + width));
                for (size_t k = 0; k < open.size(); ++k) {
                    if (((choice >> k) & 1u) != 0) row[open[k]] = static_cast<uint8_t>(stored.transparent);
                }
                fewest = std::min(fewest, runs(row));
            }
            EXPECT_EQ(runs(written), fewest) << c.columns << " x " << c.rows << ", " << c.values << " values, row " << r;
        }
    }
}

// A frame's change worked out 64 cells at a time (where the processor has
// the instructions) is the change worked out by the portable code, field
// for field and cell for cell: frames wider and narrower than 64 and 16
// cells, of more than 64 rows, moved (many unchanged cells), noisy (few) and
// of few values with most cells unchanged, numbered by the order of first
// appearance with and without a spare number, with an index the file does
// not number, with one large number among small ones, and as the first
// frame.
TEST(GifAnimation, TheChangeIsTheSameSixtyFourCellsAtATime) {
    std::mt19937 random(29);
    const struct {
        int columns, rows, values;
        bool moved, spare, unknown, first;
        int lone_large;  // the cell that alone shows the largest value, -1 none
    } cases[] = {
        {320, 204, 200, true, true, false, false, -1}, {320, 204, 256, false, false, false, false, -1},
        {70, 130, 9, true, true, false, false, -1},    {17, 3, 5, false, true, false, false, -1},
        {1, 1, 2, false, false, false, false, -1},      {129, 65, 60, true, false, false, false, -1},
        {64, 64, 30, true, true, true, false, -1},      {100, 70, 40, false, true, false, true, -1},
        {130, 70, 3, false, true, false, false, -1},    {130, 70, 3, false, false, false, false, -1},
        {90, 5, 4, false, true, false, false, 77},      {90, 5, 4, false, true, false, true, 33},
    };
    for (const auto& c : cases) {
        const size_t cells = static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows);
        std::vector<uint8_t> was(cells), is(cells);
        for (size_t i = 0; i < cells; ++i) {
            was[i] = static_cast<uint8_t>((i % static_cast<size_t>(c.columns)) / 3 + i / static_cast<size_t>(c.columns) * 2);
            if (!c.moved) was[i] = static_cast<uint8_t>(random());
            was[i] = static_cast<uint8_t>(was[i] % static_cast<unsigned>(c.values));
        }
        // Few values: most cells unchanged; else a third.
        const unsigned kept = c.values < 8 ? 4 : 1;
        for (size_t i = 0; i < cells; ++i) {
            is[i] = c.moved ? was[(i + 1) % cells]
                            : (random() % 5 < kept ? was[i] : static_cast<uint8_t>(random() % static_cast<unsigned>(c.values)));
        }
        if (c.lone_large >= 0) is[static_cast<size_t>(c.lone_large)] = 250;
        gif_numbering numbering;
        numbering.unknown.fill(1);
        int next = 0;
        for (size_t index = 0; index < 256; ++index) {
            const size_t value = (index * 37 + 11) % 256;  // an order of first appearance that is not the values'
            if ((value >= static_cast<size_t>(c.values) && value != 250) || (c.unknown && value == 3)) continue;
            numbering.number[value] = static_cast<uint8_t>(value == 250 ? 200 : next++);
            numbering.unknown[value] = 0;
        }
        if (c.lone_large >= 0) next = std::max(next, 201);
        numbering.colour_bits = 1;
        while (numbering.colour_bits < 8 && (1 << numbering.colour_bits) < next) ++numbering.colour_bits;
        numbering.spare = c.spare && next < (1 << numbering.colour_bits) ? next : -1;
        const frame_geometry geometry{c.columns, c.rows, c.moved};
        const uint8_t* const previous = c.first ? nullptr : was.data();
        gif_allow_wide(false);
        const stored_gif_frame portable = store_change(previous, is.data(), geometry, numbering);
        gif_allow_wide(true);
        const stored_gif_frame wide = store_change(previous, is.data(), geometry, numbering);
        const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", " +
                                 std::to_string(c.values) + " values" + (gif_change_wide() ? "" : " (no wide instructions here)");
        EXPECT_EQ(wide.left, portable.left) << what;
        EXPECT_EQ(wide.top, portable.top) << what;
        EXPECT_EQ(wide.columns, portable.columns) << what;
        EXPECT_EQ(wide.rows, portable.rows) << what;
        EXPECT_EQ(wide.transparent, portable.transparent) << what;
        EXPECT_EQ(wide.min_code_size, portable.min_code_size) << what;
        EXPECT_EQ(wide.numbered, portable.numbered) << what;
        EXPECT_EQ(wide.numbered, !c.unknown) << what;
        EXPECT_EQ(wide.cells, portable.cells) << what;
    }
}

// Frames compressed many at once (side by side in the processor's lanes,
// where it has them) take the bytes each takes alone, whatever else shares
// the call: frames of every size ending at different steps (one pixel, one
// row, past the steps laid out at a time), noise that fills and clears
// the tables and sends lanes on from taken slots, runs of one value at
// zoom 1 and 2, codes of every minimum size side by side, and more frames
// than lanes.
TEST(GifAnimation, FramesCompressedAtOnceTakeTheirOwnBytes) {
    std::mt19937 random(17);
    struct picture {
        int columns, rows, zoom, values, run;  // noise of `values` values in runs of `run` cells
    };
    const auto cells_of = [&](const picture& p) {
        std::vector<uint8_t> cells(static_cast<size_t>(p.columns) * static_cast<size_t>(p.rows));
        uint8_t value = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i % static_cast<size_t>(p.run) == 0) value = static_cast<uint8_t>(random() % static_cast<unsigned>(p.values));
            cells[i] = value;
        }
        return cells;
    };
    const struct {
        const char* what;
        std::vector<picture> frames;
    } cases[] = {
        {"sixteen frames of noise, each of its own size", [] {
             std::vector<picture> all;
             for (int i = 0; i < 16; ++i) all.push_back({1 + 37 * i, 1 + 13 * i, 1, 256, 1});
             return all;
         }()},
        {"runs and noise at zoom 2, palettes of 4 to 256", [] {
             std::vector<picture> all;
             for (int i = 0; i < 14; ++i) all.push_back({200 - i, 120, 2, 4 << (i % 7), 1 + i % 5});
             return all;
         }()},
        {"one value, a pixel, a row, frames past a chunk's end", [] {
             std::vector<picture> all{{320, 204, 1, 1, 1}, {1, 1, 1, 256, 1}, {320, 1, 1, 256, 1}, {1025, 1, 1, 9, 2}};
             for (int i = 0; i < 12; ++i) all.push_back({64 + i, 16 + i, 1, 200, 3});
             return all;
         }()},
        {"more frames than lanes", [] {
             std::vector<picture> all;
             for (int i = 0; i < 21; ++i) all.push_back({320, 204, 1, 64 + 9 * i, 1 + i % 3});
             return all;
         }()},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<uint8_t>> cells;
        std::vector<gif_frame> frames;
        for (const picture& p : c.frames) cells.push_back(cells_of(p));
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const picture& p = c.frames[i];
            frames.push_back(gif_frame{cells[i].data(), p.columns, p.rows, p.zoom, i % 3 == 1,
                                       gif_code_size_for(static_cast<unsigned>(p.values - 1))});
        }
        // A batch is of one zoom.
        for (int zoom : {1, 2}) {
            std::vector<gif_frame> batch;
            for (const gif_frame& frame : frames) {
                if (frame.zoom == zoom) batch.push_back(frame);
            }
            std::vector<std::vector<uint8_t>> together(batch.size());
            std::vector<std::vector<uint8_t>*> outs;
            for (std::vector<uint8_t>& out : together) outs.push_back(&out);
            compress_gif_frame_batch(batch.data(), batch.size(), outs.data());
            for (size_t i = 0; i < batch.size(); ++i) {
                std::vector<uint8_t> alone;
                compress_gif_frame(batch[i], alone);
                EXPECT_EQ(together[i], alone) << c.what << ", zoom " << zoom << ", frame " << i
                                              << (gif_lanes_available() ? ", in lanes" : ", two at a time");
            }
        }
    }
}

// The processor's wide instructions (the lanes and the change worked out
// 64 cells at a time, where it has them) change no byte of the file: the
// whole file written with them and with the portable code alone, on one
// thread and on several, at every zoom, for batches that fill the lanes
// and ones that do not, pictures that move (many unchanged cells), noise of
// every index (no number left for transparency) and few values with a
// number to spare.
TEST(GifAnimation, TheFileIsTheSameWithoutTheWideInstructions) {
    const struct {
        const char* what;
        int columns, rows, frames, values;
        bool noisy;
    } cases[] = {
        {"a picture moving", 320, 204, 40, 256, false},
        {"noise of every index", 130, 70, 20, 256, true},
        {"few values moving", 97, 61, 33, 5, false},
        {"one short batch", 64, 64, 3, 200, false},
    };
    for (const auto& c : cases) {
        std::mt19937 random(41);
        const size_t cells = static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows);
        cell_frames frames;
        for (int frame = 0; frame < c.frames; ++frame) {
            std::vector<uint8_t> cell_values(cells);
            for (size_t i = 0; i < cells; ++i) {
                const size_t x = i % static_cast<size_t>(c.columns), y = i / static_cast<size_t>(c.columns);
                const size_t value = c.noisy ? random() : (x + static_cast<size_t>(frame)) / 3 + 2 * y + (random() % 23 == 0 ? 7 : 0);
                cell_values[i] = static_cast<uint8_t>(value % static_cast<size_t>(c.values));
            }
            frames.push_back(cell_values);
        }
        std::vector<uint8_t> indices(static_cast<size_t>(c.values));
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i * 7 + 3) % indices.size());
        for (int zoom : {1, 2, 4}) {
            for (int threads : {1, 3}) {
                const animation_case animation{c.what, c.columns, c.rows, zoom, zoom == 2, frames, indices};
                gif_allow_wide(false);
                ASSERT_FALSE(gif_lanes_available() || gif_change_wide()) << "the switch turns both off";
                const std::vector<uint8_t> portable = file_of(animation, threads);
                gif_allow_wide(true);
                const std::vector<uint8_t> wide = file_of(animation, threads);
                EXPECT_TRUE(portable == wide) << c.what << ", zoom " << zoom << ", " << threads << " threads"
                                              << (gif_lanes_available() ? "" : " (no wide instructions here)");
                EXPECT_EQ(gif_stream_problem(wide), "") << c.what;
            }
        }
    }
}

}  // namespace
