#include "app/Tivara.h"
#include "app/plots.h"
#include "plot/parts.h"
#include "plot/plot_settings.h"
#include "plot/qtpath.h"

namespace tivara {

void plotData(MainWindow& root, const FileQuestionFn& getDataFile) {
    const Config& config = root.session().store.config;
    // Numbers and colour first: a bad one changes nothing.
    const GazeSettings settings = readGazeSettings(config);
    const ViewSettings view = readViewSettings(config);
    Figure& fig = root.fig();
    fig.applyView(view);
    const std::optional<QString> file = getDataFile();
    if (!file) {
        fig.draw();
        return;
    }
    GazeLayerData layer = readGazeLayer(toPath(*file), settings);
    DrawingState& drawing = root.session().drawing;
    fig.removePlottable(drawing.fileGazeData);
    drawing.fileGazeData = fig.drawGaze(std::move(layer));
    fig.draw();
}

}  // namespace tivara
