/*
 * Reads a generator's arguments, opens its output table and turns the run's end into a message and
 * an outcome. The stream writes through the file's descriptor, so create_output_table starts it
 * only once the file is open.
 */
#include "generator.hpp"

#include "arguments.hpp"

table_stream generator_output;
output_file generator_file;

generator_settings read_generator_settings(int16_t count, char** arguments) {
    generator_settings settings{arguments[1], DEFAULT_SPEED, DEFAULT_RANDOMNESS};
    // With a count of 3 the speed is read and the randomness keeps its default.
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

problem_fields create_output_table(table_stream& stream, output_file& file, const char* name) {
    const problem_fields trouble = open_output(file, name);
    if (!trouble) start_table_writing(stream, file.fd);
    return trouble;
}

outcome report_table_written(const problem_fields& result) {
    if (result) {
        print_problem_fields(result);
        // Only a failed creation counts as cannot_use, status 2 under RULE_STATUSES; any other
        // problem is a failed write, status 3.
        return result.kind == problem_kind::failed_to_create ? outcome::cannot_use : outcome::write_failed;
    }
    print_done_line();
    return outcome::written;
}
