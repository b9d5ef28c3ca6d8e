// One frame step of the animation model natively, as the page's engine
// takes it (engine_step): a table moving a picture, and burning (the
// fading and the wave) or a start picture in grey or in colour too. The
// microseconds a step, the least of 7 runs of STEPS steps, after 2000.
//   bench_engine_step TABLE.tab burning|grey|colour STEPS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview_model.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_engine_step TABLE.tab burning|grey|colour STEPS\n", stderr);
        return 2;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(TABLE_CELLS) * 2);
    FILE* file = std::fopen(argv[1], "rb");
    const bool read = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) std::fclose(file);
    if (!read) return 1;
    table_entries table(static_cast<size_t>(TABLE_CELLS));
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    const std::string mode = argv[2];
    const int steps = std::atoi(argv[3]);
    // The engine's start cells as the node and page runs give them: any
    // picture, the step's time does not depend on its values.
    brightness_picture picture(static_cast<size_t>(TABLE_CELLS)), scratch(picture.size());
    colour_cells colours(picture.size() * 3), colour_scratch(colours.size());
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 5);
    const bool burning = mode == "burning", colour = mode == "colour";
    int frame = 0;
    const auto step = [&](int count) {
        for (int i = 0; i < count; ++i, ++frame) {
            step_animation(table, picture, scratch, frame, burning);
            if (colour) {
                move_colours(table, colours, colour_scratch);
                colours.swap(colour_scratch);
            }
        }
    };
    step(2000);
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step(steps);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / steps);
    }
    std::printf("%.2f %d\n", *std::min_element(times.begin(), times.end()), picture[99] + colours[7]);
    return 0;
}
