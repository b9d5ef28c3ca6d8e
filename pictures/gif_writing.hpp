// Animated GIFs of palette frames.
#pragma once

#include <cstdint>
#include <vector>

#include "preview_model.hpp"

// An animated, looping GIF written frame by frame. open() takes a file
// descriptor that it owns from then on.
struct gif_animation;
gif_animation* open_gif_animation(int fd, int width, int height, const palette& colours);
bool add_gif_frame(gif_animation* gif, const std::vector<uint8_t>& indices, int delay_hundredths);
// Closes and frees; false when anything failed, the close included.
bool close_gif_animation(gif_animation* gif);
