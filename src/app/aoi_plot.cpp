#include <QImage>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "actions/aois.h"
#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/plots.h"
#include "config/targetpoints.h"
#include "lrvt/voronoiLR.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

namespace {

namespace fs = std::filesystem;

// The canvas shows what the plot area holds when an action ends, also when it
// failed part way.
class RedrawAtEnd {
  public:
    explicit RedrawAtEnd(Figure& fig) : fig_(fig) {}
    ~RedrawAtEnd() { fig_.draw(); }
    RedrawAtEnd(const RedrawAtEnd&) = delete;
    RedrawAtEnd& operator=(const RedrawAtEnd&) = delete;

  private:
    Figure& fig_;
};

}  // namespace

bool imageReset(MainWindow& root) {
    Figure& fig = root.fig();
    fig.clearAx();
    root.session().drawing.fileGazeData = nullptr;
    const std::optional<QImage> image = root.getImageFile();
    if (!image) return false;
    fig.showImage(*image);
    return true;
}

bool drawAOIsAll(MainWindow& root, const TargetPoints& points, bool ellipse) {
    if (!imageReset(root)) return false;
    RedrawAtEnd redraw(root.fig());
    const ConfigStore& store = root.session().store;
    const std::filesystem::path snapshot = saveSession(root.session().store, points);
    const std::vector<Point> xy = points.xy();
    const AoiDrawingSettings aoi = readAoiDrawingSettings(store.config);
    if (aoi.scale) writeDisplayRecord(snapshot, *aoi.scale);
    const ViewSettings view = readViewSettings(store.config);
    std::optional<EllipseOverlay> overlay;
    if (ellipse) {
        const std::optional<FaceEllipse>& face = root.session().drawing.faceEllipse;
        if (!face) throw std::runtime_error("no face ellipse: run \"OpenFace AOIs\" first");
        overlay = EllipseOverlay{*face, aoi.ellipseColor, aoi.style.lineWidth};
    }
    for (const AoiRadius& radius : aoi.radii) {
        showAOIs(root, xy, radius.pixels, view, aoi.style, overlay);
    }
    return true;
}

void showAOIs(MainWindow& root, std::span<const Point> points, double radiusPx,
              const ViewSettings& view, const LrvtStyle& style,
              const std::optional<EllipseOverlay>& ellipse) {
    Figure& fig = root.fig();
    fig.applyView(view);
    Drawing drawing;
    drawLRVTfromPoints(drawing, points, radiusPx, style);
    for (const std::string& warning : drawing.warnings) std::cout << warning << std::endl;
    fig.drawDrawing(drawing);
    if (ellipse) fig.drawEllipse(*ellipse);
    fig.draw();
}

void targetAOIs(MainWindow& root, const FileQuestionFn& getTargetFile) {
    if (!imageReset(root)) return;
    RedrawAtEnd redraw(root.fig());
    const std::optional<QString> file = getTargetFile();
    if (!file) return;
    drawAOIsAll(root, readTargetPoints(toPath(*file)), false);
}

void ofAOIs(MainWindow& root, const std::function<QString()>& selectPathExe) {
    if (!imageReset(root)) return;
    RedrawAtEnd redraw(root.fig());
    LandmarkSettings settings = readLandmarkSettings(root.session().store);
    checkAoiLandmarksTicked(settings);
    std::string& openFace = settings.program.openFace;
    std::error_code ec;
    if (!fs::is_regular_file(toPath(QString::fromStdString(openFace)), ec) &&
        openFace.find(".exe") == std::string::npos) {
        const QString picked = selectPathExe();
        if (!picked.isEmpty()) openFace = picked.toStdString();
    }
    const OpenFaceAois found = openFaceAois(settings);
    root.session().drawing.faceEllipse = found.faceEllipse;
    drawAOIsAll(root, TargetPoints::fromPoints(found.points), found.ellipse);
    root.reportWarnings("OpenFace AOIs", found.warnings);
}

bool manualTargetPoints(MainWindow& root, Picking::Completion completion) {
    if (!imageReset(root)) return false;
    root.picking().start(std::move(completion));
    return true;
}

void completeManualAOIs(MainWindow& root, const std::vector<Point>& points) {
    if (points.empty()) return;
    drawAOIsAll(root, TargetPoints::fromPoints(points), false);
}

}  // namespace tivara
