// tablepreview's parts in memory: the table of output kinds and the texts
// that come from it, the reading of the switches and the refusals of a
// run, before anything is opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "completion_scripts.hpp"
#include "formats.hpp"
#include "flow_arguments.hpp"
#include "output_kinds.hpp"
#include "preview_run.hpp"
#include "preview_settings.hpp"

namespace {

// The words after the program's name, as getopt reads them.
struct command_line {
    std::vector<std::string> words;
    std::vector<char*> pointers;

    explicit command_line(std::vector<std::string> given) : words(std::move(given)) {
        words.insert(words.begin(), "tablepreview");
        for (std::string& word : words) pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    preview_settings read() {
        int first = 0;
        return read_preview_options(static_cast<int>(words.size()), pointers.data(), first);
    }
};

// Settings whose names are not read afterwards: they point into the words,
// which are gone.
preview_settings settings_of(std::vector<std::string> words) { return command_line(std::move(words)).read(); }

std::string kind_words(const output_kind* kind) {
    return kind == nullptr ? "none" : std::string(kind->ending) + " " + kind->word;
}

// Each word once, in the order first met.
void add_once(std::vector<std::string>& words, const std::string& word) {
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
}

// The words -k takes, from the kinds' rows: each ending once without its
// dot (a folder has none); and the formats' extensions likewise.
std::vector<std::string> kind_endings() {
    std::vector<std::string> words;
    for (const output_kind& kind : output_kinds()) {
        if (!kind.is_folder()) add_once(words, kind.ending + 1);
    }
    return words;
}

std::vector<std::string> format_extensions() {
    std::vector<std::string> words;
    for (const file_format& format : file_formats()) add_once(words, format.extension + 1);
    return words;
}

// "a, b or c", and the words sorted and blank-separated, as completed()
// gives them.
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

std::string sorted_words(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The manual page lists every kind of output, each as a tagged paragraph
// named by the row's tag, and no kind the table lacks: a new row without
// its entry, or an entry left behind by a row that went, fails here.
TEST(PreviewOutputs, TheManualPageHasAnEntryForEveryKind) {
    std::ifstream manual(std::string(TABLES_SOURCE_DIR) + "/man/tablepreview.1");
    ASSERT_TRUE(manual.good());
    std::vector<std::string> entries;
    bool in_list = false, tag_next = false;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind("The kinds of output", 0) == 0) in_list = true;
        if (in_list && line == ".PP") break;
        if (in_list && tag_next) entries.push_back(line);
        tag_next = in_list && line == ".TP";
    }
    std::vector<std::string> expected;
    for (const output_kind& kind : output_kinds()) expected.push_back(kind.manual_tag);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}

// Every row is complete, and no two rows take the same names.
TEST(PreviewOutputs, EveryRowIsWholeAndTakesNamesOfItsOwn) {
    std::set<std::string> taken;
    for (const output_kind& kind : output_kinds()) {
        const std::string what = std::string(kind.ending) + (kind.still ? " with -s" : "");
        EXPECT_TRUE(taken.insert(what).second) << what;
        EXPECT_NE(std::string(kind.usage_word), "") << what;
        EXPECT_NE(std::string(kind.word), "") << what;
        EXPECT_NE(kind.announce, nullptr) << what;
        EXPECT_NE(kind.write, nullptr) << what;
        EXPECT_TRUE(kind.is_folder() || kind.ending[0] == '.') << what << ": an extension, or / for a folder";
    }
}

// The kind comes from the name's ending in either case by the suite's
// extension rule (a leading dot starts none), and for a .png from -s.
TEST(PreviewOutputs, AKindComesFromTheEndingInEitherCase) {
    const struct {
        const char* name;
        bool still;
        const char* kind;  // ending and word, or "none"
    } cases[] = {
        {"a.gif", false, ".gif an animation"},
        {"A.GIF", true, ".gif an animation"},
        {"dir/a.WebP", false, ".webp an animation"},
        {"a.webm", false, ".webm an animation"},
        {"a.Mp4", false, ".mp4 an animation"},
        {"a.PNG", false, ".png a flow map"},
        {"a.png", true, ".png a still picture"},
        {"a.Html", false, ".html a viewer page"},
        {"frames/", false, "/ a folder of PNG frames"},
        {"a.gif/", false, "/ a folder of PNG frames"},
        {"/", true, "/ a folder of PNG frames"},
        {".gif", false, "none"},
        {"dir/.png", true, "none"},
        {"a.jpg", false, "none"},
        {"a.", false, "none"},
        {"dir.gif/a", false, "none"},
        {"a.html.txt", false, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(kind_words(output_kind_of(c.name, c.still)), c.kind) << c.name;
}

// The usage's list of outputs and the refusal of a name that chooses none
// say every row's ending, each once.
TEST(PreviewOutputs, TheTextsAboutOutputsNameEveryRow) {
    const std::string endings = ".gif, .webp, .webm, .mp4, .png or .html, or in / for a folder of PNG frames";
    EXPECT_EQ(output_usage_word(), "output.gif|.webp|.webm|.mp4|.png|.html|folder/");
    EXPECT_EQ(output_endings_words(), endings);
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"a.jpg", "*** Output file a.jpg must end in " + endings + "\n"},
        {"\x1b[2J.tga", "*** Output file \\x1b[2J.tga must end in " + endings + "\n"},
        {".gif", "*** Output file .gif is a name without an extension (a leading dot starts none)\n"},
        {"dir/.MP4", "*** Output file dir/.MP4 is a name without an extension (a leading dot starts none)\n"},
        {"dir/.jpg", "*** Output file dir/.jpg must end in " + endings + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(problem_message(unknown_output_problem(c.name)), c.line) << c.name;
    // Every extension of a row is in the list; a row added without a word
    // in it would not be.
    for (const output_kind& kind : output_kinds()) {
        EXPECT_NE(output_usage_word().find(kind.usage_word), std::string::npos) << kind.ending;
        EXPECT_NE(output_endings_words().find(kind.ending), std::string::npos) << kind.ending;
    }
}

std::string file_text(const std::string& name) {
    std::ifstream file(std::string(TABLES_SOURCE_DIR) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The README's usage is the program's, and it and the manual's synopsis
// list the outputs from the rows, and their exit statuses every ending: a
// row added or taken away shows in the documents too.
TEST(PreviewOutputs, TheDocumentsListTheOutputsOfTheRows) {
    std::string synopsis = ".IR output", endings;
    std::vector<std::string> words;
    for (const output_kind& kind : output_kinds()) {
        if (std::find(words.begin(), words.end(), kind.usage_word) != words.end()) continue;
        words.push_back(kind.usage_word);
        synopsis += std::string(words.size() == 1 ? "" : " | ") + kind.usage_word;
        endings += std::string(words.size() == 1 ? "" : ", ") + kind.ending;
    }
    const std::string readme = file_text("README.md"), manual = file_text("man/tablepreview.1");
    // The README's synopsis is the usage line of the rows, without its "Usage:  ".
    std::string usage = usage_line(tablepreview_options(), "tablepreview").substr(8);
    for (size_t at = usage.find("\n        "); at != std::string::npos; at = usage.find("\n        ", at + 1)) {
        usage.erase(at + 1, 8);
    }
    EXPECT_NE(readme.find("```\n" + usage + "OUTPUT: " + output_usage_word() + ", or - (standard output)\n```"),
              std::string::npos)
        << usage;
    EXPECT_NE(readme.find("the output name ends in none of " + endings + " ("), std::string::npos) << endings;
    EXPECT_NE(manual.find("\n" + synopsis + " | \\-\n"), std::string::npos) << synopsis;
    const size_t last = endings.rfind(", ");
    const std::string manual_endings = endings.substr(0, last) + " and" + endings.substr(last + 1);
    EXPECT_NE(manual.find("ends in none of\n\\&" + manual_endings + " ("), std::string::npos) << manual_endings;
}

// Every switch given that a kind does not use is said, in one line each,
// in the words of the kind's row.
TEST(PreviewOutputs, TheSwitchesAKindIgnoresAreSaidFromItsRow) {
    const preview_settings all = settings_of({"-f3", "-d7", "-ia.png", "-c", "-n5", "-a8", "-s", "-l", "-p"});
    ASSERT_TRUE(all.refused) << "-p and -f together: refused, but every switch is read";
    const auto lines_of = [](const char* name, const preview_settings& settings, size_t tables) {
        const output_kind* kind = output_kind_of(name, settings.still);
        return kind == nullptr ? std::string("no kind") : ignored_switch_lines(*kind, settings, tables);
    };
    const std::string still = "Switch -d does not apply to a still picture and is ignored\n"
                              "Switch -n does not apply to a still picture and is ignored\n"
                              "Switch -a does not apply to a still picture and is ignored\n"
                              "Switch -l does not apply to a still picture and is ignored\n";
    EXPECT_EQ(lines_of("a.png", all, 1), still);
    preview_settings flow = all;
    flow.still = false;
    EXPECT_EQ(lines_of("a.png", flow, 1), "Switch -f does not apply to a flow map and is ignored\n"
                                          "Switch -d does not apply to a flow map and is ignored\n"
                                          "Switch -i does not apply to a flow map and is ignored\n"
                                          "Switch -c does not apply to a flow map and is ignored\n"
                                          "Switch -l does not apply to a flow map and is ignored\n"
                                          "Switch -p does not apply to a flow map and is ignored\n");
    const std::string page = "Switch -a does not apply to a viewer page and is ignored\n"
                             "Switch -s does not apply to a viewer page and is ignored\n"
                             "Switch -l does not apply to a viewer page and is ignored\n"
                             "Switch -p does not apply to a viewer page and is ignored\n";
    EXPECT_EQ(lines_of("a.html", all, 2), page) << "a sequence's counts are used";
    EXPECT_EQ(lines_of("a.html", all, 1), "Switch -f does not apply to a viewer page and is ignored\n" + page);
    preview_settings flat = all;
    flat.flat = true;
    flat.rate = 30;  // -r is named where it was given
    EXPECT_EQ(lines_of("frames/", flat, 1), "Switch -n does not apply to an animation and is ignored\n"
                                            "Switch -a does not apply to an animation and is ignored\n"
                                            "Switch -s does not apply to an animation and is ignored\n"
                                            "Switch -r does not apply to a folder of PNG frames and is ignored\n"
                                            "Switch -l does not apply to an animation that is no video and is ignored\n"
                                            "Switch -cflat does not apply to an animation in full colour and is ignored\n");
    const std::string animation = "Switch -n does not apply to an animation and is ignored\n"
                                  "Switch -a does not apply to an animation and is ignored\n"
                                  "Switch -s does not apply to an animation and is ignored\n";
    EXPECT_EQ(lines_of("a.gif", flat, 1),
              animation + "Switch -l does not apply to an animation that is no video and is ignored\n");
    EXPECT_EQ(lines_of("a.webm", flat, 1),
              animation + "Switch -cflat does not apply to an animation in full colour and is ignored\n");
    EXPECT_EQ(lines_of("a.gif", settings_of({}), 1), "");
}

// The options: their numbers strict, the first refusal in the order given
// the one said, and the options that clash after every option is read.
TEST(PreviewSettings, SwitchesAndTheFirstThatCannotBeUsed) {
    const struct {
        std::vector<std::string> words;
        std::string refused;  // the line, or "" for none
    } cases[] = {
        {{"-f40:24", "-z1", "-r60"}, ""},
        {{"-f+5", "-z04", "-a+8"}, ""},  // the suite's strict numbers take one + and leading zeros
        {{"-f0"}, "*** Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not \"0\"\n"},
        {{"-f5::6"},
         "*** Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not \"5::6\"\n"},
        // A value apart is the next word, whatever it looks like.
        {{"-f", "-z9"}, "*** Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not \"-z9\"\n"},
        {{"--frames="}, "*** Switch -f takes frames from 1 to 1000, one count or one per table joined by colons, not \"\"\n"},
        {{"-z5", "-d0"}, "*** Switch -z takes a zoom from 1 to 4, not \"5\"\n"},
        {{"-d0", "-z5"}, "*** Switch -d takes a delay in hundredths of a second from 1 to 100, not \"0\"\n"},
        {{"-d2", "-r50", "-z5"}, "*** Switch -z takes a zoom from 1 to 4, not \"5\"\n"},  // clashes after every option
        {{"-d101"}, "*** Switch -d takes a delay in hundredths of a second from 1 to 100, not \"101\"\n"},
        {{"-r0"}, "*** Switch -r takes frames per second from 1 to 120, not \"0\"\n"},
        {{"-r50", "-d2"}, "*** Switches -r and -d both set the frame rate: give one of them\n"},
        {{"-n+4"}, "*** Switch -n takes a whole number of cells from 1 to 400, not \"+4\"\n"},
        {{"-a\x1b"}, "*** Switch -a takes an arrow spacing in cells from 4 to 64, not \"\\x1b\"\n"},
        {{"-mx"}, "*** Unknown option -x\n"},  // -m, then -x
        {{"--straight=x"}, "*** Option --straight takes no value\n"},
        {{"-cdither"}, "*** Switch -c takes nothing (a dithered palette) or \"flat\", not \"dither\"\n"},
        {{"--colour=dither"}, "*** Switch -c takes nothing (a dithered palette) or \"flat\", not \"dither\"\n"},
        {{"-c", "flat"}, "*** Option -c takes its value glued on, -cflat or --colour=flat: a word apart is an operand\n"},
        {{"-g", "fill"}, "*** Switch -g takes cover or fit, not \"fill\"\n"},
        {{"--kind=jpg"}, "*** Switch -k takes " + listed(kind_endings()) + ", not \"jpg\"\n"},
        {{"-k", "folder/"}, "*** Switch -k takes " + listed(kind_endings()) + ", not \"folder/\"\n"},
        {{"-p", "-f5"}, "*** Switches -p and -f both set the frames: -p makes as many as one period has\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(problem_message(settings_of(c.words).refused), c.refused) << c.words[0];
    }
    // The settings point into the words, which must outlive them (as argv does).
    command_line words({"-f40:24", "-ia.png", "-cflat", "-ib.png", "-r60", "-t", "-m"});
    const preview_settings read = words.read();
    EXPECT_EQ(read.step_frames, (std::vector<long>{40, 24}));
    EXPECT_EQ(std::string(read.start_picture), "b.png") << "the last -i is the start picture";
    ASSERT_EQ(read.earlier_pictures.size(), 1u);
    EXPECT_EQ(std::string(read.earlier_pictures[0]), "a.png");
    EXPECT_TRUE(read.colour && read.flat);
    EXPECT_EQ(read.rate, 60);
    EXPECT_EQ(read.order, row_order::top_down);
    EXPECT_EQ(read.measure, offset_measure::straight);
}

// What a run asks that cannot be made, said before anything is opened:
// the switches' refusal first, then the kind's own rules.
TEST(PreviewSettings, WhatARunAsksThatCannotBeMade) {
    const struct {
        std::vector<std::string> words;
        const char* output;
        size_t tables;
        std::string refused;
    } cases[] = {
        {{"-z9", "-c"}, "a.png", 2, "*** Switch -z takes a zoom from 1 to 4, not \"9\"\n"},
        {{"-c"}, "a.png", 2, "*** Switch -c keeps the colours of a start picture: give one with -i\n"},
        {{}, "a.png", 2, "*** A flow map shows one table, not a sequence of them\n"},
        {{"-s"}, "a.png", 2, ""},
        {{"-p", "-ia.png"}, "a.gif", 2, "*** Switch -p makes one period of one table, not of a sequence\n"},
        {{"-p", "-ia.png"}, "a.html", 2, ""},  // the page ignores -p
        {{"-p"}, "frames/", 1,
         "*** Switch -p makes one period of a start picture's animation: give one with -i (the burning wave form "
         "never repeats)\n"},
        {{"-f3:4:5"}, "a.gif", 2, "*** Switch -f gives 3 frame counts for 2 tables: give one count, or one per table\n"},
        {{"-f3:4"}, "a.gif", 1, "*** Switch -f gives 2 frame counts for 1 table: give one count, or one per table\n"},
        {{"-f1000"}, "a.gif", 11, "*** The sequence runs for 11000 frames; at most 10000 are made\n"},
        {{"-f1000"}, "a.gif", 10, ""},
        {{"-f3:4:5:6"}, "a.html", 4,
         "*** A viewer page runs at most 3 tables, not 4: each table takes 174080 bytes of the page, which stays under "
         "1.5 MB\n"},
    };
    for (const auto& c : cases) {
        const preview_settings settings = settings_of(c.words);
        const output_kind* kind = output_kind_of(c.output, settings.still);
        ASSERT_NE(kind, nullptr) << c.output;
        EXPECT_EQ(problem_message(refusal_of(settings, *kind, c.tables)), c.refused) << c.output << " " << c.tables;
    }
}

// What bash's completion function for the program offers for the words
// (the last one being completed), in a folder of a few files.
std::string completed(const program_options& options, const std::vector<std::string>& words) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("preview-completion-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.tab", "b.png", "c.JPG", "d.mp4", "e.txt"}) std::ofstream(folder / name) << "x";
    const std::filesystem::path script = folder.string() + ".bash";
    std::ofstream(script) << bash_completion(options);
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    const std::string command = "cd '" + folder.string() + "' && bash --norc -c 'source " + script.string() + "; COMP_WORDS=(" + array +
                                "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _" + options.program +
                                "; printf \"%s \" \"${COMPREPLY[@]}\"' 2>/dev/null";
    std::string offered;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) offered += buffer;
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(script);
    std::vector<std::string> sorted;
    for (size_t at = 0, space; (space = offered.find(' ', at)) != std::string::npos; at = space + 1) {
        sorted.push_back(offered.substr(at, space - at));
    }
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& word : sorted) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The completions of both programs, from their rows: the words of -k, -g
// and tableflow's methods, pictures for -i, tables and their words for
// tablepreview's operands and any file for tableflow's.
TEST(PreviewOutputs, TheCompletionsOfferKindsFittingsPicturesAndTables) {
    const std::string tables = "a.tab flip-x flip-xy flip-y fold-x fold-xy fold-y identity";
    const struct {
        const program_options& options;
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {tablepreview_options(), {"tablepreview", "-k", ""}, sorted_words(kind_endings())},
        {tablepreview_options(), {"tablepreview", "--kind=w"}, "webm webp"},
        {tablepreview_options(), {"tablepreview", "-g", ""}, "cover fit"},
        {tablepreview_options(), {"tablepreview", "--picture", ""}, "b.png c.JPG"},
        {tablepreview_options(), {"tablepreview", "-f", "3", ""}, tables},
        {tablepreview_options(), {"tablepreview", "--fi"}, "--fitting="},
        {tableflow_options(), {"tableflow", "--kind", ""}, sorted_words(format_extensions())},
        {tableflow_options(), {"tableflow", "-m", ""}, "dis farneback"},
        {tableflow_options(), {"tableflow", "-s", "-2", ""}, "a.tab b.png c.JPG d.mp4 e.txt"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& word : c.words) what += "[" + word + "]";
        EXPECT_EQ(completed(c.options, c.words), c.offered) << what;
    }
}

}  // namespace
