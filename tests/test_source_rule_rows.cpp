// The source rules as option rows: every program reads -w, -r and -s (by
// whatever letter) the same way, and their completions are the rules' words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "option_rows.hpp"
#include "source_cells.hpp"
#include "source_rule_rows.hpp"

namespace {

// The speed row sits beside the source rules so that a row which is none of them also passes
// through take. With "-S 3 -q" the value 3 goes unused and the names speed and quiet land in
// others.
constexpr option_row ROWS[] = {
    SOURCE_RULE_ROWS,
    // A program whose -s is another thing gives the seed another letter.
    {'S', "speed", option_value::required, "SPEED", "not a source rule"},
    QUIET_ROW,
};
// The seed keeps its long name here and changes only its letter, so "-S 5" must set the seed to 5,
// and a refusal must say "for -S" where the other table says "for -s".
constexpr option_row OTHER_LETTER_ROWS[] = {
    EDGES_ROW,
    with_help(option_row{'S', "seed", option_value::required, "SEED", ""}, "the seed of something else"),
};

struct read_rules {
    source_rules rules;
    // Names are kept in the order the options were read, and the expected strings below depend on
    // that order.
    std::vector<std::string> others;  // the rows that are no source rule
};

problem take(read_rules& settings, const option_row& row, const char* value) {
    problem found;
    // A true result means the row was a source rule, even if its value was refused, so found goes
    // back either way. A refused rule must not reach the push below, since the refusal cases
    // expect others to be empty.
    if (read_source_option(row.name, row.letter, value, settings.rules, found)) return found;
    settings.others.emplace_back(row.name);
    return no_problem();
}

struct rule_case {
    // The program's own name is left out, and the test puts it in front.
    std::vector<std::string> words;
    bool other_letter;  // OTHER_LETTER_ROWS
    // The three expected rules are the state after reading. Where an option is absent or refused,
    // they are the defaults: wrap, nearest and 1.
    edge_rule edges;
    rounding_rule rounding;
    uint64_t seed;
    std::string others;
    // Empty when the whole command line should be accepted.
    std::string message;
};

TEST(SourceRuleRows, EveryFormReadsTheRulesAndARefusalNamesTheRowsLetter) {
    // Between them the cases cover values that are attached, separate or after "=", a long name
    // cut short (--edg), and the largest 64-bit seed. "-1" and "1x" check that a sign or trailing
    // letters are refused, not wrapped round or cut off.
    const rule_case cases[] = {
        {{"-w", "clamp", "-rdither", "--seed=7"}, false, edge_rule::clamp, rounding_rule::dither, 7, "", ""},
        {{"--edges", "self", "--rounding", "nearest", "-s", "18446744073709551615"}, false, edge_rule::self,
         rounding_rule::nearest, 18446744073709551615ULL, "", ""},
        {{"--edg=zero", "-S", "3", "-q"}, false, edge_rule::zero, rounding_rule::nearest, 1, "speed quiet", ""},
        {{"-w", "round"}, false, edge_rule::wrap, rounding_rule::nearest, 1, "",
         "*** Unknown edge rule \"round\" for -w: wrap, clamp, zero or self\n"},
        {{"--rounding=floor"}, false, edge_rule::wrap, rounding_rule::nearest, 1, "",
         "*** Unknown rounding \"floor\" for -r: nearest or dither\n"},
        {{"-s", "-1"}, false, edge_rule::wrap, rounding_rule::nearest, 1, "",
         "*** Seed \"-1\" for -s is no whole number from 0 to 18446744073709551615\n"},
        {{"-S", "5", "-w", "clamp"}, true, edge_rule::clamp, rounding_rule::nearest, 5, "", ""},
        {{"--seed", "1x"}, true, edge_rule::wrap, rounding_rule::nearest, 1, "",
         "*** Seed \"1x\" for -S is no whole number from 0 to 18446744073709551615\n"},
    };
    for (const rule_case& c : cases) {
        std::vector<std::string> words = {"test"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // These pointers lead into the strings in words, so words must be complete before this
        // loop and stay unchanged until reading is done. The closing null is not counted in the
        // argc passed below.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const program_options options = c.other_letter
                                            ? program_options{"test", OTHER_LETTER_ROWS, std::size(OTHER_LETTER_ROWS), "OUTPUT"}
                                            : program_options{"test", ROWS, std::size(ROWS), "OUTPUT"};
        // Fresh for each case, so a rule set by one command line can't hide a missing default in
        // the next.
        read_rules settings;
        const options_read read = read_options(static_cast<int>(words.size()), argv.data(), options, settings, take);
        std::string what;
        for (const std::string& word : c.words) what += word + " ";
        EXPECT_EQ(problem_message(read.trouble), c.message) << what;
        EXPECT_EQ(settings.rules.edges, c.edges) << what;
        EXPECT_EQ(settings.rules.rounding, c.rounding) << what;
        EXPECT_EQ(settings.rules.seed, c.seed) << what;
        std::string others;
        // The space goes before every name but the first, so speed and quiet give "speed quiet"
        // and no names give an empty string.
        for (const std::string& name : settings.others) others += (others.empty() ? "" : " ") + name;
        EXPECT_EQ(others, c.others) << what;
    }
}

// Splits at any run of whitespace, so an empty text gives no words. The text must not be null.
std::vector<std::string> words_of(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// What the shells offer is what the rules read: every word is taken, and
// every rule has its word there, in the rules' order.
TEST(SourceRuleRows, TheCompletionWordsAreTheRulesWords) {
    std::vector<std::string> edges;
    // The rules are listed by hand, in the order the completions must have. A new rule has to be
    // added here as well as to the row's words, or the comparison below fails.
    for (edge_rule rule : {edge_rule::wrap, edge_rule::clamp, edge_rule::zero, edge_rule::self}) {
        edges.emplace_back(edge_rule_word(rule));
    }
    EXPECT_EQ(words_of(EDGES_ROW.words), edges);
    for (const std::string& word : words_of(EDGES_ROW.words)) {
        // Starting from the last rule shows that reading really stores its result: if "wrap" were
        // accepted but not stored, the word would come back as "self".
        edge_rule rule = edge_rule::self;
        EXPECT_TRUE(read_edge_rule(word.c_str(), rule)) << word;
        EXPECT_EQ(edge_rule_word(rule), word);
    }
    std::vector<std::string> roundings;
    for (rounding_rule rule : {rounding_rule::nearest, rounding_rule::dither}) roundings.emplace_back(rounding_rule_word(rule));
    EXPECT_EQ(words_of(ROUNDING_ROW.words), roundings);
    for (const std::string& word : words_of(ROUNDING_ROW.words)) {
        // Starts from dither for the same reason, so that "nearest" has to overwrite it.
        rounding_rule rule = rounding_rule::dither;
        EXPECT_TRUE(read_rounding_rule(word.c_str(), rule)) << word;
        EXPECT_EQ(rounding_rule_word(rule), word);
    }
    EXPECT_EQ(EDGES_ROW.completes, completion::words);
    EXPECT_EQ(ROUNDING_ROW.completes, completion::words);
}

TEST(SourceRuleRows, TheHelpFitsTheTerminal) {
    const program_options options{"test", ROWS, std::size(ROWS), "OUTPUT"};
    const std::string help = option_help(options);
    // This pins the column as well as the words: the option part is padded to 26 characters before
    // its help begins.
    EXPECT_NE(help.find("  -w, --edges=EDGES       a source outside the grid"), std::string::npos) << help;
    // Measures each line up to its newline, which is not counted, so 79 characters pass and 80
    // fail. Text after the last newline would not be measured.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    }
}

}  // namespace
