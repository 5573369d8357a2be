#pragma once

#include <cmath>

namespace tivara {

// A position in image pixels: x to the right, y downward, pixel centres at whole numbers.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The straight-line distance, as the square root of dx * dx + dy * dy: the last
// bits of the results that the files hold depend on this form.
inline double distance(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace tivara
