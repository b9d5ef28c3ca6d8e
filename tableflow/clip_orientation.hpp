// How a clip's frames are to be shown, from its display matrix: the
// 3 x 3 matrix of FFmpeg's display.h (16.16 fixed point; a stored pixel
// (p, q), y downwards, is shown at (a p + c q, b p + d q) moved into the
// frame), as FFmpeg's own tools show the clip. Quarter turns and mirrors
// are followed; any other turn, skew or stretch cannot be.
#pragma once

#include <cstdint>
#include <string>

struct frame_orientation {
    int turn = 0;           // clockwise degrees: 0, 90, 180 or 270
    bool mirrored = false;  // then mirrored left to right
};

// The orientation a display matrix asks for; false when it is no quarter
// turn or mirror (within half a degree), with `asked` saying what it asks for
// ("turned 45 degrees clockwise").
bool orientation_of_matrix(const int32_t matrix[9], frame_orientation& orientation, std::string& asked);

bool operator==(const frame_orientation& a, const frame_orientation& b);

// The sides of a stored frame as shown.
void shown_size(const frame_orientation& orientation, int stored_width, int stored_height, int& width, int& height);

// The stored pixel shown at (x, y) of the frame as shown.
void stored_position(const frame_orientation& orientation, int stored_width, int stored_height, int x, int y, int& p,
                     int& q);

// ", turned 90 degrees clockwise as it says", ", mirrored left to right as
// it says", ... for the summary; empty for frames shown as stored.
std::string orientation_words(const frame_orientation& orientation);
