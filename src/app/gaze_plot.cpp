#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/plots.h"
#include "common/text.h"
#include "plot/gaze_data.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

void plotData(MainWindow& root, const GazeFileQuestionFn& getDataFile) {
    const Config& config = root.session().store.config;
    // Numbers and colour first: a bad one changes nothing.
    const GazeSettings settings = readGazeSettings(config);
    const ViewSettings view = readViewSettings(config);
    Figure& fig = root.fig();
    fig.applyView(view);
    std::optional<GazeFile> file = getDataFile();
    if (!file) {
        fig.draw();
        return;
    }
    const std::string name = pathText(toPath(file->path).filename());
    GazeLayerData layer =
        gazeLayerFromTable(gazeTableOf(std::move(*file), settings.delimiter), settings, name);
    DrawingState& drawing = root.session().drawing;
    fig.removePlottable(drawing.fileGazeData);
    drawing.fileGazeData = fig.drawGaze(std::move(layer));
    fig.draw();
}

}  // namespace tivara
