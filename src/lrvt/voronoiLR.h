#pragma once
// The limited-radius Voronoi tessellation (LRVT) drawing: sampled circles
// (circles.h), their trimming against each other, anchor points and arc
// pieces (trimming.h), and the straight interior edges from the Voronoi
// diagram of the centres (interior_edges.h).
//
// Units: image pixels for positions and radii. Nothing here keeps state
// between calls; every drawing call appends its line and marker plots, and
// its warnings, to a Drawing, in the order in which they are issued.

#include <span>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"

namespace tivara {

// Draws the AOI outlines around the target points for one AOI radius in pixels.
void drawLRVTfromPoints(Drawing& ax, std::span<const Point> voronoiPoints, double radius,
                        const LrvtStyle& style);

}  // namespace tivara
