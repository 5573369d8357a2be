#pragma once
// The Voronoi diagram of a set of points in the plane, computed by Qhull.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "common/point.h"

namespace tivara {

struct VoronoiDiagram {
    std::vector<Point> points;                     // the input points
    std::vector<Point> vertices;                   // Voronoi vertices, in Qhull's order
    std::vector<std::vector<int>> regions;         // vertex indices in cyclic order, -1 = infinity
    std::vector<int> point_region;                 // per input point: index into regions
    std::vector<std::array<int, 2>> ridge_points;  // per ridge: the two input points it separates
    std::vector<std::array<int, 2>> ridge_vertices;  // per ridge: its two vertices, -1 = infinity
};

// Qhull with "v Qbb Qc Qz". nullopt when Qhull refuses the points (fewer than
// three, all on one line, or two at one place), or when some input point does
// not get a region of its own. Qhull prints nothing.
std::optional<VoronoiDiagram> computeVoronoi(std::span<const Point> points);

// The mean of the diagram's input points, which must not be empty: infinite
// ridges run away from it.
Point pointsCentroid(const VoronoiDiagram& diagram);

}  // namespace tivara
