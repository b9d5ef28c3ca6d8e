// Lossless animated WebP through libwebp: each frame encoded on its own as
// a whole lossless picture (so frames are encoded on several cores at once,
// frame_pipeline.hpp) and assembled by libwebp's muxer into a looping
// animation whose every frame is the frame given, pixel for pixel.
#pragma once

#include <cstdint>
#include <vector>

// Whether this build has libwebp (the build says which libraries it found).
bool webp_is_built();

// One frame of RGB pixels, rows top to bottom, as a lossless WebP picture.
bool encode_webp_frame(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& encoded);

// The frames, each shown for duration_ms, looping forever, as one file's
// bytes; false when libwebp's muxer refused them.
bool assemble_webp_animation(const std::vector<std::vector<uint8_t>>& frames, int width, int height, int duration_ms,
                             std::vector<uint8_t>& file);
