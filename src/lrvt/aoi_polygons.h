#pragma once
// The AOIs of target points as closed polygons, for files that other programs
// read: for each target point its LRVT cell, the part of its disc (the AOI
// radius around it) nearer to it than to any other target point.
//
// Straight edges are exact: each cell is a sampled disc clipped by the
// perpendicular bisectors to the nearer target points, as half-planes.
// Both are convex, so the cell is one convex ring without holes; clipping
// needs no Voronoi diagram, so collinear and coincident points need no care.
//
// Arcs: the circle becomes a regular polygon of n sides whose first vertex
// lies at angle 0 (to the right of the centre). Its chords straddle the
// circle: the vertices lie outside it, at r * sqrt(a / sin a) for the side's
// angle a = 2 pi / n, so that every side's triangle has the area of its
// sector, and the chords' middles lie inside it. n is the least count, at
// least 8, for which no point of a side lies farther than the tolerance from
// the circle. So a full disc keeps its area, pi r^2, and near an arc a point
// within the tolerance of the circle may be inside the polygon and outside the
// AOI (beside a vertex) or the other way round (beside a chord's middle);
// farther than the tolerance from the circle, and away from the bisectors by
// more than rounding, the polygons and inLRVT agree.
//
// Orientation: rings have a positive signed (shoelace) area in the x, y
// numbers as they stand. That is counter-clockwise for a reader whose y axis
// points up, as GIS programs and GeoJSON (RFC 7946) take the numbers, and
// clockwise as seen on the image, whose y axis points down.
//
// Ties: a bisector edge belongs to both of its polygons; inLRVT gives a point
// on it to the lower number. Of coincident target points the first keeps the
// whole cell and every later one gets an empty AOI.

#include <span>
#include <stdexcept>
#include <vector>

#include "common/point.h"

namespace tivara {

// The default largest distance, in pixels, of a polygon's arcs from the circle.
inline constexpr double kArcTolerance = 0.1;

// The most vertices a whole circle may get; a finer tolerance is refused, as
// its files would grow past what anything reads.
inline constexpr int kMaxCircleVertices = 100000;

// Arguments that give no polygons: the message says which and why.
class AoiPolygonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The AOI of one target point as a polygon.
struct AoiPolygon {
    int number = 0;         // the AOI number: the target point's position, from 1
    Point centre;           // the target point, image pixels
    double radiusPx = 0.0;  // the AOI radius, pixels (its magnitude)
    // The exterior ring in image pixels, closed (the last point repeats the
    // first), oriented as above. Empty when the AOI has no area: a later copy
    // of an earlier target point, a radius of 0, or a radius so small (about
    // a billionth of the coordinates) that its vertices cannot be told apart.
    std::vector<Point> ring;

    bool empty() const { return ring.empty(); }
};

// One polygon per target point, in their order, for the AOI radius in pixels
// (its magnitude, as inLRVT takes it) and the arc tolerance in pixels. Every
// polygon that is not empty is valid (GEOS isValid) and convex, and overlaps
// no other by more than rounding. Throws AoiPolygonError for a target point or
// a radius that is not a finite number, or a tolerance that is not a positive
// finite number or needs more than kMaxCircleVertices on a circle.
std::vector<AoiPolygon> aoiPolygons(std::span<const Point> targets, double radiusPx,
                                    double tolerancePx = kArcTolerance);

// The number of sides of a whole circle of that radius for that tolerance, as
// aoiPolygons samples it; 0 for a radius of 0. Throws as aoiPolygons does.
int circleSides(double radiusPx, double tolerancePx = kArcTolerance);

}  // namespace tivara
