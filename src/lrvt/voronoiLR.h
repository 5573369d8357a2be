#pragma once
// The limited-radius Voronoi tessellation (LRVT) drawing: sampled circles
// (circles.h), their trimming against each other, anchor points and arc
// pieces (trimming.h), and the straight interior edges from the Voronoi
// diagram of the centres (interior_edges.h).
//
// Units: image pixels for positions and radii. Nothing here keeps state
// between calls; every drawing call appends its line and marker plots, and
// its warnings, to a Drawing, in the order in which they are issued.

#include <cstdint>
#include <span>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"

namespace tivara {

// Draws the AOI outlines around the target points for one AOI radius in pixels.
// Throws MemoryError, before anything is drawn, for more points than
// checkDrawingMemory allows within memoryBudget().
void drawLRVTfromPoints(Drawing& ax, std::span<const Point> voronoiPoints, double radius,
                        const LrvtStyle& style);

// What one point costs while its AOI is drawn: its sampled circle twice over,
// its outline in the drawing and what a shell makes of that (plot data or
// JSON text), about 128 KiB.
inline constexpr std::uint64_t kDrawingBytesPerPoint = 128 * 1024;
// Throws MemoryError when `points` AOIs cannot be drawn within `budget` bytes.
void checkDrawingMemory(std::size_t points, std::uint64_t budget);

}  // namespace tivara
