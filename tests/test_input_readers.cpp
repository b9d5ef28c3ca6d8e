// The readers of whole inputs (io/table_files, io/whole_file): each way an
// input fails is the problem's kind, with the system's reason or the bytes
// read, so that every program makes its own lines of it; and the words read
// in place of a table file, whose texts come from their rows.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "completion_scripts.hpp"
#include "table_files.hpp"
#include "table_words.hpp"
#include "whole_file.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch folder of the test's own, removed afterwards.
struct scratch_folder {
    fs::path path;
    scratch_folder() {
        char pattern[] = "/tmp/input-readers-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~scratch_folder() { fs::remove_all(path); }
    std::string file(const std::string& name, size_t size, char byte = 'a') const {
        std::ofstream(path / name, std::ios::binary) << std::string(size, byte);
        return (path / name).string();
    }
};

struct table_read_case {
    const char* what;
    long long size;  // the file's bytes; -1: no file, -2: a folder, -3: a file that fails on reading
    problem_kind kind;
    int error;
    long long number;  // the bytes read, where the kind says how many
    bool identified;   // a file was opened, so the output is checked against it
};

TEST(ReadWholeTable, EachWayATableFileFailsIsItsKind) {
    const long long table = static_cast<long long>(TABLE_BYTES);
    const table_read_case cases[] = {
        {"a table", table, problem_kind::none, 0, table, true},
        {"an empty file", 0, problem_kind::table_wrong_size, 0, 0, true},
        {"a byte short", table - 1, problem_kind::table_wrong_size, 0, table - 1, true},
        {"a byte long", table + 1, problem_kind::math_table_too_long, 0, table + 1, true},
        {"two tables", 2 * table, problem_kind::math_table_too_long, 0, table + 1, true},
        {"no file", -1, problem_kind::cannot_open, ENOENT, 0, false},
        {"a folder", -2, problem_kind::cannot_open, EISDIR, 0, false},
        {"a file that cannot be read", -3, problem_kind::cannot_read, EIO, 0, true},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        std::string name = (folder.path / "input.tab").string();
        if (c.size >= 0) name = folder.file("input.tab", static_cast<size_t>(c.size), '\x01');
        if (c.size == -2) fs::create_directory(name);
        if (c.size == -3) fs::create_symlink("/proc/self/mem", name);
        table_entries read;
        std::optional<file_identity> identity;
        const problem_fields found = read_whole_table(name.c_str(), read, identity);
        EXPECT_EQ(found.kind, c.kind) << c.what << ": " << problem_kind_name(found.kind);
        EXPECT_EQ(found.error, c.error) << c.what;
        if (c.kind == problem_kind::table_wrong_size || c.kind == problem_kind::math_table_too_long) {
            EXPECT_EQ(found.number, c.number) << c.what;
        }
        if (found) {
            EXPECT_STREQ(found.file, name.c_str()) << c.what;
        }
        EXPECT_EQ(identity.has_value(), c.identified) << c.what;
        // A longer file's first table is read all the same (tablepreview shows it).
        if (c.size >= table) {
            ASSERT_EQ(read.size(), static_cast<size_t>(TABLE_CELLS)) << c.what;
            EXPECT_EQ(read.front(), 0x0101) << c.what;
            EXPECT_EQ(read.back(), 0x0101) << c.what;
        }
        if (c.identified) {
            struct stat status {};
            ASSERT_EQ(stat(name.c_str(), &status), 0);
            EXPECT_EQ(identity->inode, status.st_ino) << c.what;
        }
    }
}

TEST(ReadWholeTable, AWordIsItsTableAndNoFile) {
    table_entries read, expected;
    std::optional<file_identity> identity = file_identity{};
    ASSERT_TRUE(table_of_word("fold-y", expected));
    EXPECT_FALSE(read_whole_table("fold-y", read, identity));
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(identity.has_value());
    // A file of that name is read by a path.
    scratch_folder folder;
    const std::string file = folder.file("fold-y", 10);
    EXPECT_EQ(read_whole_table(file.c_str(), read, identity).kind, problem_kind::table_wrong_size);
    EXPECT_TRUE(identity.has_value());
}

struct file_read_case {
    const char* what;
    long long size;  // -1: no file, -2: a folder, -3: a file that fails on reading
    bool piped;      // read from a pipe, whose size is known only as it is read
    problem_kind kind;
    int error;
};

TEST(ReadWholeFile, EachWayAFileFailsIsItsKind) {
    const size_t limit = 100;
    const file_read_case cases[] = {
        {"an empty file", 0, false, problem_kind::none, 0},
        {"a file at the limit", 100, false, problem_kind::none, 0},
        {"a file a byte over", 101, false, problem_kind::file_too_large, 0},
        {"a pipe at the limit", 100, true, problem_kind::none, 0},
        {"a pipe far over", 200000, true, problem_kind::file_too_large, 0},
        {"no file", -1, false, problem_kind::cannot_open, ENOENT},
        {"a folder", -2, false, problem_kind::cannot_open, EISDIR},
        {"a file that cannot be read", -3, false, problem_kind::cannot_read, EIO},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        std::string name = (folder.path / "input.eff").string();
        if (c.size >= 0) name = folder.file("input.eff", static_cast<size_t>(c.size));
        if (c.size == -2) fs::create_directory(name);
        if (c.size == -3) fs::create_symlink("/proc/self/mem", name);
        FILE* piped = nullptr;
        std::string read_from = name;
        if (c.piped) {
            piped = popen(("cat " + name).c_str(), "r");
            ASSERT_NE(piped, nullptr);
            read_from = "/dev/fd/" + std::to_string(fileno(piped));
        }
        std::string bytes;
        FILE* kept = nullptr;
        const problem_fields found = read_whole_file(read_from.c_str(), limit, bytes, &kept);
        EXPECT_EQ(found.kind, c.kind) << c.what << ": " << problem_kind_name(found.kind);
        EXPECT_EQ(found.error, c.error) << c.what;
        if (found) {
            EXPECT_STREQ(found.file, read_from.c_str()) << c.what;
        }
        if (c.kind == problem_kind::file_too_large) {
            EXPECT_EQ(found.limit, 100) << c.what;
        }
        // Only a file read whole is kept open, for the output to be checked against.
        EXPECT_EQ(kept != nullptr, !found) << c.what;
        if (!found) {
            EXPECT_EQ(bytes, std::string(static_cast<size_t>(c.size), 'a')) << c.what;
        }
        if (kept != nullptr) std::fclose(kept);
        if (piped != nullptr) pclose(piped);
    }
}

TEST(TableWords, TheTextsAboutTheWordsAreMadeFromTheRows) {
    const struct {
        const char* what;
        std::string made, expected;
    } cases[] = {
        {"the messages' list", table_words_text(), "identity, flip-x, flip-y, flip-xy, fold-x, fold-y and fold-xy"},
        {"the completions' list", table_word_list(), "identity flip-x flip-y flip-xy fold-x fold-y fold-xy"},
        {"the flips", table_words_joined(", ", " or ", table_word_kind::flip), "flip-x, flip-y or flip-xy"},
        {"identity alone", table_words_joined(", ", " and ", table_word_kind::identity), "identity"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.made, c.expected) << c.what;
}

}  // namespace
