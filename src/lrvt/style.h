#pragma once
// How an LRVT drawing looks. The shells fill it from the AOI settings (keys
// color, colorCenterpoints, lineWidth, centerSize) at the moment they draw.

#include <string>

namespace tivara {

struct LrvtStyle {
    std::string boundaryColor;  // arcs, chords and interior edges: "#rrggbb" or any colour text
    std::string centerColor;    // the "+" centre markers
    double lineWidth = 0.0;     // of arcs, chords and interior edges
    int centerSize = 0;         // marker size of the centre markers; their edge width is a third
};

}  // namespace tivara
