/*
 * Tests the display geometry helpers. They cover the screen pixel pitch, image pixels per
 * millimetre at the shown width, and the mapping from screen to image pixels and back. They also
 * cover normalized coordinates stretched over the whole screen, with y optionally pointing up.
 */
#include "geometry/display.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tivara {
namespace {

// A 24-inch 16:9 monitor, 1920 × 1080 pixels, 531.4 × 298.9 mm.
constexpr DisplayGeometry kMonitor{531.4, 298.9, 1920, 1080, 735, 315, 450};

// The expected pitch is the mean of the two directions: (0.2767708 + 0.2767593) / 2 = 0.27676505.
TEST(Display, PixelPitchIsTheMeanOfBothDirections) {
    // 531.4 / 1920 = 0.2767708 mm, 298.9 / 1080 = 0.2767593 mm.
    EXPECT_NEAR(screenPixelPitch(kMonitor), 0.27676505, 1e-8);
    // Both directions give exactly 0.3 here (600 / 2000 and 300 / 1000), so the mean can be
    // compared with EXPECT_EQ.
    DisplayGeometry square = kMonitor;
    square.screenHeightMm = 300.0;
    square.screenHeightPx = 1000.0;
    square.screenWidthMm = 600.0;
    square.screenWidthPx = 2000.0;
    EXPECT_EQ(screenPixelPitch(square), 0.3);
}

TEST(Display, ImagePixelsPerMillimetreFollowTheShownWidth) {
    // At its own size: screen pixels per mm; shown twice as wide: half as many image pixels.
    EXPECT_NEAR(displayPxPerMm(kMonitor, 450), 1 / 0.27676505, 1e-6);
    DisplayGeometry doubled = kMonitor;
    doubled.imageWidth = 900;
    EXPECT_NEAR(displayPxPerMm(doubled, 450), 0.5 / 0.27676505, 1e-6);
}

struct MappingCase {
    const char* name;
    DisplayGeometry display;
    double imageWidthPx;
    Point screen;
    Point image;
};

class ScreenToImageTable : public ::testing::TestWithParam<MappingCase> {};

// Each case is checked both ways, so a change to only one of screenToImage or imageToScreen shows
// up.
TEST_P(ScreenToImageTable, MapsAndMapsBack) {
    const MappingCase& c = GetParam();
    const Point image = screenToImage(c.screen, c.display, c.imageWidthPx);
    EXPECT_NEAR(image.x, c.image.x, 1e-9);
    EXPECT_NEAR(image.y, c.image.y, 1e-9);
    const Point back = imageToScreen(c.image, c.display, c.imageWidthPx);
    EXPECT_NEAR(back.x, c.screen.x, 1e-9);
    EXPECT_NEAR(back.y, c.screen.y, 1e-9);
}

// Both frames put the image's top-left corner at screen (100, 50); a 450-pixel image is shown 450
// or 900 screen pixels wide.
constexpr DisplayGeometry kOwnSize{531.4, 298.9, 1920, 1080, 100, 50, 450};
constexpr DisplayGeometry kDoubled{531.4, 298.9, 1920, 1080, 100, 50, 900};

// Trace for DoubledFarCorner: the screen x is 1000, minus the corner 100, is 900; at 2 screen
// pixels per image pixel that is 450, and minus the half-pixel offset it is 449.5.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScreenToImageTable,
    ::testing::Values(
        // The image's top-left corner is the outer corner of its first pixel.
        MappingCase{"OwnSizeCorner", kOwnSize, 450, {100, 50}, {-0.5, -0.5}},
        MappingCase{"OwnSizeFirstPixelCentre", kOwnSize, 450, {100.5, 50.5}, {0, 0}},
        MappingCase{"OwnSizeFarCorner", kOwnSize, 450, {550, 500}, {449.5, 449.5}},
        MappingCase{"DoubledCorner", kDoubled, 450, {100, 50}, {-0.5, -0.5}},
        MappingCase{"DoubledFirstPixelCentre", kDoubled, 450, {101, 51}, {0, 0}},
        MappingCase{"DoubledFarCorner", kDoubled, 450, {1000, 950}, {449.5, 449.5}},
        // Left of and above the image: negative image coordinates, not clipped.
        MappingCase{"OutsideTheImage", kDoubled, 450, {0, 0}, {-50.5, -25.5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Normalized values scale by 1920 × 1080; with yUp, y is flipped, so 0.75 maps to 1080 × (1 −
// 0.75) = 270.
TEST(Display, NormalizedCoordinatesSpanTheScreen) {
    const struct {
        Point normalized;
        bool yUp;
        Point screen;
    } cases[] = {
        {{0, 0}, false, {0, 0}},       {{1, 1}, false, {1920, 1080}},
        {{0.5, 0.5}, false, {960, 540}}, {{0, 0}, true, {0, 1080}},
        {{1, 1}, true, {1920, 0}},       {{0.25, 0.75}, true, {480, 270}},
    };
    for (const auto& c : cases) {
        const Point s = normalizedToScreen(c.normalized, kMonitor, c.yUp);
        EXPECT_DOUBLE_EQ(s.x, c.screen.x) << c.normalized.x << "," << c.normalized.y;
        EXPECT_DOUBLE_EQ(s.y, c.screen.y) << c.normalized.x << "," << c.normalized.y;
    }
}

}  // namespace
}  // namespace tivara
