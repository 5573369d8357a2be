#include <QImage>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "app/Tivara.h"
#include "app/plots.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "geometry/landmarks.h"
#include "lrvt/voronoiLR.h"
#include "plot/parts.h"
#include "plot/plot_settings.h"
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

const Config& settingsOf(MainWindow& root) {
    return root.session().store.config;
}

// The landmarks that OpenFace AOIs keeps: a flag "0" removes its landmark.
std::vector<Point> keptLandmarks(const Landmarks& found, const vCfg& flags) {
    const std::string* keep[] = {&flags.lefteye, &flags.righteye, &flags.nose, &flags.mouth};
    std::vector<Point> points;
    for (std::size_t i = 0; i < 4; ++i) {
        if (*keep[i] != "0") points.push_back(found.points[i]);
    }
    return points;
}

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
    saveSession(root.session().store, points);
    const std::vector<Point> xy = points.xy();
    for (const AoiRadius& radius : readAoiRadii(settingsOf(root))) {
        showAOIs(root, xy, ellipse, radius.pixels);
    }
    return true;
}

void showAOIs(MainWindow& root, std::span<const Point> points, bool ellipse, double radiusPx) {
    const Config& config = settingsOf(root);
    const ViewSettings view = readViewSettings(config);
    const LrvtStyle style = readLrvtStyle(config);
    std::optional<EllipseOverlay> overlay;
    if (ellipse) {
        const std::optional<FaceEllipse>& face = root.session().drawing.faceEllipse;
        if (!face) throw std::runtime_error("no face ellipse: run \"OpenFace AOIs\" first");
        overlay =
            EllipseOverlay{*face, config.value("aoiSettings", "colorEllipse"), style.lineWidth};
    }
    Figure& fig = root.fig();
    fig.applyView(view);
    Drawing drawing;
    drawLRVTfromPoints(drawing, points, radiusPx, style);
    for (const std::string& warning : drawing.warnings) std::cout << warning << std::endl;
    fig.drawDrawing(drawing);
    if (overlay) fig.drawEllipse(*overlay);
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
    ConfigStore& store = root.session().store;
    const vCfg& flags = store.aoiCfg;
    if (flags.lefteye == "0" && flags.righteye == "0" && flags.nose == "0" && flags.mouth == "0") {
        throw std::runtime_error(
            "every landmark (LeftEye, RightEye, Nose, Mouth) is unticked; nothing to draw");
    }
    std::string openFace = store.config.value("settings", "openFace");
    std::error_code ec;
    if (!fs::is_regular_file(toPath(QString::fromStdString(openFace)), ec) &&
        openFace.find(".exe") == std::string::npos) {
        const QString picked = selectPathExe();
        if (!picked.isEmpty()) openFace = picked.toStdString();
    }
    const std::string image = store.config.value("settings", "image");
    const std::optional<Landmarks> found =
        getLandmarksOF(image, openFace, landmarkTimeout(store.config));
    if (!found) {
        throw std::runtime_error("the landmark program " + inQuotes(openFace) +
                                 " could not be started");
    }
    root.session().drawing.faceEllipse = found->ellipse;
    drawAOIsAll(root, TargetPoints::fromPoints(keptLandmarks(*found, flags)), flags.ellipse != "0");
    root.reportWarnings("OpenFace AOIs", found->warnings);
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
