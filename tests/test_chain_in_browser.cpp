// The page's chain of operations used as a person uses it, in Debian's
// headless chromium: steps added, set, reordered and removed from the
// keyboard, mask pictures chosen in their file inputs; each operation's
// table against tablemath's, the chain's script run by the shell, the
// tablepreview line against the animation the page saves, the period
// against tablemath period, refusals on their controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "image_decoding.hpp"
#include "run_program.hpp"

namespace {

// An effect page made from an effect file, and mask pictures, in a folder:
// one of the grid's shape, one wider, of odd sizes so that the bands of a
// picture fitted inside the grid are uneven.
struct chain_page {
    scratch_directory dir;
    std::string page = dir.file("whirl.html");
    chain_page() {
        const std::string statements = "rot = 0.04; zoom = 1.02\n";
        write_file_bytes(dir.file("whirl.eff"), std::vector<uint8_t>(statements.begin(), statements.end()));
        const std::string write = "cd '" + dir.path.string() + "' && " + TABLEGEN_PATH + " -f whirl.eff whirl.html >/dev/null";
        EXPECT_EQ(std::system(write.c_str()), 0);
        std::filesystem::copy_file(std::string(EFFECTS_DIRECTORY) + "/../docs/landscape.png", dir.file("land.png"));
        const int width = 411, height = 97;
        std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (size_t at = 0; at < grey.size(); ++at) {
            const int x = static_cast<int>(at % static_cast<size_t>(width)), y = static_cast<int>(at / static_cast<size_t>(width));
            grey[at] = x < width / 6 && y < height / 3 ? 255 : static_cast<uint8_t>(x * 180 / width + y * 60 / height);
        }
        EXPECT_TRUE(write_grey_png(dir.file("wide.png"), width, height, grey));
    }
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream answer(text);
    for (std::string field; std::getline(answer, field, '|');) fields.push_back(field);
    return fields;
}

// The folders of the suite's programs, for a script that names them bare.
std::string programs_path() {
    std::string path;
    for (const std::string program : {TABLEGEN_PATH, TABLEMATH_PATH, SPACEGEN_PATH, SMOKEGEN_PATH, HURRICANEGEN_PATH,
                                      TABLECONVERT_PATH, TABLEPREVIEW_PATH}) {
        path += std::filesystem::path(program).parent_path().string() + ":";
    }
    return path + std::getenv("PATH");
}

// Runs a script the page gave by the shell in the folder, the suite's
// programs on the path; its status.
int run_script_in(const std::string& folder, const std::string& script) {
    const std::string file = folder + "/chain.sh";
    std::ofstream(file) << script << "\n";
    const std::string command = "cd '" + folder + "' && PATH='" + programs_path() + "' sh chain.sh >/dev/null";
    return std::system(command.c_str());
}

// One change made from the keyboard in step N (from 1): the control of
// that class focused, then a text typed over what it holds, keys pressed,
// or a file chosen in it.
struct step_change {
    int step;
    std::string control;
    std::string typed = "";
    std::vector<std::string> keys = {};
    std::string file = "";
};

const std::vector<std::string> OPERATIONS = {"then", "repeat", "invert", "mirror", "shift", "scale", "blend", "mask"};
const std::vector<std::string> OTHERS = {"identity", "flip-x", "flip-y", "flip-xy", "fold-x", "fold-y",
                                         "fold-xy", "statements", "spacegen", "smokegen", "hurricanegen"};

// The arrows that move a choice from one of its words to another.
std::vector<std::string> arrows(const std::vector<std::string>& words, const std::string& from, const std::string& to) {
    const auto at = [&](const std::string& word) { return std::find(words.begin(), words.end(), word) - words.begin(); };
    const long moves = at(to) - at(from);
    return std::vector<std::string>(static_cast<size_t>(std::abs(moves)), moves > 0 ? "ArrowDown" : "ArrowUp");
}

// Step 0 is the chain's own: its control by its id.
std::string step_selector(int step, const std::string& control) {
    return step == 0 ? "#" + control : "#steps > li:nth-child(" + std::to_string(step) + ") ." + control;
}

void make_step_changes(page_session& session, const std::vector<step_change>& changes) {
    for (const step_change& change : changes) {
        const std::string selector = step_selector(change.step, change.control);
        if (!change.file.empty()) {
            session.add("{\"files\": [" + json_quoted(change.file) + "], \"into\": " + json_quoted(selector) + "}");
            session.eval("probe.until(() => document.querySelector(" + json_quoted(selector) +
                         ").closest('li').picture !== null).then(() => 0)");
            continue;
        }
        session.eval("(document.querySelector(" + json_quoted(selector) + ").focus(), 0)");
        if (!change.typed.empty()) {
            session.keys({"Ctrl+a"});
            session.type(change.typed, 0);
        }
        if (!change.keys.empty()) session.keys(change.keys);
    }
}

// Adds a step from the keyboard (Enter on the button) and chooses its
// operation from the one a new step has (mirror).
void add_step(page_session& session, const std::string& operation) {
    session.eval("($('add-step').focus(), 0)");
    session.keys({"Enter"});
    session.keys(arrows(OPERATIONS, "mirror", operation));
}

// What the page shows once it is idle: the table's hash, the script, the
// chain's lines, the controls marked invalid (by id or class), the
// refusal announced, the table's name, the period and the tablepreview
// line.
const char* const SHOWN =
    "new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [probe.tableHash(), sourceCommand(), "
    "$('chain-lines').textContent, [...document.querySelectorAll('[aria-invalid=\"true\"]')].map((e) => e.id || "
    "e.className).join(' '), $('chain-alert').textContent, state.shown.name, $('period').textContent, "
    "$('preview-command').textContent].join('|'))";

struct chain_case {
    const char* what;
    std::vector<std::string> operations;  // the steps added, in order
    std::vector<step_change> changes;
    std::vector<std::string> lines;  // the script's tablemath lines, each's words but the names of tables
    const char* refused;             // the class of the control refused (its alert's start), or ""
};

// The tablemath words of a script line, its tables' names left out: the
// program, its switches, the operation and its words.
std::string words_of_line(const std::string& line) {
    std::istringstream words(line);
    std::string kept;
    for (std::string word; words >> word;) {
        if (word == "&&" || word.find(".tab") != std::string::npos) continue;
        kept += (kept.empty() ? "" : " ") + word;
    }
    return kept;
}

}  // namespace

// Each operation set through its controls from the keyboard: the page's
// table is the table the chain's script makes, run by the shell beside the
// page (a line per program, tablemath's for each step, the second tables'
// own lines first), so tablemath's bytes; the period shown is tablemath
// period's lines. A word tablemath refuses marks its control, is announced
// in tablemath's words with its step, and the last good table runs on.
TEST(ChainInBrowser, EachOperationThroughItsControls) {
    REQUIRE_PAGE(browser);
    chain_page f;
    const std::string land = f.dir.file("land.png"), wide = f.dir.file("wide.png");
    const chain_case cases[] = {
        {"mirror", {"mirror"}, {{1, "axis", "", {"ArrowDown", "ArrowDown"}}}, {"tablemath mirror xy"}, ""},
        {"then a fold", {"then"}, {}, {"tablemath -o then fold-x"}, ""},
        {"then the identity", {"then"}, {{1, "other", "", arrows(OTHERS, "fold-x", "identity")}},
         {"tablemath -o then identity"}, ""},
        {"repeat", {"repeat"}, {{1, "times", "7"}}, {"tablemath repeat 7"}, ""},
        {"invert, clamped", {"invert"}, {{0, "chain-edges", "", {"ArrowDown"}}}, {"tablemath -w clamp invert"}, ""},
        {"shift", {"shift"}, {{1, "columns", "-25"}, {1, "rows", "+9"}}, {"tablemath shift -25 +9"}, ""},
        {"scale", {"scale"}, {{1, "factor", "-0.75"}}, {"tablemath scale -0.75"}, ""},
        {"blend with statements", {"blend"},
         {{1, "share", "62.5"}, {1, "other", "", arrows(OTHERS, "fold-x", "statements")}, {1, "other-text", "dx = 3"}},
         {"tablegen -e 'dx = 3' -w wrap -r nearest -s 1", "tablemath blend 62.5"}, ""},
        {"blend with a generator", {"blend"}, {{1, "other", "", arrows(OTHERS, "fold-x", "smokegen")}},
         {"smokegen 100 70", "tablemath blend 50"}, ""},
        {"mask", {"mask"}, {{1, "picture", "", {}, land}, {1, "other", "", arrows(OTHERS, "fold-x", "hurricanegen")}},
         {"hurricanegen -sy -c106:92 100 70", "tablemath mask land.png"}, ""},
        {"mask, soft, in file order", {"mask"},
         {{1, "picture", "", {}, land}, {1, "soft", "", {"Space"}}, {1, "seed", "4242"}, {1, "file-order", "", {"Space"}}},
         {"tablemath -s 4242 -t mask land.png fold-x"}, ""},
        // A picture of another shape: covering the grid by default, or
        // fitting inside it, chosen before the picture or after (read again).
        {"mask of a wide picture", {"mask"}, {{1, "picture", "", {}, wide}}, {"tablemath mask wide.png fold-x"}, ""},
        {"mask of a wide picture, fitted first", {"mask"},
         {{1, "fitting", "", {"ArrowDown"}}, {1, "picture", "", {}, wide}}, {"tablemath -g fit mask wide.png fold-x"}, ""},
        {"mask of a wide picture, then fitted, in file order", {"mask"},
         {{1, "picture", "", {}, wide}, {1, "file-order", "", {"Space"}}, {1, "fitting", "", {"ArrowDown"}}},
         {"tablemath -t -g fit mask wide.png fold-x"}, ""},
        {"three steps", {"shift", "then", "scale"},
         {{1, "columns", "40"}, {2, "other", "", arrows(OTHERS, "fold-x", "fold-xy")}, {3, "factor", "0.5"}},
         {"tablemath shift 40 0", "tablemath -o then fold-xy", "tablemath scale 0.5"}, ""},
        {"a count too large", {"repeat"}, {{1, "times", "10001"}}, {}, "times"},
        {"rows past the grid", {"shift"}, {{1, "rows", "204"}}, {}, "rows"},
        {"a factor with an exponent", {"scale"}, {{1, "factor", "1e1"}}, {}, "factor"},
        {"a share above all", {"blend"}, {{1, "share", "101"}}, {}, "share"},
        {"a seed that is no number", {"mask"}, {{1, "picture", "", {}, land}, {1, "soft", "", {"Space"}}, {1, "seed", "x9"}},
         {}, "seed"},
        {"an edge rule of a link", {"invert"}, {{0, "chain-edges", "", {}}}, {}, "chain-edges"},
        {"a mask without its picture", {"mask"}, {}, {}, "picture"},
        {"second statements refused", {"then"},
         {{1, "other", "", arrows(OTHERS, "fold-x", "statements")}, {1, "other-text", "zoom = = 2"}}, {}, "other-text"},
    };
    for (const auto& c : cases) {
        page_session session{browser, ""};
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => probe.tableHash())");
        for (const std::string& operation : c.operations) add_step(session, operation);
        std::vector<step_change> changes = c.changes;
        const bool refused = *c.refused != '\0';
        // A refusal comes from the last change: what ran just before it runs on.
        const std::vector<step_change> last = refused && !changes.empty() ? std::vector<step_change>{changes.back()}
                                                                          : std::vector<step_change>{};
        if (!last.empty()) changes.pop_back();
        make_step_changes(session, changes);
        if (refused) session.eval(SHOWN);
        if (std::string(c.refused) == "chain-edges") {
            // A word the page does not offer, as a link or a scene file may bring it.
            session.eval("(setChoice(ui_chain.edges, 'bounce'), edited(0), 0)");
        } else {
            make_step_changes(session, last);
        }
        session.eval(SHOWN);
        const std::vector<std::string> values = session.run();
        ASSERT_GE(values.size(), 2u) << c.what;
        const std::vector<std::string> shown = split(values.back());
        ASSERT_EQ(shown.size(), 8u) << c.what << ": " << values.back();
        if (refused) {
            std::vector<std::string> before;
            for (size_t i = values.size() - 1; i-- > 0 && before.size() != 8;) before = split(values[i]);
            ASSERT_EQ(before.size(), 8u) << c.what;
            EXPECT_EQ(shown[0], before[0]) << c.what << ": the last good table runs on";
            EXPECT_EQ(shown[1], before[1]) << c.what << ": and its script";
            EXPECT_EQ(shown[3], c.refused) << c.what << ": the control marked";
            EXPECT_EQ(shown[2].rfind("*** Step 1 (" + c.operations[0] + "): ", 0), 0u) << c.what << ": " << shown[2];
            EXPECT_EQ(shown[4], "Refused: " + shown[2].substr(4, shown[2].find('\n') - 4)) << c.what;
            continue;
        }
        EXPECT_EQ(shown[3], "") << c.what << ": nothing marked";
        EXPECT_EQ(shown[2], "") << c.what;
        // The script: tablegen's line for the page's effect file, each second
        // table's line, then tablemath's for each step.
        std::vector<std::string> lines;
        std::istringstream script(shown[1]);
        for (std::string line; std::getline(script, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.lines.size() + 1) << shown[1];
        EXPECT_EQ(lines[0].rfind("tablegen -f whirl.eff -w wrap -r nearest -s 1 whirl-", 0), 0u) << lines[0];
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(words_of_line(lines[i + 1]), c.lines[i]) << shown[1];
        ASSERT_EQ(run_script_in(f.dir.path.string(), shown[1]), 0) << shown[1];
        EXPECT_EQ(fnv1a(read_file_bytes(f.dir.file(shown[5]))), shown[0]) << c.what << ": " << shown[1];
        const program_run period = run_program(TABLEMATH_PATH, {"period", f.dir.file(shown[5])});
        EXPECT_EQ(replaced(period.output, f.dir.file(shown[5]), shown[5]), shown[6]) << c.what;
        EXPECT_EQ(shown[7], "tablepreview -f100 -z2 -r25 " + shown[5] + " " + shown[5].substr(0, shown[5].size() - 4) + ".webp")
            << c.what;
        for (const std::string& name : f.dir.names()) {
            if (name.find('-') != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".tab") {
                std::remove(f.dir.file(name).c_str());
            }
        }
    }
}

// Steps are moved and removed with their buttons from the keyboard: the
// focus stays with the step moved (on its other button once it reaches an
// end) and goes to the next step when one is removed; the script follows
// the order shown, and run by the shell it makes the page's table.
TEST(ChainInBrowser, StepsAreReorderedAndRemovedFromTheKeyboard) {
    REQUIRE_PAGE(browser);
    chain_page f;
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => 0)");
    add_step(session, "shift");
    add_step(session, "mirror");
    add_step(session, "scale");
    make_step_changes(session, {{1, "columns", "30"}, {3, "factor", "3"}});
    const std::string order =
        "new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [[...document.querySelectorAll('#steps "
        ".operation')].map((e) => e.value).join(' '), document.activeElement.className + ' ' + "
        "[...$('steps').children].indexOf(document.activeElement.closest('li')), document.activeElement.getAttribute("
        "'aria-label') || '', probe.tableHash(), sourceCommand(), state.shown.name].join('|'))";
    session.eval(order);
    session.eval("(document.querySelector('" + step_selector(3, "up") + "').focus(), 0)");
    session.keys({"Enter"});
    session.eval(order);
    session.keys({"Space"});
    session.eval(order);
    session.eval("(document.querySelector('" + step_selector(2, "remove") + "').focus(), 0)");
    session.keys({"Enter"});
    session.eval(order);
    std::vector<std::string> values = session.run();
    values.erase(std::remove(values.begin(), values.end(), "0"), values.end());
    ASSERT_EQ(values.size(), 4u);
    const std::vector<std::vector<std::string>> wanted = {
        {"shift mirror scale", "scale 2"},
        {"shift scale mirror", "up 1", "Move step 2 up"},
        {"scale shift mirror", "down 0", "Move step 1 down"},
        {"scale mirror", "operation 1", "Step 2: the operation"},
    };
    for (size_t i = 0; i < values.size(); ++i) {
        const std::vector<std::string> shown = split(values[i]);
        ASSERT_EQ(shown.size(), 6u) << values[i];
        EXPECT_EQ(shown[0], wanted[i][0]) << i;
        if (i > 0) {
            EXPECT_EQ(shown[1] + "|" + shown[2], wanted[i][1] + "|" + wanted[i][2]) << i;
        }
        std::string operations;
        std::istringstream script(shown[4]);
        for (std::string line; std::getline(script, line);) {
            if (line.rfind("tablemath ", 0) == 0) operations += (operations.empty() ? "" : " ") + line.substr(10, line.find(' ', 10) - 10);
        }
        EXPECT_EQ(operations, wanted[i][0]) << shown[4];
        ASSERT_EQ(run_script_in(f.dir.path.string(), shown[4]), 0) << shown[4];
        EXPECT_EQ(fnv1a(read_file_bytes(f.dir.file(shown[5]))), shown[3]) << shown[4];
    }
}

// The tablepreview line shown makes the animation the page saves: run by
// the shell after the script, its WebP is the page's, byte for byte,
// burning and from a start picture in its colours with row 0 at the top.
TEST(ChainInBrowser, TheTablepreviewLineMakesTheAnimationSaved) {
    REQUIRE_PAGE(browser);
    chain_page f;
    // A picture called "-", which -i- would read from standard input.
    std::filesystem::copy_file(f.dir.file("land.png"), f.dir.file("-"));
    const struct {
        const char* what;
        const char* picture;  // "": burning
        const char* switch_word;
    } cases[] = {{"burning", "", ""},
                 {"from a picture in colour, row 0 at the top", "land.png", "-iland.png -c -t "},
                 {"from a picture called -", "-", "-i./- -c -t "}};
    for (const auto& c : cases) {
        scratch_directory saved;
        page_session session{browser, ""};
        session.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
        session.open(file_url(f.page));
        session.eval("probe.idle().then(() => 0)");
        add_step(session, "then");
        if (*c.picture != '\0') {
            session.add("{\"files\": [" + json_quoted(f.dir.file(c.picture)) + "], \"into\": \"#file\"}");
            session.eval("probe.settled().then(() => ($('colour').focus(), 0))");
            session.keys({"Space"});
            session.eval("($('top').focus(), 0)");
            session.keys({"Space"});
        }
        session.eval("($('save-kind').focus(), 0)");
        session.keys(std::vector<std::string>(8, "ArrowDown"));
        session.eval("($('save-frames').focus(), 0)");
        session.keys({"Ctrl+a", "1", "2", "Tab"});
        session.eval("new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => ($('save-file').focus(), 0))");
        session.keys({"Enter"});
        session.eval("probe.until(() => /^Saved /.test(ui.message.textContent)).then(() => new Promise((r) => "
                     "setTimeout(r, 500))).then(() => [sourceCommand(), $('preview-command').textContent, "
                     "ui.message.textContent].join('|'))");
        const std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << c.what;
        const std::vector<std::string> shown = split(values.back());
        ASSERT_EQ(shown.size(), 3u) << values.back();
        const std::string line = shown[1];
        EXPECT_NE(line.find("tablepreview -f12 -z2 -r25 "), std::string::npos) << line;
        if (*c.picture != '\0') {
            EXPECT_NE(line.find(c.switch_word), std::string::npos) << line;
        }
        EXPECT_EQ(line.find(" -i") != std::string::npos, *c.picture != '\0') << line;
        ASSERT_EQ(saved.names().size(), 1u) << c.what << ": " << shown[2];
        ASSERT_EQ(run_script_in(f.dir.path.string(), shown[0] + " &&\n" + line), 0) << line;
        const std::string made = line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(saved.names()[0], made) << c.what;
        EXPECT_EQ(read_file_bytes(saved.file(saved.names()[0])), read_file_bytes(f.dir.file(made))) << c.what;
    }
}

// A chain is part of the scene: a reload brings it back from the storage,
// the address opens it in a fresh profile, where a mask's picture must be
// chosen again (the page says which, marks the control and the source's
// table runs meanwhile); the scene's file carries the mask, and dropped in
// a fresh profile it makes the same table at once.
TEST(ChainInBrowser, AChainComesBackFromTheAddressTheStorageAndItsFile) {
    REQUIRE_PAGE(browser);
    chain_page f;
    scratch_directory saved;
    page_session first{browser, ""};
    first.add("{\"downloads\": " + json_quoted(saved.path.string()) + "}");
    first.open(file_url(f.page));
    first.eval("probe.idle().then(() => 0)");
    add_step(first, "mask");
    add_step(first, "blend");
    make_step_changes(first, {{1, "picture", "", {}, f.dir.file("land.png")}, {1, "other", "", arrows(OTHERS, "fold-x", "flip-y")},
                              {2, "share", "25"}});
    first.eval(std::string(SHOWN) + ".then((s) => s + '|' + location.href)");
    first.eval("($('save-scene').focus(), 0)");
    first.keys({"Enter"});
    first.add("{\"reload\": true}");
    first.inject();
    first.eval(SHOWN);
    first.add("{\"wait\": 300}");
    std::vector<std::string> values = first.run();
    ASSERT_GE(values.size(), 3u);
    const std::vector<std::string> made = split(values[values.size() - 3]), reloaded = split(values.back());
    ASSERT_EQ(made.size(), 9u) << values[values.size() - 3];
    EXPECT_EQ(made[3], "") << "nothing refused";
    // After a reload the page asks for the mask's picture again, as for a
    // start picture: it keeps no picture.
    ASSERT_EQ(reloaded.size(), 8u);
    EXPECT_EQ(reloaded[3], "picture") << "after a reload";
    EXPECT_EQ(reloaded[5].rfind("whirl-", 0), 0u) << "after a reload, the source's table runs meanwhile";
    ASSERT_EQ(saved.names().size(), 1u);
    // The address in a fresh profile: the mask's picture is asked for.
    page_session linked{browser, ""};
    linked.open(made[8]);
    linked.eval(SHOWN);
    linked.add("{\"files\": [" + json_quoted(f.dir.file("land.png")) + "], \"into\": \"" + step_selector(1, "picture") + "\"}");
    linked.eval(SHOWN);
    values = linked.run();
    ASSERT_EQ(values.size(), 2u);
    const std::vector<std::string> asked = split(values[0]), chosen = split(values[1]);
    ASSERT_EQ(asked.size(), 8u);
    EXPECT_EQ(asked[2].rfind("*** Step 1 (mask): This scene's mask of step 1 is land.png (FNV-1a ", 0), 0u) << asked[2];
    EXPECT_EQ(asked[3], "picture");
    EXPECT_EQ(asked[5].rfind("whirl-", 0), 0u) << "the source's table runs meanwhile";
    ASSERT_EQ(chosen.size(), 8u);
    EXPECT_EQ(chosen[0] + chosen[1], made[0] + made[1]) << "once the picture is chosen";
    // The scene's file, dropped in another fresh profile.
    page_session dropped{browser, ""};
    dropped.open(file_url(f.page));
    dropped.eval("probe.idle().then(() => 0)");
    dropped.add("{\"drop\": [" + json_quoted(saved.file(saved.names()[0])) + "], \"on\": \"#screen\"}");
    dropped.eval(SHOWN);
    values = dropped.run();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(split(values[1]).at(0), made[0]) << "the scene's file carries its mask";
    ASSERT_EQ(run_script_in(f.dir.path.string(), made[1]), 0) << made[1];
    EXPECT_EQ(fnv1a(read_file_bytes(f.dir.file(made[5]))), made[0]) << made[1];
}

// What assistive technology is told of the chain's controls, from the
// browser's accessibility tree, with a step of every operation: every
// control and live region has a name, each step is a group named by its
// number and operation, and a refusal marks its control invalid.
TEST(ChainInBrowser, TheChainsControlsHaveNames) {
    REQUIRE_PAGE(browser);
    chain_page f;
    page_session session{browser, ""};
    session.open(file_url(f.page));
    session.eval("probe.idle().then(() => 0)");
    const std::vector<std::string> operations = {"then", "repeat", "invert", "mirror", "shift", "scale", "blend", "mask"};
    for (const std::string& operation : operations) add_step(session, operation);
    make_step_changes(session, {{7, "other", "", arrows(OTHERS, "fold-x", "statements")}, {2, "times", "0"}});
    session.eval("new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => 0)");
    session.add("{\"ax\": true}");
    const std::vector<std::string> lines = drive_browser(browser, session.steps + "]");
    ASSERT_FALSE(lines.empty());
    const std::string& tree = lines.back();
    for (const char* unnamed : {"[\"textbox\",\"\"", "[\"button\",\"\"", "[\"checkbox\",\"\"", "[\"combobox\",\"\"",
                                "[\"status\",\"\"", "[\"alert\",\"\"", "[\"spinbutton\",\"\""}) {
        EXPECT_EQ(tree.find(unnamed), std::string::npos) << unnamed << " in " << tree;
    }
    for (const char* name : {"[\"button\",\"Add an operation (tablemath)\",", "[\"combobox\",\"Edges of the operations\",",
                                    "[\"textbox\",\"Times\",\"true\"]", "[\"textbox\",\"Columns right\",", "[\"textbox\",\"Rows up\",",
                                    "[\"textbox\",\"Factor\",", "[\"textbox\",\"Its share, %\",", "[\"textbox\",\"Its statements\",",
                                    "[\"checkbox\",\"Soft, from seed (-s)\",", "[\"button\",\"Move step 8 up\",",
                                    "[\"button\",\"Remove step 3\",", "[\"combobox\",\"Step 5: the operation\",",
                                    "[\"alert\",\"The operations' refusals\",", "[\"status\",\"tablemath's lines\","}) {
        EXPECT_NE(tree.find(name), std::string::npos) << name << " in " << tree;
    }
}

// At 800 x 600, where the picture stands above the controls and is kept in
// view, the focused control is never under it nor below the window, from
// the first control to the last of three steps by Tab and back by
// Shift+Tab, at zoom 2 and fitting the window. The screenshots
// (TABLES_KEEP_SCREENSHOTS=FOLDER keeps them) show it.
TEST(ChainInBrowser, TheFocusIsNeverUnderThePicture) {
    REQUIRE_PAGE(browser);
    chain_page f;
    const std::string check =
        "(() => { const e = document.activeElement; if (e === document.body) return ''; "
        "const r = e.getBoundingClientRect(), covered = coveredHeight(); "
        "const inView = (ui.viewer.contains(e) || r.top >= covered - 1) && r.bottom <= innerHeight + 1 && r.height > 0 && "
        "r.left >= -1 && r.right <= innerWidth + 1; "
        "return inView ? '' : `${e.id || e.className} at ${Math.round(r.top)} under ${covered}`; })()";
    const char* keep = std::getenv("TABLES_KEEP_SCREENSHOTS");
    for (const char* zoom : {"2", "'fit'"}) {
        page_session session{browser, ""};
        session.open(file_url(f.page), 800, 600);
        session.eval("probe.idle().then(() => 0)");
        add_step(session, "mask");
        add_step(session, "blend");
        add_step(session, "shift");
        make_step_changes(session, {{2, "other", "", arrows(OTHERS, "fold-x", "statements")}});
        session.eval(std::string("probe.idle().then(() => { setZoom(") + zoom +
                     "); document.activeElement.blur(); window.scrollTo(0, 0); return 0; })");
        const int controls = 62;
        for (int i = 0; i < 2 * controls; ++i) {
            session.keys({i < controls ? "Tab" : "Shift+Tab"});
            session.eval("[document.activeElement.id || document.activeElement.className, " + check + "].join('|')");
            const bool shot = i == 36 || i == 44 || i == 50 || i == controls + 20;
            if (keep != nullptr && shot) {
                session.add("{\"shot\": " + json_quoted(std::string(keep) + "/chain-focus-" + (zoom[0] == '2' ? "2" : "fit") +
                                                          "-" + std::to_string(i) + ".png") + "}");
            }
        }
        std::vector<std::string> values = session.run();
        values.erase(std::remove(values.begin(), values.end(), "0"), values.end());
        ASSERT_EQ(values.size(), 2u * controls) << zoom;
        std::set<std::string> reached;
        for (const std::string& value : values) {
            const size_t bar = value.find('|');
            reached.insert(value.substr(0, bar));
            EXPECT_EQ(value.substr(bar + 1), "") << "zoom " << zoom << ", focus on " << value.substr(0, bar);
        }
        for (const char* name : {"add-step", "chain-edges", "operation", "picture", "soft", "share", "other", "other-text",
                                 "columns", "rows", "up", "down", "remove", "copy-preview"}) {
            EXPECT_EQ(reached.count(name), 1u) << "zoom " << zoom << ": Tab never reached " << name;
        }
    }
}
