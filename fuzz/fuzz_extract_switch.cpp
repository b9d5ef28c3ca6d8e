// Arbitrary argument lists (NUL-separated words, the first byte the letter):
// every match is removed, the rest keeps its order, and the text handed back
// lies inside the last matching word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "fuzz_words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A switch letter is never the terminating character: the programs ask
    // only for letters, and the routine relies on it.
    if (size == 0 || data[0] == 0) return 0;
    const char letter = static_cast<char>(data[0]);
    std::vector<std::string> words = words_of_bytes("prog", data + 1, size - 1, word_breaks::nul_bytes, 201);
    std::vector<char*> argv = argv_of(words);
    const std::vector<char*> original(argv.begin(), argv.end() - 1);

    int16_t count = static_cast<int16_t>(words.size());
    const char* text = nullptr;
    extract_switch(count, argv.data(), letter, text);

    std::vector<char*> kept{original[0]};
    const char* last = nullptr;
    for (size_t i = 1; i < original.size(); ++i) {
        if (original[i][0] == '-' && original[i][1] == letter) {
            last = original[i] + 2;
        } else {
            kept.push_back(original[i]);
        }
    }
    if (count != static_cast<int16_t>(kept.size()) || text != last) std::abort();
    if (std::memcmp(argv.data(), kept.data(), kept.size() * sizeof(char*)) != 0) std::abort();
    return 0;
}
