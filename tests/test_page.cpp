// The page that tablegen and tablepreview write, in memory: what its data
// escapes (only what could end its script element or open a comment in
// it), that text takes the room it takes, and the bound every page is
// held to before it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_rules.hpp"
#include "studio_page.hpp"

namespace {

TEST(PageData, JsonStringsEscapeOnlyWhatCouldEndTheScript) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"rot = 0.05 # <<< a<b>&c", "\"rot = 0.05 # <<< a<b>&c\""},
        {"</script>", "\"<\\/script>\""},
        {"</SCRIPT ", "\"<\\/SCRIPT \""},
        {"<</", "\"<<\\/\""},
        {"a/b </ /", "\"a/b <\\/ /\""},
        {"<!-- x -->", "\"\\u003c!-- x -->\""},
        {"<<!--", "\"<\\u003c!--\""},
        {"<!-", "\"<!-\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"\x1b[2J\n\x7f", "\"\\u001b[2J\\n\\u007f\""},
        // Line ends and tabs in two bytes, as JSON has them; their letters as they are.
        {"\t\r\n\b\f btnfr", "\"\\t\\r\\n\\b\\f btnfr\""},
        {std::string("a\0b\x01\x1f", 5), "\"a\\u0000b\\u0001\\u001f\""},
        {"\xc3\xa9 \xe2\x80\xa8", "\"\xc3\xa9 \xe2\x80\xa8\""},  // UTF-8 as it is, U+2028 too (JSON is JavaScript)
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// Statements take the room they take (a "<" is one byte, not six), are
// stored once, and a page that would pass its bound is refused before it
// is written, saying how large it would be.
TEST(PageData, StatementsTakeTheirRoomOnceAndThePageKeepsItsBound) {
    if (!page_is_built()) GTEST_SKIP() << "built without emscripten: no page";
    const auto page_of = [](const std::string& statements, std::string& page) {
        page_effect effect;
        effect.text = statements;
        page_settings settings;
        settings.name = "effect.tab";
        settings.effect = &effect;
        return studio_page(settings, page);
    };
    std::string plain, marked, angled;
    ASSERT_FALSE(page_of("rot = 0.05", plain));
    ASSERT_FALSE(page_of("rot = 0.05 # MARK-7f3a", marked));
    EXPECT_EQ(marked.find("MARK-7f3a"), marked.rfind("MARK-7f3a")) << "the statements are in the page once";
    const std::string lines = "rot = 0.05\n#" + std::string(MAX_EFFECT_FILE - 20, '<');
    ASSERT_FALSE(page_of(lines, angled));
    EXPECT_LE(angled.size(), plain.size() + lines.size() + 16) << "a < takes a byte";
    // Past the bound: refused, with the size it would have had.
    const size_t room = PAGE_SIZE_LIMIT - plain.size();
    std::string fits, over;
    ASSERT_FALSE(page_of("rot = 0.05" + std::string(room - 1, '#'), fits)) << room;
    EXPECT_EQ(fits.size(), PAGE_SIZE_LIMIT - 1) << "the largest page there may be";
    const problem refused = page_of("rot = 0.05" + std::string(room, '#'), over);
    EXPECT_EQ(problem_message(refused), "*** The page would take " + std::to_string(PAGE_SIZE_LIMIT) +
                                            " bytes, more than the " + std::to_string(PAGE_SIZE_LIMIT) + " that a page may take so that it can be sent\n");
    EXPECT_TRUE(over.empty());
}

}  // namespace
