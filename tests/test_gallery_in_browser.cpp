// The gallery (docs/gallery/): each scene opened in a page by the link the
// gallery's README gives, the files it asks for chosen in their controls,
// in headless chromium. The page's table is the table the scene's script
// (NAME.sh) makes, run by the shell; the script is the page's own, and its
// tablepreview line makes the scene's animation, NAME.webp, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser_support.hpp"
#include "run_program.hpp"

namespace {

const std::string GALLERY = std::string(EFFECTS_DIRECTORY) + "/../docs/gallery";

std::string text_of(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> fields;
    std::istringstream answer(text);
    for (std::string field; std::getline(answer, field, at);) fields.push_back(field);
    return fields;
}

// The scenes' names, from the gallery's list.
std::vector<std::string> scene_names() {
    std::vector<std::string> names;
    for (const std::string& line : split(text_of(GALLERY + "/scenes.txt"), '\n')) {
        if (!line.empty() && line[0] != '#') names.push_back(line.substr(0, line.find('|')));
    }
    return names;
}

// The fragment of the README's link to the scene, after "studio.html#".
std::string link_of(const std::string& name) {
    for (const std::string& line : split(text_of(GALLERY + "/README.md"), '\n')) {
        const std::string mark = "](studio.html#";
        const size_t at = line.find(mark);
        if (at == std::string::npos || line.find("[Open " + name + " in the page]") == std::string::npos) continue;
        return line.substr(at + mark.size(), line.find(')', at) - at - mark.size());
    }
    return "";
}

// The script's lines without its comments.
std::string script_lines(const std::string& text) {
    std::string kept;
    for (const std::string& line : split(text, '\n')) {
        if (!line.empty() && line[0] != '#') kept += line + "\n";
    }
    return kept;
}

std::string programs_path() {
    std::string path;
    for (const std::string program : {TABLEGEN_PATH, TABLEMATH_PATH, SPACEGEN_PATH, SMOKEGEN_PATH, HURRICANEGEN_PATH,
                                      TABLECONVERT_PATH, TABLEPREVIEW_PATH}) {
        path += std::filesystem::path(program).parent_path().string() + ":";
    }
    return path + std::getenv("PATH");
}

}  // namespace

// Every scene of the gallery, opened by its link in a fresh profile: what
// it asks for chosen (footage.tab as the source, a mask's picture), the
// frames of Save set to the animation's 32; the scene shown is the scene's
// file, the page's script and tablepreview line are NAME.sh, the script
// run by the shell makes the page's table, and its animation is NAME.webp.
TEST(GalleryInBrowser, EachScenesTableIsItsScripts) {
    REQUIRE_PAGE(browser);
    const std::vector<std::string> names = scene_names();
    ASSERT_GE(names.size(), 12u);
    const char* keep = std::getenv("TABLES_KEEP_GALLERY_SCRIPTS");  // a folder for the page's scripts
    for (const std::string& name : names) {
        scratch_directory dir;
        for (const char* file : {"disc.png", "landscape.png", "footage.tab"}) {
            std::filesystem::copy_file(GALLERY + "/" + file, dir.file(file));
        }
        const std::string page = dir.file("studio.html");
        ASSERT_EQ(run_program(TABLEGEN_PATH, {"-e", "rot = 0.05; zoom = 1.03", page}).status, 0);
        const std::string scene = text_of(GALLERY + "/" + name + ".json"), link = link_of(name);
        ASSERT_NE(link, "") << name << ": no link in the gallery's README";
        page_session session{browser, ""};
        session.open(file_url(page, link));
        session.eval("probe.idle().then(() => 0)");
        if (scene.find("\"kind\": \"file\"") != std::string::npos) {
            session.add("{\"files\": [" + json_quoted(dir.file("footage.tab")) + "], \"into\": \"#source-file\"}");
            session.eval("new Promise((r) => setTimeout(r, 300)).then(probe.idle).then(() => 0)");
        }
        for (const char* picture : {"disc.png", "landscape.png"}) {
            if (scene.find(std::string("\"name\": \"") + picture + "\"") == std::string::npos) continue;
            session.add("{\"files\": [" + json_quoted(dir.file(picture)) + "], \"into\": \"#steps > li .picture\"}");
            session.eval("probe.until(() => stepItems()[0].picture !== null).then(() => 0)");
        }
        // The animation saved as WebP, 32 frames of it.
        session.eval("($('save-kind').focus(), 0)");
        session.keys(std::vector<std::string>(8, "ArrowDown"));
        session.eval("($('save-frames').focus(), 0)");
        session.keys({"Ctrl+a", "3", "2", "Tab"});
        session.eval("new Promise((r) => setTimeout(r, 450)).then(probe.idle).then(() => [probe.tableHash(), "
                     "sourceCommand() + ' &&\\n' + $('preview-command').textContent, state.shown.name, "
                     "String(JSON.stringify(currentScene()) === JSON.stringify(sceneOf(" + scene + "))), "
                     "[...document.querySelectorAll('[aria-invalid=\"true\"]')].length, $('chain-lines').textContent].join('|'))");
        std::vector<std::string> values = session.run();
        ASSERT_FALSE(values.empty()) << name;
        const std::vector<std::string> shown = split(values.back(), '|');
        ASSERT_EQ(shown.size(), 5u + (shown.size() > 5 ? 1u : 0u)) << name << ": " << values.back();
        EXPECT_EQ(shown[3], "true") << name << ": the link opens the scene of " << name << ".json";
        EXPECT_EQ(shown[4], "0") << name << ": " << (shown.size() > 5 ? shown[5] : "");
        if (keep != nullptr) std::ofstream(std::string(keep) + "/" + name + ".sh") << shown[1] << "\n";
        const std::string script = text_of(GALLERY + "/" + name + ".sh");
        EXPECT_EQ(script_lines(script), shown[1] + "\n") << name << ": the page's script";
        std::ofstream(dir.file("scene.sh")) << script;
        const std::string run = "cd '" + dir.path.string() + "' && PATH='" + programs_path() + "' sh scene.sh >/dev/null";
        ASSERT_EQ(std::system(run.c_str()), 0) << script;
        EXPECT_EQ(fnv1a(read_file_bytes(dir.file(shown[2]))), shown[0]) << name << ": the script's table";
        const std::string animation = shown[1].substr(shown[1].rfind(' ') + 1);
        EXPECT_EQ(read_file_bytes(dir.file(animation)), read_file_bytes(GALLERY + "/" + name + ".webp"))
            << name << ": its animation, " << animation;
    }
}
