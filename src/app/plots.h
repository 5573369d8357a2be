#pragma once
// The drawing actions of the window: AOI plots from a target point file, from
// the face landmarks or from picked points, entering picking mode, and the
// gaze data plot. Each reads its settings when it runs, ends with the canvas
// redrawn, and throws with a one-line reason when it fails; what was drawn or
// written until then stays. Where the user cancels a question (no image, no
// file), the action ends quietly.

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/gaze_samples.h"
#include "app/actions.h"
#include "app/dialogs/pickers.h"
#include "app/picking.h"
#include "common/point.h"
#include "lrvt/style.h"
#include "plot/figure_data.h"

namespace tivara {

class MainWindow;
struct TargetPoints;

// The file of a building block (getTargetFile): a readable file, or nothing
// when the user cancelled.
using FileQuestionFn = std::function<std::optional<QString>()>;
// The gaze data file of getDataFile, or nothing when the user cancelled.
using GazeFileQuestionFn = std::function<std::optional<GazeFile>()>;

// Clears the plot area (ending an active picking), shows the image of
// getImageFile; does not redraw. False when no image can be had.
bool imageReset(MainWindow& root);

// The image reset, the snapshot, then one drawing per configured radius over
// the one image, with the face ellipse of the last "OpenFace AOIs" when
// `ellipse` is set. The settings are read once, after the snapshot. False
// when no image could be had (nothing else happened). Once every radius is
// drawn, its AOIs are kept for "Save AOIs...", named by `names` where given
// (the landmarks', which their snapshot does not hold), else by the points'.
bool drawAOIsAll(MainWindow& root, const TargetPoints& points, bool ellipse,
                 std::span<const std::string> names = {});
// One drawing for one radius in pixels over what the plot area shows, with
// the view and the style given and the face ellipse when one is given.
// Prints the drawing's warnings on standard output.
void showAOIs(MainWindow& root, std::span<const Point> points, double radiusPx,
              const ViewSettings& view, const LrvtStyle& style,
              const std::optional<EllipseOverlay>& ellipse);

// "Plot AOIs" → "Load target points...".
void targetAOIs(MainWindow& root, const FileQuestionFn& getTargetFile);
// "Plot AOIs" → "OpenFace AOIs". `selectPathExe` asks for the landmark program
// (storing it) and gives its path, or empty text when cancelled.
void ofAOIs(MainWindow& root, const std::function<QString()>& selectPathExe);

// "File" → "Save AOIs...": asks for a file name and writes the AOIs of the last
// AOI plot there as polygons (lrvt/aoi_files.h; the type follows the name's
// ending, ".geojson" added to a name without one), then says in the status
// bar what was written. Throws when there is no AOI plot or the file cannot
// be written.
void saveAOIs(MainWindow& root);

// The image reset, then picking mode with the completion. False when no image
// could be had; picking mode is then not entered.
bool manualTargetPoints(MainWindow& root, Picking::Completion completion);
// The completion of "Manual AOIs": the AOIs of the picked points.
void completeManualAOIs(MainWindow& root, const std::vector<Point>& points);

// The size of the image the plot area shows, if any.
std::optional<ImageExtent> shownImageSize(MainWindow& root);

// "Plot gaze data": the configured gaze data file over the plot area as the
// one gaze data layer; with a gaze format set (readGazeFormat), only the valid
// samples, and the status bar gives their counts. Without a targeted AOI
// column and with a target point file set (targetPoints, through
// `getTargetFile`), each sample has the colour of the AOI it falls in at
// radiusAnalyze, a legend names the AOIs, and the status bar gives each AOI's
// share of the samples drawn; cancelled, the samples keep one colour.
void plotData(MainWindow& root, const GazeFileQuestionFn& getDataFile,
              const FileQuestionFn& getTargetFile);

// "Analyze classification": classifies the gaze data file (read with the
// configured delimiter) against the target point file, with the face ellipse
// of the configured landmark program or none, and shows the shares as the one chart
// inset and in the status bar. A failed analysis leaves the chart shown
// before; one without samples shows none and says so.
void plotStackedBar(MainWindow& root, const GazeFileQuestionFn& getDataFile,
                    const FileQuestionFn& getTargetFile,
                    FaceEllipseSource ellipse = FaceEllipseSource::LandmarkProgram);

}  // namespace tivara
