#include "analysis/analyzeAccPrec_ET.h"
#include "app/Tivara.h"
#include "app/plots.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "plot/chart.h"
#include "plot/parts.h"
#include "plot/plot_settings.h"
#include "plot/qtpath.h"

namespace tivara {

void plotStackedBar(MainWindow& root, const FileQuestionFn& getDataFile,
                    const FileQuestionFn& getTargetFile) {
    const std::optional<QString> gazeFile = getDataFile();
    if (!gazeFile) return;
    const std::optional<QString> targetFile = getTargetFile();
    if (!targetFile) return;
    ConfigStore& store = root.session().store;
    const Table gaze = readGazeTable(toPath(*gazeFile), gazeDelimiter(store.config));
    const TargetPoints targets = readTargetPoints(toPath(*targetFile));
    const AnalysisResult result =
        analyzeGazePoints(gaze, targets, store, faceEllipseOF(store.config));

    Figure& fig = root.fig();
    DrawingState& drawing = root.session().drawing;
    fig.removeInset(drawing.ins);
    const QString action = "Analyze classification: ";
    if (!result.shares) {
        fig.draw();
        root.report(action + QString::fromStdString(result.note));
        return;
    }
    drawing.ins = fig.drawChart(stackedBarChart(*result.shares));
    fig.draw();
    root.report(action + QString::fromStdString(sharesText(*result.shares, ", ") + "; " +
                                                pathText(result.classifiedTable)));
}

}  // namespace tivara
