// Trimming the circles of a group, their intersection, anchor and middle
// points, and cutting them into arc pieces.

#include "lrvt/trimming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "lrvt/internal.h"

namespace tivara {
namespace {

bool sameSample(const Circle& c, std::size_t i, Point p) {
    return c.xUnits[i] == p.x && c.yUnits[i] == p.y;
}

}  // namespace

// ---- Trimming ----------------------------------------------------------------

namespace {

// A sample at s is strictly nearer B's centre than A's. Square roots only where
// they can decide: sqrt is monotonic.
bool nearerOther(Point s, const Circle& a, const Circle& b) {
    const double ax = s.x - a.x, ay = s.y - a.y;
    const double bx = s.x - b.x, by = s.y - b.y;
    const double own2 = ax * ax + ay * ay;
    const double other2 = bx * bx + by * by;
    return other2 < own2 && std::sqrt(other2) < std::sqrt(own2);
}

// Keeps, in order, the samples of A's outline (xs, ys) that B's centre is not
// strictly nearer.
void trimAgainst(const Circle& a, const Circle& b, std::vector<double>& xs,
                 std::vector<double>& ys) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (nearerOther({xs[i], ys[i]}, a, b)) continue;
        xs[out] = xs[i];
        ys[out] = ys[i];
        ++out;
    }
    xs.resize(out);
    ys.resize(out);
}

// The first and last index of each run of samples i < n whose angle i * prec
// lies in [lo, hi] up to whole turns.
template <typename Visit>
void forAngles(double lo, double hi, double prec, std::size_t n, Visit&& visit) {
    if (!(lo <= hi) || n == 0) return;
    const double turn = 2.0 * std::numbers::pi;
    const auto last = static_cast<double>(n - 1);
    for (int m = -2; m <= 2; ++m) {
        const double from = std::max(0.0, std::ceil((lo + m * turn) / prec));
        const double to = std::min(last, std::floor((hi + m * turn) / prec));
        if (from <= to) visit(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    }
}

// Trims a circle whose outline is still its whole unit circle, flagging in
// `drop` the samples that trimAgainst would remove, without testing most of
// them. The samples nearer B's centre lie on one arc: with d the distance of
// the centres and phi the direction of B, own2 - other2 = 2 r d cos(theta -
// phi) - d^2. Where that exceeds the rounding of the test (E, far above it)
// the sample goes and where it is below -E it stays, on arcs taken two samples
// short of their ends; the samples between get the test itself.
class ArcTrimmer {
  public:
    // Starts on circle A, which must be unsampled; the flags and bands of the
    // circle before are dropped, their room kept.
    void start(const Circle& a) {
        a_ = &a;
        unit_ = a.unsampled;
        n_ = unit_->cos.size();
        drop_.assign(n_, 0);
        bands_.clear();
    }

    void against(const Circle& b) {
        const double dx = b.x - a_->x, dy = b.y - a_->y;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double size = 1.0 + std::abs(a_->x) + std::abs(a_->y) + std::abs(b.x) +
                            std::abs(b.y) + std::abs(a_->r);
        const double rounding = 1e-9 * size * size;
        const double twoRd = 2.0 * a_->r * d;
        const double prec = unit_->prec;
        if (!(a_->r > 0.0) || !(d > 0.0) || !std::isfinite(rounding) || !std::isfinite(twoRd) ||
            !(twoRd > 0.0) || !(prec > 0.0)) {
            test(b, 0, n_ - 1);
            return;
        }
        const double sure = (d * d + rounding) / twoRd;    // cos above: the sample goes
        const double unsure = (d * d - rounding) / twoRd;  // cos below: it stays
        if (unsure >= 1.0) return;
        const double phi = std::atan2(dy, dx);
        const double slack = 2.0 * prec;
        const double inner = sure < 1.0 ? std::acos(sure) : 0.0;
        const double outer = unsure > -1.0 ? std::acos(unsure) : std::numbers::pi;
        forAngles(phi - inner + slack, phi + inner - slack, prec, n_,
                  [&](std::size_t first, std::size_t last) {
                      std::fill(drop_.begin() + static_cast<std::ptrdiff_t>(first),
                                drop_.begin() + static_cast<std::ptrdiff_t>(last) + 1, 1);
                  });
        const auto band = [&](std::size_t first, std::size_t last) { test(b, first, last); };
        forAngles(phi - outer - slack, phi - inner + slack, prec, n_, band);
        forAngles(phi + inner - slack, phi + outer + slack, prec, n_, band);
    }

    // The samples in the bands are tested once every arc is flagged, so that a
    // sample already gone is not tested again.
    std::vector<char>& finish() {
        for (const Band& band : bands_) {
            for (std::size_t i = band.first; i <= band.last; ++i) {
                if (!drop_[i] && nearerOther(unit_->at(a_->x, a_->y, a_->r, i), *a_, *band.b)) {
                    drop_[i] = 1;
                }
            }
        }
        return drop_;
    }

  private:
    struct Band {
        const Circle* b;
        std::size_t first, last;
    };
    void test(const Circle& b, std::size_t first, std::size_t last) {
        if (n_ > 0) bands_.push_back({&b, first, last});
    }

    const Circle* a_ = nullptr;
    const UnitCircle* unit_ = nullptr;
    std::size_t n_ = 0;
    std::vector<char> drop_;
    std::vector<Band> bands_;
};

}  // namespace

void circleOverlaps(std::span<Circle* const> circles) {
    if (circles.empty()) return;
    const double prec = circles.front()->prec;
    for (const Circle* c : circles) {
        if (c->prec != prec) {
            for (Circle* d : circles) d->sampleOutline();
            return;
        }
    }
    ArcTrimmer arcs;
    for (Circle* a : circles) {
        // A circle not yet sampled writes out only the samples that stay.
        const bool unsampled = a->unsampled != nullptr;
        if (unsampled) arcs.start(*a);
        std::size_t near = 0;
        for (const Circle* b : circles) {
            if (a == b) continue;
            // A sample of A lies about r from A's centre, so none is nearer B's
            // centre when the centres are clearly more than 2r apart.
            const double d = distance({a->x, a->y}, {b->x, b->y});
            const double margin = 1e-6 * (1.0 + std::abs(a->r) + std::abs(a->x) + std::abs(a->y) +
                                          std::abs(b->x) + std::abs(b->y));
            const bool farApart =
                std::isfinite(d) && std::isfinite(margin) && a->r >= 0.0 && d > 2.0 * a->r + margin;
            if (farApart) continue;
            ++near;
            if (unsampled) {
                arcs.against(*b);
            } else {
                trimAgainst(*a, *b, a->xUnits, a->yUnits);
            }
        }
        if (unsampled) a->sampleOutline(arcs.finish());
        // Circles that meet are near: room for them at once.
        a->overlaps.reserve(a->overlaps.size() + near);
        a->overlapPoints.reserve(a->overlapPoints.size() + near);
        for (Circle* b : circles) {
            if (a != b) a->recordIntersection(*b);
        }
    }
}

void Circle::recordIntersection(Circle& other) {
    const double x0 = x, y0 = y, r0 = r;
    const double x1 = other.x, y1 = other.y, r1 = other.r;
    const double d = distance({x0, y0}, {x1, y1});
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

// ---- Anchor and middle points ------------------------------------------------

bool Circle::isNearestCentre(Point p, const Circle* except1, const Circle* except2) const {
    const double own = distance({x, y}, {p.x, p.y});
    for (const Circle* other : overlaps) {
        if (other == except1 || other == except2) continue;
        if (distance({other->x, other->y}, {p.x, p.y}) < own) return false;
    }
    return true;
}

std::optional<Point> closestMiddlePointfromPoints(const Circle& a, const Circle& b, const Circle& c,
                                                  std::span<const Point> candidates) {
    for (const Point& v : candidates) {
        const double da = distance({v.x, v.y}, {a.x, a.y});
        if (fNearEqual(da, distance({v.x, v.y}, {b.x, b.y})) &&
            fNearEqual(da, distance({v.x, v.y}, {c.x, c.y}))) {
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
    double best = distance({p.x, p.y}, {xUnits[0], yUnits[0]});
    for (std::size_t i = 1; i < n; ++i) {
        const double d = distance({p.x, p.y}, {xUnits[i], yUnits[i]});
        if (d < best) {
            best = d;
            m = i;
        }
    }
    const std::size_t before = (m + n - 1) % n;
    const std::size_t after = (m + 1) % n;
    const double d1 = distance({p.x, p.y}, {xUnits[before], yUnits[before]});
    const double d2 = distance({p.x, p.y}, {xUnits[after], yUnits[after]});

    // In place, so that the outline is not copied for every anchor point:
    // P goes in beside s_m, then the outline turns to begin or end with P.
    const auto turn = [&](std::size_t at, std::size_t first) {
        xUnits.insert(xUnits.begin() + static_cast<std::ptrdiff_t>(at), p.x);
        yUnits.insert(yUnits.begin() + static_cast<std::ptrdiff_t>(at), p.y);
        std::rotate(xUnits.begin(), xUnits.begin() + static_cast<std::ptrdiff_t>(first),
                    xUnits.end());
        std::rotate(yUnits.begin(), yUnits.begin() + static_cast<std::ptrdiff_t>(first),
                    yUnits.end());
    };
    if (d1 < d2) {
        // s_(m+1) .. s_(N-1), s_0 .. s_m, P
        turn(m + 1, m + 2);
    } else {
        // P, s_m .. s_(N-1), s_0 .. s_(m-1)
        turn(m, m);
    }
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
            // Most candidates lie far off the bisector of the two centres: their
            // squared distances, outside a window twice the tolerance wide, settle
            // it without a square root. Beyond a million pixels the window is left
            // out, as rounding there nears the tolerance.
            std::vector<double> own(candidates.size()), below2(candidates.size()),
                above2(candidates.size());
            for (std::size_t v = 0; v < candidates.size(); ++v) {
                own[v] = distance({candidates[v].x, candidates[v].y}, {x, y});
                const bool windowed = own[v] < 1e6;
                const double wider = own[v] + 2e-5, narrower = own[v] - 2e-5;
                above2[v] = windowed ? wider * wider : std::numeric_limits<double>::infinity();
                below2[v] = windowed && narrower > 0.0 ? narrower * narrower : -1.0;
            }
            nearLists.resize(k);
            for (std::size_t o = 0; o < k; ++o) {
                const Point centre{overlaps[o]->x, overlaps[o]->y};
                for (std::size_t v = 0; v < candidates.size(); ++v) {
                    const double dx = centre.x - candidates[v].x;
                    const double dy = centre.y - candidates[v].y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 > above2[v] || d2 < below2[v]) continue;
                    if (fNearEqual(own[v], std::sqrt(d2))) nearLists[o].push_back(v);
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

// ---- Splitting ---------------------------------------------------------------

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
                distance({c.xUnits[i], c.yUnits[i]}, {c.xUnits[i + 1], c.yUnits[i + 1]});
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
    return Circle::arc(c, s, e);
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

void drawSplitCircles(Drawing& ax, std::span<Circle* const> circles, const LrvtStyle& style) {
    for (const Circle* c : circles) {
        // Drawn as it stands: splitCircle would copy it.
        if (c->countAnchorPoints() < 3) {
            drawCircle(ax, *c, style);
            continue;
        }
        for (const Circle& piece : splitCircle(*c, ax.warnings)) drawCircle(ax, piece, style);
    }
}

}  // namespace tivara
