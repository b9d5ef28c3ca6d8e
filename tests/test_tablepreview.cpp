// tablepreview's computations in memory.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

#include "frame_pipeline.hpp"
#include "gif_writing.hpp"
#include "grid_fitting.hpp"
#include "preview_model.hpp"
#include "table_support.hpp"

namespace {

TEST(PreviewSummary, IdentityAndAllZero) {
    const table_summary identity = summarise_table(identity_table());
    EXPECT_EQ(identity.self_cells, 65280);
    EXPECT_EQ(identity.zero_cells, 1);
    EXPECT_EQ(identity.outside_entries, 0);
    EXPECT_EQ(identity.mean_offset, 0);
    EXPECT_EQ(identity.longest_offset, 0);

    const table_summary zero = summarise_table(table_entries(TABLE_CELLS, 0));
    EXPECT_EQ(zero.self_cells, 1);
    EXPECT_EQ(zero.zero_cells, 65280);
    EXPECT_NEAR(zero.longest_offset, std::sqrt(160.0 * 160 + 102 * 102), 1e-9) << "the short way round";
    const table_summary straight = summarise_table(table_entries(TABLE_CELLS, 0), offset_measure::straight);
    EXPECT_NEAR(straight.longest_offset, std::sqrt(319.0 * 319 + 203 * 203), 1e-9);

    table_entries stray = identity_table();
    stray[5] = 0xFFFF;
    stray[6] = 65280;
    const table_summary outside = summarise_table(stray);
    EXPECT_EQ(outside.outside_entries, 2);
    EXPECT_EQ(outside.self_cells, 65278);

    // The mean is over the entries inside the grid only: half the cells
    // move 3 to the left, the other half name no cell.
    table_entries half = shifted_table(-3, 0);
    for (size_t i = 0; i < half.size(); i += 2) half[i] = 0xFFFF;
    long moved = 0;
    for (size_t i = 1; i < half.size(); i += 2) moved += half[i] != i;
    const table_summary halved = summarise_table(half);
    EXPECT_EQ(halved.outside_entries, TABLE_CELLS / 2);
    EXPECT_NEAR(halved.mean_offset, 3.0 * static_cast<double>(moved) / (TABLE_CELLS / 2), 1e-12);
    EXPECT_EQ(halved.longest_offset, 3);
}

// The default full colour is the offset of nearest rank 95 % among the
// entries inside the grid, at least one cell; the median sits between the
// two middle offsets when their count is even.
TEST(PreviewSummary, PercentileAndMedianByRank) {
    const long rank = static_cast<long>(std::ceil(0.95 * TABLE_CELLS));  // 62016
    const struct {
        long still;           // cells naming themselves, the rest move 3 to the right
        long outside;         // cells after those that name no cell
        double percentile, median, full;
    } cases[] = {
        {rank, 0, 0, 0, 1},                 // exactly 95 % still: the rank falls on 0, the least length
        {rank - 1, 0, 3, 0, 3},             // one fewer: on 3
        {TABLE_CELLS / 2, 0, 3, 1.5, 3},     // even count, half and half: the median between
        {TABLE_CELLS / 2 + 1, 0, 3, 0, 3},
        // 65273 inside: the rank is ceil(62009.35) = 62010, not the floor.
        {62010, 7, 0, 0, 1},
        {62009, 7, 3, 0, 3},
        {0, TABLE_CELLS, 0, 0, 1},          // nothing inside the grid
        {0, TABLE_CELLS - 20, 3, 3, 3},      // only the 20 inside count
    };
    for (const auto& c : cases) {
        table_entries table = shifted_table(3, 0);
        for (long i = 0; i < c.still; ++i) table[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        for (long i = c.still; i < c.still + c.outside; ++i) table[static_cast<size_t>(i)] = 0xFFFF;
        // shifted_table keeps the last columns in place: make them move too.
        for (long i = c.still + c.outside; i < TABLE_CELLS; ++i) {
            if (table[static_cast<size_t>(i)] == i) table[static_cast<size_t>(i)] = static_cast<uint16_t>(i - 3);
        }
        const table_summary summary = summarise_table(table);
        EXPECT_EQ(summary.percentile_offset, c.percentile) << c.still << " still, " << c.outside << " outside";
        EXPECT_EQ(summary.median_offset, c.median) << c.still << " still, " << c.outside << " outside";
        EXPECT_EQ(default_full_length(summary), c.full) << c.still << " still, " << c.outside << " outside";
    }
}

TEST(PreviewAnimation, MoveTakesTheNamedCellAndBlackOutside) {
    table_entries table = identity_table();
    table[10] = 11;      // cell 10 takes cell 11's brightness
    table[12] = 0xFF00;  // outside the grid: black
    brightness_picture from(TABLE_CELLS, 0), to(TABLE_CELLS, 7);
    from[11] = 200;
    from[12] = 90;
    move_picture(table, from, to);
    EXPECT_EQ(to[10], 200);
    EXPECT_EQ(to[11], 200);
    EXPECT_EQ(to[12], 0);
    EXPECT_EQ(to[13], 0);
}

TEST(PreviewAnimation, FadeReachesBlack) {
    brightness_picture picture(TABLE_CELLS, 255);
    for (int i = 0; i < 100; ++i) fade_picture(picture);
    EXPECT_EQ(picture[0], 0);
    brightness_picture once{255, 8, 1, 0};
    fade_picture(once);
    EXPECT_EQ(once, (brightness_picture{224, 7, 0, 0}));
}

TEST(PreviewAnimation, WaveIsOneUnbrokenCurveThatMoves) {
    brightness_picture first(TABLE_CELLS, 0), later(TABLE_CELLS, 0);
    draw_wave(first, 0);
    draw_wave(later, 10);
    EXPECT_NE(first, later);
    for (int x = 0; x < TABLE_WIDTH; ++x) {
        int lit = 0;
        for (int y = 0; y < TABLE_HEIGHT; ++y) lit += first[static_cast<size_t>(y * TABLE_WIDTH + x)] == 255;
        EXPECT_GE(lit, 3) << "column " << x;
    }
}

TEST(PreviewAnimation, AStepMovesThenFadesThenDrawsTheWave) {
    // Every cell takes its right neighbour's brightness.
    const table_entries table = shifted_table(1, 0);
    brightness_picture picture(TABLE_CELLS, 0), scratch(TABLE_CELLS, 0);
    picture[10 * 320 + 101] = 200;
    step_animation(table, picture, scratch, 0, true);
    // Moved first, then faded: 200 - 25 at the new place, nothing left behind.
    EXPECT_EQ(picture[10 * 320 + 100], 175);
    EXPECT_EQ(picture[10 * 320 + 101], 0);
    // The wave of frame 0 is drawn last, at full brightness.
    brightness_picture wave(TABLE_CELLS, 0);
    draw_wave(wave, 0);
    for (size_t i = 0; i < wave.size(); ++i) {
        if (wave[i] == 255) {
            ASSERT_EQ(picture[i], 255) << i;
        }
    }
    // With a start picture nothing fades and no wave is drawn.
    brightness_picture start(TABLE_CELLS, 0);
    start[10 * 320 + 101] = 200;
    step_animation(table, start, scratch, 0, false);
    EXPECT_EQ(start[10 * 320 + 100], 200);
    EXPECT_EQ(std::count(start.begin(), start.end(), 0), TABLE_CELLS - 1);
}

TEST(PreviewAnimation, TheWaveFormOfFrameZero) {
    // Rows from the two sines worked out here: 204 * (0.38 - 0.22 * (0.65
    // sin(2 pi x / 160) + 0.35 sin(2 pi x / 67))), rounded; three cells thick.
    const struct {
        int x, row;
    } cases[] = {{0, 78}, {40, 57}, {80, 63}, {120, 122}, {200, 50}, {280, 93}};
    brightness_picture wave(TABLE_CELLS, 0);
    draw_wave(wave, 0);
    for (const auto& c : cases) {
        const double exact = 204 * (0.38 - 0.22 * (0.65 * std::sin(2 * 3.14159265358979 * c.x / 160) +
                                                   0.35 * std::sin(2 * 3.14159265358979 * c.x / 67)));
        ASSERT_EQ(static_cast<int>(std::lround(exact)), c.row) << "the worked row of column " << c.x;
        for (int y = c.row - 1; y <= c.row + 1; ++y) EXPECT_EQ(wave[static_cast<size_t>(y * 320 + c.x)], 255) << c.x;
    }
    // Frame 10 has moved on.
    brightness_picture later(TABLE_CELLS, 0);
    draw_wave(later, 10);
    EXPECT_NE(later, wave);
}

TEST(PreviewAnimation, ZoomFillsEveryPixelOfEveryBlockUpright) {
    brightness_picture picture(TABLE_CELLS);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % 251);
    for (int zoom = 1; zoom <= 4; ++zoom) {
        for (row_order order : {row_order::bottom_up, row_order::top_down}) {
            const size_t width = static_cast<size_t>(320 * zoom);
            std::vector<uint8_t> indices(width * static_cast<size_t>(204 * zoom), 7);
            zoom_picture(picture, zoom, order, indices);
            for (size_t py = 0; py < static_cast<size_t>(204 * zoom); ++py) {
                const int row = screen_row(static_cast<int>(py) / zoom, order);
                for (size_t px = 0; px < width; ++px) {
                    ASSERT_EQ(indices[py * width + px], picture[static_cast<size_t>(row) * 320 + px / static_cast<size_t>(zoom)])
                        << "zoom " << zoom << " pixel " << px << "," << py;
                }
            }
        }
    }
}

TEST(PreviewPalettes, FireRunsFromBlackToWhite) {
    const palette fire = fire_palette();
    EXPECT_EQ(fire[0], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fire[255], (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_GT(fire[128][0], fire[128][1]);  // red
    EXPECT_GT(fire[200][1], 100);           // orange to yellow
    EXPECT_EQ(grey_palette()[77], (std::array<uint8_t, 3>{77, 77, 77}));
    // The colour stops, and a step between two of them.
    const struct {
        size_t index;
        std::array<uint8_t, 3> colour;
    } stops[] = {{64, {110, 0, 0}}, {128, {220, 30, 0}}, {176, {255, 140, 0}}, {224, {255, 230, 40}}, {96, {165, 15, 0}}};
    for (const auto& stop : stops) EXPECT_EQ(fire[stop.index], stop.colour) << stop.index;
}

TEST(PreviewPicture, ScalingAveragesAndEnlarges) {
    // 640 x 408 in blocks of 2 x 2: each cell gets the mean of its block.
    std::vector<uint8_t> large(640 * 408);
    for (int y = 0; y < 408; ++y) {
        for (int x = 0; x < 640; ++x) large[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>((x / 2 + y / 2) % 200 + (x % 2) * 10);
    }
    const brightness_picture scaled = scale_to_grid(large, 640, 408, row_order::top_down);
    EXPECT_EQ(scaled[static_cast<size_t>(3 * 320 + 7)], (7 + 3) % 200 + 5);
    // A mean halfway between two values rounds up: 0 and 1 give 1, 0 0 0 1 give 0.
    std::vector<uint8_t> pairs(640 * 204);
    for (size_t i = 0; i < pairs.size(); i += 2) pairs[i + 1] = 1;
    EXPECT_EQ(scale_to_grid(pairs, 640, 204, row_order::top_down)[0], 1);
    std::vector<uint8_t> quarters(640 * 408, 0);
    quarters[641] = 1;
    EXPECT_EQ(scale_to_grid(quarters, 640, 408, row_order::top_down)[0], 0);
    // The picture stands upright: its top row is the screen's top row, row
    // 203 with row 0 at the bottom.
    std::vector<uint8_t> top_lit(320 * 204, 0);
    for (size_t x = 0; x < 320; ++x) top_lit[x] = 255;
    EXPECT_EQ(scale_to_grid(top_lit, 320, 204, row_order::bottom_up)[203 * 320], 255);
    EXPECT_EQ(scale_to_grid(top_lit, 320, 204, row_order::top_down)[0], 255);
    // 1 x 1 enlarges to the whole grid.
    const brightness_picture one = scale_to_grid({123}, 1, 1, row_order::bottom_up);
    EXPECT_EQ(one, brightness_picture(TABLE_CELLS, 123));
}

// A picture of another shape than the grid covers it (the longer side
// cropped evenly from both ends) or fits inside it (black beside it, in
// colour too), upright either way. The picture's pixels tell where they came
// from: red is the column, green the row, in steps of 2 (a 2 x 2 block a cell).
TEST(PreviewPicture, APictureCoversOrFitsTheGridUpright) {
    const auto rgba_of = [](int width, int height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                p[0] = static_cast<uint8_t>(x / 2 % 256);
                p[1] = static_cast<uint8_t>(y / 2 % 256);
                p[2] = 7;
                p[3] = 255;
            }
        }
        return rgba;
    };
    const struct {
        int width, height;
        frame_fitting fitting;
        int first_column, first_row;  // the picture's first cell in the grid, top row first
        int columns, rows;            // the picture's cells
        int source_column, source_row;  // the block the first cell shows
    } cases[] = {
        {800, 408, frame_fitting::cover, 0, 0, 320, 204, 40, 0},   // 80 of 800 columns cropped on each side
        {640, 500, frame_fitting::cover, 0, 0, 320, 204, 0, 23},   // 46 rows cropped above, 46 below
        {800, 408, frame_fitting::fit, 0, 20, 320, 163, 0, 0},     // 163 rows of 204, 20 black above, 21 below
        {400, 408, frame_fitting::fit, 60, 0, 200, 204, 0, 0},     // 200 columns of 320, 60 black on each side
        {640, 408, frame_fitting::fit, 0, 0, 320, 204, 0, 0},      // the grid's shape: the whole grid
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> rgba = rgba_of(c.width, c.height);
        grid_scaler scaler = start_scaling(plan_grid(c.width, c.height, c.fitting), true);
        for (int y = 0; y < c.height; ++y) add_source_row(scaler, y, &rgba[static_cast<size_t>(y) * static_cast<size_t>(c.width) * 4]);
        const start_cells cells = finish_scaling(scaler, row_order::bottom_up);
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 (c.fitting == frame_fitting::cover ? " covering" : " fitting");
        long lit = 0;
        for (int top_row = 0; top_row < TABLE_HEIGHT; ++top_row) {
            for (int x = 0; x < TABLE_WIDTH; ++x) {
                const size_t cell = static_cast<size_t>((TABLE_HEIGHT - 1 - top_row) * TABLE_WIDTH + x);  // upright
                const uint8_t* colour = &cells.colour[cell * 3];
                const bool inside = x >= c.first_column && x < c.first_column + c.columns && top_row >= c.first_row &&
                                    top_row < c.first_row + c.rows;
                lit += colour[2] != 0;
                if (!inside) {
                    EXPECT_TRUE(colour[0] == 0 && colour[1] == 0 && colour[2] == 0 && cells.grey[cell] == 0) << what;
                } else if (x == c.first_column && top_row == c.first_row) {
                    EXPECT_EQ(colour[0], c.source_column) << what;
                    EXPECT_EQ(colour[1], c.source_row) << what;
                }
            }
        }
        EXPECT_EQ(lit, static_cast<long>(c.columns) * c.rows) << what;
    }
}

TEST(FlowColour, DirectionsOfTheWheel) {
    EXPECT_EQ(flow_colour(0, 0, 10).r, 255);  // no movement: white
    EXPECT_EQ(flow_colour(0, 0, 10).b, 255);
    const struct {
        double dx, dy;
        int r, g, b;
    } cases[] = {
        {1, 0, 255, 0, 0},     // right: red
        {0, 1, 255, 230, 0},   // down: yellow
        {-1, 0, 0, 209, 255},  // left: cyan
        {0, -1, 88, 0, 255},   // up: blue-violet
    };
    for (const auto& c : cases) {
        const rgb colour = flow_colour(c.dx, c.dy, 1);
        EXPECT_NEAR(colour.r, c.r, 1) << c.dx << "," << c.dy;
        EXPECT_NEAR(colour.g, c.g, 1) << c.dx << "," << c.dy;
        EXPECT_NEAR(colour.b, c.b, 1) << c.dx << "," << c.dy;
    }
    // Half the full length: halfway to white.
    const rgb half = flow_colour(5, 0, 10);
    EXPECT_NEAR(half.g, 128, 1);
    // Longer than the full length: the hue, darkened.
    EXPECT_EQ(flow_colour(20, 0, 10).r, 191);
}

// A GIF in memory, read by giflib.
struct gif_bytes {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int read_gif_bytes(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<gif_bytes*>(gif->UserData);
    const size_t taken = std::min(static_cast<size_t>(length), source->bytes->size() - source->at);
    std::memcpy(into, source->bytes->data() + source->at, taken);
    source->at += taken;
    return static_cast<int>(taken);
}

// The frames' indices as giflib decodes them, empty when it cannot.
std::vector<std::vector<uint8_t>> giflib_frames(const std::vector<uint8_t>& file) {
    gif_bytes source{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read_gif_bytes, &error);
    std::vector<std::vector<uint8_t>> frames;
    if (gif == nullptr) return frames;
    if (DGifSlurp(gif) == GIF_OK) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const size_t size = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
            frames.emplace_back(image.RasterBits, image.RasterBits + size);
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

int write_gif_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// The bytes of one frame's image data as giflib's encoder writes them.
size_t giflib_image_size(const std::vector<uint8_t>& indices, int width, int height) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_gif_bytes, &error);
    GifColorType colours[256] = {};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    const size_t before = out.size();
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (int row = 0; row < height; ++row) {
        EGifPutLine(gif, const_cast<GifPixelType*>(&indices[static_cast<size_t>(row * width)]), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out.size() - before - 1;  // the trailer left out
}

// Our LZW against giflib's decoder and its encoder's length, on frames that
// reach each of its paths: the table filled by strings that never repeat
// (noise) and cleared, codes widened at every size, long runs that grow
// strings to thousands of pixels, a single pixel, and a width that is no
// multiple of anything. Every frame decodes to its indices and takes no
// more bytes than giflib's.
TEST(GifWriting, FramesDecodeByGiflibAndAreNoLargerThanItsOwn) {
    std::mt19937 random(7);
    const auto frame_of = [&](int width, int height, int kind) {
        std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (size_t i = 0; i < indices.size(); ++i) {
            const size_t x = i % static_cast<size_t>(width), y = i / static_cast<size_t>(width);
            switch (kind) {
                case 0: indices[i] = static_cast<uint8_t>(random()); break;           // noise
                case 1: indices[i] = 0; break;                                        // one colour
                case 2: indices[i] = static_cast<uint8_t>((x / 3 + y) % 256); break;  // a gradient in steps
                case 3: indices[i] = static_cast<uint8_t>(random() % 3); break;       // a few colours
                default: indices[i] = static_cast<uint8_t>(255 - (x * y) % 256); break;
            }
        }
        return indices;
    };
    const struct {
        int width, height, kind;
    } cases[] = {
        {640, 408, 0}, {640, 408, 1}, {640, 408, 2}, {320, 204, 3}, {1, 1, 0}, {1, 1, 1},
        {2, 1, 3},     {257, 3, 4},   {4099, 1, 0},  {61, 67, 2},  {1280, 816, 3},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " kind " + std::to_string(c.kind);
        const std::vector<uint8_t> first = frame_of(c.width, c.height, c.kind);
        const std::vector<uint8_t> second = frame_of(c.width, c.height, c.kind);
        std::vector<uint8_t> file = gif_header(c.width, c.height, gif_palette{});
        const size_t header = file.size();
        append_gif_frame(first.data(), c.width, c.height, 4, file);
        const size_t frame_bytes = file.size() - header;
        append_gif_frame(second.data(), c.width, c.height, 4, file);
        file.push_back(GIF_TRAILER);
        const std::vector<std::vector<uint8_t>> decoded = giflib_frames(file);
        ASSERT_EQ(decoded.size(), 2u) << what;
        EXPECT_EQ(decoded[0], first) << what;
        EXPECT_EQ(decoded[1], second) << what;
        // Our frame holds an 8-byte graphic control block that giflib's lacks.
        EXPECT_LE(frame_bytes - 8, giflib_image_size(first, c.width, c.height)) << what;
    }
}

// The compressor zooms the cells as it reads them, and takes two frames at
// once: each frame's bytes are those of its zoomed picture compressed alone,
// at every zoom and in both row orders, for pictures that fill the table
// (noise), run long (one colour) and repeat in rows (a gradient).
TEST(GifWriting, ZoomedAndPairedFramesAreTheFramesOfTheZoomedPicture) {
    std::mt19937 random(11);
    const auto picture_of = [&](int kind) {
        brightness_picture picture(static_cast<size_t>(TABLE_CELLS));
        for (size_t cell = 0; cell < picture.size(); ++cell) {
            const size_t x = cell % static_cast<size_t>(TABLE_WIDTH);
            picture[cell] = kind == 0 ? static_cast<uint8_t>(random()) : kind == 1 ? 7 : static_cast<uint8_t>(x + cell / 977);
        }
        return picture;
    };
    for (int zoom : {1, 2, 3, 4}) {
        for (row_order order : {row_order::bottom_up, row_order::top_down}) {
            for (int kind = 0; kind < 3; ++kind) {
                const std::string what = "zoom " + std::to_string(zoom) + (order == row_order::bottom_up ? " bottom up" : " top down") +
                                         " kind " + std::to_string(kind);
                const brightness_picture first = picture_of(kind), second = picture_of((kind + 1) % 3);
                const int width = TABLE_WIDTH * zoom, height = TABLE_HEIGHT * zoom;
                std::vector<uint8_t> zoomed(static_cast<size_t>(width) * static_cast<size_t>(height));
                std::vector<uint8_t> expected_first, expected_second;
                zoom_picture(first, zoom, order, zoomed);
                append_gif_frame(zoomed.data(), width, height, 4, expected_first);
                zoom_picture(second, zoom, order, zoomed);
                append_gif_frame(zoomed.data(), width, height, 4, expected_second);
                const auto frame_of = [&](const brightness_picture& cells) {
                    return gif_frame{cells.data(), TABLE_WIDTH, TABLE_HEIGHT, zoom, order == row_order::bottom_up};
                };
                std::vector<uint8_t> alone, paired_first, paired_second;
                append_gif_frame_start(width, height, 4, alone);
                compress_gif_frame(frame_of(first), alone);
                EXPECT_EQ(alone, expected_first) << what;
                append_gif_frame_start(width, height, 4, paired_first);
                append_gif_frame_start(width, height, 4, paired_second);
                compress_gif_frames(frame_of(first), frame_of(second), paired_first, paired_second);
                EXPECT_EQ(paired_first, expected_first) << what;
                EXPECT_EQ(paired_second, expected_second) << what;
            }
        }
    }
}

// Frames made in order, encoded on several threads, written in order; the
// same bytes for any number of threads, and a failure stops the run.
TEST(FramePipeline, OrderAndFailuresWhateverTheThreads) {
    const struct {
        int frames, threads, failing;  // failing: the frame whose encoding fails, -1 none
        bool ok;
        bool two_at_once;  // the encoder also takes two frames in one call
    } cases[] = {
        {1, 1, -1, true, false},  {37, 1, -1, true, false}, {37, 4, -1, true, false}, {37, 16, -1, true, false},
        {3, 16, -1, true, false}, {37, 4, 20, false, false}, {37, 1, 0, false, false}, {0, 4, -1, true, false},
        {1, 1, -1, true, true},   {37, 1, -1, true, true},  {36, 1, -1, true, true},  {37, 4, -1, true, true},
        {37, 16, -1, true, true}, {3, 16, -1, true, true},  {2, 2, -1, true, true},   {37, 1, 20, false, true},
        {37, 4, 21, false, true}, {0, 4, -1, true, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.frames) + " frames on " + std::to_string(c.threads) + " threads" +
                                 (c.two_at_once ? ", two at once" : "");
        int made = 0;
        std::vector<int> written;
        std::atomic<int> encoding{0};
        frame_work work;
        work.make = [&](int frame, std::vector<uint8_t>& pixels) {
            EXPECT_EQ(frame, made++) << what;
            pixels.assign(1000, static_cast<uint8_t>(frame));
        };
        work.encode = [&](int frame, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded) {
            ++encoding;
            encoded = {static_cast<uint8_t>(frame), pixels[999]};
            return frame != c.failing;
        };
        if (c.two_at_once) {
            work.encode_two = [&](int frame, const std::vector<uint8_t>& first, std::vector<uint8_t>& first_encoded,
                                  const std::vector<uint8_t>& second, std::vector<uint8_t>& second_encoded) {
                const bool first_ok = work.encode(frame, first, first_encoded);
                const bool second_ok = work.encode(frame + 1, second, second_encoded);
                return first_ok && second_ok;
            };
        }
        work.write = [&](int frame, std::vector<uint8_t>& encoded) {
            EXPECT_EQ(encoded, (std::vector<uint8_t>{static_cast<uint8_t>(frame), static_cast<uint8_t>(frame)})) << what;
            written.push_back(frame);
            return true;
        };
        EXPECT_EQ(run_frames(c.frames, c.threads, work), c.ok) << what;
        // Two at once, the failing frame's partner fails with it: the frame
        // before it is then not written either.
        const int expected = c.ok ? c.frames : c.failing;
        const int written_count = static_cast<int>(written.size());
        if (!c.ok && c.two_at_once) {
            ASSERT_TRUE(written_count == expected || written_count == expected - 1) << what << ": " << written_count;
        } else {
            ASSERT_EQ(written_count, expected) << what;
        }
        for (int i = 0; i < written_count; ++i) EXPECT_EQ(written[static_cast<size_t>(i)], i) << what;
    }
}

// The full-colour lengths that -n and the page's control take: whole cells.
TEST(PreviewSummary, FullLengthsThatMayBeAskedFor) {
    const struct {
        const char* text;
        bool ok;
        double length;
    } cases[] = {
        {"1", true, 1},       {"400", true, 400}, {"16", true, 16},  {"016", true, 16}, {"0", false, 0},
        {"401", false, 0},    {"4.59", false, 0}, {"4.", false, 0},  {"4x", false, 0},  {"", false, 0},
        {"+4", false, 0},     {"-4", false, 0},   {" 4", false, 0},  {"4 ", false, 0},  {"1e2", false, 0},
        {"0400", false, 0},
    };
    for (const auto& c : cases) {
        double length = -1;
        EXPECT_EQ(read_full_length(c.text, length), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
}

// Under a wrapping table the flow map measures the short way round by
// default: every cell of a one-column turn round the edges moves one cell
// to the right on screen, the left column too, with the same colour and a
// full length of one cell; straight across, the left column jumps 319.
TEST(FlowMeasure, TheShortWayRoundTheEdgesOrStraight) {
    table_entries turn(TABLE_CELLS);
    for (int32_t c = 0; c < TABLE_CELLS; ++c) {
        const int x = c % TABLE_WIDTH, y = c / TABLE_WIDTH;
        turn[static_cast<size_t>(c)] = cell_index(static_cast<int16_t>((x + TABLE_WIDTH - 1) % TABLE_WIDTH), static_cast<int16_t>(y));
    }
    const struct {
        offset_measure measure;
        int left_column_dx;  // the motion of column 0 on screen
        double longest, full;
    } cases[] = {
        {offset_measure::short_way, 1, 1, 1},
        {offset_measure::straight, -319, 319, 1},  // 5 % jump: the default still takes the bulk
    };
    for (const auto& c : cases) {
        const table_summary summary = summarise_table(turn, c.measure);
        EXPECT_DOUBLE_EQ(summary.longest_offset, c.longest);
        EXPECT_DOUBLE_EQ(default_full_length(summary), c.full);
        for (row_order order : {row_order::bottom_up, row_order::top_down}) {
            EXPECT_EQ(motion_on_screen(cell_index(0, 9), turn[cell_index(0, 9)], order, c.measure).dx, c.left_column_dx);
            EXPECT_EQ(motion_on_screen(cell_index(7, 9), turn[cell_index(7, 9)], order, c.measure).dx, 1);
        }
        const std::vector<uint8_t> map = draw_flow_map(turn, 1, 1, row_order::bottom_up, 0, c.measure);
        const bool alike = std::equal(map.begin(), map.begin() + 3, map.begin() + 3 * 7);
        EXPECT_EQ(alike, c.measure == offset_measure::short_way) << "column 0 coloured as column 7";
    }
    // The arrows too: cell (4, 4) naming (316, 4) takes its picture from 8
    // cells to its left round the edge (its arrow's tail left of its head),
    // or straight from 312 cells to its right.
    table_entries jump = identity_table();
    jump[cell_index(4, 4)] = cell_index(316, 4);
    for (const offset_measure measure : {offset_measure::short_way, offset_measure::straight}) {
        const std::vector<uint8_t> map = draw_flow_map(jump, 4, 8, row_order::bottom_up, 8, measure);
        const size_t row = static_cast<size_t>((TABLE_HEIGHT - 1 - 4) * 4 + 2) * TABLE_WIDTH * 4;  // the head's row
        long left = 0, right = 0;
        for (size_t px = 0; px < 40; ++px) {
            const uint8_t* p = &map[(row + px) * 3];
            if (p[0] + p[1] + p[2] == 0) (px < 16 ? left : right) += px < 16 || px > 19;
        }
        EXPECT_EQ(left > 0, measure == offset_measure::short_way) << left << " black pixels left of the head";
        EXPECT_EQ(right > 0, measure == offset_measure::straight) << right << " black pixels right of the head";
    }
    // Half the grid round either way is ambiguous: the offset keeps the way
    // it was written, so that mirror images measure alike.
    EXPECT_EQ(measured_offset(cell_index(0, 0), cell_index(160, 0), offset_measure::short_way).dx, 160);
    EXPECT_EQ(measured_offset(cell_index(160, 0), cell_index(0, 0), offset_measure::short_way).dx, -160);
    EXPECT_EQ(measured_offset(cell_index(0, 203), cell_index(0, 101), offset_measure::short_way).dy, -102);
    EXPECT_EQ(measured_offset(cell_index(0, 203), cell_index(0, 100), offset_measure::short_way).dy, 101);
    EXPECT_EQ(DEFAULT_OFFSET_MEASURE, offset_measure::short_way);
}

}  // namespace
