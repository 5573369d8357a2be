#pragma once
// The researcher's display: the screen's size in millimetres and in pixels,
// and where the face image is shown on it.
//
// Frames. Image pixels as everywhere in the program: x to the right, y
// downward, the centre of the top-left pixel at (0, 0), so an image W pixels
// wide covers -0.5 ... W - 0.5. Screen pixels as eye trackers report gaze:
// x to the right, y downward, measured from the screen's top-left corner, so
// the screen covers 0 ... screenWidthPx and screen pixel c covers c ... c + 1.
// The image is shown with its top-left corner at (imageX, imageY), imageWidth
// screen pixels wide; its height follows its aspect, so one image pixel is
// s = imageWidth / imageWidthPx screen pixels both ways:
//
//     screen = (imageX, imageY) + (image + 0.5) * s
//     image  = (screen - (imageX, imageY)) / s - 0.5
//
// An image shown at its own size at (0, 0) thus has image pixel (c, r) on
// screen pixel (c, r), its centre at screen (c + 0.5, r + 0.5). Normalized
// coordinates are fractions of the screen: 0 at the left and top edge, 1 at
// the right and bottom edge (with yUp, 0 at the bottom edge and 1 at the top).
//
// Visual angle. Degrees become lengths on the screen where the viewing
// distance is measured and eye trackers state their accuracy, at the screen's
// centre: length = d * tan(angle). Screen pixels are that length over the
// pixel pitch (the mean of screenWidthMm / screenWidthPx and screenHeightMm /
// screenHeightPx, which are equal for square pixels), and image pixels are
// screen pixels / s. One factor, displayPxPerMm, thus turns millimetres on the
// screen into image pixels for the whole image: the AOIs need one radius for
// all target points. Off the centre, at an eccentricity e, the same angle
// covers 1 / cos²(e) times the length radially (1 / cos(e) tangentially):
// 0.8 % more at 5°, 3.1 % more at 10°.

#include "common/point.h"

namespace tivara {

struct DisplayGeometry {
    double screenWidthMm = 0.0, screenHeightMm = 0.0;  // the visible picture, mm
    double screenWidthPx = 0.0, screenHeightPx = 0.0;  // its resolution, pixels
    double imageX = 0.0, imageY = 0.0;  // the image's top-left corner, screen pixels
    double imageWidth = 0.0;            // the image's width as shown, screen pixels

    friend bool operator==(const DisplayGeometry&, const DisplayGeometry&) = default;
};

// Millimetres per screen pixel: the mean of the horizontal and the vertical pitch.
double screenPixelPitch(const DisplayGeometry& display);

// Image pixels per millimetre on the screen, for an image `imageWidthPx`
// pixels wide shown as `display` says.
double displayPxPerMm(const DisplayGeometry& display, double imageWidthPx);

// A position in screen pixels as the image pixel shown there (see the frames
// above); outside the image where the screen shows no image.
Point screenToImage(Point screenPx, const DisplayGeometry& display, double imageWidthPx);
// The inverse: where image pixel coordinates lie on the screen.
Point imageToScreen(Point imagePx, const DisplayGeometry& display, double imageWidthPx);

// Normalized screen coordinates (0 ... 1 of the screen's width and height;
// y from the bottom edge when `yUp`) in screen pixels.
Point normalizedToScreen(Point normalized, const DisplayGeometry& display, bool yUp);

}  // namespace tivara
