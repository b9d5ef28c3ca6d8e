// The page's sources beside the statements and its scenes, used as a
// person uses them in Debian's headless chromium: the generators and the
// files of other tools chosen and set through their controls from the
// keyboard, each table against its program's; and the scene, the page's
// whole state, kept in the address and the storage, saved as a file and
// opened by a drop, in fresh profiles, and never thrown away without an
// offer to bring it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

// An effect page of "dy = 1", in a folder of its own.
struct effect_page {
    scratch_directory dir;
    std::string page = dir.file("studio.html");
    effect_page() { EXPECT_EQ(run_program(TABLEGEN_PATH, {"-e", "dy = 1", page}).status, 0); }
};

// The fields of a text split at '|'.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream answer(text);
    for (std::string field; std::getline(answer, field, '|');) fields.push_back(field);
    return fields;
}

// What the page shows once it is idle: the table's hash, the program's
// lines, the command, the controls marked invalid, the refusal announced.
const char* const SHOWN =
    "new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [probe.tableHash(), ui.lines.textContent, "
    "sourceCommand(), [...document.querySelectorAll('[aria-invalid=\"true\"]')].map((e) => e.id).join(' '), "
    "ui.alert.textContent, state.shown.name].join('|'))";

// One change made from the keyboard: the control focused, then a text
// typed over what it holds, or Space (a box ticked), or arrows (a choice).
struct control_change {
    std::string id;
    std::string typed;  // "" with keys
    std::vector<std::string> keys = {};
};

void make_changes(page_session& session, const std::vector<control_change>& changes) {
    for (const control_change& change : changes) {
        session.eval("($('" + change.id + "').focus(), 0)");
        if (!change.typed.empty()) {
            session.keys({"Ctrl+a"});
            session.type(change.typed, 0);
        }
        if (!change.keys.empty()) session.keys(change.keys);
    }
}

// Runs a command the page gave by the shell in the folder, its program's
// word replaced by the program's path.
void run_command_in(const std::string& folder, const std::string& command, const std::string& program,
                    const std::string& path) {
    ASSERT_EQ(command.rfind(program + " ", 0), 0u) << command;
    const std::string script = "cd '" + folder + "' && " + path + command.substr(program.size()) + " >/dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
}

// Each generator chosen as the source from the keyboard and set through
// its controls makes its program's table for the same numbers and
// switches, byte for byte; the command shown, run by the shell, writes
// it; a number a control cannot take marks that control, is announced,
// and leaves the last good table running.
TEST(SourcesInBrowser, EachGeneratorThroughItsControls) {
    REQUIRE_PAGE(browser);
    effect_page f;
    const struct {
        const char* kind;
        int arrows;  // from the statements down the choice of source
        std::vector<control_change> changes;
        std::vector<std::string> arguments;  // the program's, the output left out
        const char* refused;                 // the control refused, or ""
    } cases[] = {
        {"spacegen", 1, {}, {"100", "70"}, ""},
        {"spacegen", 1, {{"speed", "150"}, {"randomness", "40"}, {"reverse", "", {"Space"}}}, {"150", "40", "r"}, ""},
        {"smokegen", 2, {{"speed", "60"}, {"randomness", "100"}}, {"60", "100"}, ""},
        {"hurricanegen", 3, {}, {"100", "70"}, ""},
        {"hurricanegen", 3,
         {{"column", "160"}, {"row", "102"}, {"slow-x", "", {"Space"}}, {"reverse", "", {"Space"}}, {"speed", "200"},
          {"randomness", "0"}},
         {"-sxy", "-c160:102", "-r", "@", "200", "0"}, ""},
        {"hurricanegen", 3, {{"slow-y", "", {"Space"}}, {"column", "0"}, {"row", "203"}}, {"-s", "-c0:203", "@", "100", "70"}, ""},
        {"spacegen", 1, {{"speed", "20"}}, {"100", "70"}, "speed"},
        {"hurricanegen", 3, {{"row", "204"}}, {"100", "70"}, "row"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.kind) + " " + std::to_string(&c - cases);
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => ($('source-kind').focus(), 0))");
        session.keys(std::vector<std::string>(static_cast<size_t>(c.arrows), "ArrowDown"));
        session.eval("probe.idle().then(() => 0)");
        make_changes(session, c.changes);
        session.eval(SHOWN);
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << what;
        const std::vector<std::string> shown = split(values.back());
        ASSERT_EQ(shown.size(), 6u) << what << ": " << values.back();
        // The program's own run, its output where the case puts it (@) or first.
        const std::string kind = c.kind, table = f.dir.file("program.tab");
        const std::string program = kind == "spacegen" ? SPACEGEN_PATH : kind == "smokegen" ? SMOKEGEN_PATH : HURRICANEGEN_PATH;
        std::vector<std::string> arguments = c.arguments;
        const auto at = std::find(arguments.begin(), arguments.end(), "@");
        if (at != arguments.end()) *at = table;
        else arguments.insert(arguments.begin(), table);
        ASSERT_EQ(run_program(program, arguments).status, 0) << what;
        const std::vector<uint8_t> bytes = read_file_bytes(table);
        EXPECT_EQ(shown[0], fnv1a(bytes)) << what;
        if (*c.refused != '\0') {
            EXPECT_EQ(shown[1].rfind("*** ", 0), 0u) << what << ": " << shown[1];
            EXPECT_EQ(shown[3], c.refused) << what << ": the control marked";
            EXPECT_EQ(shown[4], "Refused: " + shown[1].substr(4, shown[1].size() - 5)) << what;
            continue;
        }
        EXPECT_EQ(shown[3], "") << what << ": nothing marked";
        EXPECT_EQ(shown[5], kind.substr(0, kind.size() - 3) + "-" + fnv1a(bytes) + ".tab") << what;
        run_command_in(f.dir.path.string(), shown[2], kind, program);
        EXPECT_EQ(read_file_bytes(f.dir.file(shown[5])), bytes) << shown[2];
        std::remove(f.dir.file(shown[5]).c_str());
    }
}

// What assistive technology is told of each source's controls, from the
// browser's accessibility tree: every one has a name, and so has every
// live region.
TEST(SourcesInBrowser, EachSourcesControlsHaveNames) {
    REQUIRE_PAGE(browser);
    effect_page f;
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => ($('source-kind').focus(), 0))");
    for (int kind = 1; kind <= 4; ++kind) {
        session.keys({"ArrowDown"});
        session.eval("probe.idle().then(() => ui.sourceKind.value)");
        session.add("{\"ax\": true}");
    }
    const std::vector<std::string> lines = drive_browser(browser, session.steps + "]");
    ASSERT_EQ(lines.size(), 9u);
    const std::vector<std::vector<std::string>> wanted = {
        {"[\"textbox\",\"Speed\",", "[\"textbox\",\"Randomness\",", "[\"checkbox\",\"Backward (r)\","},
        {"[\"textbox\",\"Speed\",", "[\"textbox\",\"Randomness\","},
        {"[\"checkbox\",\"The other way round (-r)\",", "[\"textbox\",\"Centre column\",", "[\"textbox\",\"row\",",
         "[\"checkbox\",\"Slower far out across (-sx)\","},
        {"A .tab table, a .npy or .flo field, or a PNG ST map or displacement map", "[\"checkbox\",\"Rows in file order (-t)\",",
         "[\"checkbox\",\"A displacement map (-d)\","},
    };
    for (size_t kind = 0; kind < 4; ++kind) {
        const std::string& tree = lines[2 + 2 * kind];
        for (const char* unnamed : {"[\"textbox\",\"\"", "[\"button\",\"\"", "[\"checkbox\",\"\"", "[\"combobox\",\"\"",
                                    "[\"status\",\"\"", "[\"alert\",\"\""}) {
            EXPECT_EQ(tree.find(unnamed), std::string::npos) << lines[1 + 2 * kind] << ": " << tree;
        }
        for (const std::string& name : wanted[kind]) EXPECT_NE(tree.find(name), std::string::npos) << name << " in " << tree;
    }
}

// The fields of the checks: a fractional flow, a cut one, the storm as a
// numpy field and as entries, ImageMagick's ST map and displacement map.
struct field_files {
    scratch_directory dir;
    field_files() {
        write_file_bytes(dir.file("turn.flo"), turning_flow());
        std::vector<uint8_t> cut = turning_flow();
        cut.resize(cut.size() - 3);
        write_file_bytes(dir.file("cut.flo"), cut);
        EXPECT_EQ(run_program(HURRICANEGEN_PATH, {dir.file("storm.tab")}).status, 0);
        EXPECT_EQ(run_program(TABLECONVERT_PATH, {"-k", "field", dir.file("storm.tab"), dir.file("storm.npy")}).status, 0);
        EXPECT_EQ(run_program(TABLECONVERT_PATH, {dir.file("storm.tab"), dir.file("entries.npy")}).status, 0);
        EXPECT_EQ(std::system(("cd '" + dir.path.string() + "' && convert -size 320x204 gradient:'#202080'-'#f0c0ff' "
                               "-swirl 90 -depth 16 PNG48:st.png && convert -size 320x204 gradient:'#708090'-'#9080a0' "
                               "-swirl 200 -depth 16 PNG48:displace.png").c_str()),
                  0);
    }
};

// A field file chosen as the source (or dropped on the page) makes the
// table tableconvert makes of it with the switches set through the
// controls, with tableconvert's lines; the command shown, run by the
// shell beside the file, writes it. A file or a scale tableconvert
// refuses marks its control and is announced in tableconvert's words.
TEST(SourcesInBrowser, AFieldFileAsTableconvertReadsIt) {
    REQUIRE_PAGE(browser);
    effect_page f;
    field_files files;
    const struct {
        const char* file;
        bool dropped;  // on the picture, else chosen in the source's own file control
        std::vector<control_change> changes;
        std::vector<std::string> switches;  // tableconvert's
        const char* refused;
    } cases[] = {
        {"turn.flo", false, {}, {}, ""},
        {"turn.flo", true, {{"edges", "", {"ArrowDown"}}, {"rounding", "", {"ArrowDown"}}, {"seed", "77"}},
         {"-w", "clamp", "-r", "dither", "-s", "77"}, ""},
        {"turn.flo", false, {{"file-order", "", {"Space"}}, {"edges", "", {"ArrowDown", "ArrowDown", "ArrowDown"}}},
         {"-w", "self", "-t"}, ""},
        {"storm.npy", true, {}, {}, ""},
        {"entries.npy", false, {{"file-order", "", {"Space"}}}, {"-t"}, ""},
        {"st.png", false, {{"rounding", "", {"ArrowDown"}}, {"seed", "3"}}, {"-r", "dither", "-s", "3"}, ""},
        {"displace.png", false, {{"displacement", "", {"Space"}}, {"scale", "12.5"}}, {"-d", "12.5"}, ""},
        {"displace.png", false, {{"displacement", "", {"Space"}}, {"scale", "0x5"}}, {"-d", "0x5"}, "scale"},
        {"cut.flo", false, {}, {}, "source-file"},
    };
    run_options beside;
    beside.working_directory = files.dir.path.string();
    for (const auto& c : cases) {
        const std::string what = std::string(c.file) + " " + std::to_string(&c - cases);
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => 0)");
        if (c.dropped) {
            session.add("{\"drop\": [" + json_quoted(files.dir.file(c.file)) + "], \"on\": \"#screen\"}");
        } else {
            session.eval("($('source-kind').focus(), 0)");
            session.keys({"ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown"});
            session.add("{\"files\": [" + json_quoted(files.dir.file(c.file)) + "], \"into\": \"#source-file\"}");
        }
        session.eval("new Promise((r) => setTimeout(r, 300)).then(probe.idle).then(() => 0)");
        make_changes(session, c.changes);
        session.eval(SHOWN);
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << what;
        const std::vector<std::string> shown = split(values.back());
        ASSERT_EQ(shown.size(), 6u) << what << ": " << values.back();
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {c.file, "program.tab"});
        std::remove(files.dir.file("program.tab").c_str());
        program_run expected = run_program(TABLECONVERT_PATH, arguments, beside);
        if (*c.refused != '\0') {
            EXPECT_NE(expected.status, 0) << what;
            // The refusal's line, without the usage line of a command line the page has none of.
            expected.output.resize(expected.output.find('\n') + 1);
            EXPECT_EQ(shown[1], expected.output) << what;
            EXPECT_EQ(shown[3], c.refused) << what << ": the control marked";
            EXPECT_EQ(shown[4], "Refused: " + expected.output.substr(4, expected.output.size() - 5)) << what;
            continue;
        }
        ASSERT_EQ(expected.status, 0) << what << expected.output;
        const std::vector<uint8_t> bytes = read_file_bytes(files.dir.file("program.tab"));
        EXPECT_EQ(shown[0], fnv1a(bytes)) << what;
        std::string lines;
        std::istringstream output(expected.output);
        for (std::string line; std::getline(output, line);) {
            if (line.rfind("Converting ", 0) != 0 && line.find("Done.") == std::string::npos) lines += line + "\n";
        }
        EXPECT_EQ(shown[1], lines) << what;
        EXPECT_EQ(shown[3], "") << what << ": nothing marked";
        const std::string base = std::string(c.file).substr(0, std::string(c.file).rfind('.'));
        EXPECT_EQ(shown[5], base + "-" + fnv1a(bytes) + ".tab") << what;
        run_command_in(files.dir.path.string(), shown[2], "tableconvert", TABLECONVERT_PATH);
        EXPECT_EQ(read_file_bytes(files.dir.file(shown[5])), bytes) << shown[2];
        std::remove(files.dir.file(shown[5]).c_str());
    }
}

// The scene shown: its source's kind and a control of each kind, the
// view's order, zoom and flow map, the table's hash.
const char* const SCENE_SHOWN =
    "new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [ui.sourceKind.value, ui.column.value, "
    "ui.slowX.checked, ui.seed.value, state.order, state.zoom, state.flow, probe.tableHash()].join(' '))";

// A scene set from the keyboard (hurricanegen with its centre moved and
// slowed across, row 0 at the top, zoom 3, the flow map) comes back from
// the storage on a reload, from its address in a fresh profile, and from
// its saved file dropped on the page in another fresh profile.
TEST(ScenesInBrowser, ASceneComesBackFromTheStorageTheAddressAndItsFile) {
    REQUIRE_PAGE(browser);
    effect_page f;
    scratch_directory saved;
    page_session first{browser, ""};
    first.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
    first.open(file_url(f.page));
    first.eval("probe.idle().then(() => ($('source-kind').focus(), 0))");
    first.keys({"ArrowDown", "ArrowDown", "ArrowDown"});
    make_changes(first, {{"column", "160"}, {"slow-x", "", {"Space"}}, {"top", "", {"Space"}},
                         {"zoom", "", {"ArrowDown"}}, {"flow", "", {"Space"}}});
    first.eval(std::string(SCENE_SHOWN) + ".then((s) => s + ' ' + location.href)");
    first.eval("($('save-scene').focus(), ui.saveScene.textContent)");
    first.keys({"Enter"});
    first.add("{\"reload\": true}");
    first.inject();
    first.eval(SCENE_SHOWN);
    first.add("{\"wait\": 300}");
    const std::vector<std::string> values = first.run();
    ASSERT_GE(values.size(), 3u);
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {"-sxy", "-c160:92", f.dir.file("storm.tab")}).status, 0);
    const std::string storm = fnv1a(read_file_bytes(f.dir.file("storm.tab")));
    const std::string wanted = "hurricanegen 160 true 1 top 3 true " + storm;
    const std::string link = values[values.size() - 3].substr(values[values.size() - 3].rfind(' ') + 1);
    EXPECT_EQ(values[values.size() - 3], wanted + " " + link) << "as set";
    EXPECT_EQ(values.back(), wanted) << "after a reload";
    ASSERT_EQ(saved.names(), std::vector<std::string>{"hurricane-" + storm + ".json"});
    // The address alone, in a browser that never saw the page.
    page_session linked{browser, ""};
    linked.open(link);
    linked.eval(SCENE_SHOWN);
    EXPECT_EQ(linked.run(), std::vector<std::string>{wanted}) << link;
    // The file dropped on the page, in another.
    page_session dropped{browser, ""};
    dropped.open(file_url(f.page));
    dropped.eval("probe.idle().then(() => 0)");
    dropped.add("{\"drop\": [" + json_quoted(saved.file(saved.names()[0])) + "], \"on\": \"#effect\"}");
    dropped.eval(std::string(SCENE_SHOWN) + ".then((s) => [s, ui.message.textContent].join('|'))");
    const std::vector<std::string> opened = dropped.run();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], wanted + "|Opened the scene " + saved.names()[0]);
}

// A scene of a field file: its address names the file, and in a fresh
// profile the page asks for it (the file control marked) until it is
// chosen; its saved file carries the file, and dropped in a fresh profile
// it makes tableconvert's table at once.
TEST(ScenesInBrowser, ASceneOfAFieldNamesItsFileOrCarriesIt) {
    REQUIRE_PAGE(browser);
    effect_page f;
    field_files files;
    scratch_directory saved;
    run_options beside;
    beside.working_directory = files.dir.path.string();
    ASSERT_EQ(run_program(TABLECONVERT_PATH, {"-r", "dither", "-s", "5", "turn.flo", "t.tab"}, beside).status, 0);
    const std::string table = fnv1a(read_file_bytes(files.dir.file("t.tab")));
    page_session first{browser, ""};
    first.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
    first.open(file_url(f.page));
    first.eval("probe.idle().then(() => 0)");
    first.add("{\"drop\": [" + json_quoted(files.dir.file("turn.flo")) + "], \"on\": \"#screen\"}");
    first.eval("new Promise((r) => setTimeout(r, 300)).then(probe.idle).then(() => 0)");
    make_changes(first, {{"rounding", "", {"ArrowDown"}}, {"seed", "5"}});
    first.eval(std::string(SHOWN) + ".then((s) => s + '|' + location.href)");
    first.eval("($('save-scene').focus(), 0)");
    first.keys({"Space"});
    first.add("{\"wait\": 500}");
    const std::vector<std::string> values = first.run();
    ASSERT_EQ(values.size(), 6u);
    const std::vector<std::string> shown = split(values[4]);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], table);
    const std::string hash = fnv1a(read_file_bytes(files.dir.file("turn.flo")));
    page_session linked{browser, ""};
    linked.open(shown[6]);
    linked.eval(SHOWN);
    linked.add("{\"files\": [" + json_quoted(files.dir.file("turn.flo")) + "], \"into\": \"#source-file\"}");
    linked.eval(SHOWN);
    const std::vector<std::string> asked = linked.run();
    ASSERT_EQ(asked.size(), 2u);
    const std::vector<std::string> before = split(asked[0]), after = split(asked[1]);
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[1], "This scene's table comes from turn.flo (FNV-1a " + hash + "): choose it or drop it on the page.\n");
    EXPECT_EQ(before[3], "source-file");
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[0], table) << "once the file is chosen";
    EXPECT_EQ(after[3], "");
    ASSERT_EQ(saved.names().size(), 1u);
    page_session dropped{browser, ""};
    dropped.open(file_url(f.page));
    dropped.eval("probe.idle().then(() => 0)");
    dropped.add("{\"drop\": [" + json_quoted(saved.file(saved.names()[0])) + "], \"on\": \"#screen\"}");
    dropped.eval(SHOWN);
    const std::vector<std::string> opened = dropped.run();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(split(opened[1]).at(0), table) << "the scene file carries the field";
}

// Nothing kept is thrown away without an offer to bring it back: a link
// to another scene opened where an edit is kept, a change of the address,
// and "Back to the page's original" each keep what they replace, which
// "Bring back" (from the keyboard) brings back, keeping the other in its
// place; the offer outlives a reload.
TEST(ScenesInBrowser, NothingKeptIsThrownAwayWithoutAnOffer) {
    REQUIRE_PAGE(browser);
    effect_page f;
    const std::string shown = "new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [ui.statements.value, "
                              "probe.tableHash(), ui.earlier.hidden, ui.earlierNote.textContent].join('|'))";
    const auto table = [&](const std::string& statements) {
        const std::string path = f.dir.file("t.tab");
        EXPECT_EQ(run_program(TABLEGEN_PATH, {"-e", statements, path}).status, 0);
        const std::string hash = fnv1a(read_file_bytes(path));
        std::remove(path.c_str());
        return hash;
    };
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => (ui.statements.focus(), ui.statements.select(), 0))");
    session.type("dx = 2", 0);
    session.eval(shown);
    // A link to another scene of the same page, opened afresh.
    session.add("{\"open\": \"about:blank\"}");
    session.add("{\"open\": " + json_quoted(file_url(f.page, "statements=dy%20%3D%203&edges=wrap&rounding=nearest&seed=1")) + "}");
    session.inject();
    session.eval(shown);
    session.eval("($('bring-back').focus(), 0)");
    session.keys({"Enter"});
    session.eval(shown);
    // The address changed in the page itself.
    session.eval("(location.hash = 'statements=dy%20%3D%204&edges=wrap&rounding=nearest&seed=1', 0)");
    session.eval(shown);
    session.eval("($('bring-back').focus(), 0)");
    session.keys({"Space"});
    session.eval(shown);
    // The page's original, then back.
    session.eval("($('original').focus(), 0)");
    session.keys({"Enter"});
    session.eval(shown);
    session.add("{\"reload\": true}");
    session.inject();
    session.eval(shown);
    session.eval("($('bring-back').focus(), 0)");
    session.keys({"Enter"});
    session.eval(shown);
    const std::vector<std::string> values = session.run();
    ASSERT_EQ(values.size(), 14u);
    const std::string edited = table("dx = 2"), linked = table("dy = 3"), original = table("dy = 1");
    EXPECT_EQ(values[1], "dx = 2|" + edited + "|true|") << "the edit, nothing to offer";
    EXPECT_EQ(values[2], "dy = 3|" + linked + "|false|The link replaced the scene of edited statements kept in this browser, "
                         "which is kept.") << "the link";
    EXPECT_EQ(values[4], "dx = 2|" + edited + "|false|The scene of edited statements is kept too.") << "brought back";
    EXPECT_EQ(split(values[6]).at(0), "dy = 4") << "the address changed";
    EXPECT_EQ(split(values[6]).at(3), "The link replaced the scene of edited statements, which is kept.");
    EXPECT_EQ(split(values[8]).at(0), "dx = 2") << "brought back again";
    EXPECT_EQ(values[10], "dy = 1|" + original + "|false|Back at the page's original; the scene of edited statements is kept.");
    EXPECT_EQ(values[11], values[10]) << "after a reload";
    EXPECT_EQ(split(values[13]).at(0), "dx = 2") << "the edit, back from the original";
    EXPECT_EQ(split(values[13]).at(1), edited);
}

// A file that is no scene of the page is refused, announced with what is
// wrong with it, and nothing changes.
TEST(ScenesInBrowser, AFileThatIsNoSceneIsRefused) {
    REQUIRE_PAGE(browser);
    effect_page f;
    const std::string view = "\"view\": {\"order\": \"bottom\", \"zoom\": 2, \"fps\": 25, \"flow\": false, \"full\": 0, "
                             "\"measure\": \"short\", \"picture\": null, \"colour\": false}";
    const std::string smoke = "\"source\": {\"kind\": \"smokegen\", \"speed\": \"60\", \"randomness\": \"70\"}";
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"text.json", "no scene", "Unexpected token"},
        {"list.json", "[1, 2]", "it holds no scene"},
        {"version.json", "{\"version\": 3, " + smoke + ", " + view + "}", "its version is 3, not 1 or 2"},
        {"chain.json", "{\"version\": 2, " + smoke + ", " + view + "}", "it has no chain of operations"},
        {"step.json", "{\"version\": 2, " + smoke + ", \"chain\": {\"edges\": \"wrap\", \"steps\": [{\"operation\": "
                      "\"compare\"}]}, " + view + "}",
         "its step 1 is no operation tablemath makes a table by"},
        {"words.json", "{\"version\": 2, " + smoke + ", \"chain\": {\"edges\": \"wrap\", \"steps\": [{\"operation\": "
                       "\"shift\", \"columns\": 5, \"rows\": \"1\"}]}, " + view + "}",
         "its step 1's columns is no text"},
        {"other.json", "{\"version\": 2, " + smoke + ", \"chain\": {\"edges\": \"wrap\", \"steps\": [{\"operation\": "
                       "\"blend\", \"share\": \"5\", \"other\": {\"kind\": \"lens.tab\", \"text\": \"\"}}]}, " + view + "}",
         "its step 1's second table is none the page makes"},
        {"kind.json", "{\"version\": 1, \"source\": {\"kind\": \"mixer\"}, " + view + "}",
         "its source \"mixer\" is none this page makes"},
        {"speed.json", "{\"version\": 1, \"source\": {\"kind\": \"smokegen\", \"speed\": 60, \"randomness\": \"70\"}, " + view + "}",
         "its smokegen's speed is no text"},
        {"zoom.json", "{\"version\": 1, " + smoke + ", " + view.substr(0, view.find("\"zoom\": 2")) + "\"zoom\": 9" +
                          view.substr(view.find("\"zoom\": 2") + 9) + "}",
         "its zoom 9 is none the page has"},
        {"hash.json", "{\"version\": 1, \"source\": {\"kind\": \"file\", \"name\": \"a.flo\", \"hash\": \"00000000\", "
                      "\"displacement\": false, \"scale\": \"\", \"fileOrder\": false, \"edges\": \"wrap\", \"rounding\": "
                      "\"nearest\", \"seed\": \"1\", \"data\": \"AAAA\"}, " + view + "}",
         "its file's bytes are not those of hash 00000000"},
    };
    ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "dy = 1", f.dir.file("t.tab")}).status, 0);
    const std::string table = fnv1a(read_file_bytes(f.dir.file("t.tab")));
    for (const auto& c : cases) {
        const std::string path = f.dir.file(c.name);
        write_file_bytes(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => 0)");
        session.add("{\"drop\": [" + json_quoted(path) + "], \"on\": \"#screen\"}");
        session.eval("new Promise((r) => setTimeout(r, 300)).then(probe.idle).then(() => [ui.viewerAlert.textContent, "
                     "ui.sourceKind.value, probe.tableHash(), ui.earlier.hidden].join('|'))");
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 2u) << c.name;
        const std::vector<std::string> shown = split(values[1]);
        ASSERT_EQ(shown.size(), 4u) << values[1];
        const std::string start = std::string("Refused: ") + c.name + " is no scene of this page (";
        EXPECT_EQ(shown[0].rfind(start, 0), 0u) << shown[0];
        EXPECT_NE(shown[0].find(c.why), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("); still showing effect-" + table + ".tab"), std::string::npos) << shown[0];
        EXPECT_EQ(shown[1] + " " + shown[2] + " " + shown[3], "statements " + table + " true") << c.name;
    }
}

// What "Save" saves, chosen and set from the keyboard, is the file the
// program writes for the same settings, byte for byte: the table in each
// file of another tool as tableconvert writes it, the flow map as shown
// and the frame shown as tablepreview's PNGs; a scale tableconvert refuses
// marks its box, is announced, and saves nothing.
TEST(SavesInBrowser, EachFileSavedIsTheProgramsBytes) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string storm = dir.file("storm.tab"), page = dir.file("view.html");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {storm}).status, 0);
    ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {storm, page}).status, 0);
    const struct {
        int arrows;  // down the choice of what to save
        std::vector<control_change> changes;
        const char* program;
        std::vector<std::string> arguments;  // the table and output left out
        std::string saved;                   // the file saved, "" for a refusal
    } cases[] = {
        {0, {}, TABLECONVERT_PATH, {}, "storm.npy"},
        {1, {{"save-file-order", "", {"Space"}}}, TABLECONVERT_PATH, {"-k", "field", "-t"}, "storm.npy"},
        {2, {}, TABLECONVERT_PATH, {}, "storm.flo"},
        {3, {}, TABLECONVERT_PATH, {}, "storm.png"},
        {4, {{"save-scale", "12.5"}}, TABLECONVERT_PATH, {"-d", "12.5"}, "storm.png"},
        {4, {{"save-scale", "0x10"}}, TABLECONVERT_PATH, {}, ""},
        {5, {{"top", "", {"Space"}}, {"zoom", "", {"ArrowUp"}}}, TABLEPREVIEW_PATH, {"-z1", "-t"}, "storm-flow.png"},
        {6, {{"step", "", {"Space", "Space", "Space", "Space", "Space"}}}, TABLEPREVIEW_PATH, {"-s", "-f5", "-z2"},
         "storm-frame-5.png"},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(&c - cases);
        scratch_directory saved;
        page_session session{browser, ""};
        session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
        session.open(file_url(page));
        session.eval("probe.idle().then(() => (setPlaying(false), restart(), draw(), $('save-kind').focus(), 0))");
        session.keys(std::vector<std::string>(static_cast<size_t>(c.arrows), "ArrowDown"));
        make_changes(session, c.changes);
        session.eval("($('save-file').focus(), 0)");
        session.keys({"Enter"});
        session.add("{\"wait\": 400}");
        session.eval("[ui.message.textContent, ui.viewerAlert.textContent, ui.saveScale.getAttribute('aria-invalid')].join('|')");
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << what;
        const std::vector<std::string> shown = split(values.back());
        ASSERT_EQ(shown.size(), 3u) << values.back();
        if (c.saved.empty()) {
            EXPECT_EQ(shown[1], "Refused: Scale \"0x10\" for -d is no number above 0 and at most 32768; nothing saved") << what;
            EXPECT_EQ(shown[2], "true") << what;
            EXPECT_TRUE(saved.names().empty()) << what;
            continue;
        }
        ASSERT_EQ(saved.names(), std::vector<std::string>{c.saved}) << what << ": " << shown[0];
        const std::string expected = dir.file("expected-" + c.saved);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {storm, expected});
        const program_run program = run_program(c.program, arguments);
        ASSERT_EQ(program.status, 0) << what << program.output;
        EXPECT_EQ(read_file_bytes(saved.file(c.saved)), read_file_bytes(expected)) << what;
        EXPECT_EQ(shown[0].rfind("Saved " + c.saved, 0), 0u) << shown[0];
        EXPECT_EQ(shown[2], "false") << what;
    }
}

// The animation saved as GIF or lossless WebP, chosen and set from the
// keyboard, is tablepreview's file of as many frames at the page's zoom,
// order and rate, byte for byte, burning and from a start picture, in grey
// or in its colours (a GIF's in tablepreview's palette of them).
TEST(SavesInBrowser, AnAnimationSavedAsGifOrWebpIsTablepreviews) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string storm = dir.file("storm.tab"), photo = dir.file("photo.png");
    const std::string landscape = std::string(EFFECTS_DIRECTORY) + "/../docs/landscape.png";
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {storm}).status, 0);
    ASSERT_EQ(std::system(("convert -size 160x100 gradient:'#ff4020-#2040ff' -swirl 120 '" + photo + "'").c_str()), 0);
    const struct {
        const char* what;
        const char* kind;               // gif or webp
        std::vector<std::string> page;  // tablepreview's switches for the page
        std::vector<control_change> changes;
        std::vector<std::string> saved; // its switches for the same file
        const char* said;               // what the page says of it
    } cases[] = {
        {"burning", "gif", {}, {{"save-frames", "40"}}, {"-f40", "-z2", "-d4"}, "Saved storm.gif: 40 frames at 25 a second"},
        {"a start picture, row 0 at the top, zoom 1, 10 frames a second", "gif", {"-i" + photo, "-t", "-z1", "-d10"},
         {{"save-frames", "25"}}, {"-f25", "-z1", "-t", "-d10", "-i" + photo}, "Saved storm.gif: 25 frames at 10 a second"},
        {"in colour", "gif", {"-c", "-i" + photo}, {{"save-frames", "5"}}, {"-f5", "-z2", "-d4", "-c", "-i" + photo},
         "Saved storm.gif: 5 frames at 25 a second"},
        {"a landscape in colour, row 0 at the top", "gif", {"-c", "-i" + landscape, "-t"}, {{"save-frames", "8"}},
         {"-f8", "-z2", "-t", "-d4", "-c", "-i" + landscape}, "Saved storm.gif: 8 frames at 25 a second"},
        {"burning", "webp", {}, {{"save-frames", "15"}}, {"-f15", "-z2", "-d4"}, "Saved storm.webp: 15 frames at 25 a second"},
        {"a start picture in colour, row 0 at the top", "webp", {"-c", "-i" + photo, "-t"}, {{"save-frames", "12"}},
         {"-f12", "-z2", "-t", "-d4", "-c", "-i" + photo}, "Saved storm.webp: 12 frames at 25 a second"},
    };
    for (const auto& c : cases) {
        scratch_directory saved;
        std::vector<std::string> arguments = c.page;
        arguments.insert(arguments.end(), {storm, dir.file("view.html")});
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0) << c.what;
        page_session session{browser, ""};
        session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
        session.open(file_url(dir.file("view.html")));
        session.eval("probe.idle().then(() => ($('save-kind').focus(), 0))");
        session.keys(std::string(c.kind) == "gif" ? std::vector<std::string>{"End", "ArrowUp", "ArrowUp"}
                                                  : std::vector<std::string>{"End", "ArrowUp"});
        std::vector<control_change> changes = c.changes;
        changes.push_back({"save-file", "", {"Enter"}});
        make_changes(session, changes);
        session.eval("probe.until(() => /^Saved|Refused|cannot/.test(ui.message.textContent + ui.viewerAlert.textContent), "
                     "60000).then(() => [ui.message.textContent, ui.saveProgress.value].join('|'))");
        session.add("{\"wait\": 400}");
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << c.what;
        const std::string name = std::string("storm.") + c.kind;
        EXPECT_EQ(values.back(), std::string(c.said) + "|1") << c.what;
        ASSERT_EQ(saved.names(), std::vector<std::string>{name}) << c.what;
        std::vector<std::string> arguments_saved = c.saved;
        arguments_saved.insert(arguments_saved.end(), {storm, dir.file("expected-" + name)});
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments_saved).status, 0) << c.what;
        EXPECT_EQ(read_file_bytes(saved.file(name)), read_file_bytes(dir.file("expected-" + name))) << c.what << " " << c.kind;
    }
}

// The peak signal-to-noise ratio of two RGB pictures of one size, in dB
// (a large number for equal ones): of the colours, or of the luma alone
// (BT.601's weights), which a video codec keeps at full resolution where
// it halves the colours' (VP9's profile 0, 4:2:0, the one the browser
// encodes).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool luma) {
    double squares = 0;
    size_t count = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        if (luma) {
            const auto y = [](const std::vector<uint8_t>& p, size_t at) { return 0.299 * p[at] + 0.587 * p[at + 1] + 0.114 * p[at + 2]; };
            squares += (y(a, i) - y(b, i)) * (y(a, i) - y(b, i));
            ++count;
        } else {
            for (size_t k = 0; k < 3; ++k) squares += (a[i + k] - b[i + k]) * (a[i + k] - b[i + k]);
            count += 3;
        }
    }
    const double mean = squares / static_cast<double>(count);
    return mean == 0 ? 999 : 10 * std::log10(255.0 * 255.0 / mean);
}

// The animation saved as WebM (VP9, through the browser's own encoder and
// the page's muxer) is tablepreview's animation within the codec's loss:
// decoded frame by frame by ffmpeg, frame N's luma stands at 40 dB or
// more of PSNR from tablepreview's still after N frames, its colours at 40
// dB burning and 36 dB from a start picture in colour at zoom 2, 22 dB at
// zoom 1, where each cell is one pixel and the codec keeps the colours at
// half resolution (measured here: the luma 45 to 48 dB; the colours 44.6,
// 40.9 and 26.0 dB). Stop saving ends it, the progress bar having moved,
// and nothing is saved.
TEST(SavesInBrowser, AnAnimationSavedAsWebMIsTheStillsWithinTheCodecsLoss) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    const std::string storm = dir.file("storm.tab"), photo = dir.file("photo.png");
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {storm}).status, 0);
    ASSERT_EQ(std::system(("convert -size 160x100 gradient:'#ff4020-#2040ff' -swirl 120 '" + photo + "'").c_str()), 0);
    const struct {
        const char* what;
        std::vector<std::string> page;   // tablepreview's switches for the page
        std::vector<std::string> still;  // and for its stills
        int zoom;
        double least;  // the least PSNR of the colours, dB
    } cases[] = {
        {"burning at zoom 2", {}, {"-z2"}, 2, 40},
        {"a start picture in colour at zoom 2", {"-c", "-i" + photo}, {"-c", "-i" + photo, "-z2"}, 2, 36},
        // Each cell one pixel: the colours at half resolution lose more.
        {"a start picture in colour at zoom 1, row 0 at the top", {"-c", "-i" + photo, "-t", "-z1"},
         {"-c", "-i" + photo, "-t", "-z1"}, 1, 22},
    };
    const int frames = 40;
    for (const auto& c : cases) {
        scratch_directory saved;
        std::vector<std::string> arguments = c.page;
        arguments.insert(arguments.end(), {storm, dir.file("view.html")});
        ASSERT_EQ(run_program(TABLEPREVIEW_PATH, arguments).status, 0) << c.what;
        page_session session{browser, ""};
        session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
        session.open(file_url(dir.file("view.html")));
        session.eval("probe.idle().then(() => ($('save-kind').focus(), 0))");
        session.keys({"End"});
        make_changes(session, {{"save-frames", std::to_string(frames)}, {"save-file", "", {"Enter"}}});
        session.eval("probe.until(() => /^Saved|cannot/.test(ui.message.textContent), 60000).then(() => ui.message.textContent)");
        session.add("{\"wait\": 500}");
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << c.what;
        EXPECT_EQ(values.back(), "Saved storm.webm: " + std::to_string(frames) + " frames at 25 a second") << c.what;
        ASSERT_EQ(saved.names(), std::vector<std::string>{"storm.webm"}) << c.what;
        const std::string raw = dir.file("decoded.rgb");
        const program_run probe = run_program("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_name",
                                                                   "-of", "csv=p=0", saved.file("storm.webm")});
        EXPECT_EQ(probe.output, "vp9\n") << c.what;
        ASSERT_EQ(run_program("/usr/bin/ffmpeg", {"-v", "error", "-i", saved.file("storm.webm"), "-f", "rawvideo",
                                                  "-pix_fmt", "rgb24", "-y", raw}).status, 0);
        const std::vector<uint8_t> decoded = read_file_bytes(raw);
        const size_t size = static_cast<size_t>(320 * c.zoom) * static_cast<size_t>(204 * c.zoom) * 3;
        ASSERT_EQ(decoded.size(), size * frames) << c.what << ": every frame, no more";
        double least = 999, least_luma = 999;
        for (int frame = 1; frame <= frames; frame += 3) {
            std::vector<std::string> still = c.still;
            still.insert(still.begin(), {"-s", "-f" + std::to_string(frame)});
            still.insert(still.end(), {storm, dir.file("still.png")});
            ASSERT_EQ(run_program(TABLEPREVIEW_PATH, still).status, 0);
            const decoded_png png = decode_png(dir.file("still.png"));
            ASSERT_TRUE(png.ok);
            const std::vector<uint8_t> shown(decoded.begin() + static_cast<long>(size) * (frame - 1),
                                             decoded.begin() + static_cast<long>(size) * frame);
            least = std::min(least, psnr(shown, png.rgb, false));
            least_luma = std::min(least_luma, psnr(shown, png.rgb, true));
        }
        EXPECT_GE(least_luma, 40) << c.what << ": the least PSNR of the frames' luma, dB";
        EXPECT_GE(least, c.least) << c.what << ": the least PSNR of the frames' colours, dB";
    }
    // Stopped while it saves: the bar has moved, nothing is saved; Save
    // pressed again while it saves starts again, and Stop ends that.
    for (const int saves : {1, 2}) {
        scratch_directory saved;
        page_session session{browser, ""};
        session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
        session.open(file_url(dir.file("view.html")));
        session.eval("probe.idle().then(() => ($('save-kind').focus(), 0))");
        session.keys({"End"});
        make_changes(session, {{"save-frames", "5000"}, {"save-file", "", {"Enter"}}});
        for (int again = 1; again < saves; ++again) {
            session.eval("probe.until(() => ui.saveProgress.value > 0.01).then(() => 0)");
            session.keys({"Enter"});
        }
        session.eval("probe.until(() => ui.saveProgress.value > 0.01).then(() => ($('save-stop').focus(), 0))");
        session.keys({"Space"});
        session.add("{\"wait\": 500}");
        session.eval("[ui.message.textContent, saveWorker.busy(), document.activeElement.id].join('|')");
        const std::vector<std::string> stopped = session.run();
        ASSERT_FALSE(stopped.empty());
        EXPECT_EQ(stopped.back(), "Saving stopped; nothing saved|false|save-stop") << saves << " saves";
        EXPECT_TRUE(saved.names().empty()) << saves << " saves";
    }
}


// A page written again at the same path from other statements or another
// table (of the same name) is another page: it starts from what it was
// written with, and an edit kept for the page before does not come back in
// it; written again as it was, the edit comes back.
TEST(ScenesInBrowser, APageWrittenAgainStartsFromItsOwnContents) {
    REQUIRE_PAGE(browser);
    scratch_directory dir;
    ASSERT_EQ(run_program(HURRICANEGEN_PATH, {dir.file("storm.tab")}).status, 0);
    ASSERT_EQ(run_program(SMOKEGEN_PATH, {dir.file("smoke.tab")}).status, 0);
    // Each page is written from t.tab (a copy of the named table) or its statements.
    const auto write_page = [&](const std::string& made_of, const std::string& page) {
        if (made_of.size() > 4 && made_of.substr(made_of.size() - 4) == ".tab") {
            std::filesystem::copy_file(dir.file(made_of), dir.file("t.tab"), std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(run_program(TABLEPREVIEW_PATH, {dir.file("t.tab"), page}).status, 0);
        } else {
            ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", made_of, page}).status, 0);
        }
    };
    const auto table_of = [&](const std::string& made_of) {
        if (made_of.size() > 4 && made_of.substr(made_of.size() - 4) == ".tab") return fnv1a(read_file_bytes(dir.file(made_of)));
        EXPECT_EQ(run_program(TABLEGEN_PATH, {"-e", made_of, dir.file("made.tab")}).status, 0);
        return fnv1a(read_file_bytes(dir.file("made.tab")));
    };
    const struct {
        const char* what;
        std::string first, second;  // statements or a table the page is written from, before and after
        bool statements;            // the edit: statements typed (else a step of the chain added)
        bool kept;                  // the edit comes back in the page written again
    } cases[] = {
        {"other statements", "dx = 1", "dy = 2", true, false},
        {"another table of the same name", "storm.tab", "smoke.tab", false, false},
        {"the same statements", "dx = 1", "dx = 1", true, true},
        {"the same table", "storm.tab", "storm.tab", false, true},
    };
    const std::string page = dir.file("studio.html");
    const std::string shown = "new Promise((r) => setTimeout(r, 500)).then(probe.idle).then(() => [probe.tableHash(), "
                              "ui.statements.value.trim(), $('steps').children.length].join('|'))";
    for (const auto& c : cases) {
        write_page(c.first, dir.file("first.html"));
        write_page(c.second, dir.file("second.html"));
        page_session session{browser, ""};
        session.add("{\"copy\": [" + json_quoted(dir.file("first.html")) + ", " + json_quoted(page) + "]}");
        session.open(file_url(page));
        session.eval("probe.idle().then(() => 0)");
        // One value either way: the focus given.
        session.eval(c.statements ? "(ui.statements.focus(), ui.statements.select(), 0)" : "($('add-step').focus(), 0)");
        if (c.statements) session.type("rot = 0.03", 0);
        else session.keys({"Enter"});
        session.eval(shown);
        session.add("{\"copy\": [" + json_quoted(dir.file("second.html")) + ", " + json_quoted(page) + "]}");
        session.add("{\"open\": " + json_quoted(file_url(page)) + "}");
        session.inject();
        session.eval(shown);
        const std::vector<std::string> values = session.run();
        ASSERT_EQ(values.size(), 4u) << c.what;
        const std::vector<std::string> edited = split(values[2]), again = split(values[3]);
        ASSERT_EQ(edited.size(), 3u) << c.what;
        ASSERT_EQ(again.size(), 3u) << c.what;
        EXPECT_NE(edited[0], table_of(c.first)) << c.what << ": the edit made another table";
        if (c.kept) {
            EXPECT_EQ(again, edited) << c.what;
        } else {
            EXPECT_EQ(again[0], table_of(c.second)) << c.what;
            EXPECT_EQ(again[1], c.statements ? c.second : "") << c.what;
            EXPECT_EQ(again[2], "0") << c.what;
        }
    }
}

}  // namespace
