#pragma once
// The gaze data layer made from a gaze data file, and its colours. Shared by
// the window and tivara-cli; no Qt. The settings it takes are read by the
// actions (actions/readers.h).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/gaze_samples.h"
#include "common/table.h"
#include "plot/figure_data.h"

namespace tivara {

// The HLS colour model as the gaze data plot uses it; every part 0 ... 1.
struct Hls {
    double h = 0.0, l = 0.0, s = 0.0;
};
Hls rgbToHls(const Rgb& rgb);
Rgb hlsToRgb(const Hls& hls);

// n colours stepping through the hue circle in equal steps from `base`, with
// its lightness and saturation; a grey base gives n times the base.
std::vector<Rgb> hueSteps(const Rgb& base, std::size_t n);

// The Plot data settings of dataSettings.
struct GazeSettings {
    char delimiter = ',';
    double alpha = 1.0;  // 0 ... 1
    double area = 0.0;   // marker area in square points, 0 or more
    Rgb color;
    std::string xColumn, yColumn, originColumn;  // originColumn empty: one colour
    // How the samples are read (analysis/gaze_samples.h). With `format.set`,
    // only valid samples are drawn, at the image pixels they map to.
    GazeFormat format;
    CoordinateMap toImage;
    std::optional<ImageExtent> image;

    // The table format of gaze data files: the delimiter, the decimal mark,
    // "#" comment lines.
    TableFormat tableFormat() const { return {delimiter, format.decimal, true}; }
};
// Reads a gaze data file as `format` says ("#" lines skipped with a
// delimiter alone). A header line that holds none of the delimiter but a tab,
// ";" or "," makes a table of one column that no setting can name, so that is
// an error which says the delimiter it looks separated by; so do rows that
// break into other numbers of fields than the header while the first lines
// split alike by another delimiter (with a note on decimal commas). Throws
// TableError.
Table readGazeTable(const std::filesystem::path& file, const TableFormat& format);
Table readGazeTable(const std::filesystem::path& file, char delimiter);
// That check alone, for a table already read from `file` with `delimiter`.
void checkGazeHeader(const Table& table, const std::filesystem::path& file, char delimiter);

// The layer of a gaze data table: x and y from their columns; with an origin
// column, the colour of each sample by its source value, the values numbered
// by first appearance (a missing value counts as one value). Throws TableError
// naming the column and `sourceName` for a missing or non-numeric x or y
// column or a missing origin column.
// With `settings.format.set` the samples are read through gazeSamples (its
// errors thrown as TableError) and `counts`, when given, receives its counts.
GazeLayerData gazeLayerFromTable(Table table, const GazeSettings& settings,
                                 std::string_view sourceName, SampleCounts* counts = nullptr);
// Reads the file with readGazeTable and the settings' delimiter; throws TableError.
GazeLayerData readGazeLayer(const std::filesystem::path& file, const GazeSettings& settings);

}  // namespace tivara
