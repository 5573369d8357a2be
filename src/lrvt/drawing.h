#pragma once
// A drawing as data: the line and marker plots of the LRVT drawing, in the
// order in which they are issued, and its warnings. The GUI renders it; the
// command line writes it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tivara {

// An open polyline through the points, in image pixels.
struct LinePlot {
    std::vector<double> x, y;
    std::string color;            // "#rrggbb" or any colour text the settings hold
    std::optional<double> width;  // nullopt: the plotting library's default width
};

// Markers at the points; the LRVT drawing only uses the shape "+".
struct MarkerPlot {
    std::vector<double> x, y;
    std::string marker = "+";
    int size = 0;            // marker size
    double edgeWidth = 0.0;  // marker edge width
    std::string color;
};

using Primitive = std::variant<LinePlot, MarkerPlot>;

struct Drawing {
    std::vector<Primitive> primitives;
    // What went wrong while drawing, one line per occurrence in the order met;
    // the drawing went on. The shells print each on standard output.
    std::vector<std::string> warnings;
};

}  // namespace tivara
