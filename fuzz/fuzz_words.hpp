// The words of a command line made from fuzz bytes, as the targets that
// read a program's arguments hand them over: the program's name first,
// then the bytes cut into words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

enum class word_breaks {
    nul_bytes,  // every NUL byte ends a word: empty words too, as argv can hold them
    blanks,     // spaces and NUL bytes between words, any number of them
};

// At most `most` words, the program's name included: once there are that
// many, the rest of the bytes is left out.
inline std::vector<std::string> words_of_bytes(const char* program, const uint8_t* data, size_t size,
                                               word_breaks breaks,
                                               size_t most = std::numeric_limits<size_t>::max()) {
    std::vector<std::string> words{program};
    words.emplace_back();  // the word being read
    for (size_t i = 0; i < size && words.size() < most; ++i) {
        const bool ends_word = data[i] == 0 || (breaks == word_breaks::blanks && data[i] == ' ');
        if (!ends_word) {
            words.back() += static_cast<char>(data[i]);
        } else if (breaks == word_breaks::nul_bytes || !words.back().empty()) {
            words.emplace_back();
        }
    }
    if (breaks == word_breaks::blanks && words.back().empty()) words.pop_back();
    return words;
}

// What main() gets: each word's characters, then a null pointer. The words
// must outlive it.
inline std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}
