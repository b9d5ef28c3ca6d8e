// The one table of problem texts, its composer, and the strict numbers
// every program of ours reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "numbers.hpp"
#include "problem.hpp"

namespace {

// Every placeholder a row uses is one the composer fills in: a misspelt
// one would reach the user as "{flie}".
TEST(ProblemTable, EveryPlaceholderIsOneTheComposerKnows) {
    const std::set<std::string> known = {"role", "Role", "file", "word", "other", "detail",
                                         "number", "limit", "letter", "reason"};
    // Collects the names seen so far; insert reports false in its second member for a repeat, so
    // two kinds sharing a name fail here.
    std::set<std::string> names;
    for (size_t i = 0; i < problem_kind_count(); ++i) {
        const problem_kind kind = static_cast<problem_kind>(i);
        EXPECT_TRUE(names.insert(problem_kind_name(kind)).second) << problem_kind_name(kind);
        const std::string text = problem_row_text(kind);
        // Kind 0 alone may have an empty text: it is the row of a default problem, which composes
        // to an empty message in the next test.
        if (i > 0) {
            EXPECT_FALSE(text.empty()) << problem_kind_name(kind);
        }
        EXPECT_EQ(text.find("*** "), std::string::npos) << problem_kind_name(kind) << ": the composer adds it";
        // The guard is needed because back() on an empty string is undefined, and row 0 may be
        // empty. A row carries no line end of its own, since the composed messages below each end
        // in exactly one.
        if (!text.empty()) {
            EXPECT_NE(text.back(), '\n') << problem_kind_name(kind);
        }
        // The search resumes one character after the last "{", not after its "}", so a brace
        // nested in a placeholder is looked at too. The name checked is what lies between the
        // braces: "{file}" gives "file".
        for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            const size_t close = text.find('}', open);
            ASSERT_NE(close, std::string::npos) << problem_kind_name(kind);
            EXPECT_TRUE(known.count(text.substr(open + 1, close - open - 1)))
                << problem_kind_name(kind) << ": " << text;
        }
    }
}

// Compares whole messages, so the prefix, the line ends and the escaping are all pinned at once.
TEST(ProblemTable, TextsAreComposedFromTheFields) {
    problem with_cause = file_problem(problem_kind::failed_to_create, nullptr, "out.tab");
    // A cause adds a second line with its own "*** ", filled from the same problem's other, detail
    // and error. The system's reason for ENOSPC therefore ends the cause's line and not the first.
    with_cause.cause = problem_kind::temporary_folder_unusable;
    with_cause.other = "/tmp/x";
    with_cause.detail = " ($TMPDIR)";
    with_cause.error = ENOSPC;
    // The role is given in lower case and must come out as "Output file" at the start of the
    // message.
    problem capital = file_problem(problem_kind::name_without_extension, "output file", ".gif");
    // Control bytes in a file name must reach the terminal as visible text: byte 0x1b becomes the
    // four characters \x1b, and 0x07 becomes \x07. The letter of an unknown option is escaped the
    // same way.
    problem planted = file_problem(problem_kind::cannot_open, "table file", "a\x1b]0;owned\x07.tab", ENOENT);
    problem letter;
    letter.kind = problem_kind::unknown_option;
    letter.letter = '\x1b';
    const struct {
        problem found;
        std::string message;
    } cases[] = {
        {with_cause, "*** Failed to create output file out.tab\n*** No file can be made in the temporary folder "
                     "/tmp/x ($TMPDIR): " + std::string(std::strerror(ENOSPC)) + "\n"},
        {capital, "*** Output file .gif is a name without an extension (a leading dot starts none)\n"},
        {planted, "*** Failed to open table file a\\x1b]0;owned\\x07.tab\n"},
        {letter, "*** Unknown option -\\x1b\n"},
        {problem{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(problem_message(c.found), c.message);
}

TEST(ProblemTable, AProblemInAStatementShowsTheStatementAndACaret) {
    problem found;
    found.kind = problem_kind::cannot_read;  // any row: the placing is the point
    found.role = "effect file";
    found.file = "x.eff";
    found.origin = "-e 1";
    found.statement = "dx = 1 +";
    // Positions count from 0 but are shown from 1, so 8 is printed as 9. Here it is one past the
    // statement's last character: 60 characters precede the statement, and 60 + 8 gives the 68
    // spaces before the caret.
    found.position = 8;
    EXPECT_EQ(problem_message(found),
              "*** Failed to read effect file x.eff at position 9 of -e 1: dx = 1 +\n" + std::string(68, ' ') + "^\n");
}

TEST(StrictNumbers, WholeNumbersAreTheWholeTextInDecimal) {
    const struct {
        const char* text;
        bool read;
        long long value;
    } cases[] = {
        {"0", true, 0},       {"17", true, 17},     {"+17", true, 17},     {"-17", true, -17},
        {"007", true, 7},     {"1000", true, 1000}, {"1001", false, 0},    {"-1001", false, 0},
        {"", false, 0},       {"-", false, 0},      {" 5", false, 0},      {"5 ", false, 0},
        {"0x10", false, 0},   {"1e2", false, 0},    {"1.0", false, 0},     {"inf", false, 0},
        {"--5", false, 0},    {"99999999999999999999", false, 0},         {"00000000000000000000001", true, 1},
    };
    for (const auto& c : cases) {
        // The starting value lies outside the accepted -1000 to 1000, so it cannot be mistaken for
        // a number that was read. Both ends of the range are accepted, and leading zeros do not
        // count towards overflow.
        long long value = -12345;
        EXPECT_EQ(read_whole_number(c.text, -1000, 1000, value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : -12345) << c.text << (c.read ? "" : ": a refusal leaves the value");
    }
}

TEST(StrictNumbers, DecimalsArePlainAndExact) {
    const struct {
        const char* text;
        // The most digits allowed after the point: with 6, "1.123456" is read and "1.1234567" is
        // refused, not rounded.
        int decimals;
        bool read;
        // The value as a fraction over a power of ten, left unreduced: "12.5" is 125/10, not 25/2.
        // In refused rows these are fillers and are not compared.
        int64_t numerator, denominator;
    } cases[] = {
        {"12.5", 6, true, 125, 10},   {".5", 6, true, 5, 10},        {"-0.25", 6, true, -25, 100},
        {"+3", 6, true, 3, 1},        {"2.", 6, false, 0, 0},        {".", 6, false, 0, 0},
        {"1.1234567", 6, false, 0, 0}, {"1.123456", 6, true, 1123456, 1000000},
        {"1e3", 6, false, 0, 0},      {"0x1p-3", 6, false, 0, 0},   {"nan", 6, false, 0, 0},
        {"1234567890", 6, false, 0, 0}, {"0001234567.5", 1, true, 12345675, 10},
    };
    for (const auto& c : cases) {
        decimal_number value;
        EXPECT_EQ(read_decimal_number(c.text, c.decimals, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value.numerator, c.numerator) << c.text;
            EXPECT_EQ(value.denominator, c.denominator) << c.text;
        }
    }
    double scale = 0;
    EXPECT_TRUE(read_decimal_double_above("0.5", 0, 32768, scale));
    EXPECT_EQ(scale, 0.5);
    // The lower bound itself is refused by the "above" form, while the plain form on the next line
    // accepts it. The upper bound is tested by a value just past it.
    EXPECT_FALSE(read_decimal_double_above("0", 0, 32768, scale));
    EXPECT_TRUE(read_decimal_double("0", 0, 1, scale));
    EXPECT_FALSE(read_decimal_double("32768.000001", 0, 32768, scale));
    EXPECT_FALSE(read_decimal_double("1e2", 0, 32768, scale));
}

TEST(StrictNumbers, SeedsTakeAllSixtyFourBits) {
    uint64_t seed = 0;
    EXPECT_TRUE(read_unsigned_number("18446744073709551615", seed));
    EXPECT_EQ(seed, UINT64_MAX);
    // One more than the largest 64-bit value must be refused, not wrapped round to 0.
    EXPECT_FALSE(read_unsigned_number("18446744073709551616", seed));
    // Unlike read_whole_number, which takes "+17", this reader refuses a plus sign.
    EXPECT_FALSE(read_unsigned_number("+1", seed));
    EXPECT_FALSE(read_unsigned_number("", seed));
}

}  // namespace
