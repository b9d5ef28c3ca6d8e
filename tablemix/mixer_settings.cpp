/*
 * Turns the command line's switches into mixer settings, starting from the defaults and clamping
 * each number given to its range.
 */
#include "mixer_settings.hpp"

#include <cstring>

#include "arguments.hpp"

mixer_settings read_mixer_switches(int16_t& count, char** arguments) {
    mixer_settings settings;
    const char* text = nullptr;
    extract_switch(count, arguments, 'a', text);
    settings.averaging = text != nullptr;
    extract_switch(count, arguments, 't', text);
    // Stops short of 0 and 100 so that both inputs keep a share: -t100 becomes 99 against 1.
    if (text != nullptr) settings.ratio = clamp_number(read_number(text), 1, 99);
    extract_switch(count, arguments, 'l', text);
    if (text != nullptr) {
        settings.leak_1_to_2 = clamp_number(read_number(text), 0, 100);
        // Without a colon the second number keeps its default, so -l20 leaves leak_2_to_1 at 0.
        const char* colon = std::strchr(text, ':');
        if (colon != nullptr) settings.leak_2_to_1 = clamp_number(read_number(colon + 1), 0, 100);
    }
    extract_switch(count, arguments, 'r', text);
    if (text != nullptr) settings.randomness = clamp_number(read_number(text), 0, 100);
    // A checkerboard can only give half of the cells to each input.
    if (settings.ratio != 50 && settings.randomness == 0) settings.randomness = 1;
    return settings;
}
