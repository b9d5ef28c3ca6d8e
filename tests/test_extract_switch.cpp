// Taking switches out of the argument list in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments.hpp"

namespace {

// Each row gives extract_switch a list and a letter, and says which text and which list must come
// back. A null text means the switch was absent, an empty one that it stood bare. In the third row
// both -t words go, the later one supplies "80", and five entries become three.
struct switch_case {
    const char* name;
    std::vector<std::string> arguments;  // entry 0 included
    char letter;
    const char* text;                    // nullptr: none
    std::vector<std::string> remaining;  // entry 0 included
};

TEST(ExtractSwitch, Cases) {
    const switch_case cases[] = {
        {"only the path", {"prog"}, 's', nullptr, {"prog"}},
        {"path looks like the switch", {"-sx", "out.tab"}, 's', nullptr, {"-sx", "out.tab"}},
        {"repeated, last wins", {"p", "out.tab", "-t20", "70", "-t80"}, 't', "80", {"p", "out.tab", "70"}},
        {"side by side", {"p", "-r", "-r", "out.tab"}, 'r', "", {"p", "out.tab"}},
        {"empty text is not none", {"p", "-s"}, 's', "", {"p"}},
        {"upper case is another letter", {"p", "-S", "out.tab"}, 's', nullptr, {"p", "-S", "out.tab"}},
        {"double minus", {"p", "--s"}, 's', nullptr, {"p", "--s"}},
        {"lone minus", {"p", "-"}, 's', nullptr, {"p", "-"}},
        {"empty argument", {"p", ""}, 's', nullptr, {"p", ""}},
        {"a file name that is a switch", {"p", "-c.tab", "b.tab"}, 'c', ".tab", {"p", "b.tab"}},
        {"other letters stay", {"p", "-x", "-5", "-c1:2"}, 'c', "1:2", {"p", "-x", "-5"}},
        {"first and last", {"p", "-a", "x", "-ab"}, 'a', "b", {"p", "x"}},
    };
    for (const auto& c : cases) {
        // The pointers in argv need writable characters, which the const row cannot give, so they
        // point into this copy, which must not change while they are in use.
        std::vector<std::string> words = c.arguments;
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int16_t count = static_cast<int16_t>(c.arguments.size());
        // A text that is already set shows that a search without a match writes null rather than
        // leaving the variable alone.
        const char* text = "stale";
        extract_switch(count, argv.data(), c.letter, text);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.name;
        } else {
            ASSERT_NE(text, nullptr) << c.name;
            EXPECT_STREQ(text, c.text) << c.name;
        }
        // Stops the test on a wrong count, since the loop below uses it to index the remaining
        // words.
        ASSERT_EQ(count, static_cast<int16_t>(c.remaining.size())) << c.name;
        for (int16_t i = 0; i < count; ++i) EXPECT_EQ(argv[static_cast<size_t>(i)], c.remaining[static_cast<size_t>(i)]) << c.name;
    }
}

TEST(ExtractSwitch, EmptyListExaminesNothing) {
    int16_t count = 0;
    const char* text = "stale";
    // With a count of 0 not even entry 0 may be read, so a null list must do.
    extract_switch(count, nullptr, 's', text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
