// tablemath run as a program: every line it prints for each operation, the
// way a mask picture stands, compare's statuses, and bad input refused with
// its line and status and no file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats.hpp"
#include "math_operations.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEMATH = TABLEMATH_PATH;

// A folder with a.tab (one right) and b.tab (one up), for runs written
// with bare file names.
struct math_files {
    // The folder is built before the constructor body writes into it, so a test starts with
    // exactly two names in it. The tests that count names rely on that.
    scratch_directory dir;
    math_files() {
        write_file_bytes(dir.file("a.tab"), table_bytes(shifted_table(1, 0)));
        write_file_bytes(dir.file("b.tab"), table_bytes(shifted_table(0, 1)));
    }
    // Words ending in .tab or .png become paths; the operation, its numbers,
    // the word identity and /dev/full stay as they are.
    std::vector<std::string> words(const std::vector<std::string>& words) const {
        // The ending alone decides, not whether the file exists, so missing.tab becomes a path too
        // and a run can be told to read or make it. The placeholder OUT, option letters and names
        // ending in .flo or .npy pass through unchanged, so tests with such files have to build
        // their own paths.
        std::vector<std::string> result;
        for (const std::string& word : words) {
            const bool file = word.size() > 4 && (word.ends_with(".tab") || word.ends_with(".png"));
            result.push_back(file ? dir.file(word) : word);
        }
        return result;
    }
    // Reads a table back from the folder by its bare name, so results are judged by their entries
    // and not just by what the program printed.
    std::vector<uint16_t> table(const std::string& name) const {
        return decode_table_bytes(read_file_bytes(dir.file(name)));
    }
};

// The usage line, as every refusal ends: what an operation alone prints
// after its line.
std::string usage_text() {
    const std::string refused = run_program(TABLEMATH, {"invert"}).output;
    return refused.substr(refused.find('\n') + 1);
}

TEST(TablemathRuns, EveryOperationSaysWhatItMade) {
    // Inverting a.tab: its entries name columns 1 to 319, which is 319 * 204 = 65076 cells. Column
    // 0 is named by none, so its 204 cells borrow a neighbour's offset of -1, land on column -1
    // and are clamped. Scaling a.tab by -0.5 turns an offset of 1 into -0.5. The expected 204 edge
    // cells come out only if that rounds to -1 and not to 0, since then column 0 leaves the table.
    const struct {
        // Shifting b.tab by -1 and 2: column 0 goes to -1 in all 204 rows, and rows 201 to 203 end
        // above row 203, which is 3 * 320 = 960 cells. The 3 corner cells are in both groups but
        // count once, so 204 + 960 - 3 = 1161.
        std::vector<std::string> words;  // OUT for the output; without OUT out.tab comes last
        std::string announce;            // after "Making OUT by "; {A}, {B}, {P} the inputs
        // The compositions of repeat follow from squaring: one per binary digit after the first,
        // plus one per further digit that is 1. 10000 has 14 digits with five ones, so 13 + 4 =
        // 17. 8191 has 13 digits, all ones, so 12 + 12 = 24, more work for a smaller count.
        std::string made;                // the line after Done.
    } cases[] = {
        {{"-o", "OUT", "then", "a.tab", "b.tab", "identity"}, "then {A} {B} identity, edges wrap",
         "Composed 3 tables; 0 cells wrapped"},
        // Counts are of the output's cells: an edge rule that decided a
        // cell in several inputs, or here and in an input, decided one cell.
        {{"-o", "OUT", "then", "far.tab", "far.tab", "far.tab"}, "then {F} {F} {F}, edges wrap",
         "Composed 3 tables; 65280 cells wrapped"},
        {{"-w", "zero", "scale", "100", "far.tab"}, "scale 100 {F}, edges zero",
         "Scaled every motion of 1 table by 100; 65280 cells set to cell 0"},
        {{"mask", "half.png", "far.tab", "a.tab"}, "mask {P} {F} {A}, edges wrap",
         "Masked: 32640 cells from the first table, 32640 from the second; 32640 cells wrapped"},
        {{"-wclamp", "mirror", "x", "far.tab"}, "mirror x {F}, edges clamp", "Mirrored 1 table in x; 65280 cells clamped"},
        {{"-o", "OUT", "blend", "12.5", "a.tab", "b.tab"}, "blend 12.5 {A} {B}, edges wrap",
         "Blended 12.5% of one table with 87.5% of another; 0 cells wrapped"},
        {{"repeat", "10000", "a.tab"}, "repeat 10000 {A}, edges wrap",
         "Repeated 1 table 10000 times in 17 compositions; 0 cells wrapped"},
        {{"repeat", "8191", "a.tab"}, "repeat 8191 {A}, edges wrap",
         "Repeated 1 table 8191 times in 24 compositions; 0 cells wrapped"},
        {{"-w", "clamp", "invert", "a.tab"}, "invert {A}, edges clamp",
         "Inverted 1 table: 65076 cells named, 204 cells took a neighbour's offset; 204 cells clamped"},
        {{"mirror", "xy", "a.tab"}, "mirror xy {A}, edges wrap", "Mirrored 1 table in xy; 0 cells wrapped"},
        {{"-w", "zero", "shift", "-1", "2", "b.tab"}, "shift -1 2 {B}, edges zero",
         "Shifted 1 table by -1 columns and 2 rows; 1161 cells set to cell 0"},
        {{"-wself", "scale", "-0.5", "a.tab"}, "scale -0.5 {A}, edges self",
         "Scaled every motion of 1 table by -0.5; 204 cells left naming themselves"},
        {{"blend", "30", "a.tab", "b.tab"}, "blend 30 {A} {B}, edges wrap",
         "Blended 30% of one table with 70% of another; 0 cells wrapped"},
        {{"-w", "clamp", "blend", "100", "identity", "b.tab"}, "blend 100 identity {B}, edges clamp",
         "Blended 100% of one table with 0% of another; 0 cells clamped"},
        {{"mask", "half.png", "a.tab", "b.tab"}, "mask {P} {A} {B}, edges wrap",
         "Masked: 32640 cells from the first table, 32640 from the second; 0 cells wrapped"},
        {{"-s", "3", "mask", "black.png", "a.tab", "b.tab"}, "mask {P} {A} {B}, edges wrap",
         "Masked softly: 0 cells from the first table, 65280 from the second; 0 cells wrapped"},
    };
    for (const auto& c : cases) {
        math_files f;
        // The first 102 of 204 rows are white, so a mask takes 102 * 320 = 32640 cells from its
        // first table and as many from the second. With far.tab first, just its 32640 cells need
        // the edge rule, because a.tab stays inside the table.
        std::vector<uint8_t> half(TABLE_CELLS, 0);
        std::fill(half.begin(), half.begin() + TABLE_CELLS / 2, 255);
        ASSERT_TRUE(write_grey_png(f.dir.file("half.png"), TABLE_WIDTH, TABLE_HEIGHT, half));
        // A picture of one pixel has to be stretched over the table. Being black, it gives no cell
        // to the first table, even when the mask is applied softly.
        ASSERT_TRUE(write_grey_png(f.dir.file("black.png"), 1, 1, {0}));
        // 65535 lies past the last cell, 65279, so all 65280 entries of far.tab point outside the
        // table and the edge rule has to decide them all.
        write_file_bytes(f.dir.file("far.tab"), table_bytes(std::vector<uint16_t>(TABLE_CELLS, 65535)));
        std::vector<std::string> words = f.words(c.words);
        // OUT has no file ending, so it is still there to be found after the other words became
        // paths. A case without it gets the output as its last word, the place operations other
        // than then also accept.
        const auto out = std::find(words.begin(), words.end(), "OUT");
        if (out != words.end()) {
            *out = f.dir.file("out.tab");
        } else {
            words.push_back(f.dir.file("out.tab"));
        }
        const program_run run = run_program(TABLEMATH, words);
        ASSERT_EQ(run.status, 0) << run.output;
        // The announcement shows full paths, so they are filled in once the folder is known. The
        // picture for {P} is chosen by the first word: the case that starts with -s is the one
        // using black.png. A new case with another option order or picture needs this choice
        // extended.
        const std::string announce = replaced(
            replaced(replaced(replaced(c.announce, "{A}", f.dir.file("a.tab")), "{B}", f.dir.file("b.tab")), "{P}",
                     f.dir.file(c.words[0] == "-s" ? "black.png" : "half.png")),
            "{F}", f.dir.file("far.tab"));
        EXPECT_EQ(run.output, "Making " + f.dir.file("out.tab") + " by " + announce + "\n" + done_line() + c.made + "\n");
        // 65280 entries of two bytes each.
        EXPECT_EQ(std::filesystem::file_size(f.dir.file("out.tab")), 130560u);
        // The six are a.tab, b.tab, half.png, black.png, far.tab and out.tab. A temporary file
        // left behind would be a seventh.
        EXPECT_EQ(f.dir.names().size(), 6u) << "nothing beside the output";
    }
}

// The picture stands as the display shows it: its top row is row 203; with
// -t it is row 0. A JPEG (made by ImageMagick, named .png as well) is read
// like a PNG.
TEST(TablemathRuns, AMaskPictureStandsAsTheDisplayShowsIt) {
    math_files f;
    // The picture has 20 rows for 204 table rows, so one picture row covers 10.2 of them and the
    // five light rows cover exactly 51.
    std::vector<uint8_t> top_light(40 * 20, 0);
    std::fill(top_light.begin(), top_light.begin() + 40 * 5, 200);  // the top quarter
    ASSERT_TRUE(write_grey_png(f.dir.file("top.png"), 40, 20, top_light));
    // The jpeg: prefix makes ImageMagick write a JPEG in spite of the .png name, so the reader has
    // to go by the content. The rectangle's corners are inclusive: rows 0 to 4 are the same five
    // rows as in top.png. The path stands in single quotes for the shell, so the folder's own path
    // must not contain one.
    ASSERT_EQ(std::system(("convert -size 40x20 xc:black -fill 'gray(200)' -draw 'rectangle 0,0 39,4' jpeg:'" +
                           f.dir.file("top-jpeg.png") + "'").c_str()),
              0);
    for (const std::string picture : {"top.png", "top-jpeg.png"}) {
        for (bool file_order : {false, true}) {
            std::vector<std::string> words = f.words({"mask", picture, "a.tab", "identity", "out.tab"});
            // The option has to stand before the operation, so it goes in at the front.
            if (file_order) words.insert(words.begin(), "-t");
            const program_run run = run_program(TABLEMATH, words);
            ASSERT_EQ(run.status, 0) << run.output;
            const auto out = f.table("out.tab");
            const auto a = shifted_table(1, 0);
            // Both ends, and the rows on either side of the border: 50 is the last light row with
            // -t, 153 the first light row without it. A picture placed one row off fails at 152 or
            // 153.
            for (int y : {0, 50, 152, 153, 203}) {
                // As displayed, the light quarter is table rows 153 to 203; in file order it is
                // rows 0 to 50.
                const bool light = file_order ? y < 51 : y >= 153;
                // Light cells come from a.tab, where column 7 names column 8, and dark ones from
                // the identity, where a cell names itself. One column is enough because the
                // picture does not change from left to right.
                EXPECT_EQ(entry_at(out, 7, y), light ? entry_at(a, 7, y) : cell_index(7, static_cast<int16_t>(y)))
                    << picture << ", row " << y << (file_order ? " with -t" : "");
            }
        }
    }
}

// A mask picture of another shape than the grid meets it as tablepreview's
// start picture does, by -g (cover by default, the way tableflow takes a
// clip's frames): masking the identity with a half turn, one frame keeps
// the picture's light cells where tablepreview shows them on the picture
// itself. Fitted, the bands beside the picture are dark: the second table.
TEST(TablemathRuns, AMaskPictureMeetsTheGridAsAStartPictureDoes) {
    math_files f;
    const std::string picture = f.dir.file("wide.png");
    ASSERT_EQ(std::system(("convert -size 854x480 xc:black -fill white -draw 'circle 300,240 300,100' "
                           "-draw 'rectangle 0,0 40,479' -draw 'rectangle 700,0 853,60' -depth 8 '" + picture + "'")
                              .c_str()),
              0);
    for (const std::vector<std::string>& fitting : {std::vector<std::string>{}, {"-g", "cover"}, {"--fitting=fit"}}) {
        const bool fit = !fitting.empty() && fitting[0] == "--fitting=fit";
        std::vector<std::string> words = fitting;
        words.insert(words.end(), {"mask", picture, "identity", "flip-xy", f.dir.file("m.tab")});
        ASSERT_EQ(run_program(TABLEMATH, words).status, 0);
        const std::string still = f.dir.file("still.png");
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {"-q", "-s", "-f1", "-z1", "-g", fit ? "fit" : "cover", "-i", picture,
                                                  "identity", still})
                      .status,
                  0);
        const decoded_png shown = decode_png(still);
        ASSERT_TRUE(shown.ok && shown.width == TABLE_WIDTH && shown.height == TABLE_HEIGHT);
        const auto masked = f.table("m.tab");
        long light = 0, apart = 0;
        for (int y = 0; y < TABLE_HEIGHT; ++y) {
            for (int x = 0; x < TABLE_WIDTH; ++x) {
                const uint8_t grey = shown.rgb[3 * (static_cast<size_t>(TABLE_HEIGHT - 1 - y) * TABLE_WIDTH + x)];
                const bool kept = entry_at(masked, x, y) == cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y));
                light += kept ? 1 : 0;
                apart += kept != (grey >= 128) ? 1 : 0;
            }
        }
        EXPECT_EQ(apart, 0) << (fit ? "fit" : "cover");
        // Covered, the strip at the picture's left edge is cropped away;
        // fitted, it stays, and the bands take the half turn.
        const bool left_strip_kept = entry_at(masked, fit ? 2 : 0, 100) == cell_index(fit ? 2 : 0, 100);
        EXPECT_EQ(left_strip_kept, fit) << (fit ? "fit" : "cover");
        EXPECT_GT(light, 10000);
    }
}

TEST(TablemathRuns, CompareAnswersLikeCmp) {
    math_files f;
    const struct {
        std::vector<std::string> words;
        int status;
        std::string output;  // {A} and {M} stand for the paths; USAGE for the usage line
    } cases[] = {
        {{"compare", "a.tab", "a.tab"}, 0, "Comparing {A} with {A}\nCells that differ: 0 of 65280\nThe tables are equal.\n"},
        {{"compare", "identity", "identity"}, 0,
         "Comparing identity with identity\nCells that differ: 0 of 65280\nThe tables are equal.\n"},
        {{"compare", "a.tab", "identity"}, 1,
         "Comparing {A} with identity\nCells that differ: 65076 of 65280\n"
         "Distance between the cells they name: mean 1.00 cells, longest 1.00 cells\n"
         "First differing cell: 0 (column 0, row 0), naming 1 in {A} and 0 in identity\n"},
        {{"compare", "a.tab", "missing.tab"}, 2, "*** Failed to open input file {M}\n"},
        {{"compare", "a.tab"}, 2, "*** compare takes two tables\nUSAGE"},
        {{"-w", "clamp", "compare", "a.tab", "b.tab", "c.tab"}, 2, "*** compare takes two tables\nUSAGE"},
        {{"-w", "torus", "compare", "a.tab", "a.tab"}, 2,
         "*** Unknown edge rule \"torus\" for -w: wrap, clamp, zero or self\nUSAGE"},
        {{"-x", "-t", "compare", "a.tab", "identity"}, 2, "*** Unknown option -x\nUSAGE"},
        // Quiet, the status alone answers, as cmp -s does.
        {{"-q", "-t", "compare", "a.tab", "identity"}, 1, ""},
        {{"--quiet", "compare", "a.tab", "a.tab"}, 0, ""},
        {{"-q", "compare", "a.tab", "missing.tab"}, 2, "*** Failed to open input file {M}\n"},
        {{"compare", "a.tab", "missing.tab"}, 2, "*** Failed to open input file {M}\n"},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEMATH, f.words(c.words));
        EXPECT_EQ(run.status, c.status) << c.output;
        EXPECT_EQ(run.output, replaced(replaced(replaced(c.output, "{A}", f.dir.file("a.tab")), "{M}", f.dir.file("missing.tab")),
                                       "USAGE", usage_text()));
    }
}

// The period: a.tab moves every cell one column right until column 319,
// which stays: 319 frames of lead-in, then nothing moves.
TEST(TablemathRuns, PeriodSaysTheLeadInAndTheCycle) {
    math_files f;
    // Column 0 needs 319 steps to reach column 319, which gives the lead-in. After that one fixed
    // cell per row remains: 204 cycles of length 1. In the identity all 65280 cells are such
    // cycles from the start, so there is no lead-in. An option that does not apply is mentioned
    // but does not change the status.
    const struct {
        std::vector<std::string> words;
        std::string output;  // {A} the path of a.tab
    } cases[] = {
        {{"period", "a.tab"},
         "Period of {A}\nLead-in: 319 frames\nCycle: 1 frame\n"
         "Cycles of the cells: 204, holding 204 of 65280 cells, the longest 1 cell long\n"},
        {{"-w", "zero", "period", "identity"},
         "Option -w does not apply to period and is ignored\nPeriod of identity\nLead-in: 0 frames\n"
         "Cycle: 1 frame\nCycles of the cells: 65280, holding 65280 of 65280 cells, the longest 1 cell long\n"},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEMATH, f.words(c.words));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, replaced(c.output, "{A}", f.dir.file("a.tab")));
        EXPECT_EQ(f.dir.names().size(), 2u) << "no file made";
    }
}

// The words of the blocks of a kaleidoscope stand for their tables wherever
// a table is read, in tablemath, tableconvert and tablepreview alike; a file
// of that name is reached as ./fold-x.
TEST(TablemathRuns, AWordStandsForItsTableInEveryProgram) {
    scratch_directory dir;
    write_file_bytes(dir.file("fold-x"), table_bytes(shifted_table(1, 0)));
    run_options in_dir;
    in_dir.working_directory = dir.path.string();
    std::vector<uint16_t> fold_x(TABLE_CELLS);  // the left half kept, mirrored into the right
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            fold_x[static_cast<size_t>(y * TABLE_WIDTH + x)] =
                cell_index(static_cast<int16_t>(x < 160 ? x : 319 - x), static_cast<int16_t>(y));
        }
    }
    const struct {
        std::string program;
        std::vector<std::string> words;
        std::string made;  // the file made in the folder
        std::vector<uint16_t> expected;  // empty: not a table
        std::string line;  // a line the run prints
    } cases[] = {
        {TABLEMATH, {"-o", "out.tab", "then", "fold-x", "identity"}, "out.tab", fold_x, "Composed 2 tables; 0 cells wrapped\n"},
        {TABLEMATH, {"-o", "out.tab", "then", "./fold-x", "identity"}, "out.tab", shifted_table(1, 0), "Composed 2 tables"},
        {TABLEMATH, {"period", "flip-xy"}, "", {}, "Cycle: 2 frames\n"},
        {TABLECONVERT_PATH, {"fold-x", "out.tab"}, "out.tab", fold_x, "Converting fold-x (table) into out.tab (table)\n"},
        {TABLECONVERT_PATH, {"./fold-x", "out.tab"}, "", {}, "*** ./fold-x must end in " + extension_list()},
        {TABLEPREVIEW_PATH, {"-z1", "fold-x", "out.png"}, "out.png", {}, "Cells naming themselves:  32640\n"},
        {TABLEPREVIEW_PATH, {"-z1", "./fold-x", "out.png"}, "out.png", {}, "Cells naming themselves:    204\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("out.tab"));
        std::filesystem::remove(dir.file("out.png"));
        const program_run run = run_program(c.program, c.words, in_dir);
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.words[0] << " " << c.words[1] << ":\n" << run.output;
        if (c.made.empty()) continue;
        EXPECT_EQ(run.status, 0) << run.output;
        if (!c.expected.empty()) {
            EXPECT_EQ(decode_table_bytes(read_file_bytes(dir.file(c.made))), c.expected) << c.words[0];
        }
    }
    EXPECT_EQ(read_file_bytes(dir.file("fold-x")), table_bytes(shifted_table(1, 0))) << "the file stays as it was";
}

// Inputs are reached the way outputs are: a path longer than the system
// takes whole (PATH_MAX) is walked a folder at a time, for tables, fields
// and mask pictures alike, in tablemath and tableconvert.
TEST(TablemathRuns, InputsAreReachedAsOutputsAre) {
    math_files f;
    // 30 folders of 200 characters: a path of over 6000 bytes.
    std::string deep = f.dir.path.string();
    // The folders are made relative to an open descriptor, because a call given the full path
    // would fail once it exceeds PATH_MAX. O_PATH is enough: the descriptor is used just as a
    // starting point for mkdirat and openat.
    int folder = open(deep.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < 30; ++level) {
        const std::string name(200, static_cast<char>('a' + level % 26));
        ASSERT_EQ(mkdirat(folder, name.c_str(), 0700), 0);
        const int inner = openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
        // The outer folder is closed as soon as the inner one is open, so the depth does not use
        // up descriptors.
        close(folder);
        folder = inner;
        ASSERT_GE(folder, 0);
        deep += "/" + name;
    }
    close(folder);
    // Guards the purpose of the test: 30 levels add 30 * 201 = 6030 bytes, and with a shorter path
    // the runs below would pass without walking folder by folder.
    ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));
    const std::string table = deep + "/t.tab", field = deep + "/t.npy", picture = deep + "/m.png";
    // The order matters, because later runs read what earlier ones made: shift writes t.tab,
    // tableconvert turns it into t.npy, and v.tab is made from that field. Comparing v.tab with
    // t.tab then shows that the way through a field and back loses nothing. The mask run comes
    // last, while m.png does not exist yet.
    const struct {
        std::string program;
        std::vector<std::string> words;
        int status;
    } runs[] = {
        {TABLEMATH, {"shift", "3", "4", f.dir.file("a.tab"), table}, 0},  // writing there: as before
        {TABLEMATH, {"compare", table, table}, 0},
        {TABLEMATH, {"period", table}, 0},
        {TABLECONVERT_PATH, {"-k", "field", table, field}, 0},
        {TABLEMATH, {"-o", deep + "/u.tab", "then", field, table}, 0},
        {TABLECONVERT_PATH, {field, deep + "/v.tab"}, 0},
        {TABLEMATH, {"compare", deep + "/v.tab", table}, 0},
        {TABLEMATH, {"mask", picture, table, "identity", deep + "/w.tab"}, 2},  // no picture yet: refused
    };
    for (const auto& c : runs) {
        // The messages repeat paths of over 6000 bytes, so just their first 300 characters are
        // shown on failure.
        const program_run run = run_program(c.program, c.words);
        EXPECT_EQ(run.status, c.status) << c.words[0] << ": " << run.output.substr(0, 300);
    }
    // Writing the table as a picture puts a PNG at the deep path without a helper that could reach
    // it. The same mask command that was refused above must now succeed.
    const program_run copy = run_program(TABLECONVERT_PATH, {table, picture});  // an ST map is a PNG
    ASSERT_EQ(copy.status, 0) << copy.output.substr(0, 300);
    const program_run masked = run_program(TABLEMATH, {"mask", picture, table, "identity", deep + "/w.tab"});
    EXPECT_EQ(masked.status, 0) << masked.output.substr(0, 300);
}

// A .flo of the table's offsets: the Middlebury header, then u and v per
// pixel, upright (the file's first row is table row 203).
std::vector<uint8_t> flo_bytes(const std::vector<uint16_t>& table) {
    std::vector<uint8_t> bytes;
    bytes.reserve(12 + 8 * static_cast<size_t>(TABLE_CELLS));
    const auto put = [&](const void* value, size_t size) {
        bytes.resize(bytes.size() + size);
        std::memcpy(bytes.data() + bytes.size() - size, value, size);
    };
    const float magic = 202021.25f;
    const int32_t width = TABLE_WIDTH, height = TABLE_HEIGHT;
    put(&magic, 4);
    put(&width, 4);
    put(&height, 4);
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t entry = entry_at(table, x, TABLE_HEIGHT - 1 - r);
            const float u = static_cast<float>(cell_column(entry) - x);
            const float v = static_cast<float>((TABLE_HEIGHT - 1 - cell_row(entry)) - r);
            put(&u, 4);
            put(&v, 4);
        }
    }
    return bytes;
}

// The operations that need cells round a field once into a table, as
// tableconvert makes it one, and then work on that table: the same table,
// and the same answers, as from tableconvert's table. (The summaries
// differ: only the field's run knows which cells were rounded and fitted.)
TEST(TablemathRuns, OperationsOnCellsRoundAFieldAsTableconvertDoes) {
    math_files f;
    // Half-cell offsets that differ from cell to cell, some of them round
    // the edges.
    std::vector<uint8_t> flo = flo_bytes(identity_table());
    for (size_t i = 0; i < static_cast<size_t>(TABLE_CELLS); ++i) {
        const float u = static_cast<float>(static_cast<int>(i % 7) - 3) * 0.5f, v = static_cast<float>(i % 5) * 0.5f;
        std::memcpy(&flo[12 + 8 * i], &u, 4);
        std::memcpy(&flo[16 + 8 * i], &v, 4);
    }
    write_file_bytes(f.dir.file("f.flo"), flo);
    const program_run converted = run_program(TABLECONVERT_PATH, {"-w", "clamp", f.dir.file("f.flo"), f.dir.file("f.tab")});
    ASSERT_EQ(converted.status, 0) << converted.output;
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "OUT", "then", "IN", "a.tab"}, {"repeat", "3", "IN", "OUT"}, {"invert", "IN", "OUT"},
        {"compare", "IN", "a.tab"},          {"period", "IN"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> outputs, prints;
        for (const std::string input : {"f.flo", "f.tab"}) {
            std::vector<std::string> words{"-w", "clamp"};
            for (const std::string& word : c) {
                words.push_back(word == "IN" ? f.dir.file(input) : word == "OUT" ? f.dir.file("out.tab") : f.words({word})[0]);
            }
            const program_run run = run_program(TABLEMATH, words);
            EXPECT_LE(run.status, 1) << run.output;
            prints.push_back(replaced(run.output, f.dir.file(input), "IN"));
            outputs.push_back(std::filesystem::exists(f.dir.file("out.tab"))
                                  ? std::string(reinterpret_cast<const char*>(read_file_bytes(f.dir.file("out.tab")).data()), 130560)
                                  : "");
            std::filesystem::remove(f.dir.file("out.tab"));
        }
        EXPECT_EQ(outputs[0], outputs[1]) << c[0];
        if (outputs[0].empty()) {
            EXPECT_EQ(prints[0], replaced(prints[1], "Option -w does not apply to " + c[0] + " and is ignored\n", ""));
        }
    }
}

// Fields are inputs as tables are: an output that is one, by any name, is
// refused; one that cannot be read or lies about its size is refused with
// what was found; a name with terminal escapes is shown escaped; another
// user's field that cannot be read is refused. Nothing is written.
TEST(TablemathRuns, FieldsAreHeldToWhatTablesAre) {
    math_files f;
    const std::vector<uint8_t> flo = flo_bytes(shifted_table(1, 0));
    write_file_bytes(f.dir.file("f.flo"), flo);
    std::filesystem::create_hard_link(f.dir.file("f.flo"), f.dir.file("hard.tab"));
    std::filesystem::create_symlink("f.flo", f.dir.file("soft.tab"));
    write_file_bytes(f.dir.file("short.flo"), std::vector<uint8_t>(flo.begin(), flo.end() - 8));
    std::filesystem::create_directory(f.dir.file("folder.flo"));
    write_file_bytes(f.dir.file("big.npy"), std::vector<uint8_t>((16u << 20) + 1, 0));
    write_file_bytes(f.dir.file("esc\x1b]0;x\x07.flo"), flo);
    write_file_bytes(f.dir.file("private.flo"), flo);
    chmod(f.dir.file("private.flo").c_str(), 0600);
    const auto before = f.dir.names();
    const struct {
        std::vector<std::string> words;
        std::string line;  // {D}/ the folder
        bool as_nobody = false;
    } cases[] = {
        {{"scale", "0.5", "f.flo", "hard.tab"}, "*** Output file {D}/hard.tab would overwrite an input file\n"},
        {{"mirror", "x", "f.flo", "soft.tab"}, "*** Output file {D}/soft.tab would overwrite an input file\n"},
        {{"-o", "f.flo", "then", "identity", "f.flo"}, "*** Output file {D}/f.flo would overwrite an input file\n"},
        {{"scale", "2", "short.flo", "out.tab"}, "*** {D}/short.flo holds 522232 bytes of flow where 320 x 204 takes 522240\n"},
        {{"scale", "2", "folder.flo", "out.tab"}, "*** Failed to open input file {D}/folder.flo\n"},
        {{"period", "big.npy"}, "*** {D}/big.npy is larger than any file a table can come from\n"},
        {{"invert", "esc\x1b]0;x\x07.flo", "out.tab"}, "Making {D}/out.tab by invert {D}/esc\\x1b]0;x\\x07.flo, edges wrap\n"},
        {{"blend", "50", "private.flo", "identity", "out.tab"}, "*** Failed to open input file {D}/private.flo\n", true},
    };
    rows_needing_root root;
    for (const auto& c : cases) {
        run_options options;
        options.as_nobody = c.as_nobody;
        if (c.as_nobody && !root.lets_run("as user nobody, " + c.words[0] + " " + c.words[2])) continue;
        std::vector<std::string> words;
        for (const std::string& word : c.words) {
            const bool file = word.find('.') != std::string::npos && word != "0.5";
            words.push_back(file ? f.dir.file(word) : word);
        }
        const program_run run = run_program(TABLEMATH, words, options);
        const std::string line = replaced(c.line, "{D}/", f.dir.path.string() + "/");
        EXPECT_NE(run.output.find(line), std::string::npos) << c.words[0] << ":\n" << run.output;
        if (c.line.rfind("***", 0) == 0) {
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(f.dir.names(), before) << "nothing made";
        }
        std::filesystem::remove(f.dir.file("out.tab"));
    }
    EXPECT_EQ(read_file_bytes(f.dir.file("f.flo")), flo);
    if (root.skipped()) GTEST_SKIP() << root.reason();
}

// Bad input: one line (or the usage text), its status, and no file made or
// touched.
TEST(TablemathRuns, BadInputIsRefusedAndNothingIsWritten) {
    math_files f;
    const auto good = read_file_bytes(f.dir.file("a.tab"));
    write_file_bytes(f.dir.file("short.tab"), std::vector<uint8_t>(good.begin(), good.end() - 1));
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    write_file_bytes(f.dir.file("long.tab"), longer);
    write_file_bytes(f.dir.file("empty.tab"), {});
    write_file_bytes(f.dir.file("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    // A JPEG that ends halfway: libjpeg would make up the rest.
    ASSERT_EQ(std::system(("convert -size 64x64 plasma: jpeg:'" + f.dir.file("cut.png") + "'").c_str()), 0);
    std::vector<uint8_t> cut = read_file_bytes(f.dir.file("cut.png"));
    cut.resize(cut.size() / 2);
    write_file_bytes(f.dir.file("cut.png"), cut);
    // A GIF under a PNG's name: the reason is its first bytes, not a read.
    ASSERT_EQ(std::system(("convert -size 8x8 xc:red gif:'" + f.dir.file("gif.png") + "'").c_str()), 0);
    std::filesystem::create_directory(f.dir.file("folder.tab"));
    write_file_bytes(f.dir.file("out.tab"), {'o', 'l', 'd'});
    const std::vector<std::string> before = f.dir.names();
    const std::string help_start = "Table algebra for VELUMIR.\n";
    const struct {
        std::vector<std::string> words;
        int status;
        std::string output;  // "HELP": the whole help; USAGE the usage line; {D}/ stands for the folder
    } cases[] = {
        {{}, 1, "*** tablemath takes an operation and its words: " + operation_list() + "\nUSAGE"},
        {{"--help"}, 0, "HELP"},
        {{"-o", "out.tab", "then", "a.tab"}, 1, "*** then takes two tables or more (the output by -o)\nUSAGE"},
        // Its number of tables is open: a last word is one more table.
        {{"then", "a.tab", "b.tab", "out.tab"}, 1,
         "*** then names its output by -o, before the operation: tablemath -o OUTPUT then A B [C ...]\nUSAGE"},
        {{"-o", "out.tab", "invert", "a.tab", "b.tab"}, 1, "*** invert takes one table (the output by -o)\nUSAGE"},
        {{"repeat", "a.tab", "out.tab"}, 1, "*** repeat takes a count, one table and an output\nUSAGE"},
        {{"rotate", "90", "a.tab", "out.tab"}, 1,
         "*** Unknown operation \"rotate\": " + operation_list() + "\nUSAGE"},
        {{"period", "a.tab", "out.tab"}, 1, "*** period takes one table\nUSAGE"},
        {{"blend", "50", "a.tab", "b.tab"}, 1, "*** blend takes a share, two tables and an output\nUSAGE"},
        {{"scale", "0.5", "a.tab"}, 1, "*** scale takes a factor, one table and an output\nUSAGE"},
        {{"period", "missing.tab"}, 2, "*** Failed to open input file {D}/missing.tab\n"},
        {{"period", "short.tab"}, 2, "*** {D}/short.tab is no table: 130559 bytes, not 130560\n"},
        {{"repeat", "abc", "a.tab", "out.tab"}, 1, "*** Count \"abc\" for repeat is no whole number from 1 to 10000\nUSAGE"},
        {{"scale", "1.5x", "a.tab", "out.tab"}, 1,
         "*** Factor \"1.5x\" for scale is no number from -100 to 100 with at most 6 decimals\nUSAGE"},
        {{"mirror", "z", "a.tab", "out.tab"}, 1, "*** Unknown axis \"z\" for mirror: x, y or xy\nUSAGE"},
        {{"-w", "edge", "invert", "a.tab", "out.tab"}, 1,
         "*** Unknown edge rule \"edge\" for -w: wrap, clamp, zero or self\nUSAGE"},
        {{"-w", "edge", "-x", "invert", "a.tab", "out.tab"}, 1,
         "*** Unknown edge rule \"edge\" for -w: wrap, clamp, zero or self\nUSAGE"},
        // Quiet: the refusal all the same.
        {{"-q", "-w", "edge", "invert", "a.tab", "out.tab"}, 1,
         "*** Unknown edge rule \"edge\" for -w: wrap, clamp, zero or self\nUSAGE"},
        {{"-s", "x", "mask", "p.png", "a.tab", "b.tab", "out.tab"}, 1,
         "*** Seed \"x\" for -s is no whole number from 0 to 18446744073709551615\nUSAGE"},
        {{"-q", "invert", "missing.tab", "out.tab"}, 2, "*** Failed to open input file {D}/missing.tab\n"},
        {{"invert", "missing.tab", "out.tab"}, 2, "*** Failed to open input file {D}/missing.tab\n"},
        {{"invert", "folder.tab", "out.tab"}, 2, "*** Failed to open input file {D}/folder.tab\n"},
        {{"-o", "out.tab", "then", "a.tab", "short.tab"}, 2, "*** {D}/short.tab is no table: 130559 bytes, not 130560\n"},
        {{"-o", "out.tab", "then", "long.tab", "a.tab"}, 2, "*** {D}/long.tab is no table: more than 130560 bytes\n"},
        {{"blend", "5", "a.tab", "empty.tab", "out.tab"}, 2, "*** {D}/empty.tab is no table: 0 bytes, not 130560\n"},
        {{"mask", "missing.png", "a.tab", "b.tab", "out.tab"}, 2, "*** Failed to open mask picture {D}/missing.png\n"},
        {{"mask", "text.png", "a.tab", "b.tab", "out.tab"}, 2,
         "*** Mask picture {D}/text.png is no readable PNG (Not a PNG file)\n"},
        {{"mask", "gif.png", "a.tab", "b.tab", "out.tab"}, 2,
         "*** Mask picture {D}/gif.png is no readable PNG (Not a PNG file)\n"},
        {{"mask", "cut.png", "a.tab", "b.tab", "out.tab"}, 2,
         "*** Mask picture {D}/cut.png is no readable JPEG (Premature end of JPEG file)\n"},
        {{"mask", "text.png", "short.tab", "b.tab", "out.tab"}, 2,
         "*** Mask picture {D}/text.png is no readable PNG (Not a PNG file)\n"},
        {{"-o", "a.tab", "then", "a.tab", "b.tab"}, 2, "*** Output file {D}/a.tab would overwrite an input file\n"},
        {{"mask", "text.png", "a.tab", "b.tab", "text.png"}, 2,
         "*** Mask picture {D}/text.png is no readable PNG (Not a PNG file)\n"},
        {{"-o", "no/such/out.tab", "then", "a.tab", "b.tab"}, 2, "*** Failed to create output file {D}/no/such/out.tab\n"},
    };
    for (const auto& c : cases) {
        const program_run run = run_program(TABLEMATH, f.words(c.words));
        EXPECT_EQ(run.status, c.status) << c.output;
        if (c.output == "HELP") {
            EXPECT_EQ(run.output.rfind(help_start, 0), 0u) << run.output;
        } else {
            EXPECT_EQ(run.output, replaced(replaced(c.output, "{D}/", f.dir.path.string() + "/"), "USAGE", usage_text()));
        }
        EXPECT_EQ(f.dir.names(), before) << c.output;
        EXPECT_EQ(read_file_bytes(f.dir.file("out.tab")), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.output;
        EXPECT_EQ(read_file_bytes(f.dir.file("a.tab")), good) << c.output;
    }
}

TEST(TablemathRuns, AnOutputThatIsAnInputByAnotherNameIsRefused) {
    math_files f;
    // The picture must be readable here, because an unreadable one is reported before the
    // overwriting is noticed.
    ASSERT_TRUE(write_grey_png(f.dir.file("p.png"), 2, 2, {0, 255, 255, 0}));
    // One link leads to the last table and the other to the mask picture, so both kinds of input
    // are covered.
    std::filesystem::create_hard_link(f.dir.file("b.tab"), f.dir.file("hard.tab"));
    std::filesystem::create_symlink("p.png", f.dir.file("soft.tab"));
    const auto before = read_file_bytes(f.dir.file("p.png"));
    for (const std::string output : {"hard.tab", "soft.tab"}) {
        const program_run run = run_program(TABLEMATH, f.words({"mask", "p.png", "a.tab", "b.tab", output}));
        EXPECT_EQ(run.status, 2) << output;
        EXPECT_EQ(run.output, "*** Output file " + f.dir.file(output) + " would overwrite an input file\n");
    }
    EXPECT_EQ(read_file_bytes(f.dir.file("p.png")), before);
    // a.tab, b.tab, p.png and the two links: the refused output names are still there, and nothing
    // was added.
    EXPECT_EQ(f.dir.names().size(), 5u);
}

TEST(TablemathRuns, AFailedWriteLeavesNoFile) {
    math_files f;
    const program_run full = run_program(TABLEMATH, f.words({"-o", "/dev/full", "then", "a.tab", "b.tab"}));
    EXPECT_EQ(full.status, 3);
    // No progress line stands off a terminal: the problem follows at once.
    EXPECT_EQ(full.output, "Making /dev/full by then " + f.dir.file("a.tab") + " " + f.dir.file("b.tab") +
                               ", edges wrap\n" + WRITE_ERROR.substr(1));
    write_file_bytes(f.dir.file("out.tab"), {'o', 'l', 'd'});
    run_options options;
    options.file_size_limit = 100000;
    const program_run limited = run_program(TABLEMATH, f.words({"invert", "a.tab", "out.tab"}), options);
    EXPECT_EQ(limited.status, 3);
    EXPECT_EQ(read_file_bytes(f.dir.file("out.tab")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(f.dir.names(), (std::vector<std::string>{"a.tab", "b.tab", "out.tab"}));
}

// An effect undone: a one-to-one table shifted, and its inverse, composed by
// the program, give the identity; mirroring twice gives the table back.
TEST(TablemathRuns, ChainsOfRuns) {
    math_files f;
    std::vector<uint16_t> round(TABLE_CELLS);
    // Adding 321 moves a cell one row and one column on, and the remainder brings the end back to
    // the start, so no two cells name the same one. 65279, for example, becomes 320.
    for (int32_t i = 0; i < TABLE_CELLS; ++i) round[static_cast<size_t>(i)] = static_cast<uint16_t>((i + 321) % TABLE_CELLS);
    write_file_bytes(f.dir.file("round.tab"), table_bytes(round));
    const auto run = [&](const std::vector<std::string>& words) {
        const program_run result = run_program(TABLEMATH, f.words(words));
        EXPECT_EQ(result.status, 0) << result.output;
    };
    // Wrapping keeps the table one-to-one. Under clamp several cells would end on the same edge
    // cell, and the inverse could not give the identity.
    run({"-w", "wrap", "shift", "5", "-7", "round.tab", "s.tab"});
    run({"invert", "s.tab", "i.tab"});
    run({"-o", "both.tab", "then", "s.tab", "i.tab"});
    // Status 0 from compare means that no cell differs, so the program itself confirms the result.
    EXPECT_EQ(run_program(TABLEMATH, f.words({"compare", "both.tab", "identity"})).status, 0);
    run({"mirror", "y", "a.tab", "m.tab"});
    run({"mirror", "y", "m.tab", "mm.tab"});
    EXPECT_EQ(f.table("mm.tab"), f.table("a.tab"));
}

}  // namespace
