// The entry of the LRVT drawing: circles, their groups, and each group drawn
// by its size.

#include "lrvt/voronoiLR.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/memory.h"
#include "lrvt/circles.h"
#include "lrvt/geos_util.h"
#include "lrvt/interior_edges.h"
#include "lrvt/trimming.h"

namespace tivara {

void checkDrawingMemory(std::size_t points, std::uint64_t budget) {
    MemoryPlan(budget).hold({{std::to_string(points) + " target points", points}},
                            kDrawingBytesPerPoint, "drawn at once");
}

void drawLRVTfromPoints(Drawing& ax, std::span<const Point> voronoiPoints, double radius,
                        const LrvtStyle& style) {
    checkDrawingMemory(voronoiPoints.size(), memoryBudget());
    std::vector<Circle> circles;
    circles.reserve(voronoiPoints.size());
    const UnitCircle unit(kCirclePrec);
    // Sampled when trimmed or drawn: a circle of a group keeps only its arcs.
    for (const Point& p : voronoiPoints)
        circles.push_back(Circle::unsampledCircle(p.x, p.y, radius, unit));
    std::vector<Circle*> pointers;
    pointers.reserve(circles.size());
    for (Circle& c : circles) pointers.push_back(&c);

    const std::vector<std::vector<Circle*>> groups = getConnectedCircles(pointers, radius);
    // The interior edges clip with GEOS: it loads while the circles are trimmed.
    const bool clips = std::any_of(groups.begin(), groups.end(),
                                   [](const auto& group) { return group.size() > 2; });
    const std::jthread loading = clips ? geos::loadApiAhead() : std::jthread();
    for (const auto& group : groups) {
        if (group.size() == 1) {
            drawCircle(ax, *group[0], style);
        } else if (group.size() == 2) {
            circleOverlaps(group);
            drawSplitCircles(ax, group, style);
        } else {
            drawLRVT(ax, group, style);
        }
    }
}

}  // namespace tivara
