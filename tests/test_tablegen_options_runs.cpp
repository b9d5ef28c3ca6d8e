// tablegen's command line as GNU tools have one: options glued or apart
// and by their long names, a refusal in one line and then the usage line,
// "-" for standard input and output (every message then on standard
// error), quiet runs, progress on a terminal only, and the answer in JSON.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_decoding.hpp"
#include "run_program.hpp"
#include "table_support.hpp"

namespace {

const std::string TABLEGEN = TABLEGEN_PATH;
const bool PAGES_BUILT = !std::string(TABLES_ENGINE_JS).empty();

// The usage line as --help shows it: from "Usage:  " to the first option.
std::string usage_text() {
    const std::string help = run_program(TABLEGEN, {"--help"}).output;
    const size_t start = help.find("Usage:  ");
    return help.substr(start, help.find("\n  -", start) + 1 - start);
}

// For a run whose data goes to standard output, and its messages to
// standard error; in a folder, when named.
run_options with_data_out(const std::string& folder = "") {
    run_options options;
    options.messages_on_standard_error = true;
    options.working_directory = folder;
    return options;
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A line of the shell, run in dir, with TABLEGEN for the program (whose
// messages may go to standard error).
program_run run_shell(const scratch_directory& dir, const std::string& line) {
    run_options options;
    options.working_directory = dir.path.string();
    options.messages_on_standard_error = true;
    return run_program("/bin/sh", {"-c", "TABLEGEN='" + TABLEGEN + "'; " + line}, options);
}

// A run whose standard input, output and error are a terminal (standard
// output the file `output` instead, when named): what it printed there,
// with the terminal's CR LF for a line feed.
program_run run_on_terminal(const std::vector<std::string>& arguments, const std::string& folder,
                            const std::string& output = "") {
    program_run run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (!output.empty() && freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
        std::vector<std::string> words{TABLEGEN};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(TABLEGEN.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    char buffer[4096];
    ssize_t got;
    while ((got = read(terminal, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(got));
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = replaced(run.output, "\r\n", "\n");
    return run;
}

// The problem line, and a caret under the place in the statement.
std::string with_caret(const std::string& head, const std::string& statement, int position) {
    return head + statement + "\n" + std::string(head.size() + static_cast<size_t>(position), ' ') + "^\n";
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Every way of writing the same command line makes the same table.
TEST(TablegenOptions, EveryFormOfAnOptionMakesTheSameTable) {
    scratch_directory dir;
    write_file_bytes(dir.file("a.eff"), {'d', 'x', ' ', '=', ' ', '3', '\n'});
    ASSERT_EQ(run_program(TABLEGEN, {"-e", "dy = 1", "-f", dir.file("a.eff"), "-w", "clamp", "-r", "dither", "-s", "5",
                                     dir.file("expected.tab")})
                  .status,
              0);
    const std::vector<uint8_t> expected = read_file_bytes(dir.file("expected.tab"));
    const std::vector<std::vector<std::string>> forms = {
        {"-edy = 1", "-fa.eff", "-wclamp", "-rdither", "-s5", "out.tab"},
        {"--statements=dy = 1", "--effect-file=a.eff", "--edges=clamp", "--rounding=dither", "--seed=5", "out.tab"},
        {"--statements", "dy = 1", "--effect-file", "a.eff", "--edges", "clamp", "--rounding", "dither", "--seed", "5",
         "out.tab"},
        {"--stat", "dy = 1", "--eff=a.eff", "--edg", "clamp", "--ro=dither", "--se", "5", "out.tab"},
        {"out.tab", "-e", "dy = 1", "-f", "a.eff", "-w", "clamp", "-r", "dither", "-s", "5"},
        // After "--" a name that starts with a dash is the output.
        {"-e", "dy = 1", "-f", "a.eff", "-wclamp", "-rdither", "-s5", "--", "-out.tab"},
    };
    for (const std::vector<std::string>& form : forms) {
        std::string what;
        for (const std::string& word : form) what += "[" + word + "]";
        run_options in_dir;
        in_dir.working_directory = dir.path.string();
        const program_run run = run_program(TABLEGEN, form, in_dir);
        ASSERT_EQ(run.status, 0) << what << "\n" << run.output;
        const std::string output = form.back() == "-out.tab" ? "-out.tab" : "out.tab";
        EXPECT_EQ(read_file_bytes(dir.file(output)), expected) << what;
        std::filesystem::remove(dir.file(output));
    }
}

// One line saying what is wrong, then the usage line, status 1, nothing
// made; on standard error when standard output was to carry data.
TEST(TablegenOptions, ACommandLineThatCannotBeARunIsOneLineAndTheUsage) {
    const struct {
        std::vector<std::string> arguments;
        std::string line;
        bool on_standard_error;
    } cases[] = {
        {{}, "*** No output given: name a table (.tab), a page (.html) or - for standard output\n", false},
        {{"-e", "dx = 1"}, "*** No output given: name a table (.tab), a page (.html) or - for standard output\n", false},
        {{"-e", "rot", "=", "0.05", "out.tab"},
         "*** One output is written, and 3 are given: =, 0.05 and out.tab (quote statements that hold blanks)\n", false},
        {{"-e", "rot", "= 0.05", "-"},
         "*** One output is written, and 2 are given: = 0.05 and - (quote statements that hold blanks)\n", true},
        {{"-x", "out.tab"}, "*** Unknown option -x\n", false},
        {{"--frobnicate", "out.tab"}, "*** Unknown option --frobnicate\n", false},
        {{"--p", "x", "out.tab"}, "*** Option --p is ambiguous: it could be --picture, --page\n", false},
        {{"out.tab", "--statements"}, "*** Option --statements needs a value\n", false},
        {{"--quiet=yes", "out.tab"}, "*** Option --quiet takes no value\n", false},
        {{"--edges=bounce", "out.tab"}, "*** Unknown edge rule \"bounce\" for -w: wrap, clamp, zero or self\n", false},
        {{"--json", "-e", "dx = 1", "-"},
         "*** --json puts its object on standard output, where the table would go: name the output a file\n", true},
        {{"--json", "--page", "-"},
         "*** --json puts its object on standard output, where the page would go: name the output a file\n", true},
        {{"-f", "-", "-e", "dx = 1", "-f", "-", "out.tab"},
         "*** Standard input can be read once, and -f - reads it again\n", false},
        {{"-f", "-", "-i", "-", "out.html"}, "*** Standard input can be read once, and -i - reads it again\n", false},
        // Only problems when quiet, and the usage line is part of one.
        {{"-q", "-w", "bounce", "out.tab"}, "*** Unknown edge rule \"bounce\" for -w: wrap, clamp, zero or self\n", false},
    };
    const std::string usage = usage_text();
    for (const auto& c : cases) {
        scratch_directory dir;
        run_options in_dir = with_data_out(dir.path.string());
        in_dir.messages_on_standard_error = c.on_standard_error;
        const program_run run = run_program(TABLEGEN, c.arguments, in_dir);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(c.on_standard_error ? run.errors : run.output, c.line + usage);
        EXPECT_EQ(c.on_standard_error ? run.output : run.errors, "") << c.line;
        EXPECT_EQ(dir.names(), std::vector<std::string>{}) << c.line;
    }
}

// "-" as the output: the table alone on standard output, in the bytes of
// a file, every message on standard error; through a pipe too.
TEST(TablegenOptions, ATableOnStandardOutputAndEveryMessageOnStandardError) {
    scratch_directory dir;
    const program_run file_run = run_program(TABLEGEN, {"-e", "rot = 0.05", dir.file("file.tab")});
    ASSERT_EQ(file_run.status, 0) << file_run.output;
    const program_run run = run_program(TABLEGEN, {"-e", "rot = 0.05", "-"}, with_data_out());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, text_of(read_file_bytes(dir.file("file.tab"))));
    EXPECT_EQ(run.errors, replaced(file_run.output, dir.file("file.tab"), "-"));
    const program_run piped = run_shell(dir, "\"$TABLEGEN\" -e 'rot = 0.05' - 2>messages | cat > piped.tab");
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(read_file_bytes(dir.file("piped.tab")), read_file_bytes(dir.file("file.tab")));
    EXPECT_EQ(text_of(read_file_bytes(dir.file("messages"))), run.errors);
}

// -f - reads the statements from standard input (named "-" in a problem);
// -i - the page's start picture.
TEST(TablegenOptions, StandardInputForTheStatementsOrThePicture) {
    scratch_directory dir;
    write_file_bytes(dir.file("whirl.eff"), {'r', 'o', 't', ' ', '=', ' ', '0', '.', '1', '\n'});
    ASSERT_EQ(run_program(TABLEGEN, {"-f", dir.file("whirl.eff"), "-e", "dy = 1", dir.file("file.tab")}).status, 0);
    const program_run piped = run_shell(dir, "cat whirl.eff | \"$TABLEGEN\" -f - -e 'dy = 1' piped.tab");
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(read_file_bytes(dir.file("piped.tab")), read_file_bytes(dir.file("file.tab")));
    const program_run refused = run_shell(dir, "printf 'dy = 1\\nrot = foo\\n' | \"$TABLEGEN\" -f - refused.tab");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, with_caret("*** Unknown name \"foo\" at position 7 of - line 2: ", "rot = foo", 6));
    if (!PAGES_BUILT) return;
    // A page of statements from standard input holds them as text, there
    // being no file to name: the page of the same -e.
    ASSERT_EQ(run_program(TABLEGEN, {"-e", "rot = 0.1\n", dir.file("e.html")}).status, 0);
    EXPECT_EQ(run_shell(dir, "cat whirl.eff | \"$TABLEGEN\" -f - f.html").status, 0);
    EXPECT_EQ(read_file_bytes(dir.file("f.html")), read_file_bytes(dir.file("e.html")));
    ASSERT_TRUE(write_grey_png(dir.file("start.png"), 4, 2, {0, 60, 120, 180, 240, 30, 90, 150}));
    ASSERT_EQ(run_program(TABLEGEN, {"-e", "dy = 1", "-i", dir.file("start.png"), dir.file("named.html")}).status, 0);
    const program_run picture = run_shell(dir, "cat start.png | \"$TABLEGEN\" -e 'dy = 1' -i - piped.html");
    EXPECT_EQ(picture.status, 0) << picture.output;
    EXPECT_EQ(read_file_bytes(dir.file("piped.html")), read_file_bytes(dir.file("named.html")));
}

// A page is text: --page writes it to standard output, or under any name.
TEST(TablegenOptions, APageOnStandardOutputOrUnderAnyName) {
    if (!PAGES_BUILT) GTEST_SKIP() << "built without emscripten: no page";
    scratch_directory dir;
    ASSERT_EQ(run_program(TABLEGEN, {"-e", "zoom = 1.02", "-w", "zero", dir.file("named.html")}).status, 0);
    const std::vector<uint8_t> page = read_file_bytes(dir.file("named.html"));
    const program_run run = run_program(TABLEGEN, {"--page", "-e", "zoom = 1.02", "-w", "zero", "-"}, with_data_out());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, text_of(page));
    EXPECT_EQ(run.errors.rfind("Writing the page - with 1 statement, edges zero, rounding nearest, seed 1\n", 0), 0u)
        << run.errors;
    EXPECT_EQ(run_program(TABLEGEN, {"--page", "-e", "zoom = 1.02", "-w", "zero", dir.file("whirl.htm")}).status, 0);
    EXPECT_EQ(read_file_bytes(dir.file("whirl.htm")), page);
    // Wherever the shell puts it, the page's command names the effect file
    // by its whole path.
    write_file_bytes(dir.file("whirl.eff"), {'r', 'o', 't', ' ', '=', ' ', '1', '\n'});
    std::filesystem::create_directory(dir.file("pages"));
    EXPECT_EQ(run_shell(dir, "\"$TABLEGEN\" --page -f whirl.eff - > pages/whirl.html").status, 0);
    const std::string held = text_of(read_file_bytes(dir.file("pages/whirl.html")));
    EXPECT_NE(held.find("\"path\":\"" + dir.file("whirl.eff") + "\""), std::string::npos);
}

// A standard output that cannot take the output: a terminal (a table is
// no text for it, a page of a megabyte none to read), or one of the inputs.
TEST(TablegenOptions, AStandardOutputThatCannotTakeTheOutputIsRefused) {
    scratch_directory dir;
    const program_run terminal = run_on_terminal({"-e", "rot = 0.05", "-"}, dir.path.string());
    EXPECT_EQ(terminal.status, 2);
    EXPECT_EQ(terminal.output, "*** Standard output is a terminal: send the table to a file or a pipe\n");
    write_file_bytes(dir.file("whirl.eff"), {'r', 'o', 't', '=', '1', '\n'});
    const program_run appended = run_shell(dir, "\"$TABLEGEN\" -f whirl.eff - >> whirl.eff");
    EXPECT_EQ(appended.status, 2);
    EXPECT_EQ(appended.errors, "*** Output file - would overwrite an input file\n");
    EXPECT_EQ(read_file_bytes(dir.file("whirl.eff")), (std::vector<uint8_t>{'r', 'o', 't', '=', '1', '\n'}));
    // A pipe closed before the table is through: a failed write.
    run_options closed = with_data_out();
    closed.out = stdout_kind::broken_pipe;
    const program_run broken = run_program(TABLEGEN, {"-e", "rot = 0.05", "-"}, closed);
    EXPECT_EQ(broken.status, 3);
    EXPECT_TRUE(broken.errors.ends_with("*** Error while writing to output file (disk full?)\n")) << broken.errors;
}

// The progress lines are for a person at a terminal; -q leaves only the
// problems there.
TEST(TablegenOptions, ProgressOnATerminalOnlyAndOnlyProblemsWhenQuiet) {
    scratch_directory dir;
    const program_run shown = run_on_terminal({"-e", "rot = 0.05", "t.tab"}, dir.path.string());
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(count_of(shown.output, " of 204...\r"), 204u) << shown.output.substr(0, 300);
    EXPECT_NE(shown.output.find(progress_lines("Generating", 204) + done_line()), std::string::npos);
    const program_run piped = run_program(TABLEGEN, {"-e", "rot = 0.05", dir.file("p.tab")});
    EXPECT_EQ(count_of(piped.output, " of 204..."), 0u) << piped.output;
    // The table on standard output, the messages on the terminal.
    const program_run messages = run_on_terminal({"-e", "rot = 0.05", "-"}, dir.path.string(), "s.tab");
    EXPECT_EQ(count_of(messages.output, " of 204...\r"), 204u) << messages.output.substr(0, 300);
    EXPECT_EQ(read_file_bytes(dir.file("s.tab")), read_file_bytes(dir.file("t.tab")));
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } quiet[] = {
        {{"-q", "-e", "zoon = 1", "q.tab"}, 0, ""},
        {{"--quiet", "-e", "rot = foo", "q.tab"}, 1, with_caret("*** Unknown name \"foo\" at position 7 of -e 1: ", "rot = foo", 6)},
    };
    for (const auto& c : quiet) {
        const program_run on_terminal = run_on_terminal(c.arguments, dir.path.string());
        EXPECT_EQ(on_terminal.status, c.status) << c.arguments[2];
        EXPECT_EQ(on_terminal.output, c.output) << c.arguments[2];
        run_options in_dir;
        in_dir.working_directory = dir.path.string();
        const program_run run = run_program(TABLEGEN, c.arguments, in_dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
    }
    const program_run quiet_table = run_program(TABLEGEN, {"-q", "-e", "rot = 0.05", "-"}, with_data_out());
    EXPECT_EQ(quiet_table.errors, "");
    EXPECT_EQ(quiet_table.output, text_of(read_file_bytes(dir.file("t.tab"))));
}

// What Python's json reads of an answer: its members, a line of each.
std::string read_by_python(const scratch_directory& dir, const std::string& answer) {
    write_file_bytes(dir.file("answer.json"), std::vector<uint8_t>(answer.begin(), answer.end()));
    const std::string script =
        "import json, sys\n"
        "o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "c, m = o['cells'], o['motion']\n"
        "print(sorted(o), sorted(c), sorted(m))\n"
        "print(o['output'], o['written'], o['picture'], o['statements'], o['edges'], o['rounding'], o['seed'], sep='|')\n"
        "print(json.dumps(o['warnings']))\n"
        "print(c['rounded'], c['wrapped'], c['clamped'], c['not_finite'], c['zeroed'], c['kept_self'], sep='|')\n"
        "print(repr(m['mean']), repr(m['longest']), m['cells'], sep='|')\n";
    write_file_bytes(dir.file("read.py"), std::vector<uint8_t>(script.begin(), script.end()));
    const program_run python = run_program("/usr/bin/python3", {dir.file("read.py"), dir.file("answer.json")});
    EXPECT_EQ(python.errors, "");
    return python.output;
}

const std::string MEMBERS =
    "['cells', 'edges', 'motion', 'output', 'picture', 'rounding', 'seed', 'statements', 'warnings', 'written'] "
    "['clamped', 'kept_self', 'not_finite', 'rounded', 'wrapped', 'zeroed'] ['cells', 'longest', 'mean']\n";

// --json: the answer alone on standard output, one object that Python's
// json reads, with the figures of the summary line (exact) and the
// settings; the messages on standard error.
TEST(TablegenOptions, TheAnswerInJsonAsPythonReadsIt) {
    scratch_directory dir;
    const std::string out = dir.file("a \"quoted\" name.tab");
    const program_run half = run_program(
        TABLEGEN, {"--json", "-e", "zoon = 1; dx = 0.5", "-w", "clamp", "-s", "18446744073709551615", out}, with_data_out());
    ASSERT_EQ(half.status, 0) << half.errors;
    EXPECT_EQ(count_of(half.output, "\n"), 1u) << half.output;
    EXPECT_EQ(half.errors.rfind("zoon: assigned but never used; did you mean zoom?\nGenerating table ", 0), 0u) << half.errors;
    EXPECT_EQ(read_by_python(dir, half.output),
              MEMBERS + out + "|table|None|2|clamp|nearest|18446744073709551615\n"
                            "[{\"name\": \"zoon\", \"nearest\": \"zoom\"}]\n"
                            "65280|0|204|0|0|0\n"
                            "0.5|0.5|65280\n");
    // The cells the summary line counts, and the motion it rounds.
    const program_run lost = run_program(
        TABLEGEN, {"--json", "-e", "srcx = x < 10 ? sqrt(-1) : x; dy = y < 100 ? 0 : 300", "-w", "zero", dir.file("z.tab")},
        with_data_out());
    ASSERT_EQ(lost.status, 0) << lost.errors;
    EXPECT_TRUE(lost.errors.ends_with("Cells wrapped: 0, clamped: 0, not finite: 2040, sent to cell 0: 34280; "
                                      "mean motion 152.94 cells, longest 300.00 cells\n"))
        << lost.errors;
    // 104 of 204 rows move 300 cells, in the 310 columns with a source:
    // the mean is the double nearest to 9672000 / 63240.
    EXPECT_EQ(read_by_python(dir, lost.output), MEMBERS + dir.file("z.tab") + "|table|None|2|zero|nearest|1\n[]\n" +
                                                   "0|0|0|2040|34280|0\n152.94117647058823|300|63240\n");
    if (!PAGES_BUILT) return;
    ASSERT_TRUE(write_grey_png(dir.file("start.png"), 2, 1, {0, 255}));
    const program_run page =
        run_program(TABLEGEN, {"--json", "-e", "dx = 0.5", "-i", dir.file("start.png"), dir.file("p.html")}, with_data_out());
    ASSERT_EQ(page.status, 0) << page.errors;
    EXPECT_EQ(read_by_python(dir, page.output), MEMBERS + dir.file("p.html") + "|page|" + dir.file("start.png") +
                                                   "|1|wrap|nearest|1\n[]\n65280|204|0|0|0|0\n0.5|0.5|65280\n");
}

}  // namespace
