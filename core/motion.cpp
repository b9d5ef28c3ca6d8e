// The motion of a cell from the motion parameters, and the figures of the
// motion that the summary line gives.
#include "motion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "maths/maths.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;
// Half the grid's diagonal: the distance at which a zoom with any exponent
// is exactly `zoom`.
const double ZOOM_REFERENCE = maths::hypot(160.0, 102.0);
constexpr double WARP_PERIOD_X = 64;  // cells, the sine along columns
constexpr double WARP_PERIOD_Y = 48;  // cells, the sine along rows

std::string motion_text(double in_units) {
    const double cells = in_units * MOTION_UNIT;
    char text[64];
    if (cells < 1e7) {
        std::snprintf(text, sizeof text, "%.2f", cells);
        return text;
    }
    // Beyond the largest double only in cells: print it from 10^10 cells.
    if (std::isfinite(cells)) {
        std::snprintf(text, sizeof text, "%.3g", cells);
        return text;
    }
    std::snprintf(text, sizeof text, "%.3g", in_units * (MOTION_UNIT / 1e10));
    std::string shown = text;
    const size_t e = shown.find('e');
    if (e == std::string::npos) return shown + "e+10";
    return shown.substr(0, e) + "e+" + std::to_string(std::atoi(shown.c_str() + e + 1) + 10);
}


}  // namespace

source_position motion_source(const effect_variables& v, rotation_memory* turning) {
    // Each step is skipped at its neutral value, where it changes nothing.
    double u = v.x - v.cx;
    double w = v.y - v.cy;
    // Zoom about the center: the picture grows by `zoom` per frame, so the
    // source lies nearer the center; zoomexp weights it by the distance.
    if (v.zoom != 1) {
        const double r = maths::sqrt(u * u + w * w);
        if (r > 0) {
            const double zoom = v.zoomexp == 1 ? v.zoom : maths::pow(v.zoom, maths::pow(r / ZOOM_REFERENCE, v.zoomexp - 1));
            u /= zoom;
            w /= zoom;
        }
    }
    u /= v.sx;
    w /= v.sy;
    if (v.warp != 0) {
        const double warped_u = u + v.warp * maths::sin(2 * PI * w / WARP_PERIOD_Y);
        const double warped_w = w + v.warp * maths::sin(2 * PI * u / WARP_PERIOD_X);
        u = warped_u;
        w = warped_w;
    }
    // The picture turns counterclockwise by rot: the source lies at -rot.
    if (v.rot != 0) {
        double c, s;
        if (turning != nullptr && turning->known && turning->rotation == v.rot) {
            c = turning->cosine;
            s = turning->sine;
        } else {
            c = maths::cos(v.rot);
            s = maths::sin(v.rot);
            if (turning != nullptr) {
                turning->rotation = v.rot;
                turning->cosine = c;
                turning->sine = s;
                turning->known = true;
            }
        }
        const double turned_u = c * u + s * w;
        w = -s * u + c * w;
        u = turned_u;
    }
    return source_position{v.cx + u - v.dx, v.cy + w - v.dy};
}

std::string motion_mean_text(const motion_figures& figures) {
    return motion_text(figures.cells > 0 ? figures.total / static_cast<double>(figures.cells) : 0.0);
}

std::string motion_longest_text(const motion_figures& figures) { return motion_text(figures.longest); }

std::string summary_line(const source_counts& counts, edge_rule edges, const motion_figures& figures) {
    char part[160];
    std::snprintf(part, sizeof part, "Cells wrapped: %ld, clamped: %ld, not finite: %ld", counts.wrapped, counts.clamped,
                  counts.not_finite);
    std::string line = part;
    // The cells that -w zero or self gave up on: sent to cell 0, or kept.
    if (edges == edge_rule::zero) {
        std::snprintf(part, sizeof part, ", sent to cell 0: %ld", counts.zeroed);
        line += part;
    }
    if (edges == edge_rule::self) {
        std::snprintf(part, sizeof part, ", kept in place: %ld", counts.kept_self);
        line += part;
    }
    return line + "; mean motion " + motion_mean_text(figures) + " cells, longest " + motion_longest_text(figures) +
           " cells\n";
}

void add_motion(motion_figures& figures, double dx, double dy) {
    const double square = dx * dx + dy * dy;
    double length;  // in MOTION_UNIT cells
    if (std::isfinite(square)) {
        length = maths::sqrt(square) / MOTION_UNIT;
    } else if (std::isfinite(dx) && std::isfinite(dy)) {
        length = maths::hypot(dx / MOTION_UNIT, dy / MOTION_UNIT);
    } else {
        return;
    }
    figures.total += length;
    figures.longest = std::max(figures.longest, length);
    ++figures.cells;
}
