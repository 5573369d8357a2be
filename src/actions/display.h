#pragma once
// The display settings of [display] and how an action turns degrees into
// image pixels with them: the exact conversion of geometry/display.h when they
// are set, the fitted curve of degToPx when they are all empty.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ini.h"
#include "geometry/display.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

// The keys of [display] in table order, as DisplayGeometry holds them.
inline constexpr std::array<std::string_view, 7> kDisplayKeys = {
    "screenWidthMm", "screenHeightMm", "screenWidthPx", "screenHeightPx",
    "imageX",        "imageY",         "imageWidth"};

// The display settings: none when every key is empty (or missing). Throws
// ConfigError naming the keys that are empty when only some are set, and a
// key whose value is no number; imageX and imageY may be any number, the
// others must be above 0.
std::optional<DisplayGeometry> readDisplayGeometry(const Config& config);

// The width in pixels of the image named by `image` of [settings], read from
// its file. Throws ConfigError saying that the display settings need it when
// no image is set or its size cannot be read.
double configuredImageWidth(const Config& config);

// How one action turns degrees into image pixels.
struct DegreeScale {
    ViewingScale viewing;                    // the viewing distance and the factor used
    std::optional<DisplayGeometry> display;  // none: the fitted curve
    double imageWidthPx = 0.0;               // with a display: the image's width in pixels

    // Image pixels per degree; one value for the whole image.
    double pixelsPerDegree() const { return degToPx(1.0, viewing); }
};

// The scale at the viewing distance `distanceKey` of `section` (distanceAOI,
// distanceSim). With the display settings set, the image's width is
// `imageWidthPx` when given, else that of the configured image. Throws
// ConfigError.
DegreeScale readDegreeScale(const Config& config, std::string_view section,
                            std::string_view distanceKey,
                            std::optional<double> imageWidthPx = std::nullopt);

// "1° = 28.97 px (fitted curve at 131 cm)", or "1° = 40.99 px (display
// 531.4×298.9 mm, 1920×1080 px, image 450 px wide shown 450 px wide, 65 cm)".
std::string degreeScaleText(const DegreeScale& scale);

// The record of a display conversion beside a snapshot or in a result folder:
// dir/display.csv with pixels per degree, the viewing distance in cm, the
// seven display settings and the image's width in pixels. Written only with a
// display; with the fitted curve the folder stays as it was. Throws TableError.
inline constexpr const char* kDisplayRecordFile = "display.csv";
void writeDisplayRecord(const std::filesystem::path& dir, const DegreeScale& scale);
// A study summary's record, written only when a simulation used a display:
// one row per simulation, named in the first column "simulation", then the
// columns of display.csv, empty but pxPerDegree and distanceCm for a
// simulation of the fitted curve. Throws TableError.
void writeDisplayTable(const std::filesystem::path& file,
                       const std::vector<std::pair<std::string, DegreeScale>>& simulations);
// The image width of such a record, or nothing when `dir` holds none. Throws
// TableError for a record that cannot be read.
std::optional<double> recordedImageWidth(const std::filesystem::path& dir);

}  // namespace tivara
