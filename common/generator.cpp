#include "generator.hpp"

#include <unistd.h>

#include "arguments.hpp"
#include "random15.hpp"

table_stream generator_output;

int32_t jittered_speed(int16_t speed, int16_t randomness) {
    if (randomness == 0) return speed;
    return speed_for_draw(speed, randomness, random15());
}

namespace {

// The speed scaled by the percentage 100 + q - randomness div 3.
int32_t speed_for_percentage(int16_t speed, int16_t randomness, int16_t q) {
    const int16_t k = static_cast<int16_t>(q - randomness / 3);
    return ((int32_t{k} + 100) * int32_t{speed}) / 100;
}

}  // namespace

int32_t speed_for_draw(int16_t speed, int16_t randomness, int16_t draw) {
    const int16_t q = static_cast<int16_t>(((int32_t{randomness} + 1) * int32_t{draw}) / 32768);
    return speed_for_percentage(speed, randomness, q);
}

speed_jitter make_speed_jitter(int16_t speed, int16_t randomness) {
    speed_jitter jitter{randomness, {}};
    if (randomness == 0) {
        jitter.speeds[0] = speed;
        return jitter;
    }
    for (int16_t q = 0; q <= randomness; ++q) jitter.speeds[q] = speed_for_percentage(speed, randomness, q);
    return jitter;
}

void prepare_console() {
    if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);
}

generator_settings read_generator_settings(int16_t count, char** arguments) {
    generator_settings settings{arguments[1], DEFAULT_SPEED, DEFAULT_RANDOMNESS};
    if (count > 2) settings.speed = read_number(arguments[2]);
    if (count > 3) settings.randomness = read_number(arguments[3]);
    settings.speed = clamp_number(settings.speed, MIN_SPEED, MAX_SPEED);
    settings.randomness = clamp_number(settings.randomness, MIN_RANDOMNESS, MAX_RANDOMNESS);
    return settings;
}

void print_generator_usage(const char* title_lines, const char* usage_format, const char* base_name) {
    std::fputs(title_lines, stdout);
    std::fputs("\n", stdout);
    std::printf(usage_format, base_name);
    std::printf("  Speed should be 30..300 (default %d)\n", DEFAULT_SPEED);
    std::printf("  Randomness should be 0..100 (default %d)\n", DEFAULT_RANDOMNESS);
}

bool create_output_table(table_stream& output, const char* name) {
    if (open_table_for_writing(output, name)) return true;
    std::printf("*** Failed to create output file %s\n", name);
    return false;
}

void print_progress_line(const char* word, int16_t row) {
    char number[8];
    char* digits = number + sizeof number;
    int value = row + 1;
    do {
        *--digits = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::fputs(word, stdout);
    std::fputs(" line ", stdout);
    std::fwrite(digits, 1, static_cast<size_t>(number + sizeof number - digits), stdout);
    std::fputs(" of 204...\r", stdout);
}

void print_generating_line(int16_t row) { print_progress_line("Generating", row); }

void print_write_error() { std::fputs("\n*** Error while writing to output file (disk full?)\n", stdout); }

void print_done_line() { std::printf("Done.%26s\n", ""); }
