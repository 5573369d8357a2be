#pragma once
// What a figure shows, as plain data: the view (heading, limits, axes), the
// AOI drawings, the face ellipse and the gaze data layer. The window and
// tivara-cli fill it from the settings; the plot library renders it. Nothing
// here needs Qt.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "geometry/landmarks.h"
#include "lrvt/drawing.h"

namespace tivara {

// Limits of one axis in image pixels: `start` at the left (x) or the bottom
// (y), `end` at the other side; a start above the end runs the axis backwards.
struct AxisLimits {
    long long start = 0;
    long long end = 0;
    friend bool operator==(const AxisLimits&, const AxisLimits&) = default;
};

// The settings of generalSettings as a drawing applies them.
struct ViewSettings {
    std::string title;                     // the figure's heading, font size 12
    std::optional<AxisLimits> xLim, yLim;  // none: the axis as the image sets it
    bool axesShown = true;                 // frame, ticks and tick labels of the plot area
};

// A colour as red, green and blue fractions from 0 to 1.
struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The plotted samples of a gaze data file, in file order. Filled circles of
// one size; sample i has the colour palette[colorIndex[i]] (palette[0] for all
// when colorIndex is empty). Samples without finite x and y are not drawn.
struct GazeLayerData {
    std::vector<double> x, y;  // image pixels
    std::vector<std::uint32_t> colorIndex;
    std::vector<Rgb> palette;
    double alpha = 1.0;  // 0 invisible ... 1 opaque
    double area = 0.0;   // marker area in square points: the diameter is its square root
    // Empty, or one text per palette colour: the layer's legend, drawn in the
    // plot area's upper left corner.
    std::vector<std::string> legend;
};

// The face ellipse as the AOI plot draws it: unfilled, 2 radX wide, 2 radY high.
struct EllipseOverlay {
    FaceEllipse ellipse;
    std::string color;  // colour text as the settings hold it
    double lineWidth = 1.0;
};

// The classification chart: a stacked bar of the shares of correctly, falsely
// and not classified samples in a floating inset over the plot area. The inset
// spans these fractions of the plot area, the bottom counted upward from its
// bottom edge; it reaches past the plot area's right edge.
inline constexpr double kChartLeft = 0.7;
inline constexpr double kChartBottom = 0.75;
inline constexpr double kChartWidth = 0.5;
inline constexpr double kChartHeight = 0.23;
// The bar in the inset's own units: 0 ... 1 across, percent upward.
inline constexpr double kChartBarCentre = 0.23;
inline constexpr double kChartBarWidth = 0.2;

struct ChartSegment {
    std::string legend;  // "Correct C", "False C", "Not C"
    std::string color;   // colour text, "#005900"
    double from = 0.0;   // percent
    double height = 0.0;
};

// A share written beside the bar: it starts at `x` and is centred on `y`.
struct ChartLabel {
    std::string text;  // "50.0%"
    double x = 0.0, y = 0.0;
};

// Segments and labels in drawing order: not classified, false, correct.
struct ClassificationChart {
    std::array<ChartSegment, 3> segments;
    std::array<ChartLabel, 3> labels;
};

// One figure to write offscreen: what the window would show for the same
// settings, at one figure pixel per image pixel (times `scale` for raster
// formats). The format follows the extension of `output`: .png, .jpg/.jpeg,
// .tif/.tiff, .pdf or .svg.
struct FigureRequest {
    std::filesystem::path image;  // empty: a white canvas fitted to what is drawn
    // When the image cannot be read: true fails, false draws on a white canvas
    // and says so in a note.
    bool requireImage = true;
    ViewSettings view;
    std::vector<Drawing> drawings;  // one per AOI radius, in order
    std::optional<EllipseOverlay> ellipse;
    std::optional<GazeLayerData> gaze;
    std::optional<ClassificationChart> chart;  // drawn last, over everything
    double scale = 1.0;
    std::filesystem::path output;
};

// The formats a figure is saved in, from the extension without regard to
// case: "png", "jpg" (.jpg, .jpeg), "pdf", "tiff" (.tif, .tiff), "svg";
// nullopt otherwise.
inline std::optional<std::string> figureFormat(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return "png";
    if (ext == ".jpg" || ext == ".jpeg") return "jpg";
    if (ext == ".pdf") return "pdf";
    if (ext == ".tif" || ext == ".tiff") return "tiff";
    if (ext == ".svg") return "svg";
    return std::nullopt;
}

// How writing a figure went: `error` is empty when the file was written;
// `notes` are warnings for standard error.
struct FigureOutcome {
    std::string error;
    std::vector<std::string> notes;
    bool stopped = false;  // asked to stop between figures; error is empty
};

}  // namespace tivara
