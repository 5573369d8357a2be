// Sampled circles, connected groups and the drawing of one circle or arc piece.

#include "lrvt/circles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "lrvt/internal.h"

namespace tivara {
namespace {

// Anchor points a circle usually gets; more only grow its outline once.
constexpr std::size_t kAnchorRoom = 16;

using lrvt::makeLine;
using lrvt::makeMarkers;

}  // namespace

// ---- SampledCircle, Circle -------------------------------------------------

UnitCircle::UnitCircle(double prec_) : prec(prec_) {
    if (!(prec > 0.0) || !std::isfinite(prec)) return;
    const double count = std::ceil((2.0 * std::numbers::pi + prec) / prec);
    if (!(count < 1e7)) return;
    const auto n = static_cast<std::size_t>(count);
    cos.resize(n);
    sin.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double theta = static_cast<double>(i) * prec;
        cos[i] = std::cos(theta);
        sin[i] = std::sin(theta);
    }
}

SampledCircle::SampledCircle(double x_, double y_, double r_, double prec_)
    : SampledCircle(x_, y_, r_, UnitCircle(prec_)) {}

void UnitCircle::sample(double x, double y, double r, std::vector<double>& xs,
                        std::vector<double>& ys) const {
    const std::size_t n = cos.size();
    xs.resize(n);
    ys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point p = at(x, y, r, i);
        xs[i] = p.x;
        ys[i] = p.y;
    }
}

SampledCircle::SampledCircle(double x_, double y_, double r_, const UnitCircle& unit)
    : x(x_), y(y_), r(r_), prec(unit.prec), origin{x_, y_} {
    // Room for the anchor points inserted later, so that they move no outline.
    xUnits.reserve(unit.cos.size() + kAnchorRoom);
    yUnits.reserve(unit.cos.size() + kAnchorRoom);
    unit.sample(x, y, r, xUnits, yUnits);
}

Circle::Circle(const SampledCircle& source, std::span<const std::size_t> remove)
    : x(source.x),
      y(source.y),
      r(source.r),
      prec(source.prec),
      xUnits(source.xUnits),
      yUnits(source.yUnits),
      origin(source.origin) {
    if (!remove.empty()) {
        removeOverlaps(remove);
        broken = true;
    }
}

Circle::Circle(SampledCircle&& source)
    : x(source.x),
      y(source.y),
      r(source.r),
      prec(source.prec),
      xUnits(std::move(source.xUnits)),
      yUnits(std::move(source.yUnits)),
      origin(source.origin) {}

Circle Circle::arc(const Circle& source, std::size_t first, std::size_t last) {
    Circle c = sameCentre(source);
    const auto from = static_cast<std::ptrdiff_t>(first);
    const auto to = static_cast<std::ptrdiff_t>(last + 1);
    c.xUnits.assign(source.xUnits.begin() + from, source.xUnits.begin() + to);
    c.yUnits.assign(source.yUnits.begin() + from, source.yUnits.begin() + to);
    return c;
}

Circle Circle::unsampledCircle(double x, double y, double r, const UnitCircle& unit) {
    Circle c;
    c.x = x;
    c.y = y;
    c.r = r;
    c.prec = unit.prec;
    c.origin = Point{x, y};
    c.unsampled = &unit;
    return c;
}

void Circle::sampleOutline(std::span<const char> drop) {
    if (unsampled == nullptr) return;
    const UnitCircle& unit = *unsampled;
    unsampled = nullptr;
    const std::size_t n = unit.cos.size();
    if (drop.empty()) {
        xUnits.reserve(n + kAnchorRoom);
        yUnits.reserve(n + kAnchorRoom);
        unit.sample(x, y, r, xUnits, yUnits);
        return;
    }
    const std::size_t flagged = std::min(n, drop.size());
    const auto kept =
        static_cast<std::size_t>(std::count(drop.begin(), drop.begin() + flagged, 0)) +
        (n - flagged);
    xUnits.reserve(kept + kAnchorRoom);
    yUnits.reserve(kept + kAnchorRoom);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < drop.size() && drop[i]) continue;
        const Point p = unit.at(x, y, r, i);
        xUnits.push_back(p.x);
        yUnits.push_back(p.y);
    }
}

Circle Circle::from(const Circle& source, std::span<const std::size_t> remove) {
    Circle c = sameCentre(source);
    if (source.unsampled != nullptr) {
        c.unsampled = source.unsampled;
        c.sampleOutline();
    } else {
        c.xUnits = source.xUnits;
        c.yUnits = source.yUnits;
    }
    if (!remove.empty()) {
        c.removeOverlaps(remove);
        c.broken = true;
    }
    return c;
}

Circle Circle::sameCentre(const Circle& source) {
    Circle c;
    c.x = source.x;
    c.y = source.y;
    c.r = source.r;
    c.prec = source.prec;
    c.origin = source.origin;
    return c;
}

bool Circle::inRadius(Point p) const {
    return distance({x, y}, {p.x, p.y}) <= r;
}

std::size_t Circle::countAnchorPoints() const {
    std::size_t n = 0;
    for (const auto& list : anchorPoints) n += list.size();
    return n;
}

void Circle::removeOverlaps(std::span<const std::size_t> positions) {
    if (positions.empty()) return;
    std::vector<char> drop(xUnits.size(), 0);
    for (std::size_t i : positions) {
        if (i < drop.size()) drop[i] = 1;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < xUnits.size(); ++i) {
        if (drop[i]) continue;
        xUnits[out] = xUnits[i];
        yUnits[out] = yUnits[i];
        ++out;
    }
    xUnits.resize(out);
    yUnits.resize(out);
}

// ---- Groups ------------------------------------------------------------------

Components getComponents(std::span<Circle* const> circles, double radius) {
    Components result;
    const std::size_t n = circles.size();
    result.labels.assign(n, -1);
    int next = 0;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (result.labels[start] != -1) continue;
        result.labels[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            for (std::size_t j = 0; j < n; ++j) {
                if (result.labels[j] != -1) continue;
                if (distance({circles[i]->x, circles[i]->y}, {circles[j]->x, circles[j]->y}) <
                    2.0 * radius) {
                    result.labels[j] = next;
                    stack.push_back(j);
                }
            }
        }
        ++next;
    }
    result.highest = next - 1;
    return result;
}

std::vector<std::vector<Circle*>> getConnectedCircles(std::span<Circle* const> circles,
                                                      double radius) {
    const Components components = getComponents(circles, radius);
    std::vector<std::vector<Circle*>> groups(static_cast<std::size_t>(components.highest + 1));
    for (std::size_t i = 0; i < circles.size(); ++i) {
        groups[static_cast<std::size_t>(components.labels[i])].push_back(circles[i]);
    }
    return groups;
}

void drawCircle(Drawing& ax, const Circle& circle, const LrvtStyle& style) {
    std::vector<double> xs, ys;
    if (circle.unsampled != nullptr) {
        circle.unsampled->sample(circle.x, circle.y, circle.r, xs, ys);
    } else {
        xs = circle.xUnits;
        ys = circle.yUnits;
    }
    if (xs.empty()) return;
    ax.primitives.push_back(makeMarkers({circle.origin.x}, {circle.origin.y}, style));
    ax.primitives.push_back(
        makeLine(std::move(xs), std::move(ys), style.boundaryColor, style.lineWidth));
    if (circle.countAnchorPoints() == 2 && circle.middlePoints.empty()) {
        std::vector<Point> ends;
        for (const auto& list : circle.anchorPoints)
            ends.insert(ends.end(), list.begin(), list.end());
        ax.primitives.push_back(makeLine({ends[0].x, ends[1].x}, {ends[0].y, ends[1].y},
                                         style.boundaryColor, style.lineWidth));
    }
}

}  // namespace tivara
