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
#include "common/point.h"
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

// The colours of samples by the AOI they fall in: one per AOI in order, the
// ten of the usual categorical cycle, stepping around the hue circle from its
// first beyond ten.
std::vector<Rgb> aoiColors(std::size_t aois);

// Colouring each sample by the AOI it falls in (inLRVT, as the analysis
// classifies it): AOI k in aoiColors(n)[k - 1], a sample in no AOI in the
// data colour.
struct FoundAoiColoring {
    std::vector<Point> targets;      // image pixels; AOI k at k - 1
    std::vector<std::string> names;  // one per AOI, its name or "AOI k"
    double radiusPx = 0.0;
};

// How many of the samples drawn (valid, with a position) fall in each AOI.
struct FoundAoiCounts {
    std::vector<std::string> names;       // one per AOI
    std::vector<std::uint64_t> inAoi;     // one per AOI
    std::uint64_t noAoi = 0;
    std::uint64_t samples() const;
};
// "LeftEye 40.0%, Nose 45.0%, no AOI 15.0% of 200 valid samples"; shares as
// the analysis rounds them (shareLabel).
std::string foundAoiText(const FoundAoiCounts& counts);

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
    // With originColumn empty: colour by the AOI each sample falls in instead.
    std::optional<FoundAoiColoring> byFoundAoi;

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
// That check alone, for a table already read from `file` with `delimiter`,
// or for the name of a header's only column.
void checkGazeHeader(const Table& table, const std::filesystem::path& file, char delimiter);
void checkGazeHeader(std::string_view header, const std::filesystem::path& file, char delimiter);
// As above, with `hint` ("it looks ...", from the data lines too) when not empty.
void checkGazeHeader(std::string_view header, const std::filesystem::path& file, char delimiter,
                     std::string_view hint);
// readTableRows with the checks and hints of readGazeTable: the header and
// then each row to the sinks, so memory stays flat. What the sinks throw
// passes through as it is.
void readGazeRows(const std::filesystem::path& file, const TableFormat& format,
                  const TableRowSink& onHeader, const TableRowSink& onRow);

// The layer of a gaze data table: x and y from their columns; with an origin
// column, the colour of each sample by its source value, the values numbered
// by first appearance (a missing value counts as one value). Throws TableError
// naming the column and `sourceName` for a missing or non-numeric x or y
// column or a missing origin column.
// With `settings.format.set` the samples are read through gazeSamples (its
// errors thrown as TableError) and `counts`, when given, receives its counts.
// With `settings.byFoundAoi` (and no origin column) the samples are coloured
// by the AOI they fall in, the layer's legend names the AOIs and "no AOI",
// and `found`, when given, receives how many samples each AOI holds.
GazeLayerData gazeLayerFromTable(Table table, const GazeSettings& settings,
                                 std::string_view sourceName, SampleCounts* counts = nullptr,
                                 FoundAoiCounts* found = nullptr);
// Reads the file with readGazeTable and the settings' delimiter; throws TableError.
GazeLayerData readGazeLayer(const std::filesystem::path& file, const GazeSettings& settings);

}  // namespace tivara
