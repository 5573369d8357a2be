#include "lrvt/voronoiLR.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

#include "lrvt/geos_util.h"

namespace tivara {
namespace {

// How near, in pixels, the interior edges drawn from the clipped regions must
// lie to the ridge parts within the radius to stand.
constexpr double kEdgeTolerance = 0.01;

double distance(double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

double distance(Point a, Point b) {
    return distance(a.x, a.y, b.x, b.y);
}

bool sameSample(const Circle& c, std::size_t i, Point p) {
    return c.xUnits[i] == p.x && c.yUnits[i] == p.y;
}

LinePlot makeLine(std::vector<double> xs, std::vector<double> ys, const std::string& color,
                  std::optional<double> width) {
    LinePlot line;
    line.x = std::move(xs);
    line.y = std::move(ys);
    line.color = color;
    line.width = width;
    return line;
}

// The "+" centre markers at the points.
MarkerPlot makeMarkers(std::vector<double> xs, std::vector<double> ys, const LrvtStyle& style) {
    MarkerPlot markers;
    markers.x = std::move(xs);
    markers.y = std::move(ys);
    markers.size = style.centerSize;
    markers.edgeWidth = static_cast<double>(style.centerSize) / 3.0;
    markers.color = style.centerColor;
    return markers;
}

}  // namespace

// ---- SampledCircle, Circle ---------------------------------------------------------

SampledCircle::SampledCircle(double x_, double y_, double r_, double prec_)
    : x(x_), y(y_), r(r_), prec(prec_), origin{x_, y_} {
    if (!(prec > 0.0) || !std::isfinite(prec)) return;
    const double count = std::ceil((2.0 * std::numbers::pi + prec) / prec);
    if (!(count < 1e7)) return;
    const auto n = static_cast<std::size_t>(count);
    xUnits.resize(n);
    yUnits.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double theta = static_cast<double>(i) * prec;
        xUnits[i] = x + r * std::cos(theta);
        yUnits[i] = y + r * std::sin(theta);
    }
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

Circle Circle::from(const Circle& source, std::span<const std::size_t> remove) {
    Circle c;
    c.x = source.x;
    c.y = source.y;
    c.r = source.r;
    c.prec = source.prec;
    c.origin = source.origin;
    c.xUnits = source.xUnits;
    c.yUnits = source.yUnits;
    if (!remove.empty()) {
        c.removeOverlaps(remove);
        c.broken = true;
    }
    return c;
}

bool Circle::inRadius(Point p) const {
    return distance(x, y, p.x, p.y) <= r;
}

std::size_t Circle::countAnchorPoints() const {
    std::size_t n = 0;
    for (const auto& list : anchorPoints) n += list.size();
    return n;
}

bool Circle::isNearestCentre(Point p, const Circle* except1, const Circle* except2) const {
    const double own = distance(x, y, p.x, p.y);
    for (const Circle* other : overlaps) {
        if (other == except1 || other == except2) continue;
        if (distance(other->x, other->y, p.x, p.y) < own) return false;
    }
    return true;
}

void Circle::recordIntersection(Circle& other) {
    const double x0 = x, y0 = y, r0 = r;
    const double x1 = other.x, y1 = other.y, r1 = other.r;
    const double d = distance(x0, y0, x1, y1);
    if (d > r0 + r1) return;
    if (d < std::abs(r0 - r1)) return;
    if (d == 0.0 && r0 == r1) return;
    const double a = (r0 * r0 - r1 * r1 + d * d) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, r0 * r0 - a * a));
    const double mx = x0 + a * (x1 - x0) / d;
    const double my = y0 + a * (y1 - y0) / d;
    const Point p1{mx + h * (y1 - y0) / d, my - h * (x1 - x0) / d};
    const Point p2{mx - h * (y1 - y0) / d, my + h * (x1 - x0) / d};
    overlapPoints.push_back({p1, p2});
    overlaps.push_back(&other);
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

void Circle::addNearestPoint(Point p) {
    const std::size_t n = xUnits.size();
    if (n == 0) {
        xUnits.push_back(p.x);
        yUnits.push_back(p.y);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (sameSample(*this, i, p)) return;
    }
    std::size_t m = 0;
    double best = distance(p.x, p.y, xUnits[0], yUnits[0]);
    for (std::size_t i = 1; i < n; ++i) {
        const double d = distance(p.x, p.y, xUnits[i], yUnits[i]);
        if (d < best) {
            best = d;
            m = i;
        }
    }
    const std::size_t before = (m + n - 1) % n;
    const std::size_t after = (m + 1) % n;
    const double d1 = distance(p.x, p.y, xUnits[before], yUnits[before]);
    const double d2 = distance(p.x, p.y, xUnits[after], yUnits[after]);

    std::vector<double> xs, ys;
    xs.reserve(n + 1);
    ys.reserve(n + 1);
    auto append = [&](std::size_t from, std::size_t to) {
        xs.insert(xs.end(), xUnits.begin() + static_cast<std::ptrdiff_t>(from),
                  xUnits.begin() + static_cast<std::ptrdiff_t>(to));
        ys.insert(ys.end(), yUnits.begin() + static_cast<std::ptrdiff_t>(from),
                  yUnits.begin() + static_cast<std::ptrdiff_t>(to));
    };
    if (d1 < d2) {
        // s_(m+1) .. s_(N-1), s_0 .. s_m, P
        append(m + 1, n);
        append(0, m + 1);
        xs.push_back(p.x);
        ys.push_back(p.y);
    } else {
        // P, s_m .. s_(N-1), s_0 .. s_(m-1)
        xs.push_back(p.x);
        ys.push_back(p.y);
        append(m, n);
        append(0, m);
    }
    xUnits = std::move(xs);
    yUnits = std::move(ys);
}

void Circle::getAnchor(std::span<const Point> candidates) {
    const std::size_t k = overlaps.size();

    // closestMiddlePointfromPoints(this, overlaps[i], overlaps[j], candidates)
    // for every pair, answered from per-overlap lists of the candidates that
    // are equidistant from this centre and that overlap's centre: the same
    // distances and the same test as the plain scan, computed once.
    std::vector<std::vector<std::size_t>> nearLists;
    auto middleFor = [&](std::size_t i, std::size_t j) -> std::optional<Point> {
        if (nearLists.empty()) {
            std::vector<double> own(candidates.size());
            for (std::size_t v = 0; v < candidates.size(); ++v) {
                own[v] = distance(candidates[v].x, candidates[v].y, x, y);
            }
            nearLists.resize(k);
            for (std::size_t o = 0; o < k; ++o) {
                for (std::size_t v = 0; v < candidates.size(); ++v) {
                    const double d =
                        distance(candidates[v].x, candidates[v].y, overlaps[o]->x, overlaps[o]->y);
                    if (fNearEqual(own[v], d)) nearLists[o].push_back(v);
                }
            }
        }
        const auto& a = nearLists[i];
        const auto& b = nearLists[j];
        std::size_t ia = 0, ib = 0;
        while (ia < a.size() && ib < b.size()) {
            if (a[ia] == b[ib]) return candidates[a[ia]];
            if (a[ia] < b[ib]) {
                ++ia;
            } else {
                ++ib;
            }
        }
        return std::nullopt;
    };

    for (std::size_t i = 0; i < k; ++i) {
        const Circle* b = overlaps[i];
        std::vector<Point> list;
        for (const Point& p : overlapPoints[i]) {
            if (!isNearestCentre(p, b)) {
                for (std::size_t j = 0; j < k; ++j) {
                    const Circle* c = overlaps[j];
                    if (c == b) continue;
                    const std::optional<Point> v = middleFor(i, j);
                    if (v && isNearestCentre(*v, b, c) && inRadius(*v) &&
                        !pointInArray(middlePoints, *v)) {
                        middlePoints.push_back(*v);
                    }
                }
            } else if (!pointInArray(middlePoints, p)) {
                list.push_back(p);
            }
        }
        if (!list.empty()) anchorPoints.push_back(std::move(list));
    }

    // A circle trimmed away completely keeps only its anchor points, in the
    // order inserted: its arc is the straight step between them.
    const bool trimmedAway = xUnits.empty();
    for (const auto& list : anchorPoints) {
        for (const Point& p : list) {
            if (pointInArray(middlePoints, p)) continue;
            if (trimmedAway) {
                bool present = false;
                for (std::size_t s = 0; s < xUnits.size() && !present; ++s) {
                    present = sameSample(*this, s, p);
                }
                if (!present) {
                    xUnits.push_back(p.x);
                    yUnits.push_back(p.y);
                }
            } else {
                addNearestPoint(p);
            }
        }
    }
}

bool Line::nearEqual(const Line& other) const {
    auto close = [](Point a, Point b) {
        return std::abs(a.x - b.x) < 0.0001 && std::abs(a.y - b.y) < 0.0001;
    };
    return (close(start, other.start) && close(end, other.end)) ||
           (close(end, other.start) && close(start, other.end));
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
                if (distance(circles[i]->x, circles[i]->y, circles[j]->x, circles[j]->y) <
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
    if (circle.xUnits.empty()) return;
    ax.primitives.push_back(makeMarkers({circle.origin.x}, {circle.origin.y}, style));
    ax.primitives.push_back(
        makeLine(circle.xUnits, circle.yUnits, style.boundaryColor, style.lineWidth));
    if (circle.countAnchorPoints() == 2 && circle.middlePoints.empty()) {
        std::vector<Point> ends;
        for (const auto& list : circle.anchorPoints)
            ends.insert(ends.end(), list.begin(), list.end());
        ax.primitives.push_back(makeLine({ends[0].x, ends[1].x}, {ends[0].y, ends[1].y},
                                         style.boundaryColor, style.lineWidth));
    }
}

void drawLRVTfromPoints(Drawing& ax, std::span<const Point> voronoiPoints, double radius,
                        const LrvtStyle& style) {
    std::vector<Circle> circles;
    circles.reserve(voronoiPoints.size());
    for (const Point& p : voronoiPoints)
        circles.emplace_back(SampledCircle(p.x, p.y, radius, kCirclePrec));
    std::vector<Circle*> pointers;
    pointers.reserve(circles.size());
    for (Circle& c : circles) pointers.push_back(&c);

    for (const auto& group : getConnectedCircles(pointers, radius)) {
        if (group.size() == 1) {
            drawCircle(ax, *group[0], style);
        } else if (group.size() == 2) {
            circleOverlaps(group);
            for (const Circle& c : splitCircles(group, ax.warnings)) {
                drawCircle(ax, c, style);
            }
        } else {
            drawLRVT(ax, group, style);
        }
    }
}

// ---- Trimming, anchors, splitting -------------------------------------------------

void circleOverlaps(std::span<Circle* const> circles) {
    if (circles.empty()) return;
    const double prec = circles.front()->prec;
    for (const Circle* c : circles) {
        if (c->prec != prec) return;
    }
    std::vector<std::size_t> positions;
    for (Circle* a : circles) {
        for (Circle* b : circles) {
            if (a == b) continue;
            // A sample of A lies about r from A's centre, so none is nearer B's
            // centre when the centres are clearly more than 2r apart.
            const double d = distance(a->x, a->y, b->x, b->y);
            const double margin = 1e-6 * (1.0 + std::abs(a->r) + std::abs(a->x) + std::abs(a->y) +
                                          std::abs(b->x) + std::abs(b->y));
            const bool farApart =
                std::isfinite(d) && std::isfinite(margin) && a->r >= 0.0 && d > 2.0 * a->r + margin;
            if (!farApart) {
                positions.clear();
                for (std::size_t i = 0; i < a->xUnits.size(); ++i) {
                    const double ax = a->xUnits[i] - a->x, ay = a->yUnits[i] - a->y;
                    const double bx = a->xUnits[i] - b->x, by = a->yUnits[i] - b->y;
                    const double own2 = ax * ax + ay * ay;
                    const double other2 = bx * bx + by * by;
                    // Square roots only where they can decide: sqrt is monotonic.
                    if (!(other2 < own2)) continue;
                    if (std::sqrt(other2) < std::sqrt(own2)) positions.push_back(i);
                }
                a->removeOverlaps(positions);
            }
            a->recordIntersection(*b);
        }
    }
}

std::optional<Point> closestMiddlePointfromPoints(const Circle& a, const Circle& b, const Circle& c,
                                                  std::span<const Point> candidates) {
    for (const Point& v : candidates) {
        const double da = distance(v.x, v.y, a.x, a.y);
        if (fNearEqual(da, distance(v.x, v.y, b.x, b.y)) &&
            fNearEqual(da, distance(v.x, v.y, c.x, c.y))) {
            return v;
        }
    }
    return std::nullopt;
}

bool fNearEqual(double a, double b, double tolerance) {
    return std::abs(a - b) < tolerance;
}

bool pointInArray(std::span<const Point> points, Point p) {
    return std::any_of(points.begin(), points.end(),
                       [&](const Point& q) { return q.x == p.x && q.y == p.y; });
}

namespace {

// Ascending positions taken in pairs (the 1st with the 2nd, ...); an unpaired
// last position is dropped.
std::vector<std::pair<std::size_t, std::size_t>> pairUp(std::vector<std::size_t> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i + 1 < positions.size(); i += 2) {
        pairs.emplace_back(positions[i], positions[i + 1]);
    }
    return pairs;
}

// The total length of the pieces, or nullopt when a piece takes a step longer
// than one sampling step: it would bridge a trimmed stretch.
std::optional<double> piecesLength(const Circle& c, const std::vector<std::size_t>& positions) {
    const double limit = 2.0 * std::abs(c.r) * std::sin(c.prec / 2.0) + 1e-6;
    double total = 0.0;
    for (const auto& [s, e] : pairUp(positions)) {
        for (std::size_t i = s; i < e; ++i) {
            const double step =
                distance(c.xUnits[i], c.yUnits[i], c.xUnits[i + 1], c.yUnits[i + 1]);
            if (!(step <= limit)) return std::nullopt;
            total += step;
        }
    }
    return total;
}

// Beyond this many ways to place the anchors on equal samples, the last ones are taken.
constexpr std::size_t kMaxChoices = std::size_t{1} << 16;

// The position of each located anchor. Of several equal samples the last is
// taken, unless that makes a piece bridge a trimmed stretch and another choice
// among the equal samples does not (the longest such pieces win).
std::vector<std::size_t> anchorPositions(const Circle& c, std::vector<std::string>& warnings) {
    std::vector<std::vector<std::size_t>> found;  // per located anchor: equal samples, last first
    for (const auto& list : c.anchorPoints) {
        for (const Point& p : list) {
            std::vector<std::size_t> equal;
            for (std::size_t i = c.xUnits.size(); i-- > 0;) {
                if (sameSample(c, i, p)) equal.push_back(i);
            }
            if (equal.empty()) {
                warnings.emplace_back("something went wrong: anchor not found");
                continue;
            }
            found.push_back(std::move(equal));
        }
    }

    std::vector<std::size_t> last;
    std::size_t combinations = 1;
    for (const auto& equal : found) {
        last.push_back(equal.front());
        combinations = std::min(combinations * equal.size(), kMaxChoices);
    }
    if (combinations == 1 || combinations >= kMaxChoices) return last;

    std::optional<double> bestLength = piecesLength(c, last);
    std::vector<std::size_t> best = last;
    std::vector<std::size_t> digit(found.size(), 0);
    std::vector<std::size_t> choice(found.size());
    for (std::size_t n = 1; n < combinations; ++n) {
        for (std::size_t i = 0; i < digit.size(); ++i) {  // next choice, last samples first
            if (++digit[i] < found[i].size()) break;
            digit[i] = 0;
        }
        for (std::size_t i = 0; i < found.size(); ++i) choice[i] = found[i][digit[i]];
        const std::optional<double> length = piecesLength(c, choice);
        if (length && (!bestLength || *length > *bestLength + 1e-6)) {
            bestLength = length;
            best = choice;
        }
    }
    return best;
}

Circle arcPiece(const Circle& c, std::size_t s, std::size_t e) {
    Circle piece = Circle::from(c);
    piece.xUnits.assign(c.xUnits.begin() + static_cast<std::ptrdiff_t>(s),
                        c.xUnits.begin() + static_cast<std::ptrdiff_t>(e + 1));
    piece.yUnits.assign(c.yUnits.begin() + static_cast<std::ptrdiff_t>(s),
                        c.yUnits.begin() + static_cast<std::ptrdiff_t>(e + 1));
    return piece;
}

}  // namespace

std::vector<Circle> splitCircle(const Circle& circle, std::vector<std::string>& warnings) {
    if (circle.countAnchorPoints() < 3) return {circle};
    std::vector<Circle> pieces;
    for (const auto& [s, e] : pairUp(anchorPositions(circle, warnings))) {
        pieces.push_back(arcPiece(circle, s, e));
    }
    return pieces;
}

std::vector<Circle> splitCircles(std::span<Circle* const> circles,
                                 std::vector<std::string>& warnings) {
    std::vector<Circle> out;
    for (const Circle* c : circles) {
        for (Circle& piece : splitCircle(*c, warnings)) out.push_back(std::move(piece));
    }
    return out;
}

// ---- Groups of three or more -----------------------------------------------------

void drawLRVT(Drawing& ax, std::span<Circle* const> circleArray, const LrvtStyle& style) {
    std::vector<Point> centres;
    centres.reserve(circleArray.size());
    for (const Circle* c : circleArray) centres.push_back(Point{c->x, c->y});

    circleOverlaps(circleArray);
    const std::optional<VoronoiDiagram> diagram = computeVoronoi(centres);
    const std::span<const Point> candidates =
        diagram ? std::span<const Point>(diagram->vertices) : std::span<const Point>();
    for (Circle* c : circleArray) c->getAnchor(candidates);
    if (!diagram) {
        // Without a diagram (centres on one line or at one place) a circle can
        // get the same anchor points from two centres at one place; once each
        // keeps its arc from being paired into single points.
        for (Circle* c : circleArray) {
            std::vector<Point> seen;
            std::vector<std::vector<Point>> kept;
            for (const auto& list : c->anchorPoints) {
                std::vector<Point> fresh;
                for (const Point& p : list) {
                    if (pointInArray(seen, p)) continue;
                    seen.push_back(p);
                    fresh.push_back(p);
                }
                if (!fresh.empty()) kept.push_back(std::move(fresh));
            }
            c->anchorPoints = std::move(kept);
        }
    }

    drawVoronoiInterior(ax, circleArray, diagram, style);

    for (const Circle& c : splitCircles(circleArray, ax.warnings)) drawCircle(ax, c, style);
}

std::vector<Point> getAllAnchorPoints(std::span<Circle* const> circles) {
    std::vector<Point> points;
    for (const Circle* c : circles) {
        for (const auto& list : c->anchorPoints)
            points.insert(points.end(), list.begin(), list.end());
    }
    return sortPointArray(points);
}

std::vector<Point> sortPointArray(std::vector<Point>& points) {
    std::vector<Point> chain;
    if (points.empty()) return chain;
    chain.push_back(points.front());
    std::vector<Point> remaining(points.begin() + 1, points.end());
    points.clear();
    while (!remaining.empty()) {
        const Point last = chain.back();
        std::size_t nearest = 0;
        double best = distance(last, remaining[0]);
        for (std::size_t i = 1; i < remaining.size(); ++i) {
            const double d = distance(last, remaining[i]);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const Point p = remaining[nearest];
        if (!(p.x == last.x && p.y == last.y)) chain.push_back(p);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(nearest));
    }
    return chain;
}

std::vector<std::optional<std::vector<Point>>> regionPolygons(const VoronoiDiagram& diagram,
                                                              double diameter) {
    const auto& points = diagram.points;
    const auto& vertices = diagram.vertices;
    std::vector<std::optional<std::vector<Point>>> result;
    if (points.empty()) return result;

    const Point centroid = pointsCentroid(diagram);

    // Directions of the infinite ridges, by (input point, finite vertex).
    std::map<std::pair<int, int>, std::vector<Point>> ridgeDirection;
    for (std::size_t r = 0; r < diagram.ridge_points.size(); ++r) {
        const int u = std::min(diagram.ridge_vertices[r][0], diagram.ridge_vertices[r][1]);
        const int v = std::max(diagram.ridge_vertices[r][0], diagram.ridge_vertices[r][1]);
        if (u != -1 || v < 0) continue;
        const int p = diagram.ridge_points[r][0];
        const int q = diagram.ridge_points[r][1];
        const Point& pp = points[static_cast<std::size_t>(p)];
        const Point& pq = points[static_cast<std::size_t>(q)];
        const Point t{pq.x - pp.x, pq.y - pp.y};
        const double norm = std::sqrt(t.x * t.x + t.y * t.y);
        const Point n{-t.y / norm, t.x / norm};
        const Point mid{(pp.x + pq.x) / 2.0, (pp.y + pq.y) / 2.0};
        const double dot = (mid.x - centroid.x) * n.x + (mid.y - centroid.y) * n.y;
        const double sign = static_cast<double>((dot > 0.0) - (dot < 0.0));
        const Point direction{sign * n.x, sign * n.y};
        ridgeDirection[{p, v}].push_back(direction);
        ridgeDirection[{q, v}].push_back(direction);
    }

    auto vertexAt = [&](int index) -> std::optional<Point> {
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) return std::nullopt;
        return vertices[static_cast<std::size_t>(index)];
    };

    for (std::size_t i = 0; i < points.size(); ++i) {
        result.emplace_back();
        if (i >= diagram.point_region.size()) continue;
        const int regionIndex = diagram.point_region[i];
        if (regionIndex < 0 || static_cast<std::size_t>(regionIndex) >= diagram.regions.size()) {
            continue;
        }
        const std::vector<int>& region = diagram.regions[static_cast<std::size_t>(regionIndex)];
        if (region.empty()) continue;
        const auto inf = std::find(region.begin(), region.end(), -1);
        std::vector<Point> ring;
        if (inf == region.end()) {
            bool ok = true;
            for (int index : region) {
                const auto v = vertexAt(index);
                ok = ok && v.has_value();
                if (v) ring.push_back(*v);
            }
            if (ok) result.back() = std::move(ring);
            continue;
        }
        const std::size_t size = region.size();
        const auto k = static_cast<std::size_t>(inf - region.begin());
        const int j = region[(k + size - 1) % size];
        const int l = region[(k + 1) % size];
        const auto vj = vertexAt(j);
        const auto vl = vertexAt(l);
        if (!vj || !vl) continue;
        Point dirJ, dirL;
        const auto foundJ = ridgeDirection.find({static_cast<int>(i), j});
        if (foundJ == ridgeDirection.end()) continue;
        if (j == l) {
            if (foundJ->second.size() != 2) continue;
            dirJ = foundJ->second[0];
            dirL = foundJ->second[1];
        } else {
            const auto foundL = ridgeDirection.find({static_cast<int>(i), l});
            if (foundL == ridgeDirection.end() || foundJ->second.size() != 1 ||
                foundL->second.size() != 1) {
                continue;
            }
            dirJ = foundJ->second[0];
            dirL = foundL->second[0];
        }
        const Point sum{dirJ.x + dirL.x, dirJ.y + dirL.y};
        const double length = 2.0 * diameter / std::sqrt(sum.x * sum.x + sum.y * sum.y);
        if (!std::isfinite(length)) continue;

        bool ok = true;
        for (std::size_t pos = k + 1; pos < size; ++pos) {
            const auto v = vertexAt(region[pos]);
            ok = ok && v.has_value();
            if (v) ring.push_back(*v);
        }
        for (std::size_t pos = 0; pos < k; ++pos) {
            const auto v = vertexAt(region[pos]);
            ok = ok && v.has_value();
            if (v) ring.push_back(*v);
        }
        if (!ok) continue;
        ring.push_back(Point{vj->x + dirJ.x * length, vj->y + dirJ.y * length});
        ring.push_back(Point{vl->x + dirL.x * length, vl->y + dirL.y * length});
        result.back() = std::move(ring);
    }
    return result;
}

std::vector<Line> splitToLines(std::span<const double> xs, std::span<const double> ys) {
    std::vector<Line> lines;
    const std::size_t n = std::min(xs.size(), ys.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        lines.push_back(Line{Point{xs[i], ys[i]}, Point{xs[i + 1], ys[i + 1]}});
    }
    return lines;
}

void drawLine(Drawing& ax, const Line& line, const LrvtStyle& style) {
    ax.primitives.push_back(makeLine({line.start.x, line.end.x}, {line.start.y, line.end.y},
                                     style.boundaryColor, style.lineWidth));
}

namespace {

// The boundary polygon and its sides, built once per group.
struct Boundary {
    geos::Geometry polygon;
    std::vector<Line> sides;
};

Boundary makeBoundary(const geos::Context& ctx, std::span<const Point> ring) {
    Boundary b;
    b.polygon = geos::polygonFromRing(ctx, ring);
    if (!b.polygon) return b;
    const GEOSGeometry* exterior = GEOSGetExteriorRing_r(ctx.get(), b.polygon.get());
    if (exterior == nullptr) return b;
    std::vector<double> xs, ys;
    geos::coordinates(ctx, GEOSGeom_getCoordSeq_r(ctx.get(), exterior), xs, ys);
    b.sides = splitToLines(xs, ys);
    return b;
}

void drawClippedRegion(Drawing& ax, const geos::Context& ctx, std::span<const Point> regionRing,
                       const Boundary& boundary, const LrvtStyle& style) {
    const geos::Geometry region = geos::polygonFromRing(ctx, regionRing);
    const geos::Geometry clipped = geos::intersection(ctx, region.get(), boundary.polygon.get());
    if (!clipped) return;
    GEOSContextHandle_t h = ctx.get();
    const char empty = GEOSisEmpty_r(h, clipped.get());
    if (empty != 0) return;  // 1: empty, 2: GEOS failed
    std::vector<double> xs, ys;
    switch (GEOSGeomTypeId_r(h, clipped.get())) {
        case GEOS_POLYGON: {
            const GEOSGeometry* exterior = GEOSGetExteriorRing_r(h, clipped.get());
            if (exterior == nullptr) return;
            geos::coordinates(ctx, GEOSGeom_getCoordSeq_r(h, exterior), xs, ys);
            for (const Line& line : splitToLines(xs, ys)) {
                const bool side = std::any_of(boundary.sides.begin(), boundary.sides.end(),
                                              [&](const Line& s) { return line.nearEqual(s); });
                if (!side) drawLine(ax, line, style);
            }
            return;
        }
        case GEOS_POINT:
        case GEOS_LINESTRING:
        case GEOS_LINEARRING:
            geos::coordinates(ctx, GEOSGeom_getCoordSeq_r(h, clipped.get()), xs, ys);
            ax.primitives.push_back(
                makeLine(std::move(xs), std::move(ys), style.boundaryColor, std::nullopt));
            return;
        default:
            return;  // several parts or a mixed collection
    }
}

}  // namespace

void drawClippedRegion(Drawing& ax, std::span<const Point> regionPolygon,
                       std::span<const Point> boundaryPolygon, const LrvtStyle& style) {
    const geos::Context ctx;
    const Boundary boundary = makeBoundary(ctx, boundaryPolygon);
    drawClippedRegion(ax, ctx, regionPolygon, boundary, style);
}

void drawVoronoiInterior(Drawing& ax, std::span<Circle* const> circleArray,
                         const std::optional<VoronoiDiagram>& diagram, const LrvtStyle& style) {
    std::vector<double> xs, ys;
    for (const Circle* c : circleArray) {
        xs.push_back(c->origin.x);
        ys.push_back(c->origin.y);
    }
    ax.primitives.push_back(makeMarkers(std::move(xs), std::move(ys), style));
    if (!diagram) return;  // no diagram, no interior edges: the chords stand for them

    // The ring through the anchor points can cross itself or misdescribe a
    // group that encloses a gap; the ridge parts within the radius are the
    // edges. The clipped regions' lines stand when they and the ridge parts
    // lie within kEdgeTolerance of each other.
    std::vector<double> radii;
    for (const Circle* c : circleArray) radii.push_back(c->r);
    const std::vector<RidgePart> parts = ridgeParts(*diagram, radii);
    std::vector<Line> ridges;
    for (const RidgePart& part : parts) ridges.push_back(part.line);

    Drawing edges;
    bool mismatch = false;
    const std::vector<Point> anchors = getAllAnchorPoints(circleArray);
    if (anchors.size() > 2) {
        const auto& centres = diagram->points;
        // Ridge parts that no region but their own two can come near: a line
        // clipped from region k lies in k's cell, at least (|X-k| - |X-p|) / 2
        // from a point X of the ridge between p and q.
        std::vector<std::vector<std::size_t>> aloofParts(centres.size());
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Point mid{(parts[k].line.start.x + parts[k].line.end.x) / 2.0,
                            (parts[k].line.start.y + parts[k].line.end.y) / 2.0};
            const auto p = static_cast<std::size_t>(parts[k].p);
            const auto q = static_cast<std::size_t>(parts[k].q);
            const double own = std::max(distance(mid, centres[p]), distance(mid, centres[q]));
            double reach = std::numeric_limits<double>::infinity();
            for (std::size_t c = 0; c < centres.size(); ++c) {
                if (c != p && c != q)
                    reach = std::min(reach, (distance(mid, centres[c]) - own) / 2.0);
            }
            if (reach > kEdgeTolerance + 1e-3) {
                aloofParts[p].push_back(k);
                aloofParts[q].push_back(k);
            }
        }

        const geos::Context ctx;
        const Boundary boundary = makeBoundary(ctx, anchors);
        const auto regions = regionPolygons(*diagram, kVoronoiDiameter);
        std::vector<char> drewNothing(regions.size(), 0);
        for (std::size_t i = 0; i < regions.size() && !mismatch; ++i) {
            const std::size_t before = edges.primitives.size();
            if (regions[i]) drawClippedRegion(edges, ctx, *regions[i], boundary, style);
            // Stop as soon as the verdict is certain, whatever the other regions
            // draw: a line off the ridge parts, or a ridge part left to two
            // regions that both drew nothing.
            std::vector<LinePlot> added;
            for (std::size_t k = before; k < edges.primitives.size(); ++k) {
                added.push_back(std::get<LinePlot>(edges.primitives[k]));
            }
            mismatch = !coveredWithin(added, ridges, kEdgeTolerance);
            drewNothing[i] = added.empty();
            if (drewNothing[i]) {
                for (std::size_t k : aloofParts[i]) {
                    const auto other = static_cast<std::size_t>(
                        parts[k].p == static_cast<int>(i) ? parts[k].q : parts[k].p);
                    mismatch = mismatch || (other < i && drewNothing[other]);
                }
            }
        }
    }
    if (!mismatch) {
        std::vector<LinePlot> drawn;
        for (const Primitive& p : edges.primitives) drawn.push_back(std::get<LinePlot>(p));
        mismatch = !withinHausdorff(drawn, ridges, kEdgeTolerance);
    }
    if (mismatch) {
        for (const Line& line : ridges) drawLine(ax, line, style);
    } else {
        for (Primitive& p : edges.primitives) ax.primitives.push_back(std::move(p));
    }
}

}  // namespace tivara
