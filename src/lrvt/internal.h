#pragma once
// Small helpers shared by the sources of the LRVT drawing; not for use
// outside src/lrvt.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "lrvt/style.h"

namespace tivara::lrvt {

inline LinePlot makeLine(std::vector<double> xs, std::vector<double> ys, const std::string& color,
                         std::optional<double> width) {
    LinePlot line;
    line.x = std::move(xs);
    line.y = std::move(ys);
    line.color = color;
    line.width = width;
    return line;
}

// The "+" centre markers at the points.
inline MarkerPlot makeMarkers(std::vector<double> xs, std::vector<double> ys,
                              const LrvtStyle& style) {
    MarkerPlot markers;
    markers.x = std::move(xs);
    markers.y = std::move(ys);
    markers.size = style.centerSize;
    markers.edgeWidth = static_cast<double>(style.centerSize) / 3.0;
    markers.color = style.centerColor;
    return markers;
}

}  // namespace tivara::lrvt
