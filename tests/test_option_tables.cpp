// Every program's option rows against its manual page: the synopsis and
// the OPTIONS section name each row's short and long form, and the
// section holds no option that is not a row; the README's synopsis of
// each program names every row too. (--help and the completions are made
// from the rows themselves.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "option_tables.hpp"

namespace {

// The page's text with groff's escapes and fonts taken out.
std::string plain_text(const std::string& roff) {
    std::string text;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] == '\\' && i + 1 < roff.size()) {
            const char next = roff[i + 1];
            if (next == '-') {
                text += '-';
                ++i;
            } else if (next == 'f' && i + 2 < roff.size()) {
                i += 2;  // \fB, \fI, \fR, \fP
            } else if (next == '(' && i + 3 < roff.size()) {
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        text += roff[i];
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of a section (.SH NAME) up to the next.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind(".SH", 0) == 0) inside = line.find(name) != std::string::npos;
        else if (inside) found.push_back(line);
    }
    return found;
}

// Whether the text holds the option as a word of its own.
bool names_option(const std::string& text, const std::string& option) {
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const size_t end = at + option.size();
        const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '[' || text[at - 1] == '"';
        const bool ends = end == text.size() || std::string(" ,=[]\"|").find(text[end]) != std::string::npos;
        if (starts && ends) return true;
    }
    return false;
}

TEST(OptionTables, EveryManualPageNamesEveryRowAndNoOther) {
    for (const option_table_entry* entry = OPTION_TABLES; entry->program != nullptr; ++entry) {
        std::ifstream file(entry->manual);
        ASSERT_TRUE(file) << entry->manual;
        std::stringstream roff;
        roff << file.rdbuf();
        const std::vector<std::string> lines = lines_of(plain_text(roff.str()));
        std::string synopsis;
        for (const std::string& line : section(lines, "SYNOPSIS")) synopsis += line + " ";
        const std::vector<std::string> options = section(lines, "OPTIONS");
        std::vector<std::string> tags;  // the line after each .TP
        for (size_t i = 0; i + 1 < options.size(); ++i) {
            if (options[i].rfind(".TP", 0) == 0) tags.push_back(options[i + 1]);
        }
        const program_options& rows = entry->options();
        std::vector<bool> tag_is_a_row(tags.size(), false);
        for (size_t r = 0; r < rows.count; ++r) {
            const option_row& row = rows.rows[r];
            const std::string long_form = std::string("--") + row.name;
            const std::string short_form = row.letter != 0 ? std::string("-") + row.letter : long_form;
            EXPECT_TRUE(names_option(synopsis, short_form)) << entry->program << ": the synopsis lacks " << short_form;
            bool found = false;
            for (size_t t = 0; t < tags.size(); ++t) {
                if (!names_option(tags[t], short_form)) continue;
                found = tag_is_a_row[t] = true;
                EXPECT_TRUE(names_option(tags[t], long_form))
                    << entry->program << ": " << short_form << " without " << long_form << " in " << tags[t];
            }
            EXPECT_TRUE(found) << entry->program << ": OPTIONS lacks " << short_form << ", " << long_form;
        }
        for (size_t t = 0; t < tags.size(); ++t) {
            const bool standard = names_option(tags[t], "--help") || names_option(tags[t], "--version");
            EXPECT_TRUE(tag_is_a_row[t] || standard) << entry->program << ": OPTIONS has " << tags[t] << ", no row";
        }
    }
}

// The README's synopsis of a program: the first block of code under its
// heading ("## tablegen").
std::string readme_synopsis(const std::string& readme, const std::string& program) {
    const size_t heading = readme.find("\n## " + program + "\n");
    if (heading == std::string::npos) return "";
    const size_t start = readme.find("```\n", heading);
    const size_t end = start == std::string::npos ? start : readme.find("\n```", start + 4);
    if (end == std::string::npos) return "";
    std::string text = readme.substr(start + 4, end - start - 4);
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

TEST(OptionTables, TheReadmeSynopsisOfEveryProgramNamesEveryRow) {
    std::ifstream file(std::string(TABLES_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file);
    std::stringstream readme;
    readme << file.rdbuf();
    for (const option_table_entry* entry = OPTION_TABLES; entry->program != nullptr; ++entry) {
        const std::string synopsis = readme_synopsis(readme.str(), entry->program);
        ASSERT_FALSE(synopsis.empty()) << entry->program << ": no synopsis under its heading";
        const program_options& rows = entry->options();
        for (size_t r = 0; r < rows.count; ++r) {
            const option_row& row = rows.rows[r];
            const std::string form = row.letter != 0 ? std::string("-") + row.letter : std::string("--") + row.name;
            EXPECT_TRUE(names_option(synopsis, form)) << entry->program << ": the README's synopsis lacks " << form
                                                      << "\n" << synopsis;
        }
    }
}

}  // namespace
