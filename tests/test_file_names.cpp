// The one rule for extensions that tableconvert and tablepreview share: as
// Python's os.path.splitext has it, except that a name ending in a dot has
// no extension (splitext gives "."), since no format's extension is empty.
#include <gtest/gtest.h>

#include <string>

#include "file_names.hpp"

namespace {

TEST(FileNames, ExtensionsAsPythonSplitsThem) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.tab", ".tab"},       {"dir/a.GIF", ".GIF"},  {"a.b.png", ".png"}, {"a..tab", ".tab"},
        {".tab", ""},            {"dir/.gif", ""},       {"..tab", ""},       {"x/..gif", ""},
        {"...", ""},             {"dir.png/map", ""},    {"map.", ""},        {"", ""},
        {"/", ""},               {"dir/", ""},           {"./a.npy", ".npy"}, {"../.x/.flo", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(extension_of(c.name)), c.extension) << c.name;
}

TEST(FileNames, ExtensionsMatchInEitherCase) {
    EXPECT_TRUE(has_extension("MAP.Png", ".png"));
    EXPECT_TRUE(has_extension("a.tab", ".TAB"));
    EXPECT_FALSE(has_extension("a.tabs", ".tab"));
    EXPECT_FALSE(has_extension("a.ta", ".tab"));
    EXPECT_FALSE(has_extension(".png", ".png"));
    EXPECT_FALSE(has_extension("a.png.gz", ".png"));
}

}  // namespace
