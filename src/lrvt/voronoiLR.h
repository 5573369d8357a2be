#pragma once
// The limited-radius Voronoi tessellation (LRVT) drawing: sampled circles,
// their trimming against each other, anchor points, arc pieces and the
// straight interior edges from the Voronoi diagram of the centres.
//
// Units: image pixels for positions and radii, radians for angles. Nothing
// here keeps state between calls; every drawing call appends its line and
// marker plots to a Drawing, in the order in which they are issued.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"
#include "lrvt/voronoi_diagram.h"

namespace tivara {

// Sampling step of every circle of a drawing: pi / 1000, so 2001 samples.
inline constexpr double kCirclePrec = 3.14159265358979323846 / 1000.0;
// Reach of the region polygons of infinite Voronoi regions, in pixels.
inline constexpr double kVoronoiDiameter = 2000.0;

// The sampled circle of one target point. The outline holds the samples at
// angles i * prec for i = 0 .. ceil((2 pi + prec) / prec) - 1; the last one
// lies on the first, so the open polyline closes the circle.
struct SampledCircle {
    double x = 0.0, y = 0.0;
    double r = 0.0;
    double prec = kCirclePrec;
    bool broken = false;
    Point origin;
    std::vector<double> xUnits, yUnits;

    SampledCircle(double x, double y, double r, double prec = kCirclePrec);
};

// The working circle that trimming, anchor finding and splitting operate on.
// Circles are told apart by identity (their address), never by their fields;
// `overlaps` points at circles owned by the caller, which must outlive this one.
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

    // Centre, radius, step and outline of the source; everything else starts
    // empty. `remove` lists outline positions deleted at once (broken = true).
    explicit Circle(const SampledCircle& source, std::span<const std::size_t> remove = {});
    // A new circle from another one (as for arc pieces): only centre, radius,
    // step and outline are carried over. A plain copy (copy constructor)
    // keeps every field instead.
    static Circle from(const Circle& source, std::span<const std::size_t> remove = {});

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
};

// A straight segment of an interior edge.
struct Line {
    Point start, end;
    // Both ends within 0.0001 in x and in y, in either direction.
    bool nearEqual(const Line& other) const;
};

// ---- Circles and groups --------------------------------------------------

// Draws the AOI outlines around the target points for one AOI radius in pixels.
void drawLRVTfromPoints(Drawing& ax, std::span<const Point> voronoiPoints, double radius,
                        const LrvtStyle& style);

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

// ---- Trimming, anchors, splitting ------------------------------------------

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
std::vector<Circle> splitCircles(std::span<Circle* const> circles,
                                 std::vector<std::string>& warnings);

// ---- Groups of three or more: Voronoi interior edges ----------------------

// Trims, anchors, draws the interior edges and then the arcs of one group.
void drawLRVT(Drawing& ax, std::span<Circle* const> circleArray, const LrvtStyle& style);

// The centre markers and the interior edges of an anchored group. `diagram`
// is the Voronoi diagram of the group's centres (nullopt when Qhull refused
// them: no interior edges then). The edges are the Voronoi regions clipped to
// the polygon through the anchor points, less that polygon's sides, when they
// lie within 0.01 px of the ridge parts within the radius; otherwise those
// ridge parts (ridgeParts), in the boundary colour and line width.
void drawVoronoiInterior(Drawing& ax, std::span<Circle* const> circleArray,
                         const std::optional<VoronoiDiagram>& diagram, const LrvtStyle& style);

// Every anchor point of every circle, in boundary order.
std::vector<Point> getAllAnchorPoints(std::span<Circle* const> circles);
// Greedy nearest-neighbour chain from the first point; exact repeats of the
// chain's last point are dropped. Empties `points`.
std::vector<Point> sortPointArray(std::vector<Point>& points);

// One region polygon (its ring, not closed) per input point, in input order;
// infinite regions are closed off at least `diameter` beyond their finite
// vertices. nullopt for a region whose infinite ridges cannot be matched.
std::vector<std::optional<std::vector<Point>>> regionPolygons(const VoronoiDiagram& diagram,
                                                              double diameter);

// Clips the region polygon to the boundary polygon (both given as rings,
// closed by the polygon) and draws, in the boundary colour and line width,
// the clipped outline's pieces that are not sides of the boundary polygon; a
// clipped line is drawn at the default width; anything else draws nothing.
void drawClippedRegion(Drawing& ax, std::span<const Point> regionPolygon,
                       std::span<const Point> boundaryPolygon, const LrvtStyle& style);

// The n - 1 segments joining consecutive points.
std::vector<Line> splitToLines(std::span<const double> xs, std::span<const double> ys);
// In the boundary colour and line width.
void drawLine(Drawing& ax, const Line& line, const LrvtStyle& style);

// ---- Checks of the interior edges ------------------------------------------

// The part within the radius of one Voronoi ridge between centres p and q
// (indices into the diagram's points).
struct RidgePart {
    Line line;
    int p = -1, q = -1;
};

// The part within the radius of each Voronoi ridge between two centres of the
// group, one per ridge with positive length, in ridge order, from the end
// nearer the ridge's first (or only finite) vertex. `radii` per centre.
std::vector<RidgePart> ridgeParts(const VoronoiDiagram& diagram, std::span<const double> radii);
std::vector<Line> ridgePartsWithinRadius(const VoronoiDiagram& diagram,
                                         std::span<const double> radii);

// True when every point of the polylines lies within `tolerance` of some segment.
bool coveredWithin(std::span<const LinePlot> polylines, std::span<const Line> segments,
                   double tolerance);
// True when the union of the polylines and the union of the segments lie
// within `tolerance` of each other (Hausdorff distance). Two empty sets match.
bool withinHausdorff(std::span<const LinePlot> polylines, std::span<const Line> segments,
                     double tolerance);

}  // namespace tivara
