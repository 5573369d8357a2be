#pragma once
// One typed reader per action: what an action reads of the settings, read
// once when it starts and converted through the key table's conversions. The
// core takes the values; only the actions and the shells see the store.
//
// Each reader throws ConfigError naming the key for a value that does not
// convert.

#include <optional>
#include <string>
#include <vector>

#include "actions/display.h"
#include "analysis/analyzeAccPrec_ET.h"
#include "config/settings.h"
#include "geometry/landmarks.h"
#include "lrvt/style.h"
#include "plot/figure_data.h"
#include "plot/gaze_data.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

// A simulation: the record of simulationSettings and the AOI radii, the
// accuracy distribution's name as it stands now, and how degrees become pixels
// at distanceSim (settings.pxPerMm from it). `imageWidthPx` as readDegreeScale.
struct SimulationSettings {
    Settings settings;
    std::string distribution;
    DegreeScale scale;
};
SimulationSettings readSimulationSettings(const Config& config,
                                          std::optional<double> imageWidthPx = std::nullopt);

// The distribution's name as stored at the moment it is asked: the window's
// simulations ask it at every draw, so a dialog left open may change it
// between participants. `config` must outlive the provider.
DistributionProvider liveDistribution(const Config& config);

// General settings: title, xLim, yLim and axis of generalSettings. Limits are
// empty or two whole numbers separated by "," (blanks around each allowed);
// `axis` below 1 hides the axes.
ViewSettings readViewSettings(const Config& config);

// One AOI radius: degrees and the pixels degToPx gives for them.
struct AoiRadius {
    std::optional<double> degrees;  // none when given in pixels
    double pixels = 0.0;
};

// An AOI drawing: the radii at the viewing distance distanceAOI (and the
// display settings), the line and marker style (color, colorCenterpoints,
// lineWidth, centerSize) and the face ellipse's colour (colorEllipse) of
// aoiSettings.
struct AoiDrawingSettings {
    std::vector<AoiRadius> radii;  // in stored order
    LrvtStyle style;
    std::string ellipseColor;
    std::optional<DegreeScale> scale;  // none for a radius given in pixels
};
// `radiusPx`, when given, is the one radius, in pixels, in place of the
// configured radii and viewing distance (which are then not read). A line
// width below 0, a marker size outside 0 ... 10000 or a radius that is no
// positive number of pixels is refused.
AoiDrawingSettings readAoiDrawingSettings(const Config& config,
                                          std::optional<double> radiusPx = std::nullopt);

// The gaze data plot: alpha, size and color of dataSettings (refused before
// anything else is read), then the delimiter, the column names and the gaze
// format (readGazeFormat). Positions that are not image pixels are mapped
// with the display settings and the image's size, `image` when given, else
// that of the configured image (gazeCoordinateMap).
GazeSettings readGazeSettings(const Config& config,
                              std::optional<ImageExtent> image = std::nullopt);
// The delimiter of gaze data files: `delimiter` of dataSettings, where the text
// "\t" stands for a tab.
char gazeDelimiter(const Config& config);
// How gaze data files are read as tables: the delimiter, `decimal` of
// dataSettings ("" or "." for a point, "," for a comma), "#" comment lines.
TableFormat gazeTableFormat(const Config& config);

// How the samples of gaze data files are read: decimal, coordinates,
// validColumn with validValue, and missingValues of dataSettings
// (analysis/gaze_samples.h gives their forms). `set` when any is not empty.
GazeFormat readGazeFormat(const Config& config);

// Where the positions of gaze data lie in the image. `toImage` maps screen
// pixels and normalized positions through the display settings; `image` is
// the image's size, for "outside the image": `image` when given, else that of
// the configured image when one is set and can be read.
struct GazeGeometry {
    CoordinateMap toImage;
    std::optional<ImageExtent> image;
};
// Throws ConfigError when the coordinates need the display settings or the
// image's size and they are missing.
GazeGeometry readGazeGeometry(const Config& config, GazeCoordinates coordinates,
                              std::optional<ImageExtent> image = std::nullopt);

// The classification analysis: the column names of dataSettings, radiusAnalyze
// (an AOI radius), the viewing distance distanceAOI of aoiSettings and the
// gaze format with its geometry (`image` as readGazeGeometry).
AnalysisSettings readAnalysisSettings(const Config& config,
                                      std::optional<ImageExtent> image = std::nullopt);

// Colouring gaze samples by the AOI they fall in: the points of `targets`
// with their labels (TargetPoints::label), at radiusAnalyze and the viewing
// distance of the analysis. Throws ConfigError for a radius that does not
// convert or a target point without two finite coordinates.
FoundAoiColoring readFoundAoiColoring(const Config& config, const TargetPoints& targets);

// How the AOI drawing and the analysis turn degrees into pixels: at
// distanceAOI, with the display settings.
DegreeScale aoiDegreeScale(const Config& config);

// The landmark program and the landmarks' check boxes. The two holders read
// their flags each in its own way (FlagReading): "OpenFace AOIs" drops a
// landmark or the ellipse only for "0" and never uses the forehead; the
// simulation keeps a landmark only for "1".
struct LandmarkSettings {
    LandmarkProgram program;  // openFace, image, landmarkTimeout (a number of seconds above 0)
    LandmarkChoice aoiLandmarks;
    bool aoiEllipse = true;
    LandmarkChoice simulationLandmarks;
};
LandmarkSettings readLandmarkSettings(const ConfigStore& store);

}  // namespace tivara
