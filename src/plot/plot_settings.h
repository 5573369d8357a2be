#pragma once
// The settings that drawings read, converted at the moment a drawing runs, and
// the gaze data layer made from a gaze data file. Shared by the window and
// tivara-cli; no Qt.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/table.h"
#include "config/settings.h"
#include "lrvt/style.h"
#include "plot/figure_data.h"

namespace tivara {

// title, xLim, yLim and axis of generalSettings. Limits are empty or two whole
// numbers separated by "," (blanks around each allowed); `axis` below 1 hides
// the axes. Throws ConfigError naming the key.
ViewSettings readViewSettings(const Config& config);

// One configured AOI radius: degrees and the pixels degToPx gives for them.
struct AoiRadius {
    double degrees = 0.0;
    double pixels = 0.0;
};

// The radii of `radius` at the viewing distance `distanceAOI` (cm, times 10
// for millimetres), in stored order. Throws ConfigError for a piece that is not
// a number or a radius that is not a positive number of pixels.
std::vector<AoiRadius> readAoiRadii(const Config& config);

// color, colorCenterpoints, lineWidth and centerSize of aoiSettings. Throws
// ConfigError for a line width below 0 or a marker size outside 0 ... 10000.
LrvtStyle readLrvtStyle(const Config& config);

// The three numbers of a colour text "#rrggbb" (letter case free; the first
// character is not looked at), each 0 ... 255. Throws ConfigError naming
// `what` for any other form.
std::array<int, 3> hex_to_rgb(std::string_view color, std::string_view what = "color");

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
};
// alpha, size and color (throwing ConfigError before anything else is read),
// then delimiter and the column names.
GazeSettings readGazeSettings(const Config& config);

// The delimiter of gaze data files: `delimiter` of dataSettings, where the text
// "\t" stands for a tab. Throws ConfigError naming the setting.
char gazeDelimiter(const Config& config);

// Reads a gaze data file with `delimiter`. A header line that holds none of
// the delimiter but a tab, ";" or "," makes a table of one column that no
// setting can name, so that is an error which says the delimiter it looks
// separated by. Throws TableError.
Table readGazeTable(const std::filesystem::path& file, char delimiter);

// The layer of a gaze data table: x and y from their columns; with an origin
// column, the colour of each sample by its source value, the values numbered
// by first appearance (a missing value counts as one value). Throws TableError
// naming the column and `sourceName` for a missing or non-numeric x or y
// column or a missing origin column.
GazeLayerData gazeLayerFromTable(Table table, const GazeSettings& settings,
                                 std::string_view sourceName);
// Reads the file with readGazeTable and the settings' delimiter; throws TableError.
GazeLayerData readGazeLayer(const std::filesystem::path& file, const GazeSettings& settings);

}  // namespace tivara
