// The interior edges as the Voronoi ridges within the radius, and the
// Hausdorff test that compares a drawing of them with that set.

#include <algorithm>
#include <cmath>
#include <limits>

#include "lrvt/interior_edges.h"
#include "lrvt/internal.h"

namespace tivara {
namespace {

// Dot product of two vectors; together with minus below it serves the interval, distance and ridge
// geometry of this file.
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
Point minus(Point a, Point b) {
    return Point{a.x - b.x, a.y - b.y};
}

// A closed range of line parameters. The default, lo = +infinity and hi = -infinity, is empty and
// also the identity for the hull taken in covers: min of lo and max of hi with it leave the other
// interval as it is. A NaN end makes empty() true.
struct Interval {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool empty() const { return !(lo <= hi); }
};

// Parameters t with |a0 + t d - c| <= r.
Interval lineInDisk(Point a0, Point d, Point c, double r) {
    const Point f = minus(a0, c);
    const double qa = dot(d, d);
    const double qb = 2.0 * dot(d, f);
    const double qc = dot(f, f) - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0 || qa == 0.0) return {};
    const double root = std::sqrt(disc);
    return {(-qb - root) / (2.0 * qa), (-qb + root) / (2.0 * qa)};
}

// Parameters t with a0 + t d inside the rectangle of half-width r around the
// segment b0-b1 (of positive length).
Interval lineInBand(Point a0, Point d, Point b0, Point b1, double r) {
    const double length = distance(b0, b1);
    const Point e{(b1.x - b0.x) / length, (b1.y - b0.y) / length};
    const Point n{-e.y, e.x};
    Interval range{-std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
    auto clip = [&](double alpha, double beta, double lo, double hi) {
        if (beta == 0.0) {
            if (alpha < lo || alpha > hi) range = {};
            return;
        }
        double t0 = (lo - alpha) / beta, t1 = (hi - alpha) / beta;
        if (t0 > t1) std::swap(t0, t1);
        range.lo = std::max(range.lo, t0);
        range.hi = std::min(range.hi, t1);
    };
    const Point f = minus(a0, b0);
    clip(dot(f, e), dot(d, e), 0.0, length);
    clip(dot(f, n), dot(d, n), -r, r);
    return range;
}

// Projects p onto the segment's line and clamps t to [0, 1], so the nearest point is an end when
// the projection falls outside. A zero-length segment measures from its start.
double pointSegmentDistance(Point p, const Line& s) {
    const Point d = minus(s.end, s.start);
    const double len2 = dot(d, d);
    double t = len2 > 0.0 ? dot(minus(p, s.start), d) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, Point{s.start.x + t * d.x, s.start.y + t * d.y});
}

// Axis-aligned bounds of a segment. Segments with an infinite or NaN coordinate fail finite() and
// are kept out of the grid.
struct Box {
    double minX, maxX, minY, maxY;
    bool finite() const {
        return std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) &&
               std::isfinite(maxY);
    }
};

// The margin widens the box on all sides; covers passes the tolerance, so any segment within it
// has a box meeting the query.
Box boxOf(const Line& s, double margin = 0.0) {
    return {std::min(s.start.x, s.end.x) - margin, std::max(s.start.x, s.end.x) + margin,
            std::min(s.start.y, s.end.y) - margin, std::max(s.start.y, s.end.y) + margin};
}

// Closed boxes that share a point. A NaN coordinate fails no comparison: its
// box meets every box, as in a scan that skips only boxes apart.
bool meets(const Box& a, const Box& b) {
    return !(a.maxX < b.minX || a.minX > b.maxX || a.maxY < b.minY || a.minY > b.maxY);
}

}  // namespace

// Copies the segments. Unplaceable ones go to everywhere_ and are returned by every query. The
// rest get a side_ × side_ grid over the union of their boxes. With no finite box, side_ stays 0
// and meeting scans every segment.
SegmentIndex::SegmentIndex(std::span<const Line> segments)
    : segments_(segments.begin(), segments.end()) {
    Box all{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::size_t k = 0; k < segments_.size(); ++k) {
        const Box b = boxOf(segments_[k]);
        if (!b.finite()) {
            everywhere_.push_back(k);
            continue;
        }
        all = {std::min(all.minX, b.minX), std::max(all.maxX, b.maxX), std::min(all.minY, b.minY),
               std::max(all.maxY, b.maxY)};
    }
    if (!all.finite()) return;
    origin_ = {all.minX, all.minY};
    const std::size_t placed = segments_.size() - everywhere_.size();
    // About one segment a cell; coarser where long segments would fill too many.
    for (side_ = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(placed))));;
         side_ = (side_ + 1) / 2) {
        cellX_ = (all.maxX - all.minX) / static_cast<double>(side_);
        cellY_ = (all.maxY - all.minY) / static_cast<double>(side_);
        std::size_t entries = 0;
        for (const Line& s : segments_) {
            const Box b = boxOf(s);
            if (!b.finite()) continue;
            entries += (cell(b.maxX, origin_.x, cellX_) - cell(b.minX, origin_.x, cellX_) + 1) *
                       (cell(b.maxY, origin_.y, cellY_) - cell(b.minY, origin_.y, cellY_) + 1);
        }
        if (side_ == 1 || entries <= 8 * placed) break;
    }
    cells_.resize(side_ * side_);
    for (std::size_t k = 0; k < segments_.size(); ++k) {
        const Box b = boxOf(segments_[k]);
        if (!b.finite()) continue;
        // A segment is listed in every cell its box touches, so a query may find it several times;
        // meeting removes the repeats.
        for (std::size_t cy = cell(b.minY, origin_.y, cellY_);
             cy <= cell(b.maxY, origin_.y, cellY_); ++cy) {
            for (std::size_t cx = cell(b.minX, origin_.x, cellX_);
                 cx <= cell(b.maxX, origin_.x, cellX_); ++cx) {
                cells_[cy * side_ + cx].push_back(k);
            }
        }
    }
}

// Monotonic in the coordinate, so that boxes that meet share a cell.
std::size_t SegmentIndex::cell(double v, double origin, double width) const {
    // floor((v - origin) / width), clamped to [0, side_ - 1]. With origin 0, width 2.5 and side 4,
    // v = 7 falls in cell 2 and v = 10 (floor 4) in cell 3. A zero width, which comes from a box
    // union of zero extent, puts everything in cell 0.
    const double c = width > 0.0 ? std::floor((v - origin) / width) : 0.0;
    if (!(c > 0.0)) return 0;  // NaN too
    return c < static_cast<double>(side_ - 1) ? static_cast<std::size_t>(c) : side_ - 1;
}

void SegmentIndex::meeting(double minX, double maxX, double minY, double maxY,
                           std::vector<std::size_t>& out) const {
    out.clear();
    const Box query{minX, maxX, minY, maxY};
    if (!query.finite() || side_ == 0) {
        for (std::size_t k = 0; k < segments_.size(); ++k) out.push_back(k);
    } else {
        // Grid hits are merged with everywhere_, then sorted and made unique. This gives ascending
        // order with no repeats from segments that span several cells.
        out = everywhere_;
        for (std::size_t cy = cell(minY, origin_.y, cellY_); cy <= cell(maxY, origin_.y, cellY_);
             ++cy) {
            for (std::size_t cx = cell(minX, origin_.x, cellX_);
                 cx <= cell(maxX, origin_.x, cellX_); ++cx) {
                const auto& ids = cells_[cy * side_ + cx];
                out.insert(out.end(), ids.begin(), ids.end());
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    // As a scan of them all skips them: boxes that do not meet (none with NaN).
    std::erase_if(out, [&](std::size_t k) { return !meets(boxOf(segments_[k]), query); });
}

// Every point of every segment of `from` lies within `tol` of some segment of `to`.
bool SegmentIndex::covers(std::span<const Line> from, double tol) const {
    // Each segment s of from is the line s.start + t d with t in [0, 1]. It passes when the parts
    // of [0, 1] lying within tol of nearby index segments join without a gap. With an empty index,
    // only an empty from passes.
    std::vector<Interval> parts;
    std::vector<std::size_t> near;
    for (const Line& s : from) {
        const Point d = minus(s.end, s.start);
        // A zero-length segment has no line to cut, so it is tested as a point against every
        // segment without the grid.
        if (d.x == 0.0 && d.y == 0.0) {
            const bool close = std::any_of(segments_.begin(), segments_.end(), [&](const Line& t) {
                return pointSegmentDistance(s.start, t) <= tol;
            });
            if (!close) return false;
            continue;
        }
        const Box box = boxOf(s, tol);
        meeting(box.minX, box.maxX, box.minY, box.maxY, near);
        parts.clear();
        for (std::size_t k : near) {
            const Line& t = segments_[k];
            // The tolerance band around a segment is convex: its cut with the
            // line is one interval, the hull of the cuts with its three parts.
            Interval cut = lineInDisk(s.start, d, t.start, tol);
            const Interval end = lineInDisk(s.start, d, t.end, tol);
            if (!end.empty()) cut = {std::min(cut.lo, end.lo), std::max(cut.hi, end.hi)};
            if (!(t.start == t.end)) {
                const Interval band = lineInBand(s.start, d, t.start, t.end, tol);
                if (!band.empty()) cut = {std::min(cut.lo, band.lo), std::max(cut.hi, band.hi)};
            }
            // Only the stretch of s between its ends matters.
            cut.lo = std::max(cut.lo, 0.0);
            cut.hi = std::min(cut.hi, 1.0);
            if (!cut.empty()) parts.push_back(cut);
        }
        std::sort(parts.begin(), parts.end(),
                  [](const Interval& x, const Interval& y) { return x.lo < y.lo; });
        // Sweeps the intervals in order of lo, extending reached while the next one starts no more
        // than kSlack beyond it. For example, [0, 0.4] then [0.39, 1] reach 1, but [0, 0.4] then
        // [0.5, 1] stop at 0.4 and fail.
        double reached = 0.0;
        constexpr double kSlack = 1e-9;
        for (const Interval& part : parts) {
            if (part.lo > reached + kSlack) break;
            reached = std::max(reached, part.hi);
        }
        if (reached < 1.0 - kSlack) return false;
    }
    return true;
}

namespace {}  // namespace

// For each ridge between two overlapping circles, the part of the ridge that lies along their
// common chord. Ridges with an out-of-range index, coincident centres or circles that do not
// overlap are skipped.
std::vector<RidgePart> ridgeParts(const VoronoiDiagram& diagram, std::span<const double> radii) {
    std::vector<RidgePart> lines;
    const auto& points = diagram.points;
    if (points.empty()) return lines;
    const Point centroid = pointsCentroid(diagram);

    auto vertexAt = [&](int index, Point& out) {
        if (index < 0 || static_cast<std::size_t>(index) >= diagram.vertices.size()) return false;
        out = diagram.vertices[static_cast<std::size_t>(index)];
        return true;
    };

    for (std::size_t r = 0; r < diagram.ridge_points.size(); ++r) {
        const auto [p, q] = diagram.ridge_points[r];
        if (p < 0 || q < 0 || static_cast<std::size_t>(p) >= points.size() ||
            static_cast<std::size_t>(q) >= points.size() ||
            static_cast<std::size_t>(p) >= radii.size() ||
            static_cast<std::size_t>(q) >= radii.size()) {
            continue;
        }
        const Point P = points[static_cast<std::size_t>(p)];
        const Point Q = points[static_cast<std::size_t>(q)];
        const double rp = radii[static_cast<std::size_t>(p)];
        const double rq = radii[static_cast<std::size_t>(q)];
        const double d = distance(P, Q);
        if (!(d > 0.0) || !(d < rp + rq)) continue;

        // The chord of P's circle along the ridge, ends as the circles' crossings.
        const double a = (rp * rp - rq * rq + d * d) / (2.0 * d);
        const double h2 = rp * rp - a * a;
        if (!(h2 > 0.0)) continue;
        const double h = std::sqrt(h2);
        const Point M{P.x + a * (Q.x - P.x) / d, P.y + a * (Q.y - P.y) / d};
        const Point u{(Q.y - P.y) / d, -(Q.x - P.x) / d};
        const Point p1{M.x + h * (Q.y - P.y) / d, M.y - h * (Q.x - P.x) / d};  // at t = +h
        const Point p2{M.x - h * (Q.y - P.y) / d, M.y + h * (Q.x - P.x) / d};  // at t = -h

        const auto [v0, v1] = diagram.ridge_vertices[r];
        Point first;  // the ridge's first vertex, or its finite one
        Point loPoint, hiPoint;
        double segLo = 0.0, segHi = 0.0;
        bool loIsVertex = false, hiIsVertex = false;
        // An infinite ridge runs from its finite vertex to +∞ or -∞ in t. Here n = -u, so the
        // ridge runs toward -u when the midpoint lies on n's side of the centroid. When side is 0
        // the direction is undecided and the ridge is dropped.
        if (v0 == -1 || v1 == -1) {
            if (!vertexAt(v0 == -1 ? v1 : v0, first)) continue;
            // Away from the centroid, as the region polygons close off infinite regions.
            const Point t = minus(Q, P);
            const Point n{-t.y / d, t.x / d};
            const double side =
                dot(minus(Point{(P.x + Q.x) / 2.0, (P.y + Q.y) / 2.0}, centroid), n);
            const double along = (side > 0.0 ? 1.0 : side < 0.0 ? -1.0 : 0.0) * dot(n, u);
            if (along == 0.0) continue;
            const double tv = dot(minus(first, M), u);
            if (along > 0.0) {
                segLo = tv;
                segHi = std::numeric_limits<double>::infinity();
                loPoint = first;
                loIsVertex = true;
            } else {
                segLo = -std::numeric_limits<double>::infinity();
                segHi = tv;
                hiPoint = first;
                hiIsVertex = true;
            }
        } else {
            Point a0, a1;
            if (!vertexAt(v0, a0) || !vertexAt(v1, a1)) continue;
            first = a0;
            const double t0 = dot(minus(a0, M), u);
            const double t1 = dot(minus(a1, M), u);
            segLo = std::min(t0, t1);
            segHi = std::max(t0, t1);
            loPoint = t0 <= t1 ? a0 : a1;
            hiPoint = t0 <= t1 ? a1 : a0;
            loIsVertex = hiIsVertex = true;
        }

        // Intersects the ridge's t-range with the chord's [-h, h]. Each end is a Voronoi vertex
        // when that vertex lies strictly inside the chord, and otherwise a chord end. For example,
        // with h = √5 and vertices at t = -1 and 5, the part runs from the vertex at -1 to p1.
        const double lo = std::max(-h, segLo);
        const double hi = std::min(h, segHi);
        if (!(hi > lo)) continue;
        const Point loEnd = (loIsVertex && segLo > -h) ? loPoint : p2;
        const Point hiEnd = (hiIsVertex && segHi < h) ? hiPoint : p1;
        // Orients the part to start at the end nearer `first`.
        if (distance(hiEnd, first) < distance(loEnd, first)) {
            lines.push_back({Line{hiEnd, loEnd}, p, q});
        } else {
            lines.push_back({Line{loEnd, hiEnd}, p, q});
        }
    }
    return lines;
}

std::vector<Line> ridgePartsWithinRadius(const VoronoiDiagram& diagram,
                                         std::span<const double> radii) {
    std::vector<Line> lines;
    for (const RidgePart& part : ridgeParts(diagram, radii)) lines.push_back(part.line);
    return lines;
}

// Uses the shorter of x and y. One point yields a zero-length segment, so a drawn dot is still
// checked, and no points yield nothing.
void appendSegments(const LinePlot& line, std::vector<Line>& out) {
    const std::size_t n = std::min(line.x.size(), line.y.size());
    if (n == 1) out.push_back({Point{line.x[0], line.y[0]}, Point{line.x[0], line.y[0]}});
    for (std::size_t i = 0; i + 1 < n; ++i) {
        out.push_back({Point{line.x[i], line.y[i]}, Point{line.x[i + 1], line.y[i + 1]}});
    }
}

namespace {

std::vector<Line> segmentsOf(std::span<const LinePlot> polylines) {
    std::vector<Line> out;
    for (const LinePlot& line : polylines) appendSegments(line, out);
    return out;
}

}  // namespace

bool coveredWithin(std::span<const LinePlot> polylines, std::span<const Line> segments,
                   double tolerance) {
    return SegmentIndex(segments).covers(segmentsOf(polylines), tolerance);
}

bool withinHausdorff(std::span<const LinePlot> polylines, std::span<const Line> segments,
                     double tolerance) {
    const std::vector<Line> drawn = segmentsOf(polylines);
    // An empty set is matched only by another empty set; otherwise both directions of cover are
    // required.
    if (drawn.empty() || segments.empty()) return drawn.empty() && segments.empty();
    return SegmentIndex(segments).covers(drawn, tolerance) &&
           SegmentIndex(drawn).covers(segments, tolerance);
}

}  // namespace tivara
