/*
 * Converts between visual angle and pixel length through a screen length in millimetres, and tests
 * gaze samples against target points or an ellipse. The overloads taking a bare distance build a
 * ViewingScale with no pixels per millimetre, so they always use the fitted curve.
 */
#include "geometry/voronoi_functions.h"

#include <cmath>
#include <numbers>

namespace tivara {

double getMmToPxFactor(double distance) {
    return 339165.0 * std::pow(distance, -1.003) / 200.0;
}

double degToPx(double degree, double distance) {
    return degToPx(degree, ViewingScale{distance, std::nullopt});
}

double pxToDeg(double pxDist, double distance) {
    return pxToDeg(pxDist, ViewingScale{distance, std::nullopt});
}

double degToPx(double degree, const ViewingScale& scale) {
    const double radians = degree * std::numbers::pi / 180.0;
    const double mm = std::tan(radians) * scale.distance;
    return mm * scale.mmToPx();
}

double pxToDeg(double pxDist, const ViewingScale& scale) {
    const double mm = pxDist / scale.mmToPx();
    return std::atan(mm / scale.distance) * 180.0 / std::numbers::pi;
}

int inLRVT(std::span<const Point> vPoints, Point point, double maxDist) {
    // An infinite radius squares to infinity, so one comparison serves both cases.
    const double maxSq = maxDist * maxDist;
    bool haveMin = false;
    double minSq = 0.0;
    int result = 0;
    int position = 0;
    for (const Point& p : vPoints) {
        ++position;
        const double dx = p.x - point.x;
        const double dy = p.y - point.y;
        const double sq = dx * dx + dy * dy;
        // Strict less-than keeps the first of equally near points. The result changes only when a
        // new minimum lies within maxDist; any later, nearer point is then within it too, so a
        // nearest point beyond maxDist leaves 0.
        if (!haveMin || sq < minSq) {
            haveMin = true;
            minSq = sq;
            if (sq <= maxSq) result = position;
        }
    }
    return result;
}

bool inEllipse(Point center, double radX, double radY, Point point) {
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    const double a2 = radX * radX;
    const double b2 = radY * radY;
    const double w = dx * dx * b2 + dy * dy * a2;
    // This is dx²/a² + dy²/b² <= 1 multiplied by a²b², which avoids dividing by a zero radius. For
    // example, radX 2, radY 1 and an offset of (2, 0) give w = 4 = a2*b2, so the point is on the
    // boundary and counts as inside.
    return w <= a2 * b2 && w != 0.0;
}

}  // namespace tivara
