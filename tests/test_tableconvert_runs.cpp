// tableconvert run as a program: what it prints, and how it refuses files
// it cannot read without creating or touching the output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLECONVERT = TABLECONVERT_PATH;

TEST(TableconvertRuns, AnnounceDoneAndSummary) {
    scratch_directory dir;
    const std::string table = dir.file("a.tab"), npy = dir.file("a.npy"), back = dir.file("b.TAB");
    std::vector<uint16_t> entries = shifted_table(1, 1);
    entries[9] = 65280;
    write_file_bytes(table, table_bytes(entries));
    const program_run there = run_program(TABLECONVERT, {"-k", "field", table, npy});
    ASSERT_EQ(there.status, 0) << there.output;
    EXPECT_EQ(there.output, "Converting " + table + " (table) into " + npy +
                                " (numpy field of sources, float32 (204, 320, 2))\n" + done_line() +
                                "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0\n");
    const program_run back_again = run_program(TABLECONVERT, {"-kentries", npy, back});
    ASSERT_EQ(back_again.status, 0) << back_again.output;
    EXPECT_EQ(back_again.output.rfind("Switch -k applies to a .npy output only and is ignored\n", 0), 0u);
    EXPECT_EQ(read_file_bytes(back), read_file_bytes(table));

    // An entry outside the grid cannot go into an ST map: -w decides, and
    // the summary counts it under every rule (zero and self name the cells
    // they gave up on, as tablegen does).
    const struct {
        const char* rule;
        std::string summary;
    } rules[] = {
        {"wrap", "Cells rounded: 0, wrapped: 1, clamped: 0, not finite: 0\n"},
        {"clamp", "Cells rounded: 0, wrapped: 0, clamped: 1, not finite: 0\n"},
        {"zero", "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0, sent to cell 0: 1\n"},
        {"self", "Cells rounded: 0, wrapped: 0, clamped: 0, not finite: 0, kept in place: 1\n"},
    };
    for (const auto& r : rules) {
        const program_run map = run_program(TABLECONVERT, {"-w", r.rule, table, dir.file("map.png")});
        ASSERT_EQ(map.status, 0) << map.output;
        EXPECT_NE(map.output.find(r.summary), std::string::npos) << r.rule << "\n" << map.output;
    }
}

// The lines that say a switch does not apply, and the kinds the announce
// line names, for the switches of the picture-like forms.
TEST(TableconvertRuns, SwitchesThatApplyOnlyToSomeFormsSaySo) {
    scratch_directory dir;
    const std::string table = dir.file("a.tab");
    write_file_bytes(table, table_bytes(shifted_table(2, 1)));
    const std::string ignored_t = "Switch -t applies to pictures, flows and fields only and is ignored\n";
    const std::string ignored_d = "Switch -d applies to a .png input or output only and is ignored\n";
    const struct {
        std::vector<std::string> words;
        std::string output;  // before the "Done." line
    } cases[] = {
        {{"-t", "a.tab", "b.tab"}, ignored_t + "Converting a.tab (table) into b.tab (table)\n"},
        {{"-t", "a.tab", "b.npy"}, ignored_t + "Converting a.tab (table) into b.npy (numpy entries, uint16 (204, 320))\n"},
        {{"-t", "-k", "field", "a.tab", "f.npy"},
         "Converting a.tab (table) into f.npy (numpy field of sources, float32 (204, 320, 2))\n"},
        {{"-t", "f.npy", "c.tab"}, "Converting f.npy (numpy array) into c.tab (table)\n"},
        {{"-t", "b.npy", "c.tab"}, ignored_t + "Converting b.npy (numpy array) into c.tab (table)\n"},
        {{"-t", "a.tab", "a.flo"}, "Converting a.tab (table) into a.flo (optical-flow file, offsets to the sources)\n"},
        {{"-d", "7.5", "a.tab", "m.png"}, "Converting a.tab (table) into m.png (16-bit displacement map, scale 7.5)\n"},
        {{"-d", "7.5", "m.png", "d.tab"}, "Converting m.png (displacement map) into d.tab (table)\n"},
        {{"-d", "7.5", "a.tab", "a.npy"}, ignored_d + "Converting a.tab (table) into a.npy (numpy entries, uint16 (204, 320))\n"},
        {{"a.tab", "s.png"}, "Converting a.tab (table) into s.png (16-bit ST map)\n"},
        {{"-t", "s.png", "s.tab"}, "Converting s.png (ST map) into s.tab (table)\n"},
        // Rounding and its dithering's seed apply to positions, which a table has none of.
        {{"-r", "dither", "-s", "7", "a.tab", "r.npy"},
         "Switch -r does not apply to a table input and is ignored\nSwitch -s does not apply to a table input and is "
         "ignored\nConverting a.tab (table) into r.npy (numpy entries, uint16 (204, 320))\n"},
        {{"--seed=7", "identity", "r.png"},
         "Switch -s does not apply to a table input and is ignored\nConverting identity (table) into r.png (16-bit ST "
         "map)\n"},
        {{"-r", "dither", "-s", "7", "f.npy", "r.tab"}, "Converting f.npy (numpy array) into r.tab (table)\n"},
    };
    run_options in_dir;
    in_dir.working_directory = dir.path.string();
    for (const auto& c : cases) {
        const program_run run = run_program(TABLECONVERT, c.words, in_dir);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find(done_line())), c.output);
    }
    // The scale given is the scale used: a shift of two cells right and
    // one up is read back from the map at its scale only.
    EXPECT_EQ(read_file_bytes(dir.file("d.tab")), read_file_bytes(table));
}

// The usage line, as every refusal ends: what one operand prints after
// its line.
std::string usage_text() {
    const std::string refused = run_program(TABLECONVERT, {"a.tab"}).output;
    return refused.substr(refused.find('\n') + 1);
}

// A file that cannot be read is its line; a word of the command line that
// cannot be used is its line and the usage line.
TEST(TableconvertRuns, UnreadableInputsAndUsageErrors) {
    scratch_directory dir;
    const std::string good = dir.file("good.tab"), out = dir.file("out.npy");
    write_file_bytes(good, table_bytes(identity_table()));
    const std::string short_table = dir.file("short.tab"), eight_bit = dir.file("eight.png"), text = dir.file("t.npy");
    write_file_bytes(short_table, std::vector<uint8_t>(1000, 0));
    write_file_bytes(text, {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!'});
    ASSERT_EQ(std::system(("convert -size 320x204 xc:gray -depth 8 PNG24:" + eight_bit).c_str()), 0);
    const std::string missing = dir.file("missing.flo");
    const std::string folder = dir.file("folder.tab");
    std::filesystem::create_directory(folder);
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{short_table, out}, 2, "*** " + short_table + " is no table: 1000 bytes, not 130560\n"},
        {{text, out}, 2, "*** " + text + " is no numpy file: wrong magic number\n"},
        {{eight_bit, out}, 2,
         "*** " + eight_bit + " is not a 16-bit PNG: 8 bits give 256 levels, which cannot name 320 columns\n"},
        {{missing, out}, 2, "*** Failed to open input file " + missing + "\n"},
        {{dir.path.string() + "/.tab", out}, 1,
         "*** " + dir.path.string() + "/.tab is a name without an extension (a leading dot starts none)\n"},
        {{good, ".npy"}, 1, "*** .npy is a name without an extension (a leading dot starts none)\n"},
        {{folder, out}, 2, "*** Failed to open input file " + folder + "\n"},
        {{good, dir.file("out.jpg")}, 1, "*** " + dir.file("out.jpg") + " must end in " + extension_list() + "\n"},
        {{dir.file("in.bmp"), out}, 1, "*** " + dir.file("in.bmp") + " must end in " + extension_list() + "\n"},
        {{"-w", "edge", good, out}, 1, "*** Unknown edge rule \"edge\" for -w: wrap, clamp, zero or self\n"},
        {{"-k", "both", good, out}, 1, "*** Unknown kind \"both\" for -k: entries or field\n"},
        {{"-r", "up", good, out}, 1, "*** Unknown rounding \"up\" for -r: nearest or dither\n"},
        {{"-d", "0", good, out}, 1, "*** Scale \"0\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "32768.5", good, out}, 1, "*** Scale \"32768.5\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "5x", good, out}, 1, "*** Scale \"5x\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "nan", good, out}, 1, "*** Scale \"nan\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "-3", good, out}, 1, "*** Scale \"-3\" for -d is no number above 0 and at most 32768\n"},
        // Plain decimals only: strtod would take all of these.
        {{"-d", "0x10", good, out}, 1, "*** Scale \"0x10\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", " 5", good, out}, 1, "*** Scale \" 5\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "1e3", good, out}, 1, "*** Scale \"1e3\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "inf", good, out}, 1, "*** Scale \"inf\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "2.", good, out}, 1, "*** Scale \"2.\" for -d is no number above 0 and at most 32768\n"},
        {{"-d", "8", dir.file("in.gif"), out}, 1, "*** " + dir.file("in.gif") + " must end in " + extension_list() + "\n"},
    };
    for (const auto& c : cases) {
        write_file_bytes(out, {'o', 'l', 'd'});
        const program_run run = run_program(TABLECONVERT, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.output;
        EXPECT_EQ(run.output, c.output + (c.status == 1 ? usage_text() : ""));
        EXPECT_EQ(read_file_bytes(out), (std::vector<uint8_t>{'o', 'l', 'd'})) << "untouched: " << c.output;
    }
    const program_run usage = run_program(TABLECONVERT, {good});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output, "*** tableconvert takes an input and an output\n" + usage_text());
    EXPECT_EQ(usage_text().rfind("Usage:  ", 0), 0u) << usage_text();
}

// A PNG chunk: length, type, data and the CRC, or only the length and type
// and the first bytes of data when `claimed` is given (a chunk that lies
// about its size).
void add_png_chunk(std::vector<uint8_t>& png, const std::string& type, const std::vector<uint8_t>& data,
                   uint32_t claimed = 0) {
    const uint32_t length = claimed != 0 ? claimed : static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(length >> shift));
    const size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    if (claimed != 0) return;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, &png[start], static_cast<uInt>(png.size() - start)));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
}

std::vector<uint8_t> png_start(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
    }
    header.insert(header.end(), {16, 2, 0, 0, 0});  // 16-bit RGB
    add_png_chunk(png, "IHDR", header);
    return png;
}

// 128 MB of zeros deflated into some 130 KB.
std::vector<uint8_t> deflated_zeros() {
    std::vector<uint8_t> data;
    std::vector<uint8_t> zeros(1u << 20, 0);
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<uint8_t> out(1u << 16);
    for (int block = 0; block < 128; ++block) {
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = block == 127 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            data.insert(data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return data;
}

// A keyword, then 128 MB of zeros deflated.
std::vector<uint8_t> compressed_bomb(const std::string& keyword) {
    std::vector<uint8_t> data(keyword.begin(), keyword.end());
    data.insert(data.end(), {0, 0});  // the keyword's end, then the deflate method
    const std::vector<uint8_t> zeros = deflated_zeros();
    data.insert(data.end(), zeros.begin(), zeros.end());
    return data;
}

// Runs a program through Debian's python3, with its address space limited
// to `limit_kib` unless that is 0, and gives what it printed, then a line
// "status S peak KIB" with its exit status and its largest resident size.
program_run run_measured(long long limit_kib, const std::vector<std::string>& command) {
    static const char* const script =
        "import resource, subprocess, sys\n"
        "limit = int(sys.argv[1]) * 1024\n"
        "def cap():\n"
        "    if limit: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))\n"
        "done = subprocess.run(sys.argv[2:], preexec_fn=cap, stdout=subprocess.PIPE)\n"
        "sys.stdout.write(done.stdout.decode('latin1'))\n"
        "print('status', done.returncode, 'peak', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n";
    std::vector<std::string> words{"-c", script, std::to_string(limit_kib)};
    words.insert(words.end(), command.begin(), command.end());
    return run_program("/usr/bin/python3", words);
}

// PNGs that ask for far more memory than they hold: a program reads each
// within 64 MB plus a small multiple of the file, both when the address
// space is limited to that (ulimit -v: an allocation that fails must not
// change the answer) and when it is not (then a large allocation would
// show in the resident size), and refuses it in one line.
TEST(TableconvertRuns, PngsThatClaimMuchAreReadInLittleMemory) {
    scratch_directory dir;
    std::vector<uint8_t> text_claim = png_start(320, 204);
    add_png_chunk(text_claim, "tEXt", {'a', 'b', 'c'}, 0x7ffffff0u);
    std::vector<uint8_t> text_bomb = png_start(320, 204), profile_bomb = png_start(320, 204);
    add_png_chunk(text_bomb, "zTXt", compressed_bomb("Comment"));
    add_png_chunk(profile_bomb, "iCCP", compressed_bomb("profile"));
    // The picture's rows of zeros, then far more zeros in the same stream:
    // libpng would inflate all of it after the last row.
    std::vector<uint8_t> pixels_bomb = png_start(320, 204);
    add_png_chunk(pixels_bomb, "IDAT", deflated_zeros());
    add_png_chunk(pixels_bomb, "IEND", {});
    std::vector<uint8_t> huge = png_start(1000000, 1000000);
    add_png_chunk(huge, "IDAT", std::vector<uint8_t>(1000, 0));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t file_size;
        std::string says;  // after "*** NAME "
    } cases[] = {
        {"text-claim.png", text_claim, 44, "is no readable PNG (the file ends early)\n"},
        {"text-bomb.png", text_bomb, 0, "is no readable PNG (the file ends early)\n"},
        {"profile-bomb.png", profile_bomb, 0, "is no readable PNG (the file ends early)\n"},
        {"huge.png", huge, 0, "is 1000000 x 1000000 pixels, not 320 x 204\n"},
        {"pixels-bomb.png", pixels_bomb, 0, "is no readable PNG (more image data than its pixels take)\n"},
    };
    for (const auto& c : cases) {
        if (c.file_size != 0) {
            EXPECT_EQ(c.bytes.size(), c.file_size) << c.name;
        }
        const std::string path = dir.file(c.name);
        write_file_bytes(path, c.bytes);
        const long long bound_kib = 65536 + 4 * static_cast<long long>(c.bytes.size()) / 1024;
        for (const std::vector<std::string>& switches : {std::vector<std::string>{}, {"-d", "10"}}) {
            std::vector<std::string> command{TABLECONVERT};
            command.insert(command.end(), switches.begin(), switches.end());
            command.insert(command.end(), {path, dir.file("out.tab")});
#if !defined(TABLES_ADDRESS_SANITIZER)  // the sanitizer reserves far more address space
            const program_run limited = run_measured(bound_kib, command);
            EXPECT_EQ(limited.output.rfind("*** " + path + " " + c.says + "status 2 peak ", 0), 0u) << limited.output;
#endif
            const program_run free = run_measured(0, command);
            const std::string start = "*** " + path + " " + c.says + "status 2 peak ";
            ASSERT_EQ(free.output.rfind(start, 0), 0u) << free.output;
            EXPECT_EQ(std::count(free.output.begin(), free.output.end(), '\n'), 2) << free.output;
            EXPECT_LT(std::stoll(free.output.substr(start.size())), bound_kib) << c.name << ": " << free.output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tab")));
}

}  // namespace
