// tablepreview's command line and console run as a program: options as GNU
// tools take them, refusals as one line and the usage line, the quiet, the
// progress lines only on a terminal, and "-" for the standard streams, with
// the messages on standard error when standard output carries the picture.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEPREVIEW = TABLEPREVIEW_PATH;

struct console_files {
    scratch_directory dir;
    std::string table = dir.file("t.tab");
    std::string picture = dir.file("pic.png");
    console_files() {
        write_file_bytes(table, table_bytes(shifted_table(1, 0)));
        EXPECT_EQ(std::system(("convert -size 64x48 -seed 3 plasma: PNG24:'" + picture + "'").c_str()), 0);
    }
};

// The usage line, as a refusal ends: what no arguments print after their line.
std::string usage_text() {
    const std::string bare = run_program(TABLEPREVIEW, {}).output;
    return bare.substr(bare.find('\n') + 1);
}

// A shell command line's words, each quoted for sh.
std::string quoted(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += '\'';
        line.append(replaced(word, "'", "'\\''"));
        line += '\'';
    }
    return line;
}

// Runs the command line in bash, its pipes failing as their first failing
// command: what it writes on its standard output (bytes, into the harness's
// pipe), the status, and what the programs write on standard error (which
// the harness holds to be empty for a run of its own: messages go there
// only when standard output carries data).
program_run shell(const std::string& command) {
    scratch_directory dir;
    const std::string errors = dir.file("errors");
    program_run run = run_program("/bin/bash", {"-o", "pipefail", "-c", "{ " + command + "; } 2> " + quoted({errors})});
    const std::vector<uint8_t> bytes = read_file_bytes(errors);
    run.errors.assign(bytes.begin(), bytes.end());
    return run;
}

// The frames of a video, as ffprobe counts them.
int video_frames(const std::string& path) {
    const program_run probe = shell("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                                    "-of csv=p=0 " + quoted({path}));
    return probe.status == 0 ? std::atoi(probe.output.c_str()) : -1;
}

// Runs the program with a terminal as its standard input, output and
// error, as someone at a terminal runs it: everything it printed there.
struct terminal_run {
    int status = -1;
    std::string output;
};
terminal_run run_at_a_terminal(const std::vector<std::string>& words) {
    terminal_run run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    char buffer[4096];
    // Until the child closes the terminal (EIO) or is gone.
    for (pollfd wait_for{terminal, POLLIN, 0}; poll(&wait_for, 1, 30000) > 0;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every form of the same options writes the same file: values glued or
// apart, long names with "=" or apart (cut short while they name one),
// options among the operands or after "--".
TEST(TablepreviewConsole, ValuesGluedOrApartAndLongNamesWriteTheSameFile) {
    console_files f;
    const std::string out = f.dir.file("out.gif");
    const program_run first = run_program(TABLEPREVIEW, {"-f3", "-z1", "-i" + f.picture, "-gfit", "-cflat", f.table, out});
    ASSERT_EQ(first.status, 0) << first.output;
    const std::vector<uint8_t> expected = read_file_bytes(out);
    const std::vector<std::vector<std::string>> forms = {
        {"-f", "3", "-z", "1", "-i", f.picture, "-g", "fit", "-cflat", f.table, out},
        {"--frames=3", "--zoom=1", "--picture=" + f.picture, "--fitting=fit", "--colour=flat", f.table, out},
        {"--frames", "3", "--zoom", "1", "--picture", f.picture, "--fitting", "fit", "--colour=flat", f.table, out},
        {f.table, "-f", "3", "--zo=1", out, "--pic", f.picture, "-cflat", "--fit=fit"},
        {"-f3", "-z1", "-i", f.picture, "-g", "fit", "-cflat", "--", f.table, out},
    };
    for (const std::vector<std::string>& words : forms) {
        std::filesystem::remove(out);
        const program_run run = run_program(TABLEPREVIEW, words);
        EXPECT_EQ(run.status, 0) << words[0] << "\n" << run.output;
        EXPECT_EQ(run.output, first.output) << words[0];
        EXPECT_EQ(read_file_bytes(out), expected) << words[0];
    }
}

// A refusal is one line that says what is wrong, then the usage line, on
// standard error where standard output would carry data; nothing is made.
TEST(TablepreviewConsole, ARefusalIsOneLineAndTheUsageLine) {
    console_files f;
    const std::string out = f.dir.file("out.gif");
    const std::string usage = usage_text();
    const struct {
        std::vector<std::string> words;
        std::string line;
        bool on_standard_error;
    } cases[] = {
        {{}, "*** tablepreview takes one or more tables and then an output\n", false},
        {{f.table}, "*** tablepreview takes one or more tables and then an output\n", false},
        // -c's value is glued only: "flat" apart is an operand.
        {{"-c", "flat", "-i", f.picture, f.table, out},
         "*** Option -c takes its value glued on, -cflat or --colour=flat: a word apart is an operand\n", false},
        {{f.table, out, "--zoom"}, "*** Option --zoom needs a value\n", false},
        {{"--s", f.table, out}, "*** Option --s is ambiguous: it could be --still, --straight\n", false},
        {{"--frobnicate", f.table, out}, "*** Unknown option --frobnicate\n", false},
        {{"--still=yes", f.table, out}, "*** Option --still takes no value\n", false},
        {{"-g", "stretch", "-i", f.picture, f.table, out}, "*** Switch -g takes cover or fit, not \"stretch\"\n", false},
        {{"-k", "png", f.table, out},
         "*** Switch -k png names the kind of an output \"-\"; output file " + out + " has the kind its ending says\n",
         false},
        {{"-k", "jpg", f.table, "-"}, "*** Switch -k takes gif, webp, webm, mp4, png or html, not \"jpg\"\n", true},
        {{"-i", "-", "-", "-"},
         "*** Standard input is read once: only one of the tables and the start picture may be \"-\"\n", true},
        {{"--json", f.table, "-"},
         "*** Option --json and the output \"-\" both write to standard output: give one of them\n", true},
        {{"--json", "-z", "9", f.table, out}, "*** Switch -z takes a zoom from 1 to 4, not \"9\"\n", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{TABLEPREVIEW};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const program_run run = shell(quoted(words));
        const std::string what = c.words.empty() ? "no arguments" : c.words[0];
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(c.on_standard_error ? run.errors : run.output, c.line + usage) << what;
        EXPECT_EQ(c.on_standard_error ? run.output : run.errors, "") << what;
        EXPECT_FALSE(std::filesystem::exists(out)) << what;
    }
    // The whole help only for --help; a refusal's usage line is the help's.
    const std::string help = run_program(TABLEPREVIEW, {"--help"}).output;
    EXPECT_NE(help.find("\n" + usage), std::string::npos);
    EXPECT_NE(help.find("  -c, --colour[=flat]"), std::string::npos);
}

// -q prints only problems; a terminal gets the progress lines, a pipe never.
TEST(TablepreviewConsole, QuietAndProgressOnlyOnATerminal) {
    console_files f;
    const std::string out = f.dir.file("out.gif");
    const program_run quiet = run_program(TABLEPREVIEW, {"-q", "-f3", f.table, out});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
    EXPECT_TRUE(std::filesystem::exists(out));
    const program_run missing = run_program(TABLEPREVIEW, {"--quiet", "-f3", f.dir.file("none.tab"), out});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.output, "*** Failed to open table file " + f.dir.file("none.tab") + "\n");

    const terminal_run shown = run_at_a_terminal({TABLEPREVIEW, "-f3", f.table, out});
    EXPECT_EQ(shown.status, 0);
    for (const char* line : {"Drawing frame 1 of 3...\r", "Drawing frame 3 of 3...\rDone."}) {
        EXPECT_NE(shown.output.find(line), std::string::npos) << shown.output;
    }
    // Into a pipe, the same lines but the progress.
    const program_run piped = run_program(TABLEPREVIEW, {"-f3", f.table, out});
    std::string without_progress = replaced(shown.output, "\r\n", "\n");
    for (int frame = 1; frame <= 3; ++frame) {
        without_progress = replaced(without_progress, "Drawing frame " + std::to_string(frame) + " of 3...\r", "");
    }
    EXPECT_EQ(piped.output, without_progress);
    EXPECT_EQ(run_at_a_terminal({TABLEPREVIEW, "-q", "-f3", f.table, out}).output, "");
    // Data is no text for a terminal, and a terminal gives no table.
    const terminal_run to_terminal = run_at_a_terminal({TABLEPREVIEW, "-q", "-f3", f.table, "-"});
    EXPECT_EQ(to_terminal.status, 2);
    EXPECT_EQ(to_terminal.output, "*** Failed to create output file -\r\n"
                                  "*** Standard output is a terminal: send the picture to a file or a pipe\r\n");
    const terminal_run from_terminal = run_at_a_terminal({TABLEPREVIEW, "-q", "-", out});
    EXPECT_EQ(from_terminal.status, 2);
    EXPECT_EQ(from_terminal.output, "*** Table file - is read from standard input, which is a terminal: send it "
                                    "through a pipe or from a file\r\n");
}

// "-" reads a table or the start picture from standard input and writes
// the output to standard output, the same bytes as the files give; the
// messages go to standard error then.
TEST(TablepreviewConsole, StandardInputAndOutputGiveTheFilesBytes) {
    console_files f;
    const struct {
        std::vector<std::string> options;
        std::string output;  // the named output the run through the streams must equal
    } cases[] = {
        {{"-f3", "-z1"}, "a.gif"},
        {{"-f3", "-z1", "-c", "-i", "PICTURE"}, "a.webp"},
        {{"-s", "-f2", "-i", "PICTURE", "-g", "fit"}, "a.png"},
        {{"-z1"}, "flow.png"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> named, streamed;
        for (const std::string& option : c.options) named.push_back(option == "PICTURE" ? f.picture : option);
        named.push_back(f.table);
        named.push_back(f.dir.file(c.output));
        ASSERT_EQ(run_program(TABLEPREVIEW, named).status, 0) << c.output;
        const std::vector<uint8_t> expected = read_file_bytes(f.dir.file(c.output));
        // The table, or the picture when there is one, down a pipe; the output into a pipe.
        const bool picture_piped = std::find(c.options.begin(), c.options.end(), "PICTURE") != c.options.end();
        const std::string kind = c.output.substr(c.output.find('.') + 1);
        streamed = {TABLEPREVIEW, "-k", kind};
        for (const std::string& option : c.options) streamed.push_back(option == "PICTURE" ? "-" : option);
        streamed.push_back(picture_piped ? f.table : "-");
        streamed.push_back("-");
        const program_run run = shell("cat " + quoted({picture_piped ? f.picture : f.table}) + " | " + quoted(streamed));
        EXPECT_EQ(run.status, 0) << c.output << ": " << run.errors;
        EXPECT_TRUE(run.output == std::string(expected.begin(), expected.end())) << c.output;
        EXPECT_NE(run.errors.find("Done."), std::string::npos) << c.output << ": the messages on standard error";
    }
}

// An MP4 is finished at its start, so standard output must be a file: a
// pipe is refused before any work; a file takes it. A WebM goes down a pipe.
TEST(TablepreviewConsole, AnMp4GoesToAFileAndAWebmDownAPipe) {
    console_files f;
    const std::string mp4 = f.dir.file("a.mp4"), piped = f.dir.file("piped");
    const program_run refused = shell(quoted({TABLEPREVIEW, "-q", "-f3", "-z1", "-k", "mp4", f.table, "-"}) + " | cat > " +
                                      quoted({piped}));
    if (refused.errors.find("writes no MP4") != std::string::npos) GTEST_SKIP() << "built without FFmpeg's libraries";
    EXPECT_EQ(refused.errors, "*** Failed to create output file -\n*** An MP4 is finished by going back to its start, "
                              "which a pipe cannot do: send it to a file\n");
    EXPECT_TRUE(read_file_bytes(piped).empty());
    const program_run into_file = shell(quoted({TABLEPREVIEW, "-q", "-f3", "-z1", "-k", "mp4", f.table, "-"}) + " > " +
                                        quoted({mp4}));
    EXPECT_EQ(into_file.status, 0) << into_file.errors;
    EXPECT_EQ(video_frames(mp4), 3);
    const program_run webm = shell(quoted({TABLEPREVIEW, "-q", "-f3", "-z1", "-k", "webm", f.table, "-"}) + " | cat > " +
                                   quoted({piped}));
    EXPECT_EQ(webm.status, 0) << webm.errors;
    EXPECT_EQ(video_frames(piped), 3);
}

}  // namespace
