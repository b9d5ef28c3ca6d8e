#include "clip_orientation.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// A turn within half a degree of a quarter is that quarter, as FFmpeg's
// tools take it (they round the angle to whole degrees): each entry of the
// matrix within the sine of half a degree.
const double WITHIN_HALF_A_DEGREE = std::sin(std::numbers::pi / 360);

// The quarter turns and mirrors, by the 2 x 2 part of their matrix: a turn
// by t clockwise is (cos t, sin t, -sin t, cos t), its mirror left to right
// (-cos t, sin t, sin t, cos t).
struct orientation_row {
    int a, b, c, d;
    frame_orientation orientation;
};
constexpr orientation_row ORIENTATIONS[] = {
    {1, 0, 0, 1, {0, false}},  {0, 1, -1, 0, {90, false}}, {-1, 0, 0, -1, {180, false}}, {0, -1, 1, 0, {270, false}},
    {-1, 0, 0, 1, {0, true}},  {0, 1, 1, 0, {90, true}},   {1, 0, 0, -1, {180, true}},   {0, -1, -1, 0, {270, true}},
};

constexpr const char* SKEWED = "through a display matrix that skews or stretches them";

double fixed_point(int32_t value) { return static_cast<double>(value) / 65536.0; }

// What a matrix that cannot be followed asks for.
std::string asked_words(double a, double b, double c, double d) {
    if (!(std::fabs(a * b + c * d) <= WITHIN_HALF_A_DEGREE)) return SKEWED;
    double degrees = std::atan2(b, d) * 180 / std::numbers::pi;
    degrees = std::round(std::fmod(degrees + 360, 360) * 10) / 10;
    char words[80];
    std::snprintf(words, sizeof words, "turned %g %s clockwise%s", degrees, degrees == 1 ? "degree" : "degrees",
                  a * d - b * c < 0 ? " and mirrored left to right" : "");
    return words;
}

}  // namespace

bool orientation_of_matrix(const int32_t matrix[9], frame_orientation& orientation, std::string& asked) {
    double a = fixed_point(matrix[0]), b = fixed_point(matrix[1]), c = fixed_point(matrix[3]), d = fixed_point(matrix[4]);
    // Each shown axis's coefficients to unit length, as FFmpeg reads a
    // turn: a scale says nothing of the way the frame is turned.
    const double across = std::hypot(a, c), down = std::hypot(b, d);
    if (!(across > 0 && down > 0)) {
        asked = SKEWED;
        return false;
    }
    a /= across;
    c /= across;
    b /= down;
    d /= down;
    for (const orientation_row& row : ORIENTATIONS) {
        if (std::fabs(a - row.a) <= WITHIN_HALF_A_DEGREE && std::fabs(b - row.b) <= WITHIN_HALF_A_DEGREE &&
            std::fabs(c - row.c) <= WITHIN_HALF_A_DEGREE && std::fabs(d - row.d) <= WITHIN_HALF_A_DEGREE) {
            orientation = row.orientation;
            return true;
        }
    }
    asked = asked_words(a, b, c, d);
    return false;
}

bool operator==(const frame_orientation& a, const frame_orientation& b) {
    return a.turn == b.turn && a.mirrored == b.mirrored;
}

void shown_size(const frame_orientation& orientation, int stored_width, int stored_height, int& width, int& height) {
    const bool sideways = orientation.turn == 90 || orientation.turn == 270;
    width = sideways ? stored_height : stored_width;
    height = sideways ? stored_width : stored_height;
}

void stored_position(const frame_orientation& orientation, int stored_width, int stored_height, int x, int y, int& p,
                     int& q) {
    int width = 0, height = 0;
    shown_size(orientation, stored_width, stored_height, width, height);
    const int turned_x = orientation.mirrored ? width - 1 - x : x;  // the mirror is the last step shown
    switch (orientation.turn) {
        case 90: p = y; q = stored_height - 1 - turned_x; break;
        case 180: p = stored_width - 1 - turned_x; q = stored_height - 1 - y; break;
        case 270: p = stored_width - 1 - y; q = turned_x; break;
        default: p = turned_x; q = y; break;
    }
}

std::string orientation_words(const frame_orientation& orientation) {
    const std::string turned = "turned " + std::to_string(orientation.turn) + " degrees clockwise";
    if (!orientation.mirrored) return orientation.turn == 0 ? "" : ", " + turned + " as it says";
    if (orientation.turn == 0) return ", mirrored left to right as it says";
    if (orientation.turn == 180) return ", mirrored top to bottom as it says";
    return ", " + turned + " and mirrored left to right as it says";
}
