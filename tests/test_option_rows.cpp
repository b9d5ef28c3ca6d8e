// Options as rows, read the way getopt_long reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "completion_scripts.hpp"
#include "json_answer.hpp"
#include "option_rows.hpp"

namespace {

// The rows cover the three value kinds. speed and seed share their first two letters' start "s",
// so "--s" fits both, and s and S differ only in case. JSON_ROW has no letter, which is why take
// needs the long name as well.
constexpr option_row ROWS[] = {
    {'i', "picture", option_value::required, "PICTURE", "the start picture", completion::picture},
    {'c', "colour", option_value::optional, "flat", "keep the colours", completion::words, "flat"},
    {'q', "quiet", option_value::none, nullptr, "print only problems"},
    {'s', "speed", option_value::required, "SPEED", "the speed"},
    {'S', "seed", option_value::required, "SEED", "the seed"},
    JSON_ROW,
};

struct taken {
    std::vector<std::string> options;
};

// The function read_options calls for an option it has accepted, with null for an option that came
// without a value. It records the option before it judges the value, so a refused one still shows
// in the list: "-s bad -q" leaves "s=bad q=(none)".
problem take(taken& settings, const option_row& row, const char* value) {
    // The letter stands for the option however it was spelled, so "-ia.png" and "--picture=a.png"
    // both record "i=a.png". A row without a letter falls back to its name, as in "json=(none)".
    const std::string key = row.letter != 0 ? std::string(1, row.letter) : std::string(row.name);
    settings.options.push_back(key + "=" + (value != nullptr ? value : "(none)"));
    // A std::string must not be built from null. That holds here because the row for s requires a
    // value, and an option lacking a required value is reported without reaching take.
    if (row.letter == 's' && std::string(value) == "bad") {
        problem trouble;
        trouble.kind = problem_kind::unknown_option;
        trouble.letter = 's';
        return trouble;
    }
    return no_problem();
}

struct read_case {
    std::vector<std::string> words;
    // When true, the first operand ends the options: "shift -q" leaves both words as operands.
    // When false, options are also found after operands, so "t.tab -q out.gif" still takes q.
    bool options_first;
    std::string options;   // what was taken, in order
    std::string operands;  // what is left, in order
    std::string message;   // the problem, or ""
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // The blank goes in only once there is text, so no blank leads the result. Borders between
    // words are lost: {"a b"} and {"a", "b"} give the same text.
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

TEST(OptionRows, ValuesComeGluedOrApartAndOptionsEndAtTwoDashes) {
    // An optional value must be glued on, so "-c t.tab" takes no value and leaves t.tab as an
    // operand. "-c flat" is refused instead, because the word apart is the one the row itself
    // names. The "-s bad -q" case shows that reading goes on after take returns a problem.
    const read_case cases[] = {
        {{"-i", "a.png", "t.tab"}, false, "i=a.png", "t.tab", ""},
        {{"-ia.png", "t.tab"}, false, "i=a.png", "t.tab", ""},
        {{"--picture=a.png", "t.tab"}, false, "i=a.png", "t.tab", ""},
        {{"--picture", "a.png", "t.tab"}, false, "i=a.png", "t.tab", ""},
        {{"--pic", "a.png"}, false, "i=a.png", "", ""},
        {{"t.tab", "-q", "out.gif"}, false, "q=(none)", "t.tab out.gif", ""},
        {{"-q", "--", "-i", "x"}, false, "q=(none)", "-i x", ""},
        {{"-cflat", "t.tab"}, false, "c=flat", "t.tab", ""},
        {{"--colour=flat", "t.tab"}, false, "c=flat", "t.tab", ""},
        {{"-c", "t.tab"}, false, "c=(none)", "t.tab", ""},
        {{"-c", "flat", "t.tab"}, false, "", "flat t.tab",
         "*** Option -c takes its value glued on, -cflat or --colour=flat: a word apart is an operand\n"},
        {{"-x", "t.tab"}, false, "", "t.tab", "*** Unknown option -x\n"},
        {{"--frobnicate=3"}, false, "", "", "*** Unknown option --frobnicate\n"},
        {{"--s", "3"}, false, "", "3", "*** Option --s is ambiguous: it could be --speed, --seed\n"},
        {{"-i"}, false, "", "", "*** Option -i needs a value\n"},
        {{"--picture"}, false, "", "", "*** Option --picture needs a value\n"},
        {{"--quiet=yes"}, false, "", "", "*** Option --quiet takes no value\n"},
        {{"-s", "bad", "-q"}, false, "s=bad q=(none)", "", "*** Unknown option -s\n"},
        {{"-q", "shift", "-5", "3"}, true, "q=(none)", "shift -5 3", ""},
        {{"--json", "t.tab"}, false, "json=(none)", "t.tab", ""},
        {{"--js"}, false, "json=(none)", "", ""},
        {{"shift", "-q"}, true, "", "shift -q", ""},
    };
    const program_options options{"test", ROWS, std::size(ROWS), "TABLE... OUTPUT"};
    for (const read_case& c : cases) {
        // The first word stands in for the program's name, as argv[0] does, so the options start
        // at index 1.
        std::vector<std::string> words = {"test"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // argv points into the strings of words, so words must be complete before this loop and
        // must not grow or shrink while argv is in use. The null added afterwards ends the list as
        // it does in main.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // A fresh copy for each case keeps one case's options_first from carrying over into the
        // next.
        program_options these = options;
        these.options_first = c.options_first;
        taken settings;
        // The count leaves out the closing null. Operands are read from argv after this call
        // because the words may have changed places: "test t.tab -q out.gif" must end with t.tab
        // and out.gif side by side.
        const options_read read = read_options(static_cast<int>(words.size()), argv.data(), these, settings, take);
        const std::string what = joined(c.words);
        EXPECT_EQ(joined(settings.options), c.options) << what;
        // The range stops before the closing null, from which no std::string can be made. For "-q
        // -- -i x" it must start after the "--", giving "-i x".
        std::vector<std::string> operands(argv.begin() + read.first_operand, argv.end() - 1);
        EXPECT_EQ(joined(operands), c.operands) << what;
        EXPECT_EQ(problem_message(read.trouble), c.message) << what;
    }
}

TEST(OptionRows, TheUsageLineAndTheHelpComeFromTheRows) {
    const program_options options{"test", ROWS, std::size(ROWS), "TABLE... OUTPUT"};
    // With the operands on the first line it would be 87 characters long, so they move to a second
    // one, indented by 13 blanks to stand under the first option.
    EXPECT_EQ(usage_line(options, "test"),
              "Usage:  test [-i PICTURE] [-c[flat]] [-q] [-s SPEED] [-S SEED] [--json]\n"
              "             TABLE... OUTPUT\n");
    const std::string help = option_help(options);
    EXPECT_NE(help.find("  -i, --picture=PICTURE   the start picture\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  -c, --colour[=flat]     keep the colours\n"), std::string::npos) << help;
    // ROWS lists no help option, so option_help has to add this one itself. The six blanks stand
    // where other rows have their letter and comma, which keeps the long names in one column.
    EXPECT_NE(help.find("      --help"), std::string::npos) << help;
    EXPECT_NE(help.find("      --json              the answer and the summary as one JSON object\n"
                        "                          on standard output"),
              std::string::npos)
        << help;
    // Measures each line without its newline, so 79 is the number of characters before it. Text
    // after the last newline would not be measured.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    }
}

}  // namespace

namespace {

// What bash's completion function offers for the words, the last one
// being completed, run in a folder of the files named (and a folder
// "sub"), sorted: each name whole, however it is spelled.
std::vector<std::string> offered_names(const std::string& script, const std::vector<std::string>& words,
                                       const std::vector<std::string>& files) {
    // The process id keeps test processes running at the same time apart. Calls within one process
    // share the name, so each call has to remove the folder before the next one fills it.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("completion-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sub");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before bash looks at the folder.
    for (const std::string& name : files) std::ofstream(folder / name) << "x";
    // The script lies beside the folder, not in it, or it would be offered as one of the file
    // names.
    const std::filesystem::path script_file = folder.string() + ".bash";
    std::ofstream(script_file) << script;
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    // Calls the completion function directly, with the variables bash would set; COMP_CWORD is the
    // index of the last word, 2 for three words. Each reply ends in a zero byte, since a file name
    // may hold blanks or newlines but never that byte. Errors from bash are dropped, so a script
    // that fails shows up as an empty list.
    const std::string command = "cd '" + folder.string() + "' && bash --norc -c 'source " + script_file.string() + "; COMP_WORDS=(" +
                                array + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                "; _test_prog; printf \"%s\\0\" \"${COMPREPLY[@]}\"' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fread with a length keeps the zero bytes that part the names; reading the buffer as a C
        // string would stop at the first.
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(script_file);
    std::vector<std::string> names;
    for (size_t at = 0, end; (end = output.find('\0', at)) != std::string::npos; at = end + 1) {
        // With no replies printf still runs its format once and writes a lone zero byte, so an
        // empty piece means that nothing was offered.
        if (end > at) names.push_back(output.substr(at, end - at));
    }
    // The order is by byte value, whatever order bash found the names in, so capitals come first:
    // D.TAB before a.tab.
    std::sort(names.begin(), names.end());
    return names;
}

// The same for a folder of a few plain files, joined by spaces.
std::string completed(const std::string& script, const std::vector<std::string>& words) {
    std::string line_words;
    // One file for each way of being matched: two tables, of which D.TAB tests the ending in
    // capitals, a picture, and c.txt, which should appear only where plain files are wanted.
    for (const std::string& name : offered_names(script, words, {"a.tab", "b.png", "c.txt", "D.TAB"})) {
        line_words += (line_words.empty() ? "" : " ") + name;
    }
    return line_words;
}

TEST(OptionRows, BashCompletesOptionsValuesAndOperandsByTheirRows) {
    constexpr completion operands[] = {completion::table, completion::file};
    program_options options{"test-prog", ROWS, std::size(ROWS), "TABLE... OUTPUT"};
    options.operand_completions = operands;
    // The count must match the array, since the pointer set above carries no length. Here the
    // first operand is a table and the second may be any file.
    options.operand_count = std::size(operands);
    const std::string script = bash_completion(options);
    // What counts as an operand decides the offer. In "-q -i b.png fo" the picture belongs to -i,
    // so "fo" is still the first operand and gets table words. After "a.tab" the second operand is
    // due, and c.txt appears too. "-c fl" offers flip-x and its like because a word apart from -c
    // is an operand.
    const struct {
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {{"test-prog", "-i", ""}, "b.png sub"},
        {{"test-prog", "--picture="}, "b.png sub"},  // where "=" breaks no word
        {{"test-prog", "--picture", "=", ""}, "b.png sub"},  // where it does, as bash's default has it
        {{"test-prog", "--picture", "="}, "b.png sub"},
        {{"test-prog", "--picture", "=", "b.png", ""}, "D.TAB a.tab flip-x flip-xy flip-y fold-x fold-xy fold-y identity sub"},
        {{"test-prog", "--pic"}, "--picture="},
        {{"test-prog", "--q"}, "--quiet"},
        {{"test-prog", "--j"}, "--json"},
        {{"test-prog", ""}, "D.TAB a.tab flip-x flip-xy flip-y fold-x fold-xy fold-y identity sub"},
        {{"test-prog", "-q", "-i", "b.png", "fo"}, "fold-x fold-xy fold-y"},
        {{"test-prog", "a.tab", ""}, "D.TAB a.tab b.png c.txt sub"},
        {{"test-prog", "-c", "fl"}, "flip-x flip-xy flip-y"},
    };
    for (const auto& c : cases) {
        std::string what;
        // The brackets make an empty last word visible in a failure message, as in
        // [test-prog][-i][].
        for (const std::string& word : c.words) what += "[" + word + "]";
        EXPECT_EQ(completed(script, c.words), c.offered) << what << "\n" << script;
    }
}

// Names with blanks, quotes and pattern characters are offered whole, as
// they are; after "--" a word that starts with '-' is an operand, a file.
TEST(OptionRows, BashOffersEveryFileNameWhole) {
    constexpr completion operands[] = {completion::table, completion::file};
    program_options options{"test-prog", ROWS, std::size(ROWS), "TABLE... OUTPUT"};
    options.operand_completions = operands;
    options.operand_count = std::size(operands);
    const std::string script = bash_completion(options);
    // Each name breaks a different shortcut. Expanding "x*.tab" as a pattern would also give
    // xa.tab, splitting at blanks would cut "my table.tab", and rejoining the pieces would shrink
    // the two blanks in "two  spaces.png" to one.
    const std::vector<std::string> files{"my table.tab", "it's.tab", "x*.tab", "xa.tab", "-dash.tab", "two  spaces.png"};
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } cases[] = {
        {{"test-prog", "m"}, {"my table.tab"}},
        {{"test-prog", "i"}, {"identity", "it's.tab"}},
        {{"test-prog", "x"}, {"x*.tab", "xa.tab"}},
        {{"test-prog", "-i", "t"}, {"two  spaces.png"}},
        {{"test-prog", "a.tab", "t"}, {"two  spaces.png"}},
        {{"test-prog", "--", "-"}, {"-dash.tab"}},
        {{"test-prog", "--", "a.tab", "-"}, {"-dash.tab"}},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& word : c.words) what += "[" + word + "]";
        // Compares lists, not the joined text of completed, because joining with blanks would hide
        // where one name ends and the next begins.
        EXPECT_EQ(offered_names(script, c.words, files), c.offered) << what << "\n" << script;
    }
    // An option's value "--" ends nothing.
    const std::vector<std::string> options_offered = offered_names(script, {"test-prog", "-"}, files);
    // Without this check the comparison below could pass on two empty lists, which is also what a
    // failing script gives.
    EXPECT_FALSE(options_offered.empty());
    // Here "--" is the value of -i, so the "-" after it still begins an option and must get the
    // same offers as "-" alone, not the file -dash.tab.
    EXPECT_EQ(offered_names(script, {"test-prog", "-i", "--", "-"}, files), options_offered);
}

}  // namespace

namespace {

// What zsh hands _arguments when it runs the script: each rule as one word.
std::vector<std::string> zsh_rules(const std::string& script) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("zsh-rules-" + std::to_string(getpid()));
    std::ofstream(file) << script;
    const std::string command = "zsh -f -c '_arguments() { print -rN -- \"$@\" }; source " + file.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove(file);
    std::vector<std::string> rules;
    for (size_t at = 0, end; (end = output.find('\0', at)) != std::string::npos; at = end + 1) {
        rules.push_back(output.substr(at, end - at));
    }
    // Output without a zero byte yields no rule. Keeping it as a single entry means the list is
    // never empty, so a caller may read rules[0] to show what went wrong.
    if (rules.empty()) rules.push_back(output);  // what zsh said instead
    return rules;
}

// zsh reads every rule whole: an action of parts in quotes of its own
// (a table operand's files and words) reaches _arguments as written.
TEST(OptionRows, ZshTakesEachRuleWhole) {
    constexpr completion operands[] = {completion::words, completion::table};
    program_options options{"test-prog", ROWS, std::size(ROWS), "OPERATION TABLE..."};
    options.operand_completions = operands;
    options.operand_count = std::size(operands);
    options.operand_words = "then repeat";
    const std::vector<std::string> rules = zsh_rules(zsh_completion(options));
    // Must stop the test here: with a single entry, size() - 2 below would wrap round to a huge
    // index.
    ASSERT_GE(rules.size(), 2u) << rules[0];
    EXPECT_EQ(rules[rules.size() - 2], "1:operand:(then repeat)");
    // The "*" rule covers the remaining operands. In the file pattern, (-.) limits matches to
    // plain files, following links. The words come from table_word_list, so the expected text
    // follows that list when it changes.
    EXPECT_EQ(rules.back(), "*:operand:{_alternative 'files:table:_files -g \"*.tab(-.)\"' 'words:word:(" +
                                table_word_list() + ")'}");
    EXPECT_EQ(rules[0], "-s");
}

}  // namespace

namespace {

// What zsh's own completion makes of the line typed with a tab at its end,
// in an interactive zsh on a pseudo-terminal (zpty) that has the script in
// its fpath and runs in a folder of the files named: the terminal's bytes.
std::string zsh_completed_line(const std::string& script, const std::string& line, const std::vector<std::string>& files) {
    // Functions and files get separate folders so that neither the completion script nor drive.zsh
    // can be offered as a file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zsh-completion-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "functions");
    std::filesystem::create_directories(folder / "files");
    for (const std::string& name : files) std::ofstream(folder / "files" / name) << "x";
    // compinit looks in fpath for files whose names begin with an underscore, and the function it
    // loads bears the file's name, so the name has to be this one.
    std::ofstream(folder / "functions" / "_test-prog") << script;
    // The driver starts an interactive zsh, sets up completion, then types the line and a tab; -n
    // leaves out the newline, so the line is completed but not run. The pauses give zsh time to
    // start and to answer, and the loop ends once no output is waiting. compinit's -u avoids a
    // question that would block the session, and -D a dump file. The line stands inside $'...', so
    // it must hold no single quote or backslash of its own.
    std::ofstream(folder / "drive.zsh")
        << "zmodload zsh/zpty\nzpty -b z 'zsh -f -i'\n"
           "zpty -w z 'PS1=\">\"; fpath=(" << (folder / "functions").string()
        << " $fpath); autoload -U compinit; compinit -u -D; cd " << (folder / "files").string() << "'\n"
        << "sleep 1\nzpty -n -w z $'" << line << "\\t'\nsleep 1\n"
           "while zpty -r -t z out; do print -rn -- \"$out\"; done\nzpty -d z\n";
    std::string output;
    // The time limit ends a session that hangs; what was printed until then is still returned.
    if (FILE* pipe = popen(("timeout 20 zsh -f " + (folder / "drive.zsh").string() + " 2>&1").c_str(), "r")) {
        char buffer[256];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    return output;
}

// A table operand completes in zsh to a file of its name, blanks quoted,
// and to a word.
TEST(OptionRows, ZshCompletesATableOperandToItsFilesAndWords) {
    // A missing zsh and a zsh without the zpty module both give a status other than 0, and either
    // skips the test.
    if (std::system("zsh -fc 'zmodload zsh/zpty' 2>/dev/null") != 0) GTEST_SKIP() << "no zsh with zpty";
    constexpr completion operands[] = {completion::words, completion::table};
    program_options options{"test-prog", ROWS, std::size(ROWS), "OPERATION TABLE..."};
    options.operand_completions = operands;
    options.operand_count = std::size(operands);
    options.operand_words = "then repeat";
    const std::string script = zsh_completion(options);
    const struct {
        const char* typed;
        const char* completed;
    } cases[] = {
        {"test-prog then my", "test-prog then my\\ table.tab"},
        {"test-prog then iden", "test-prog then identity"},
        {"test-prog th", "test-prog then"},
    };
    for (const auto& c : cases) {
        const std::string terminal = zsh_completed_line(script, c.typed, {"my table.tab", "other.png"});
        // Searches rather than compares, because the bytes also hold the prompt and the terminal's
        // control sequences. The blank in the file name appears with a backslash, as zsh inserts
        // it.
        EXPECT_NE(terminal.find(c.completed), std::string::npos) << c.typed << ":\n" << terminal;
        EXPECT_EQ(terminal.find("bad option"), std::string::npos) << c.typed << ":\n" << terminal;
    }
}

}  // namespace

namespace {

// Both shells read the scripts made from rows of every form.
TEST(OptionRows, TheCompletionScriptsAreValidShell) {
    constexpr completion operands[] = {completion::words, completion::table};
    program_options options{"test-prog", ROWS, std::size(ROWS), "OPERATION TABLE..."};
    options.operand_completions = operands;
    options.operand_count = std::size(operands);
    options.operand_words = "then repeat";
    const struct {
        const char* shell;
        std::string script;
    } scripts[] = {{"bash", bash_completion(options)}, {"zsh", zsh_completion(options)}};
    for (const auto& s : scripts) {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / ("script-" + std::to_string(getpid()));
        std::ofstream(file) << s.script;
        // -n makes the shell parse the script without running it, so this finds errors of syntax,
        // not of behaviour.
        const std::string command = std::string(s.shell) + " -n '" + file.string() + "' 2>&1";
        std::string output;
        // Starting from -1 makes the check below fail if popen gives no pipe, since status is then
        // never set.
        int status = -1;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
            status = pclose(pipe);
        }
        std::filesystem::remove(file);
        EXPECT_EQ(status, 0) << s.shell << ": " << output << "\n" << s.script;
    }
}

}  // namespace

namespace {

// The object Python's json reads back to what was put in.
TEST(JsonAnswer, TheObjectIsValidJsonWhateverANameHolds) {
    json_answer inner;
    json_member(inner, "cells", 65280LL);
    json_answer answer;
    // The name mixes quotes and a backslash, which must come back unchanged, with control bytes
    // and a byte that is not UTF-8. Those last come back as visible text: the one byte 0x1b is
    // read as the four characters \x1b.
    json_member(answer, "output", std::string("a \"b\"\\c\x1b]0;x\x07\xff.tab"));
    json_member(answer, "mean", 2.25);
    // JSON has no way to write a NaN, so it has to become null, which Python prints as None.
    json_member(answer, "nothing", std::nan(""));
    json_member(answer, "equal", false);
    json_member(answer, "counts", inner);
    json_member(answer, "tables", std::vector<std::string>{"a.tab", "fold-x"});
    const std::string text = json_text(answer);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("json-" + std::to_string(getpid()));
    std::ofstream(file) << text;
    // Python's reader is strict: a raw control character in a string or a byte that is not UTF-8
    // raises an error. Its message joins the output through 2>&1, so the comparison fails and
    // shows it.
    const std::string command = "/usr/bin/python3 -c 'import json, sys; o = json.load(open(sys.argv[1], encoding=\"utf-8\"));"
                                " print(o[\"output\"], o[\"mean\"], o[\"nothing\"], o[\"equal\"], o[\"counts\"][\"cells\"],"
                                " \"|\".join(o[\"tables\"]))' '" + file.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(output, "a \"b\"\\c\\x1b]0;x\\x07\\xff.tab 2.25 None False 65280 a.tab|fold-x\n") << text;
}

}  // namespace
