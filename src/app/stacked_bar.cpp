/*
 * Draws the classification analysis of a gaze file against target points as a stacked-bar inset on
 * the main figure. The user is asked for both files first, and a cancel at either one returns
 * before anything changes. The face ellipse is either empty or comes from the configured landmark
 * program, which runs while a landmark run is held open. The previous inset is removed whatever
 * the outcome. The new inset is stored in the drawing state so the next call can remove it, and
 * the result is reported on the status bar.
 */
#include "actions/analysis.h"
#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/landmark_run.h"
#include "app/plots.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "plot/chart.h"
#include "plot/gaze_data.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

void plotStackedBar(MainWindow& root, const GazeFileQuestionFn& getDataFile,
                    const FileQuestionFn& getTargetFile, FaceEllipseSource ellipse) {
    std::optional<GazeFile> gazeFile = getDataFile();
    if (!gazeFile) return;
    const std::optional<QString> targetFile = getTargetFile();
    if (!targetFile) return;
    ConfigStore& store = root.session().store;
    // The gaze file is recorded as an input before its table is read; the target points are
    // recorded only after they were read.
    store.provenance.addInput("gaze data", toPath(gazeFile->path));
    const Table gaze = gazeTableOf(std::move(*gazeFile), gazeTableFormat(store.config));
    const TargetPoints targets = readTargetPoints(toPath(*targetFile));
    store.provenance.addInput("target points", toPath(*targetFile));
    std::optional<LandmarkRun> run;
    LandmarkProvider landmarks;
    if (ellipse == FaceEllipseSource::None) {
        // A zero semi-axis contains no sample: every inEllipse is 0.
        landmarks = [] { return FaceEllipse{}; };
    } else {
        run.emplace(root);
        LandmarkProgram program = readLandmarkSettings(store).program;
        // The landmark program waits through the landmark run, which stays alive until this
        // function returns.
        program.waiting = run->wait();
        // Passes no warning list, unlike the command line, so the lookup's warnings are not
        // collected here.
        landmarks = faceEllipseOF(std::move(program), nullptr, &store.provenance);
    }
    const AnalysisResult result = analyzeGazePoints(gaze, targets, store, landmarks,
                                                    /*alwaysNewFolder=*/false,
                                                    shownImageSize(root));

    Figure& fig = root.fig();
    DrawingState& drawing = root.session().drawing;
    // Removed before either outcome, so an analysis without shares leaves no stale chart on the
    // figure.
    fig.removeInset(drawing.ins);
    const QString action = "Analyze classification: ";
    std::string warnings;
    for (const std::string& w : result.warnings) warnings += "; " + w;
    const std::string counts = result.countsLine.empty() ? "" : result.countsLine + "; ";
    // Without shares, only the note and the warnings are reported, over the redrawn figure.
    if (!result.shares) {
        fig.draw();
        root.report(action + QString::fromStdString(result.note + warnings));
        return;
    }
    drawing.ins = fig.drawChart(stackedBarChart(*result.shares));
    fig.draw();
    // Reports the shares separated by ", ", then the counts line with its own "; ", the classified
    // table's path and each warning after "; ".
    root.report(action + QString::fromStdString(sharesText(*result.shares, ", ") + "; " + counts +
                                                pathText(result.classifiedTable) + warnings));
}

}  // namespace tivara
