#include "lrvt/aoi_polygons.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

#include "common/numfmt.h"
#include "lrvt/geos_util.h"

namespace tivara {
namespace {

constexpr int kMinCircleSides = 8;

// The vertex radius of a circle of radius r sampled with n sides whose
// triangles keep their sectors' areas.
double vertexRadius(double r, int n) {
    const double a = 2.0 * std::numbers::pi / n;
    return r * std::sqrt(a / std::sin(a));
}

// Distance from the circle of the farthest point of such a side: a vertex
// outside it or a side's middle inside it.
double sideDeviation(double r, int n) {
    const double vertex = vertexRadius(r, n);
    return std::max(vertex - r, r - vertex * std::cos(std::numbers::pi / n));
}

[[noreturn]] void tooFine(double r, double tolerance, double sides) {
    throw AoiPolygonError("an arc tolerance of " + shortestNumber(tolerance) + " px needs about " +
                          shortestNumber(std::ceil(sides)) + " vertices on a circle of radius " +
                          shortestNumber(r) + " px; at most " + std::to_string(kMaxCircleVertices) +
                          " are made: choose a coarser tolerance");
}

// Keeps the part of the convex ring `poly` where dot(n, u) <= c; `scratch`
// is reused between calls.
void clipHalfPlane(std::vector<Point>& poly, std::vector<Point>& scratch, Point n, double c) {
    scratch.clear();
    const std::size_t m = poly.size();
    for (std::size_t k = 0; k < m; ++k) {
        const Point a = poly[k];
        const Point b = poly[(k + 1) % m];
        const double sa = n.x * a.x + n.y * a.y - c;
        const double sb = n.x * b.x + n.y * b.y - c;
        if (sa <= 0.0) scratch.push_back(a);
        // Strict signs: a vertex on the line is kept once, not twice.
        if ((sa < 0.0 && sb > 0.0) || (sa > 0.0 && sb < 0.0)) {
            const double t = sa / (sa - sb);
            scratch.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    poly.swap(scratch);
}

// Twice the signed area of a ring given without its closing point.
double twiceArea(const std::vector<Point>& ring) {
    double sum = 0.0;
    const Point o = ring.front();
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
        const double ax = ring[k].x - o.x, ay = ring[k].y - o.y;
        const double bx = ring[k + 1].x - o.x, by = ring[k + 1].y - o.y;
        sum += ax * by - ay * bx;
    }
    return sum;
}

// The closed ring in image pixels of a clipped cell given around `centre`, or
// an empty ring when it has no area. Points closer than `merge` (far below
// any vertex spacing, far above rounding) become one, so that rounding cannot
// fold the ring onto itself.
std::vector<Point> finishRing(const std::vector<Point>& local, Point centre, double merge,
                              const geos::Context& ctx) {
    std::vector<Point> ring;
    ring.reserve(local.size() + 1);
    auto near = [merge](Point a, Point b) {
        return std::abs(a.x - b.x) <= merge && std::abs(a.y - b.y) <= merge;
    };
    std::vector<Point> kept;
    kept.reserve(local.size());
    for (const Point& u : local) {
        if (kept.empty() || !near(kept.back(), u)) kept.push_back(u);
    }
    while (kept.size() > 1 && near(kept.back(), kept.front())) kept.pop_back();
    for (const Point& u : kept) {
        const Point p{centre.x + u.x, centre.y + u.y};
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    if (ring.size() < 3 || !(twiceArea(ring) > 0.0)) return {};
    ring.push_back(ring.front());
    // The last guard: what GEOS does not take as valid is reported as empty.
    const geos::Geometry polygon = geos::polygonFromRing(ctx, ring);
    if (!polygon || geos::api().GEOSisValid_r(ctx.get(), polygon.get()) != 1) return {};
    return ring;
}

}  // namespace

int circleSides(double radiusPx, double tolerancePx) {
    if (!std::isfinite(tolerancePx) || tolerancePx <= 0.0) {
        throw AoiPolygonError("the arc tolerance must be a positive number of pixels, not " +
                              shortestNumber(tolerancePx));
    }
    if (!std::isfinite(radiusPx)) {
        throw AoiPolygonError("the AOI radius must be a finite number of pixels, not " +
                              shortestNumber(radiusPx));
    }
    const double r = std::abs(radiusPx);
    if (r == 0.0) return 0;
    // A side of angle a strays about r a^2 / 12 outwards; start just below.
    const double estimate = 2.0 * std::numbers::pi / std::sqrt(12.0 * tolerancePx / r);
    if (!(estimate <= kMaxCircleVertices)) tooFine(r, tolerancePx, estimate);
    int n = std::max(kMinCircleSides, static_cast<int>(std::floor(estimate)) - 1);
    while (sideDeviation(r, n) > tolerancePx) {
        if (++n > kMaxCircleVertices) tooFine(r, tolerancePx, n);
    }
    return n;
}

std::vector<AoiPolygon> aoiPolygons(std::span<const Point> targets, double radiusPx,
                                    double tolerancePx) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!std::isfinite(targets[i].x) || !std::isfinite(targets[i].y)) {
            throw AoiPolygonError("target point " + std::to_string(i + 1) + " (" +
                                  shortestNumber(targets[i].x) + ", " +
                                  shortestNumber(targets[i].y) + ") is not a finite position");
        }
    }
    const int sides = circleSides(radiusPx, tolerancePx);
    const double r = std::abs(radiusPx);

    std::vector<AoiPolygon> out(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        out[i].number = static_cast<int>(i + 1);
        out[i].centre = targets[i];
        out[i].radiusPx = r;
    }
    if (sides == 0) return out;

    const double vertex = vertexRadius(r, sides);
    std::vector<Point> circle(static_cast<std::size_t>(sides));
    for (int k = 0; k < sides; ++k) {
        const double angle = k * (2.0 * std::numbers::pi / sides);
        circle[static_cast<std::size_t>(k)] = {vertex * std::cos(angle), vertex * std::sin(angle)};
    }
    // A bisector cuts the sampled circle only when the other point lies nearer
    // than twice the vertex radius.
    const double reach = 2.0 * vertex;
    const double reachSq = reach * reach;

    // Neighbours are looked up in a band of x around each centre.
    std::vector<std::size_t> byX(targets.size());
    std::iota(byX.begin(), byX.end(), std::size_t{0});
    std::stable_sort(byX.begin(), byX.end(),
                     [&](std::size_t a, std::size_t b) { return targets[a].x < targets[b].x; });

    const geos::Context ctx;
    std::vector<Point> poly, scratch;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Point c = targets[i];
        poly = circle;
        bool laterCopy = false;
        auto j = std::lower_bound(byX.begin(), byX.end(), c.x - reach,
                                  [&](std::size_t k, double x) { return targets[k].x < x; });
        for (; j != byX.end() && targets[*j].x <= c.x + reach && !poly.empty(); ++j) {
            if (*j == i) continue;
            const Point n{targets[*j].x - c.x, targets[*j].y - c.y};
            if (n.x == 0.0 && n.y == 0.0) {
                // inLRVT gives the common cell to the lower number.
                if (*j < i) {
                    laterCopy = true;
                    break;
                }
                continue;
            }
            const double distSq = n.x * n.x + n.y * n.y;
            if (distSq >= reachSq) continue;
            clipHalfPlane(poly, scratch, n, distSq / 2.0);
        }
        if (laterCopy || poly.size() < 3) continue;
        const double merge = 1e-9 * (vertex + std::max(std::abs(c.x), std::abs(c.y)));
        out[i].ring = finishRing(poly, c, merge, ctx);
    }
    return out;
}

}  // namespace tivara
