#pragma once
// Figures of study summaries as plain data: the classification shares against
// the AOI radius, and confusion heatmaps of source against found AOI. Nothing
// here needs Qt; the figure module draws them.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tivara {

// One line per accuracy (and precision): mean shares over participants with
// their standard deviation, as fractions 0..1; NaN where undefined.
struct ShareCurve {
    std::string label;                            // "accuracy 0.5°"
    double accuracy = 0.0, precision = 0.0;       // degrees
    std::vector<double> radius;                   // degrees, ascending
    std::array<std::vector<double>, 3> mean, sd;  // correct, false, not classified
    std::optional<double> recommended;            // the recommended radius, marked
};

// Rows of three panels (correct, false, not classified), each row one unit.
struct SharesFigure {
    std::string title;
    std::vector<std::string> rowTitles;         // "gaze samples", "fixation points"
    std::vector<std::vector<ShareCurve>> rows;  // per row, the curves
    std::filesystem::path output;               // format by extension, as every figure
    // A second radius axis on top: labels at radii in degrees ("0.52" AOI spans).
    std::string topAxisLabel;
    std::vector<std::pair<double, std::string>> topTicks;
};

// Up to this many curves a legend names them in distinct colours; more take
// a sequential colour scale of accuracy with a colour bar.
inline constexpr std::size_t kMaxLegendCurves = 7;

struct ConfusionFigure {
    std::string title;                       // "accuracy 1.0°, AOI radius 1.5°: gaze samples"
    std::vector<std::string> rowLabels;      // source AOIs, top to bottom
    std::vector<std::string> columnLabels;   // found AOIs, then "rest of face", "surrounding"
    std::vector<std::vector<double>> share;  // [row][column], fractions 0..1; NaN: no samples
    std::filesystem::path output;
};

struct SummaryFigures {
    SharesFigure shares;
    std::vector<ConfusionFigure> confusions;
    std::function<bool()> keepGoing;  // asked before each figure; false stops (optional)
};

}  // namespace tivara
