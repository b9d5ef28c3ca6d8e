// The console's arrangement of the standard streams: data on standard
// output moves every message to standard error, quiet keeps only problems,
// and progress shows on a terminal only. Each case runs in a child process
// whose standard output and error are pipes (or a terminal) of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "console.hpp"
#include "problem.hpp"
#include "safe_output.hpp"
#include "standard_streams.hpp"

namespace {

std::string drained(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

struct streams {
    std::string out, err;
    int status = -1;
};

// Runs body in a child whose standard output and error are pipes.
streams in_child(const std::function<int()>& body) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    close(out[1]);
    close(err[1]);
    streams found;
    found.out = drained(out[0]);
    found.err = drained(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    found.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return found;
}

problem a_problem() {
    problem found;
    found.kind = problem_kind::unknown_option;
    found.letter = 'x';
    return found;
}

// A message, a progress line, a problem and, where a descriptor is kept
// for it, the data.
int speak(const console_arrangement& arrangement) {
    if (!arrange_console(arrangement)) return 9;
    std::printf("a message\n");
    print_progress_line("Drawing", 0);
    print_problem(a_problem());
    if (!arrangement.data_on_standard_output) return 0;
    output_file output;
    if (open_standard_output(output, nullptr, 0)) return 8;
    const bool written = write_all(output.fd, "DATA", 4);
    return close_and_end_output(output, written) ? 7 : 0;
}

TEST(ConsoleStreams, DataOnStandardOutputMovesEveryMessageToStandardError) {
    const struct {
        console_arrangement arrangement;
        std::string out, err;
    } cases[] = {
        {{false, false}, "a message\n*** Unknown option -x\n", ""},  // no progress: no terminal
        {{true, false}, "DATA", "a message\n*** Unknown option -x\n"},
        {{false, true}, "*** Unknown option -x\n", ""},
        {{true, true}, "DATA", "*** Unknown option -x\n"},
    };
    for (const auto& c : cases) {
        const streams found = in_child([&] { return speak(c.arrangement); });
        const std::string what = std::string(c.arrangement.data_on_standard_output ? "data" : "no data") +
                                 (c.arrangement.quiet ? ", quiet" : "");
        EXPECT_EQ(found.status, 0) << what;
        EXPECT_EQ(found.out, c.out) << what;
        EXPECT_EQ(found.err, c.err) << what;
    }
}

TEST(ConsoleStreams, ProgressShowsOnATerminalAndNoTableGoesToOne) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!arrange_console({})) _exit(9);
        print_progress_line("Drawing", 0);
        std::printf("%s\n", console_shows_progress() ? "shown" : "hidden");
        // The standard output is the terminal: a table is refused there.
        if (!arrange_console({true, false})) _exit(9);
        output_file output;
        const problem_fields refused = open_standard_output(output, nullptr, 0);
        const bool as_terminal = refused.kind == problem_kind::failed_to_create &&
                                 refused.cause == problem_kind::standard_output_is_terminal;
        std::fprintf(stderr, "%s\n", as_terminal ? "refused" : "written");
        _exit(0);
    }
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(terminal, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(terminal);
    waitpid(child, nullptr, 0);
    EXPECT_NE(text.find("Drawing line 1 of 204..."), std::string::npos) << text;
    EXPECT_NE(text.find("shown"), std::string::npos) << text;
    EXPECT_NE(text.find("refused"), std::string::npos) << text;
}

TEST(ConsoleStreams, AnInputOnStandardOutputIsNotWrittenOver) {
    char name[] = "/tmp/standard-output-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    file_identity input{};
    ASSERT_TRUE(identify_open_file(fd, input));
    const streams found = in_child([&] {
        dup2(fd, STDOUT_FILENO);  // as "tablemath invert a.tab - >>a.tab" has it
        if (!arrange_console({true, false})) return 9;
        output_file output;
        return open_standard_output(output, &input, 1).kind == problem_kind::would_overwrite_input ? 0 : 1;
    });
    close(fd);
    unlink(name);
    EXPECT_EQ(found.status, 0);
}

}  // namespace
