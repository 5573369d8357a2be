#pragma once
// Small readers of a drawing's primitives for the LRVT tests.

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/point.h"
#include "lrvt/circles.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"

namespace tivara {
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace tivara

namespace tivara::test {

inline const LinePlot* asLine(const Primitive& p) {
    return std::get_if<LinePlot>(&p);
}
inline const MarkerPlot* asMarkers(const Primitive& p) {
    return std::get_if<MarkerPlot>(&p);
}

// Black lines of width 1 and centre markers of size 5, where the look does not matter.
inline const LrvtStyle kPlain{
    .boundaryColor = "k", .centerColor = "k", .lineWidth = 1.0, .centerSize = 5};

// Plain, with lines of this colour and width.
inline LrvtStyle linesIn(std::string color, double width) {
    LrvtStyle style = kPlain;
    style.boundaryColor = std::move(color);
    style.lineWidth = width;
    return style;
}

inline Point pointAt(const LinePlot& line, std::size_t i) {
    return {line.x[i], line.y[i]};
}
inline Point front(const LinePlot& line) {
    return pointAt(line, 0);
}
inline Point back(const LinePlot& line) {
    return pointAt(line, line.x.size() - 1);
}

// The longest step between consecutive points of a polyline.
inline double longestStep(const LinePlot& line) {
    double longest = 0.0;
    for (std::size_t i = 0; i + 1 < line.x.size(); ++i) {
        longest = std::max(longest, distance(pointAt(line, i), pointAt(line, i + 1)));
    }
    return longest;
}

// Distance between two consecutive outline samples of a circle of radius r.
inline double sampleStep(double r) {
    return 2.0 * r * std::sin(kCirclePrec / 2.0);
}

// "m" for markers, "l<n>" for a line of n points: the shape of a drawing at a glance.
inline std::vector<std::string> shape(const Drawing& d) {
    std::vector<std::string> out;
    for (const Primitive& p : d.primitives) {
        if (const LinePlot* l = asLine(p)) {
            std::string kind(1, 'l');
            kind.append(std::to_string(l->x.size()));
            out.push_back(kind);
        } else {
            out.emplace_back(1, 'm');
        }
    }
    return out;
}

// Owns circles built from points, with the pointers the group functions take.
struct Circles {
    std::vector<Circle> owned;
    std::vector<Circle*> ptrs;
    Circles(const std::vector<Point>& points, double r) {
        owned.reserve(points.size());
        for (const Point& p : points) owned.emplace_back(SampledCircle(p.x, p.y, r));
        for (Circle& c : owned) ptrs.push_back(&c);
    }
    Circle& operator[](std::size_t i) { return owned[i]; }
};

}  // namespace tivara::test
