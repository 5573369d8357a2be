#pragma once
// Groups of three or more circles: the straight interior edges between their
// AOIs, taken from the Voronoi diagram of the centres, and their checks.

#include <optional>
#include <span>
#include <vector>

#include "common/point.h"
#include "lrvt/circles.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"
#include "lrvt/voronoi_diagram.h"

namespace tivara {

// Reach of the region polygons of infinite Voronoi regions, in pixels.
inline constexpr double kVoronoiDiameter = 2000.0;

// A straight segment of an interior edge.
struct Line {
    Point start, end;
    // Both ends within 0.0001 in x and in y, in either direction.
    bool nearEqual(const Line& other) const;
};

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

// Segments found by where they lie: which of them come within a tolerance of
// other segments, decided as a test of each against each decides it.
class SegmentIndex {
  public:
    explicit SegmentIndex(std::span<const Line> segments);
    // True when every point of every segment of `from` lies within `tolerance`
    // of some segment of the index.
    bool covers(std::span<const Line> from, double tolerance) const;

  private:
    std::size_t cell(double v, double origin, double width) const;
    // In ascending order, the segments whose bounding boxes meet the box.
    void meeting(double minX, double maxX, double minY, double maxY,
                 std::vector<std::size_t>& out) const;

    std::vector<Line> segments_;
    std::vector<std::size_t> everywhere_;  // boxes with coordinates that are no finite numbers
    Point origin_;
    double cellX_ = 0.0, cellY_ = 0.0;
    std::size_t side_ = 0;  // cells per row and per column
    std::vector<std::vector<std::size_t>> cells_;
};

// The segments of a polyline between consecutive points; one point is a
// segment of length 0.
void appendSegments(const LinePlot& line, std::vector<Line>& out);

// True when every point of the polylines lies within `tolerance` of some segment.
bool coveredWithin(std::span<const LinePlot> polylines, std::span<const Line> segments,
                   double tolerance);
// True when the union of the polylines and the union of the segments lie
// within `tolerance` of each other (Hausdorff distance). Two empty sets match.
bool withinHausdorff(std::span<const LinePlot> polylines, std::span<const Line> segments,
                     double tolerance);

}  // namespace tivara
