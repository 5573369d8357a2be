/*
 * Stateless formulas over DisplayGeometry that convert between screen pixels, image pixels and
 * normalized screen coordinates. They also give the factor that turns millimetres on the screen
 * into image pixels.
 */
#include "geometry/display.h"

namespace tivara {

double screenPixelPitch(const DisplayGeometry& display) {
    return (display.screenWidthMm / display.screenWidthPx +
            display.screenHeightMm / display.screenHeightPx) /
           2.0;
}

double displayPxPerMm(const DisplayGeometry& display, double imageWidthPx) {
    // imageWidthPx / imageWidth is image pixels per screen pixel (1 / s), and dividing by the
    // pitch gives image pixels per millimetre. For example, a 1920-pixel image shown 960 wide at a
    // 0.25 mm pitch gives 2 / 0.25 = 8.
    return imageWidthPx / display.imageWidth / screenPixelPitch(display);
}

Point screenToImage(Point screenPx, const DisplayGeometry& display, double imageWidthPx) {
    const double s = display.imageWidth / imageWidthPx;
    // The -0.5 moves the origin from the pixel's corner to the centre of the top-left pixel.
    return {(screenPx.x - display.imageX) / s - 0.5, (screenPx.y - display.imageY) / s - 0.5};
}

Point imageToScreen(Point imagePx, const DisplayGeometry& display, double imageWidthPx) {
    const double s = display.imageWidth / imageWidthPx;
    return {display.imageX + (imagePx.x + 0.5) * s, display.imageY + (imagePx.y + 0.5) * s};
}

Point normalizedToScreen(Point normalized, const DisplayGeometry& display, bool yUp) {
    const double y = yUp ? 1.0 - normalized.y : normalized.y;
    return {normalized.x * display.screenWidthPx, y * display.screenHeightPx};
}

}  // namespace tivara
