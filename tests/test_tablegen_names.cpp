// The names a statement may use are rows (core/statement_names.cpp): the
// parser takes each as its row says, and the usage text, the manual page
// and the README list exactly the rows, each with its description.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effect.hpp"
#include "problem.hpp"
#include "statement_names.hpp"

namespace {

using listing = std::map<std::string, std::string>;  // what a list shows, and its description

listing variable_rows() {
    listing rows;
    for (const statement_variable& variable : statement_variables()) rows[variable.name] = variable.description;
    return rows;
}

// Functions, operators and constants: one list in the texts.
listing callable_rows() {
    listing rows;
    for (const statement_function& function : statement_functions()) rows[listed_usage(function)] = function.description;
    for (const statement_operator& op : statement_operators()) rows[op.usage] = op.description;
    for (const statement_constant& constant : statement_constants()) rows[constant.name] = constant.description;
    return rows;
}

std::string source_file(const std::string& name) {
    std::ifstream file(std::string(TABLES_SOURCE_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The rows of the Markdown table under `header` in the README's tablegen
// section: "| `usage` | description |".
listing readme_table(const std::string& header) {
    const std::string readme = source_file("README.md");
    const size_t start = readme.find("\n## tablegen\n");
    const size_t end = readme.find("\n## ", start + 1);
    EXPECT_NE(start, std::string::npos);
    listing rows;
    bool inside = false;
    for (const std::string& line : lines_of(readme.substr(start, end - start))) {
        if (line == header) {
            inside = true;
            continue;
        }
        if (!inside || line.rfind("|---", 0) == 0) continue;
        if (line.empty() || line[0] != '|') break;
        const size_t open = line.find('`'), close = line.find('`', open + 1);
        const size_t bar = line.find(" | ", close);
        EXPECT_TRUE(open == 2 && close != std::string::npos && bar == close + 1 && line.size() >= bar + 5) << line;
        if (bar == std::string::npos || line.size() < bar + 5) continue;
        rows[line.substr(open + 1, close - open - 1)] = line.substr(bar + 3, line.size() - bar - 5);
    }
    return rows;
}

// Roff's escapes in the lists, as a reader sees them.
std::string unescaped(std::string text) {
    for (const auto& [escape, plain] : std::vector<std::pair<std::string, std::string>>{{"\\-", "-"}, {"\\(ha", "^"}}) {
        for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + plain.size())) {
            text.replace(at, escape.size(), plain);
        }
    }
    return text;
}

// The tagged paragraphs of one section of the manual page: ".TP", ".B
// usage" (quoted when it has blanks), then the description's lines.
listing manual_list(const std::string& section) {
    const std::vector<std::string> lines = lines_of(source_file("man/tablegen.1"));
    listing rows;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SS ", 0) == 0 || lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SS " + section;
        if (!inside || lines[i] != ".TP" || i + 1 >= lines.size()) continue;
        std::string usage = lines[++i];
        EXPECT_EQ(usage.rfind(".B ", 0), 0u) << usage;
        usage = usage.substr(3);
        if (usage.size() >= 2 && usage.front() == '"') usage = usage.substr(1, usage.size() - 2);
        std::string description;
        while (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] != '.') {
            if (!description.empty()) description += ' ';
            description += lines[++i];
        }
        rows[unescaped(usage)] = unescaped(description);
    }
    return rows;
}

TEST(StatementNames, TheReadmeListsExactlyTheRows) {
    EXPECT_EQ(readme_table("| name | its start, and what it is |"), variable_rows());
    EXPECT_EQ(readme_table("| name | what it gives |"), callable_rows());
}

TEST(StatementNames, TheManualListsExactlyTheRows) {
    EXPECT_EQ(manual_list("Names of the cell"), variable_rows());
    EXPECT_EQ(manual_list("Functions, operators and constants"), callable_rows());
}

// Every name of a row is a word of the usage text.
TEST(StatementNames, TheUsageTextNamesEveryRow) {
    std::stringstream help(statement_names_help());
    std::vector<std::string> words;
    for (std::string word; help >> word;) {
        while (!word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == '.')) word.pop_back();
        words.push_back(word);
    }
    const auto named = [&](const std::string& name) { return std::find(words.begin(), words.end(), name) != words.end(); };
    for (const statement_variable& variable : statement_variables()) EXPECT_TRUE(named(variable.name)) << variable.name;
    for (const statement_function& function : statement_functions()) EXPECT_TRUE(named(function.name)) << function.name;
    for (const statement_operator& op : statement_operators()) EXPECT_TRUE(named(op.symbol)) << op.symbol;
    for (const statement_constant& constant : statement_constants()) EXPECT_TRUE(named(constant.name)) << constant.name;
}

// What a row says of itself is so: a function's arguments as shown are
// the ones it takes, and the parser calls it with them; a variable's
// description says whether it is read-only, and a motion parameter's
// begins with its neutral value.
TEST(StatementNames, EachRowSaysWhatItIs) {
    for (const statement_function& function : statement_functions()) {
        const std::string arguments = function.arguments;
        const size_t commas = static_cast<size_t>(std::count(arguments.begin(), arguments.end(), ','));
        const bool any_count = arguments.find("...") != std::string::npos;
        const size_t count = arguments == "()" ? 0 : commas + 1;
        EXPECT_EQ(function.function.index(), any_count ? 4u : count) << function.name << arguments;
        std::string call = std::string("zoom = ") + function.name + "(";
        for (size_t i = 0; i < (any_count ? 3 : count); ++i) call += i == 0 ? "1" : ", 1";
        problem refusal;
        EXPECT_NE(compile_effect({{call + ")", "-e 1"}}, 1, refusal), nullptr) << call << ": " << problem_text(refusal);
    }
    const effect_variables neutral;
    for (const statement_variable& variable : statement_variables()) {
        const std::string description = variable.description;
        const std::string read_only = "; read-only";
        const bool says_read_only =
            description.size() > read_only.size() && description.compare(description.size() - read_only.size(), read_only.size(), read_only) == 0;
        EXPECT_EQ(says_read_only, variable.read_only) << variable.name;
        if (!variable.read_only && !variable.of_the_cell) {
            std::ostringstream start;
            start << neutral.*variable.member << ":";
            EXPECT_EQ(description.rfind(start.str(), 0), 0u) << variable.name << ": " << description;
        }
    }
    for (const auto& rows : {variable_rows(), callable_rows()}) {
        for (const auto& [usage, description] : rows) {
            EXPECT_FALSE(description.empty()) << usage;
            EXPECT_NE(description.back(), '.') << usage;
            EXPECT_EQ(description.find('|'), std::string::npos) << usage << ": it would end the README's cell";
        }
    }
}

}  // namespace
