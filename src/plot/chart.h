#pragma once
// The classification chart of an analysis as plain data: its three bar
// segments and the labels beside them. The plot library draws it.

#include "analysis/analyzeAccPrec_ET.h"
#include "plot/figure_data.h"

namespace tivara {

// Labels stay between these heights (percent) so that they do not run off
// the inset: the correct share's label is raised to the lower one, the other
// two are lowered to the upper one.
inline constexpr double kChartLowestLabel = 10.0;
inline constexpr double kChartHighestLabel = 93.0;

// The segments, bottom to top correct ("#005900"), false ("#fe5d00"), not
// classified ("#dddddd"), listed in drawing order (not classified first), and
// each share's label (shareLabel) starting at the bar's right edge, centred on
// the middle of its segment within those limits. When the false and the not
// classified label would both sit at the upper limit, the not classified one
// moves to the left of the bar, starting just outside the inset.
ClassificationChart stackedBarChart(const ClassificationShares& shares);

}  // namespace tivara
