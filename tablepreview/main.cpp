// tablepreview: shows what a table does, as an animated GIF of the table at
// work or as a PNG flow map of every cell's movement.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arguments.hpp"
#include "generator.hpp"
#include "image_files.hpp"
#include "preview_model.hpp"
#include "table.hpp"

namespace {

enum preview_status : int { PREVIEW_WRITTEN = 0, PREVIEW_UNUSABLE = 1, PREVIEW_CANNOT_OPEN = 2, PREVIEW_WRITE_FAILED = 3 };

enum class output_kind { none, gif, png };

struct preview_settings {
    int16_t frames = 64;
    int16_t zoom = 2;
    int16_t delay = 4;
    const char* start_picture = nullptr;
    int16_t full_length = 0;  // 0: the table's longest offset
};

table_stream table_input;

void print_usage(const char* base_name) {
    std::fputs("Table previewer for VELUMIR.\n"
               "Shows what a table does: an animated GIF of the table at work, or a\n"
               "PNG flow map of every cell's movement.\n"
               "\n",
               stdout);
    std::printf("Usage:  %s [-f#] [-z#] [-d#] [-iPICTURE.png] [-n#] table.tab output.gif|output.png\n", base_name);
    std::fputs("  -f#   - Frames of the animation, 1..1000 (default -f64)\n"
               "  -z#   - Zoom: each cell drawn as # x # pixels, 1..4 (default -z2)\n"
               "  -d#   - Delay between frames in 1/100 s, 1..100 (default -d4)\n"
               "  -iPICTURE.png - Start the animation from this picture, in grey,\n"
               "          instead of the burning wave form\n"
               "  -n#   - Offset in cells that the flow map shows at full colour,\n"
               "          1..400 (default: the table's longest offset)\n"
               "  The output's extension, .gif or .png, chooses what is written.\n",
               stdout);
}

output_kind kind_of(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 4) return output_kind::none;
    const char* extension = name + length - 4;
    if (strcasecmp(extension, ".gif") == 0) return output_kind::gif;
    if (strcasecmp(extension, ".png") == 0) return output_kind::png;
    return output_kind::none;
}

preview_settings read_preview_switches(int16_t& count, char** arguments) {
    preview_settings settings;
    const char* text = nullptr;
    extract_switch(count, arguments, 'f', text);
    if (text != nullptr) settings.frames = clamp_number(read_number(text), 1, 1000);
    extract_switch(count, arguments, 'z', text);
    if (text != nullptr) settings.zoom = clamp_number(read_number(text), 1, 4);
    extract_switch(count, arguments, 'd', text);
    if (text != nullptr) settings.delay = clamp_number(read_number(text), 1, 100);
    extract_switch(count, arguments, 'i', text);
    settings.start_picture = text;
    extract_switch(count, arguments, 'n', text);
    if (text != nullptr) settings.full_length = clamp_number(read_number(text), 1, 400);
    return settings;
}

// Reads the whole table; prints why not and gives the status when it fails.
int read_table(const char* name, table_entries& table) {
    if (!open_table_for_reading(table_input, name)) {
        std::printf("*** Failed to open table file %s\n", name);
        return PREVIEW_CANNOT_OPEN;
    }
    table.resize(static_cast<size_t>(TABLE_CELLS));
    for (uint16_t& entry : table) {
        if (!read_table_entry(table_input, entry)) {
            std::printf("*** Premature end of file on %s\n", name);
            close_table_stream(table_input);
            return PREVIEW_UNUSABLE;
        }
    }
    close_table_stream(table_input);
    return PREVIEW_WRITTEN;
}

int read_start_picture(const char* name, brightness_picture& picture) {
    grey_image image;
    switch (read_grey_png(name, image)) {
        case picture_read::missing:
            std::printf("*** Failed to open start picture %s\n", name);
            return PREVIEW_CANNOT_OPEN;
        case picture_read::unreadable:
            std::printf("*** Start picture %s is no readable PNG (%s)\n", name, image.problem.c_str());
            return PREVIEW_CANNOT_OPEN;
        case picture_read::ok:
            break;
    }
    picture = scale_to_grid(image.pixels, image.width, image.height);
    return PREVIEW_WRITTEN;
}

void print_summary(const table_summary& summary) {
    std::printf("Cells naming themselves:  %5ld\n"
                "Cells naming cell 0:      %5ld\n"
                "Entries outside the grid: %5ld\n"
                "Mean offset:    %7.2f cells\n"
                "Longest offset: %7.2f cells\n",
                summary.self_cells, summary.zero_cells, summary.outside_entries, summary.mean_offset,
                summary.longest_offset);
}

void print_frame_line(int frame, int frames) { std::printf("Drawing frame %d of %d...\r", frame, frames); }

// Each cell of the picture as zoom x zoom palette indices.
void zoom_picture(const brightness_picture& picture, int zoom, std::vector<uint8_t>& indices) {
    const size_t width = static_cast<size_t>(TABLE_WIDTH * zoom);
    for (size_t y = 0; y < static_cast<size_t>(TABLE_HEIGHT); ++y) {
        uint8_t* row = &indices[y * static_cast<size_t>(zoom) * width];
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            const uint8_t value = picture[y * static_cast<size_t>(TABLE_WIDTH) + x];
            for (int i = 0; i < zoom; ++i) row[x * static_cast<size_t>(zoom) + static_cast<size_t>(i)] = value;
        }
        for (int i = 1; i < zoom; ++i) std::memcpy(row + static_cast<size_t>(i) * width, row, width);
    }
}

int write_animation(const table_entries& table, const preview_settings& settings, const char* output_name,
                    const brightness_picture* start) {
    const int fd = open(output_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        std::printf("*** Failed to create output file %s\n", output_name);
        return PREVIEW_CANNOT_OPEN;
    }
    const int width = TABLE_WIDTH * settings.zoom;
    const int height = TABLE_HEIGHT * settings.zoom;
    gif_animation* gif = open_gif_animation(fd, width, height, start != nullptr ? grey_palette() : fire_palette());
    if (gif == nullptr) {
        print_write_error();
        return PREVIEW_WRITE_FAILED;
    }
    brightness_picture picture = start != nullptr ? *start : brightness_picture(static_cast<size_t>(TABLE_CELLS), 0);
    brightness_picture moved(picture.size());
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int frame = 0; frame < settings.frames; ++frame) {
        print_frame_line(frame + 1, settings.frames);
        move_picture(table, picture, moved);
        picture.swap(moved);
        if (start == nullptr) {
            fade_picture(picture);
            draw_wave(picture, frame);
        }
        zoom_picture(picture, settings.zoom, indices);
        if (!add_gif_frame(gif, indices, settings.delay)) break;
    }
    if (!close_gif_animation(gif)) {
        print_write_error();
        return PREVIEW_WRITE_FAILED;
    }
    std::printf("Done.%26s\n", "");
    return PREVIEW_WRITTEN;
}

int write_flow_map(const table_entries& table, int zoom, double full_length, const char* output_name) {
    FILE* file = std::fopen(output_name, "wb");
    if (file == nullptr) {
        std::printf("*** Failed to create output file %s\n", output_name);
        return PREVIEW_CANNOT_OPEN;
    }
    print_frame_line(1, 1);
    const std::vector<uint8_t> pixels = draw_flow_map(table, zoom, full_length);
    if (!write_rgb_png(file, TABLE_WIDTH * zoom, TABLE_HEIGHT * zoom, pixels)) {
        print_write_error();
        return PREVIEW_WRITE_FAILED;
    }
    std::printf("Done.%26s\n", "");
    return PREVIEW_WRITTEN;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_console();
    int16_t count = argument_count(argc);
    const preview_settings settings = read_preview_switches(count, argv);
    if (count != 3) {
        print_usage(program_base_name(argc > 0 ? argv[0] : ""));
        return PREVIEW_UNUSABLE;
    }
    const char* table_name = argv[1];
    const char* output_name = argv[2];
    const output_kind kind = kind_of(output_name);
    if (kind == output_kind::none) {
        std::printf("*** Output file %s must end in .gif or .png\n", output_name);
        return PREVIEW_UNUSABLE;
    }

    table_entries table;
    if (const int status = read_table(table_name, table); status != PREVIEW_WRITTEN) return status;
    brightness_picture start;
    const bool has_start = kind == output_kind::gif && settings.start_picture != nullptr;
    if (has_start) {
        if (const int status = read_start_picture(settings.start_picture, start); status != PREVIEW_WRITTEN) return status;
    }

    const table_summary summary = summarise_table(table);
    const int width = TABLE_WIDTH * settings.zoom;
    const int height = TABLE_HEIGHT * settings.zoom;
    if (kind == output_kind::gif) {
        std::printf("Animating table %s into %s: %d frames of %dx%d pixels, %d/100 s apart, from %s%s\n", table_name,
                    output_name, settings.frames, width, height, settings.delay,
                    has_start ? "picture " : "the burning wave form", has_start ? settings.start_picture : "");
        print_summary(summary);
        return write_animation(table, settings, output_name, has_start ? &start : nullptr);
    }
    // A table that moves nothing still needs a length to divide by.
    const double full_length = settings.full_length > 0 ? settings.full_length
                               : summary.longest_offset > 0 ? summary.longest_offset : 1.0;
    std::printf("Drawing the flow map of table %s into %s: %dx%d pixels, full colour at an offset of %.2f cells\n",
                table_name, output_name, width, height, full_length);
    print_summary(summary);
    return write_flow_map(table, settings.zoom, full_length, output_name);
}
