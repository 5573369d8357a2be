#pragma once
// Trimming the circles of a group against each other, their anchor and
// middle points, and cutting them into arc pieces at their anchor points.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/point.h"
#include "lrvt/circles.h"

namespace tivara {

// Removes from every outline the samples strictly nearer another centre and
// records the overlaps. Circles that do not all share one sampling step are
// left as they are; the drawing builds every circle with kCirclePrec.
void circleOverlaps(std::span<Circle* const> circles);

// The first candidate equidistant (fNearEqual) from the centres of a, b and c.
std::optional<Point> closestMiddlePointfromPoints(const Circle& a, const Circle& b, const Circle& c,
                                                  std::span<const Point> candidates);
bool fNearEqual(double a, double b, double tolerance = 0.00001);
bool pointInArray(std::span<const Point> points, Point p);

// The elements from position n on, then the first n.
template <typename T>
std::vector<T> rotate(const std::vector<T>& array, std::size_t n) {
    std::vector<T> out;
    out.reserve(array.size());
    out.insert(out.end(), array.begin() + static_cast<std::ptrdiff_t>(n), array.end());
    out.insert(out.end(), array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// The circle itself (a copy; fewer than three anchor points) or its arc
// pieces, one from an anchor point to the next along the outline. An anchor
// that cannot be located is left out and adds "something went wrong: anchor
// not found" to `warnings`.
std::vector<Circle> splitCircle(const Circle& circle, std::vector<std::string>& warnings);
// Draws every circle, or its arc pieces, in order (drawCircle); the warnings
// of splitCircle go to the drawing's.
void drawSplitCircles(Drawing& ax, std::span<Circle* const> circles, const LrvtStyle& style);

}  // namespace tivara
