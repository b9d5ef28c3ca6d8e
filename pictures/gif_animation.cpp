#include "gif_animation.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "frame_pipeline.hpp"

namespace {

}  // namespace

stored_gif_frame store_frame_change(const uint8_t* previous, const uint8_t* current, int columns, int rows,
                                    bool bottom_up, int colour_bits) {
    gif_numbering identity;
    for (size_t index = 0; index < identity.number.size(); ++index) identity.number[index] = static_cast<uint8_t>(index);
    identity.colour_bits = colour_bits;
    return store_change(previous, current, frame_geometry{columns, rows, bottom_up}, identity);
}

namespace {

// The file's numbering of the cells' indices: each index its place in the
// order of settings.indices, and the palette in that order.
struct file_numbering {
    gif_numbering numbers;
    gif_palette colours{};
};

file_numbering number_indices(const gif_animation_settings& settings) {
    file_numbering numbering;
    numbering.numbers.unknown.fill(1);
    size_t next = 0;
    for (uint8_t index : settings.indices) {
        if (numbering.numbers.unknown[index] == 0) continue;
        numbering.colours[next] = settings.colours[index];
        numbering.numbers.number[index] = static_cast<uint8_t>(next++);
        numbering.numbers.unknown[index] = 0;
    }
    int colour_bits = 1;
    while (colour_bits < 8 && (size_t{1} << colour_bits) < next) ++colour_bits;
    numbering.numbers.colour_bits = colour_bits;
    numbering.numbers.spare = next < (size_t{1} << colour_bits) ? static_cast<int>(next) : -1;
    return numbering;
}

// A frame's blocks before its image data: where it goes.
void append_stored_frame(const stored_gif_frame& stored, const gif_animation_settings& settings,
                         std::vector<uint8_t>& out) {
    const int zoom = settings.zoom;
    append_gif_frame_start(gif_frame_place{stored.left * zoom, stored.top * zoom, stored.columns * zoom,
                                           stored.rows * zoom, settings.delay_hundredths, stored.transparent},
                           out);
}

gif_frame frame_of(const stored_gif_frame& stored, int zoom) {
    return gif_frame{stored.cells.data(), stored.columns, stored.rows, zoom, false, stored.min_code_size};
}

}  // namespace

bool write_gif_animation(const gif_animation_settings& settings, int frames, int threads,
                         const std::function<void(std::vector<uint8_t>& cells)>& next,
                         const std::function<bool(const uint8_t* bytes, size_t size)>& write) {
    const file_numbering numbering = number_indices(settings);
    const frame_geometry geometry{settings.columns, settings.rows, settings.bottom_up};
    const size_t cells = static_cast<size_t>(settings.columns) * static_cast<size_t>(settings.rows);
    const std::vector<uint8_t> header =
        gif_header(settings.columns * settings.zoom, settings.rows * settings.zoom, numbering.colours,
                   numbering.numbers.colour_bits);
    if (!write(header.data(), header.size())) return false;
    // Each frame travels with the one before it: its change is worked out
    // where it is encoded.
    std::vector<uint8_t> last;
    frame_work work;
    work.make = [&](int frame, std::vector<uint8_t>& both) {
        next(both);
        both.resize(2 * cells);
        if (frame > 0) std::memcpy(both.data() + cells, last.data(), cells);
        last.assign(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(cells));
    };
    // The change stored, or false when it shows an index without a number.
    const auto store = [&](int frame, const std::vector<uint8_t>& both, stored_gif_frame& stored) {
        stored = store_change(frame > 0 ? both.data() + cells : nullptr, both.data(), geometry, numbering.numbers);
        return stored.numbered;
    };
    work.encode = [&](int frame, const std::vector<uint8_t>& both, std::vector<uint8_t>& encoded) {
        stored_gif_frame stored;
        if (!store(frame, both, stored)) return false;
        append_stored_frame(stored, settings, encoded);
        compress_gif_frame(frame_of(stored, settings.zoom), encoded);
        return true;
    };
    // Frames taken at once go to the compressor side by side: as many as
    // it takes to good effect, fewer on many threads, so that at most 64
    // frames are in flight.
    work.batch = std::clamp<size_t>(64 / static_cast<size_t>(std::max(threads, 1)), 2, gif_batch_width());
    work.encode_batch = [&](int frame, size_t count, const std::vector<uint8_t>* const* both,
                            std::vector<uint8_t>* const* encoded) {
        std::vector<stored_gif_frame> stored(count);
        std::vector<gif_frame> parts(count);
        for (size_t i = 0; i < count; ++i) {
            if (!store(frame + static_cast<int>(i), *both[i], stored[i])) return false;
            append_stored_frame(stored[i], settings, *encoded[i]);
            parts[i] = frame_of(stored[i], settings.zoom);
        }
        compress_gif_frame_batch(parts.data(), count, encoded);
        return true;
    };
    work.write = [&](int, std::vector<uint8_t>& encoded) { return write(encoded.data(), encoded.size()); };
    return run_frames(frames, threads, work) && write(&GIF_TRAILER, 1);
}
