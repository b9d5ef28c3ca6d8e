// tablegen's option rows in a shell: what bash's completion, made from
// the rows, offers for each value and for the output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "completion_scripts.hpp"
#include "tablegen_options.hpp"

namespace {

// What bash's completion function offers for the words, the last one
// being completed, in a folder of a few files.
std::string completed(const std::vector<std::string>& words) {
    // The process id keeps test processes running at once apart; calls within one process share
    // this name, so each must remove the folder before it returns.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tablegen-completion-" + std::to_string(getpid()));
    // One call makes both the folder and a subfolder, which stands among the offers as a way to
    // files deeper down.
    std::filesystem::create_directories(folder / "effects");
    // The upper-case ending shows that case is ignored, and notes.txt and t.tab are neither
    // effects nor pictures, so only the output may offer them.
    for (const char* name : {"whirl.eff", "old.EFF", "photo.jpg", "start.png", "t.tab", "notes.txt"}) {
        std::ofstream(folder / name) << "x";
    }
    // Beside the folder, not in it, or the script itself would be offered as an output.
    const std::filesystem::path script = folder.string() + ".bash";
    std::ofstream(script) << bash_completion(tablegen_options());
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    // Bash sets these variables itself at a Tab; here they are set by hand, the index being that
    // of the last word: 2 for tablegen, -f and an empty word. Sorting makes the order of the
    // offers predictable.
    const std::string command = "cd '" + folder.string() + "' && bash --norc -c 'source " + script.string() +
                                "; COMP_WORDS=(" + array + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                "; _tablegen; printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(script);
    std::string offered;
    // With nothing to offer printf still prints one line feed, which becomes a blank and is
    // trimmed, leaving an empty string.
    for (char c : output) offered += c == '\n' ? ' ' : c;
    while (!offered.empty() && offered.back() == ' ') offered.pop_back();
    return offered;
}

TEST(TablegenOptionRows, BashOffersEffectFilesPicturesAndTheRulesWords) {
    // A value glued to its long option is offered bare, without the option; a long name ends in
    // "=" when it takes a value, so --picture= but --page.
    const struct {
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {{"tablegen", "-f", ""}, "effects old.EFF whirl.eff"},
        {{"tablegen", "--effect-file="}, "effects old.EFF whirl.eff"},
        {{"tablegen", "-i", ""}, "effects photo.jpg start.png"},
        {{"tablegen", "-w", ""}, "clamp self wrap zero"},
        {{"tablegen", "--rounding="}, "dither nearest"},
        {{"tablegen", "-s", ""}, ""},
        {{"tablegen", "-e", ""}, ""},
        {{"tablegen", "--e"}, "--edges= --effect-file="},
        {{"tablegen", "--p"}, "--page --picture="},
        {{"tablegen", "-f", "whirl.eff", ""}, "effects notes.txt old.EFF photo.jpg start.png t.tab whirl.eff"},
    };
    for (const auto& c : cases) {
        // Brackets keep an empty last word visible in a failure: [tablegen][-f][].
        std::string what;
        for (const std::string& word : c.words) what += "[" + word + "]";
        EXPECT_EQ(completed(c.words), c.offered) << what;
    }
}

}  // namespace
