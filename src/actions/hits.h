#pragma once
// Hits and metrics from the settings store: the columns and gaze format of
// dataSettings, the AOIs of each stimulus with their radii in pixels.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/hits.h"
#include "config/ini.h"
#include "geometry/landmarks.h"

namespace tivara {

// The x and y columns, the gaze format and how the gaze file reads as a
// table (dataSettings), and radiusAnalyze, the radius when none is given.
struct HitsSettings {
    std::string xColumn, yColumn;
    GazeFormat format;
    TableFormat table;
    double radiusAnalyze = 0.0;
};
HitsSettings readHitsSettings(const Config& config);

// A row of a stimulus map: the stimulus, its target point file, and
// optionally its face image and face ellipse.
struct StimulusEntry {
    std::string stimulus;
    std::filesystem::path targets;
    std::optional<std::filesystem::path> image;
    std::optional<FaceEllipse> ellipse;
};

// Reads a stimulus map: a comma-separated file with the columns "stimulus"
// and "targets", optionally "image" and "ellipse" ("CX CY RX RY" in image
// pixels, numbers separated by blanks or ";"); empty cells leave them out.
// Relative paths count from the map's folder. Throws TableError for a file
// that cannot be read, ConfigError naming file and line for a missing
// column, an empty stimulus or targets, a stimulus named twice, an ellipse
// that is not four finite numbers.
std::vector<StimulusEntry> readStimulusMap(const std::filesystem::path& file);

// The AOIs of one stimulus: its target point file (names from its third
// column), the radii in pixels at distanceAOI (with the display settings,
// `image`'s width or else the configured image's), and how positions map to
// its image. Throws ConfigError, TableError, FileError.
StimulusAois stimulusAois(const Config& config, const GazeFormat& format, std::string stimulus,
                          const std::filesystem::path& targets,
                          const std::optional<std::filesystem::path>& image,
                          std::optional<FaceEllipse> ellipse,
                          const std::vector<double>& radiiDegrees);

}  // namespace tivara
