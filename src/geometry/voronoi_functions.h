#pragma once
// Visual angle and AOI membership: pure functions, no state, no errors.

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "common/point.h"

namespace tivara {

// Pixels per millimetre at a viewing distance in mm: 339165 * d^-1.003 / 200.
double getMmToPxFactor(double distance);
// The pixel length that an angle in degrees covers at a viewing distance in mm.
double degToPx(double degree, double distance);
// The angle in degrees that a pixel length covers at a viewing distance in mm.
double pxToDeg(double pxDist, double distance);

// How degrees become image pixels: a length on the screen of distance *
// tan(angle) millimetres, times image pixels per millimetre. Those come from
// the fitted curve getMmToPxFactor(distance) unless the display settings give
// them (displayPxPerMm of geometry/display.h); one factor for the whole image.
struct ViewingScale {
    double distance = 0.0;          // viewing distance, mm
    std::optional<double> pxPerMm;  // the display's image pixels per mm; none: the fitted curve

    double mmToPx() const { return pxPerMm ? *pxPerMm : getMmToPxFactor(distance); }
};
// As degToPx and pxToDeg above, which they equal bit for bit without pxPerMm.
double degToPx(double degree, const ViewingScale& scale);
double pxToDeg(double pxDist, const ViewingScale& scale);

// AOI code of a gaze sample: the number (from 1) of the nearest target point,
// the first among equally near ones, when its distance is at most maxDist
// pixels (inclusive); 0 otherwise or for no target points. Allocation-free.
int inLRVT(std::span<const Point> vPoints, Point point,
           double maxDist = std::numeric_limits<double>::infinity());

// True when the point lies inside or on the axis-parallel ellipse; the exact
// centre counts as outside.
bool inEllipse(Point center, double radX, double radY, Point point);

}  // namespace tivara
