// The grey of a pixel, by whole numbers where they are exact, against the
// README's formula, round(alpha / 255 x (0.2126 R + 0.7152 G + 0.0722 B)),
// as the floating expression has always computed it: every one of the
// 2^24 opaque colours, and every alpha over a grid of colours.
#include <gtest/gtest.h>

#include <cmath>

#include "preview_model.hpp"

namespace {

// The README's formula in doubles, in its own order: what the programs
// and the page computed before the whole numbers.
uint8_t readme_grey(int r, int g, int b, int alpha) {
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    if (alpha == 255) return static_cast<uint8_t>(std::lround(luma));
    return static_cast<uint8_t>(std::lround(alpha / 255.0 * luma));
}

TEST(GreyOf, EveryOpaqueColourAsTheFormulaGivesIt) {
    long ties = 0, differ = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const auto got = grey_of(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
                if (got != readme_grey(r, g, b, 255)) ++differ;
                ties += (2126 * r + 7152 * g + 722 * b) % 10000 == 5000 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(differ, 0) << "of 2^24 colours";
    // Where the weighted sum lies exactly half-way the floating expression
    // decides; there are such colours, so the path is walked.
    EXPECT_GT(ties, 0);
}

TEST(GreyOf, EveryAlphaAsTheFormulaGivesIt) {
    long differ = 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int r = 0; r < 256; r += 5) {
            for (int g = 0; g < 256; g += 3) {
                for (int b = 0; b < 256; b += 7) {
                    const auto got = grey_of(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                                             static_cast<uint8_t>(alpha));
                    if (got != readme_grey(r, g, b, alpha)) ++differ;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// The floating path alone is the same expression, for the ties.
TEST(GreyOf, TheFloatingPathIsTheFormula) {
    for (int value : {0, 1, 127, 128, 254, 255}) {
        for (int alpha : {0, 1, 128, 254, 255}) {
            const auto v = static_cast<uint8_t>(value);
            EXPECT_EQ(grey_by_floating_point(v, 255 - v, v / 2, static_cast<uint8_t>(alpha)),
                      readme_grey(value, 255 - value, value / 2, alpha))
                << value << " " << alpha;
        }
    }
}

}  // namespace
