#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/plots.h"
#include "common/text.h"
#include "plot/gaze_data.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

std::optional<ImageExtent> shownImageSize(MainWindow& root) {
    const ImageItem* image = root.fig().image();
    if (image == nullptr) return std::nullopt;
    return ImageExtent{static_cast<double>(image->image().width()),
                       static_cast<double>(image->image().height())};
}

void plotData(MainWindow& root, const GazeFileQuestionFn& getDataFile) {
    const Config& config = root.session().store.config;
    // Numbers and colour first: a bad one changes nothing.
    const GazeSettings settings = readGazeSettings(config, shownImageSize(root));
    const ViewSettings view = readViewSettings(config);
    Figure& fig = root.fig();
    fig.applyView(view);
    std::optional<GazeFile> file = getDataFile();
    if (!file) {
        fig.draw();
        return;
    }
    const std::string name = pathText(toPath(file->path).filename());
    SampleCounts counts;
    GazeLayerData layer = gazeLayerFromTable(gazeTableOf(std::move(*file), settings.tableFormat()),
                                             settings, name, &counts);
    DrawingState& drawing = root.session().drawing;
    fig.removePlottable(drawing.fileGazeData);
    drawing.fileGazeData = fig.drawGaze(std::move(layer));
    fig.draw();
    if (settings.format.set) {
        root.report("Plot gaze data: " + QString::fromStdString(countsText(counts, settings.format)));
    }
}

}  // namespace tivara
