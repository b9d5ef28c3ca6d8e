// The pages as the programs write them: within their bound by
// construction (a page that would pass it is refused and nothing is
// written), and their data read back, by the browser's JSON, as the
// statements that were given, whatever markup they hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image_decoding.hpp"
#include "run_program.hpp"

namespace {

const std::string TABLEGEN = TABLEGEN_PATH;
const std::string NODE = TABLES_NODE_PROGRAM;

TEST(PageRuns, EveryPageStaysWithinItsBound) {
    if (std::string(TABLES_ENGINE_JS).empty()) GTEST_SKIP() << "built without emscripten: no page";
    scratch_directory dir;
    const std::string picture = dir.file("picture.png"), page = dir.file("page.html");
    std::vector<uint8_t> rgb(320 * 204 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    ASSERT_TRUE(write_rgb_png(picture, 320, 204, rgb));
    // The longest effect file there may be, all of it "<" but its statement.
    const std::string effect = dir.file("angles.eff");
    const std::string statements = "rot = 0.05\n#" + std::string(64 * 1024 - 12, '<');
    write_file_bytes(effect, std::vector<uint8_t>(statements.begin(), statements.end()));
    // The longest effect file of comments of tabs and line ends, which the
    // page's data holds in two bytes each.
    const std::string spaced = dir.file("spaced.eff");
    std::string spaced_statements = "rot = 0.05\n";
    while (spaced_statements.size() + 100 <= 64 * 1024) spaced_statements += "#" + std::string(98, '\t') + "\n";
    spaced_statements += std::string(64 * 1024 - spaced_statements.size(), '\n');
    write_file_bytes(spaced, std::vector<uint8_t>(spaced_statements.begin(), spaced_statements.end()));
    const std::string long_comment = "# " + std::string(100000, 'x');
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string end;  // how the last line ends ("*** The page would take N ..."), or "" for a page written
    } cases[] = {
        {"the longest effect file of <, a picture in colour", {"-f", effect, "-i", picture, page}, 0, ""},
        {"the longest effect file of tabs and line ends, a picture in colour", {"-f", spaced, "-i", picture, page}, 0, ""},
        {"statements past the bound", {"-e", "rot = 0.05", "-e", long_comment, "-e", long_comment, "-e", long_comment,
          "-e", long_comment, "-e", long_comment, "-e", long_comment, "-i", picture, page}, 1,
         " bytes, more than the 1500000 that a page may take so that it can be sent\n"},
    };
    const std::vector<uint8_t> before = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        write_file_bytes(page, before);
        const program_run run = run_program(TABLEGEN, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        if (c.end.empty()) {
            EXPECT_LT(std::filesystem::file_size(page), 1500u * 1000) << c.what;
        } else {
            // The size it would take depends on the engine's, which any core source changes.
            EXPECT_TRUE(run.output.ends_with(c.end)) << c.what << "\n" << run.output;
            EXPECT_NE(run.output.find("\n*** The page would take "), std::string::npos) << run.output;
            EXPECT_EQ(read_file_bytes(page), before) << c.what << ": the old page is as it was";
        }
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"angles.eff", "page.html", "picture.png", "spaced.eff"})) << c.what;
    }
}

// The words "the page and its engine some N KB" of the README and of
// tablepreview's manual, one line each.
std::string page_room_said_in(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    std::string text;
    for (uint8_t byte : bytes) text += (byte == '\n') ? ' ' : static_cast<char>(byte);
    const std::string words = "the page and its engine some ";
    const size_t at = text.find(words);
    if (at == std::string::npos) return "";
    return text.substr(at + words.size(), text.find(' ', at + words.size()) - at - words.size());
}

// The texts say how much of a page the page and its engine take: a page of
// one statement, no table and no picture, is that, within a tenth.
TEST(PageRuns, ThePagesOwnRoomIsWhatTheTextsSay) {
    if (std::string(TABLES_ENGINE_JS).empty()) GTEST_SKIP() << "built without emscripten: no page";
    scratch_directory dir;
    const std::string page = dir.file("page.html");
    ASSERT_EQ(run_program(TABLEGEN, {"-q", "-e", "rot = 0.05", page}).status, 0);
    const double bytes = static_cast<double>(std::filesystem::file_size(page));
    const std::string source = std::filesystem::path(EFFECTS_DIRECTORY).parent_path().string();
    for (const std::string& text : {source + "/README.md", source + "/man/tablepreview.1"}) {
        const std::string said = page_room_said_in(text);
        ASSERT_FALSE(said.empty()) << text << " says nothing of the page's own room";
        const double kilobytes = std::atof(said.c_str());
        EXPECT_NEAR(bytes / 1000, kilobytes, kilobytes / 10) << text << " says some " << said << " KB";
    }
}

// The statements in the page's data, read by node's JSON as a browser's
// script reads them, are the statements given: "</script>", "<!--", quotes
// and backslashes end nothing and are kept.
TEST(PageRuns, StatementsOfAnyMarkupReadBackAsGiven) {
    if (std::string(TABLES_ENGINE_JS).empty() || NODE.empty()) GTEST_SKIP() << "no page, or no node to read it";
    scratch_directory dir;
    const std::string page = dir.file("page.html"), text = dir.file("text.txt");
    const std::string statements = "rot = 0.05 # </script><script>x</SCRIPT > <!-- --> \"q\" \\ <\\/ \xc3\xa9 \xe2\x80\xa8 <<";
    ASSERT_EQ(run_program(TABLEGEN, {"-e", statements, page}).status, 0);
    const std::string read_back =
        "const fs = require('fs'); const page = fs.readFileSync(process.argv[1], 'utf8');"
        "const start = page.indexOf('const DATA = ') + 13; const end = page.indexOf(';\\n', start);"
        "if (page.slice(start, end).includes('</')) process.exit(3);"
        "fs.writeFileSync(process.argv[2], JSON.parse(page.slice(start, end)).effect.text);";
    const program_run node = run_program(NODE, {"-e", read_back, page, text});
    ASSERT_EQ(node.status, 0) << node.output;
    const std::vector<uint8_t> got = read_file_bytes(text);
    EXPECT_EQ(std::string(got.begin(), got.end()), statements);
}

}  // namespace
