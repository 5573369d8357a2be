#pragma once
// The sampled circles of the LRVT drawing, their connected groups and the
// drawing of one circle or arc piece.
//
// Units: image pixels for positions and radii, radians for angles.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"

namespace tivara {

// Sampling step of every circle of a drawing: pi / 1000, so 2001 samples.
inline constexpr double kCirclePrec = 3.14159265358979323846 / 1000.0;

// The sampled circle of one target point. The outline holds the samples at
// angles i * prec for i = 0 .. ceil((2 pi + prec) / prec) - 1; the last one
// lies on the first, so the open polyline closes the circle.
// cos and sin of the angles i * prec, shared by the circles of one drawing.
struct UnitCircle {
    double prec = kCirclePrec;
    std::vector<double> cos, sin;  // empty for a step that is no positive finite number

    explicit UnitCircle(double prec = kCirclePrec);
    // Sample i of the circle of radius r around (x, y).
    Point at(double x, double y, double r, std::size_t i) const {
        return Point{x + r * cos[i], y + r * sin[i]};
    }
    // Every sample of that circle.
    void sample(double x, double y, double r, std::vector<double>& xs,
                std::vector<double>& ys) const;
};

struct SampledCircle {
    double x = 0.0, y = 0.0;
    double r = 0.0;
    double prec = kCirclePrec;
    bool broken = false;
    Point origin;
    std::vector<double> xUnits, yUnits;

    SampledCircle(double x, double y, double r, double prec = kCirclePrec);
    // The same samples, from angles computed once.
    SampledCircle(double x, double y, double r, const UnitCircle& unit);
};

// The working circle that trimming, anchor finding and splitting operate on.
// Circles are told apart by identity (their address), never by their fields;
// `overlaps` points at circles owned by the caller, which must outlive this one.
// Its trimming and anchor operations are defined with the trimming (trimming.cpp).
struct Circle {
    double x = 0.0, y = 0.0;
    double r = 0.0;
    double prec = kCirclePrec;
    bool broken = false;  // positions were removed at construction
    std::vector<double> xUnits, yUnits;
    std::vector<Circle*> overlaps;  // circles that meet this one, in the order found
    std::vector<std::array<Point, 2>> overlapPoints;  // parallel to overlaps: [p1, p2]
    Point origin;
    std::vector<std::vector<Point>> anchorPoints;  // one list per overlap that yields anchors
    std::vector<Point> middlePoints;
    // Set while the outline is the whole circle of this unit circle but not
    // yet written out (xUnits, yUnits empty): trimming writes only the samples
    // that stay, sampleOutline all of them. The unit circle must outlive it.
    const UnitCircle* unsampled = nullptr;

    // Centre, radius, step and outline of the source; everything else starts
    // empty. `remove` lists outline positions deleted at once (broken = true).
    explicit Circle(const SampledCircle& source, std::span<const std::size_t> remove = {});
    // As above, taking the outline over.
    explicit Circle(SampledCircle&& source);
    // A new circle from another one (as for arc pieces): only centre, radius,
    // step and outline are carried over. A plain copy (copy constructor)
    // keeps every field instead.
    static Circle from(const Circle& source, std::span<const std::size_t> remove = {});
    // Circle::from with the outline samples first ... last only.
    static Circle arc(const Circle& source, std::size_t first, std::size_t last);
    // The circle of SampledCircle(x, y, r, unit) with its outline not yet written out.
    static Circle unsampledCircle(double x, double y, double r, const UnitCircle& unit);

    // Writes out the outline of an unsampled circle, less the samples flagged
    // in `drop` (one flag per sample, or none); nothing for any other circle.
    void sampleOutline(std::span<const char> drop = {});

    // Inserts P at its place in the outline and rotates the outline so that
    // it begins or ends with P; nothing happens when a sample equals P.
    void addNearestPoint(Point p);
    // Decides the anchor and middle points among the intersection points and
    // the candidates (Voronoi vertices), and inserts the anchors into the outline.
    void getAnchor(std::span<const Point> candidates);
    // Distance from the centre at most r.
    bool inRadius(Point p) const;
    // True unless a circle of `overlaps` other than the excepted ones has its
    // centre strictly nearer the point than this circle's centre.
    bool isNearestCentre(Point p, const Circle* except1, const Circle* except2 = nullptr) const;
    // Records the intersection points with `other` and `other` itself when the circles meet.
    void recordIntersection(Circle& other);
    // Deletes the samples at these positions; the others keep their order.
    void removeOverlaps(std::span<const std::size_t> positions);
    std::size_t countAnchorPoints() const;

  private:
    Circle() = default;
    // Centre, radius, step and origin of the source, with no outline.
    static Circle sameCentre(const Circle& source);
};

// The group number of every circle (neighbours: centres strictly less than
// 2 * radius apart), numbered in the order of the groups' first members, and
// the highest group number (-1 for no circles).
struct Components {
    std::vector<int> labels;
    int highest = -1;
};
Components getComponents(std::span<Circle* const> circles, double radius);
// The connected groups, each in target point order.
std::vector<std::vector<Circle*>> getConnectedCircles(std::span<Circle* const> circles,
                                                      double radius);

// The centre marker, the outline as an open polyline and, for exactly two
// anchor points and no middle point, the chord between them. An empty
// outline draws nothing.
void drawCircle(Drawing& ax, const Circle& circle, const LrvtStyle& style);

}  // namespace tivara
