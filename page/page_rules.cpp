/*
 * Works out names, limits and command lines from plain values; nothing here opens a file or keeps
 * state. Table names build on one another: the effect file's name gives a base, a hash of the
 * table's bytes goes behind it, and a number follows while the result is taken. A command is first
 * gathered as bare words, and each word is then quoted by itself. Quoting picks the lightest form
 * that fits: bare, single quotes, or a printf that rebuilds the word.
 */
#include "page_rules.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shown_piece.hpp"

problem effect_file_too_large(const std::string& name) {
    return file_problem(problem_kind::page_effect_file_too_large, nullptr, name);
}

// Adding half the delay before dividing rounds to the nearest rate: 3 gives 101 / 3 = 33, and 8
// gives 104 / 8 = 13 for 12.5. A delay of 0 or less counts as 1 and gives 100; above 200 the
// quotient is 0 and the lower bound makes it 1.
int page_fps_for_delay(int delay_hundredths) {
    const int delay = std::max(1, delay_hundredths);
    return std::clamp((100 + delay / 2) / delay, PAGE_MIN_FPS, PAGE_MAX_FPS);
}

int most_page_tables(bool start_picture, bool in_colour) {
    if (start_picture && in_colour) return 1;
    return start_picture ? MOST_PAGE_TABLES - 1 : MOST_PAGE_TABLES;
}

problem too_many_page_tables(size_t tables, bool start_picture, bool in_colour) {
    const int most = most_page_tables(start_picture, in_colour);
    if (tables <= static_cast<size_t>(most)) return no_problem();
    problem found;
    found.kind = !start_picture ? problem_kind::page_too_many_tables
                 : in_colour    ? problem_kind::page_too_many_tables_with_colours
                                : problem_kind::page_too_many_tables_with_picture;
    found.number = static_cast<long long>(tables);
    found.limit = most;
    return found;
}

namespace {

bool ends_in(const std::string& name, const char* suffix, size_t length) {
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

std::string without_suffix(std::string name, const char* suffix) {
    if (ends_in(name, suffix, 4)) name.resize(name.size() - 4);
    return name;
}

}  // namespace

std::string table_name_for_effect(const std::string& effect_file) {
    if (effect_file.empty()) return "effect.tab";
    const size_t slash = effect_file.rfind('/');
    return without_suffix(slash == std::string::npos ? effect_file : effect_file.substr(slash + 1), ".eff") + ".tab";
}

// Unlike table_name_for_effect(), this keeps any folders: out/whirl.tab gives out/whirl.eff. A
// name of .tab alone leaves nothing and falls back to effect.eff.
std::string effect_name_for_table(const std::string& table_name) {
    const std::string base = without_suffix(table_name, ".tab");
    return (base.empty() ? "effect" : base) + ".eff";
}

std::string effect_path_from_page(const std::string& effect_path, const std::string& page_path,
                                  const std::string& working_folder) {
    const size_t slash = page_path.rfind('/');
    if (effect_path.empty() || effect_path[0] == '/' || slash == std::string::npos) return effect_path;
    const std::string folder = page_path.substr(0, slash);
    std::string up;
    bool plain = !folder.empty() && folder[0] != '/';
    // Walks the folder part by part, one ../ for each. For the page out/a/whirl.html the folder
    // out/a gives ../../; an empty part, as in out//a, adds nothing. A . or .. ends the walk,
    // since the depth can no longer be read from the text, and the effect's whole path is used.
    for (size_t at = 0; plain && at <= folder.size();) {
        const size_t end = std::min(folder.find('/', at), folder.size());
        const std::string part = folder.substr(at, end - at);
        if (part == "." || part == "..") plain = false;
        if (!part.empty()) up += "../";
        at = end + 1;
    }
    if (plain) return up + effect_path;
    return working_folder.empty() ? effect_path : working_folder + "/" + effect_path;
}

std::string free_table_name(const std::string& wanted, const std::vector<std::string>& taken) {
    const auto is_taken = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    if (!is_taken(wanted)) return wanted;
    const std::string base = without_suffix(wanted, ".tab");
    for (size_t number = 2;; ++number) {
        const std::string name = base + "-" + std::to_string(number) + ".tab";
        if (!is_taken(name)) return name;
    }
}

std::string fnv1a_hex(const uint8_t* bytes, size_t size) {
    uint32_t hash = 0x811c9dc5u;
    // The hash is meant to wrap at 32 bits, and the xor comes before the multiplication; the other
    // order is FNV-1, a different hash. No bytes at all give the start value, 811c9dc5.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x01000193u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string made_table_name(const std::string& effect_file, const uint8_t* table_bytes, size_t size,
                            const std::vector<std::string>& taken) {
    const std::string base = without_suffix(table_name_for_effect(effect_file), ".tab");
    return free_table_name(base + "-" + fnv1a_hex(table_bytes, size) + ".tab", taken);
}

namespace {

// Whether every character of the word shows as itself (shown_piece's rule):
// no control character, no byte that is no UTF-8, no mark that hides or
// reorders text.
bool shows_as_it_is(const std::string& word) {
    for (size_t at = 0; at < word.size();) {
        const shown_piece piece = show_piece(word.data(), word.size(), at);
        if (piece.size != piece.consumed || word.compare(at, piece.consumed, piece.text, piece.size) != 0) return false;
        at += piece.consumed;
    }
    return true;
}

// The word made by printf from a format that holds no such character:
// lines as \n, tabs as \t, every other byte that would not show as itself
// as \ooo, and printf's own \ and % doubled. A pasted command then carries
// nothing a terminal acts on (an escape that ends a bracketed paste early
// would run what follows it).
std::string printf_word(const std::string& word) {
    std::string format;
    for (size_t at = 0; at < word.size();) {
        const shown_piece piece = show_piece(word.data(), word.size(), at);
        const bool as_it_is = piece.size == piece.consumed && word.compare(at, piece.consumed, piece.text, piece.size) == 0;
        for (size_t i = at; i < at + piece.consumed; ++i) {
            const unsigned char c = static_cast<unsigned char>(word[i]);
            char octal[8];
            // These five are tested before as_it_is, because a backslash, % and ' can show as
            // themselves and would still be read by printf or the shell. The ' closes the quoted
            // format, adds a quote and opens it again.
            if (c == '\\' || c == '%' || c == '\'' || c == '\n' || c == '\t') {
                format += c == '\\' ? "\\\\" : c == '%' ? "%%" : c == '\'' ? "'\\''" : c == '\n' ? "\\n" : "\\t";
            } else if (as_it_is) {
                format += static_cast<char>(c);
            } else {
                // Three digits each time, so that a digit after the byte cannot join the escape:
                // byte 27 followed by the character 1 becomes \0331, which printf reads as 27 and
                // then 1.
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                format += octal;
            }
        }
        at += piece.consumed;
    }
    // $( ) drops a word's final line feeds; the statements end at them anyway.
    return "\"$(printf '" + format + "')\"";
}

}  // namespace

std::string shell_word(const std::string& word) {
    const auto plain = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ',' || c == ':' || c == '=' || c == '+' || c == '/' || c == '-';
    };
    // The empty word needs its own test, since all_of is true of no characters and a bare empty
    // word would vanish from the command; it comes out as ''.
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return word;
    if (!shows_as_it_is(word)) return printf_word(word);
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string tablegen_command(const tablegen_run& run) {
    std::vector<std::string> words{"tablegen"};
    if (run.effect_file.empty()) {
        words.insert(words.end(), {"-e", run.text});
    } else {
        words.insert(words.end(), {"-f", run.effect_file[0] == '-' ? "./" + run.effect_file : run.effect_file});
    }
    words.insert(words.end(), {"-w", run.edges, "-r", run.rounding, "-s", run.seed});
    words.push_back(run.output[0] == '-' ? "./" + run.output : run.output);
    std::string command;
    // With the default switches, whirl.eff and whirl.tab give: tablegen -f whirl.eff -w wrap -r
    // nearest -s 1 whirl.tab.
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + shell_word(word);
    return command;
}
