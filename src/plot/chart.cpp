/*
 * Turns the three classification fractions into percentages for a stacked bar: correct from 0,
 * falsely classified on top of it, not classified on top of both, each with a label beside the
 * middle of its segment.
 */
#include "plot/chart.h"

#include <algorithm>

namespace tivara {

namespace {

constexpr double kLabelOffset = 0.1;    // from the bar centre: its right edge
constexpr double kMovedCentre = -0.15;  // the label then starts at -0.05

}  // namespace

ClassificationChart stackedBarChart(const ClassificationShares& shares) {
    const double correct = shares.correct * 100.0;
    const double falselyClassified = shares.falselyClassified * 100.0;
    const double notClassified = shares.notClassified * 100.0;
    // With shares 0.6, 0.3 and 0.1, correct spans 0 to 60, false 60 to 90 and not classified 90 to
    // 100; the labels sit at 30, 75 and 95, and 95 is lowered to 93.
    const double belowNot = (shares.correct + shares.falselyClassified) * 100.0;

    ClassificationChart chart;
    chart.segments = {ChartSegment{"Not C", "#dddddd", belowNot, notClassified},
                      ChartSegment{"False C", "#fe5d00", correct, falselyClassified},
                      ChartSegment{"Correct C", "#005900", 0.0, correct}};

    const double x = kChartBarCentre + kLabelOffset;
    const double correctY = std::max(correct / 2.0, kChartLowestLabel);
    const double falseY = std::min(correct + falselyClassified / 2.0, kChartHighestLabel);
    const double notY = belowNot + notClassified / 2.0;
    ChartLabel notLabel{shareLabel(shares.notClassified), x, notY};
    if (notY > kChartHighestLabel) {
        notLabel.y = kChartHighestLabel;
        // With shares 0.9, 0.08 and 0.02, falseY becomes min(94, 93) = 93 and notY 99 drops to 93,
        // so the not classified label moves to x = -0.05.
        if (falseY >= kChartHighestLabel) notLabel.x = kMovedCentre + kLabelOffset;
    }
    chart.labels = {notLabel, ChartLabel{shareLabel(shares.falselyClassified), x, falseY},
                    ChartLabel{shareLabel(shares.correct), x, correctY}};
    return chart;
}

}  // namespace tivara
