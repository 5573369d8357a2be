/*
 * Implements the "Plot gaze data" action and the image-size helper it uses. plotData reads the
 * gaze and view settings from the session's config before it asks for any file, applies the view,
 * then asks for the data file. With no origin column and a target point file set, it also asks for
 * the targets so that samples are coloured by the AOI they fall in. The new layer replaces the one
 * held in the session's drawing state, the canvas redraws, and one status line joins the sample
 * counts and the AOI shares.
 */
#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/plots.h"
#include "common/text.h"
#include "config/keys.h"
#include "config/targetpoints.h"
#include "plot/gaze_data.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

// The shown image's width and height in pixels as doubles, so a 640 x 480 image gives {640, 480};
// nullopt when the figure has no image item.
std::optional<ImageExtent> shownImageSize(MainWindow& root) {
    const ImageItem* image = root.fig().image();
    if (image == nullptr) return std::nullopt;
    return ImageExtent{static_cast<double>(image->image().width()),
                       static_cast<double>(image->image().height())};
}

void plotData(MainWindow& root, const GazeFileQuestionFn& getDataFile,
              const FileQuestionFn& getTargetFile) {
    const Config& config = root.session().store.config;
    // Numbers and colour first: a bad one changes nothing.
    GazeSettings settings = readGazeSettings(config, shownImageSize(root));
    const ViewSettings view = readViewSettings(config);
    Figure& fig = root.fig();
    fig.applyView(view);
    std::optional<GazeFile> file = getDataFile();
    // Cancelled: the view applied above is still drawn, and nothing else changes.
    if (!file) {
        fig.draw();
        return;
    }
    // Without a targeted AOI column the samples show the AOI they fall in.
    std::string aoiSource;
    // If the target file question is cancelled, byFoundAoi stays unset and aoiSource stays empty,
    // so the samples keep one colour.
    if (settings.originColumn.empty() && !settingText(config, "settings", "targetPoints").empty()) {
        if (const std::optional<QString> targets = getTargetFile()) {
            const TargetPoints points = readTargetPoints(toPath(*targets));
            settings.byFoundAoi = readFoundAoiColoring(config, points);
            // The radius text is taken as stored, so a file "points.txt" with radiusAnalyze "1.5"
            // gives "points.txt at 1.5°".
            aoiSource = pathText(toPath(*targets).filename()) + " at " +
                        settingText(config, "analyzeSettings", "radiusAnalyze") + "°";
        }
    }
    const std::string name = pathText(toPath(file->path).filename());
    SampleCounts counts;
    FoundAoiCounts found;
    // The file is moved into the table; counts and found are filled by gazeLayerFromTable for the
    // report below.
    GazeLayerData layer = gazeLayerFromTable(gazeTableOf(std::move(*file), settings.tableFormat()),
                                             settings, name, &counts, &found);
    DrawingState& drawing = root.session().drawing;
    // The previous layer is removed before the new one is drawn, and its handle is replaced, so
    // only one gaze data layer stays.
    fig.removePlottable(drawing.fileGazeData);
    drawing.fileGazeData = fig.drawGaze(std::move(layer));
    fig.draw();
    std::vector<std::string> said;
    if (settings.format.set) said.push_back(countsText(counts, settings.format));
    if (settings.byFoundAoi) said.push_back("AOIs of " + aoiSource + ": " + foundAoiText(found));
    // The parts are joined with "; ", so "A" and "B" give "Plot gaze data: A; B"; with neither a
    // format nor AOI colouring, nothing is reported.
    if (!said.empty()) {
        std::string line = said[0];
        for (std::size_t i = 1; i < said.size(); ++i) line += "; " + said[i];
        root.report("Plot gaze data: " + QString::fromStdString(line));
    }
}

}  // namespace tivara
