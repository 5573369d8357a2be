/*
 * Draws AOIs over the shown image from a target point file, from landmark program output, or from
 * picked points. Each path first resets the plot area to the image through imageReset. drawAOIsAll
 * then saves a session snapshot, draws one LRVT layer per configured radius, and remembers the AOI
 * set with its snapshot as the last AOI plot. saveAOIs writes that last plot out as polygons.
 * RedrawAtEnd guards the drawing paths so the canvas is redrawn on a normal return and on an
 * exception.
 */
#include <QFileInfo>
#include <QImage>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "actions/aois.h"
#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/landmark_run.h"
#include "app/plots.h"
#include "app/questions.h"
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
    // Copying is deleted so that each guarded scope triggers exactly one draw.
    explicit RedrawAtEnd(Figure& fig) : fig_(fig) {}
    ~RedrawAtEnd() { fig_.draw(); }
    RedrawAtEnd(const RedrawAtEnd&) = delete;
    RedrawAtEnd& operator=(const RedrawAtEnd&) = delete;

  private:
    Figure& fig_;
};

}  // namespace

// The plot area is cleared and the gaze data file forgotten before the image is sought. On false,
// therefore, the plot area is left empty rather than as it was.
bool imageReset(MainWindow& root) {
    Figure& fig = root.fig();
    fig.clearAx();
    root.session().drawing.fileGazeData = nullptr;
    const std::optional<QImage> image = root.getImageFile();
    if (!image) return false;
    fig.showImage(*image);
    return true;
}

// The plot area is reset again here, even when a caller has just done so. Throws when an ellipse
// is requested but no face ellipse is in the session. Empty names fall back to the names in the
// points.
bool drawAOIsAll(MainWindow& root, const TargetPoints& points, bool ellipse,
                 std::span<const std::string> names) {
    if (!imageReset(root)) return false;
    RedrawAtEnd redraw(root.fig());
    const ConfigStore& store = root.session().store;
    // The snapshot is saved before anything is drawn, so it remains even if drawing fails later.
    const fs::path snapshot = saveSession(root.session().store, points);
    const std::vector<Point> xy = points.xy();
    const AoiDrawingSettings aoi = readAoiDrawingSettings(store.config);
    // A display record is written only when the AOI settings carry a scale.
    if (aoi.scale) writeDisplayRecord(snapshot, *aoi.scale);
    const ViewSettings view = readViewSettings(store.config);
    std::optional<EllipseOverlay> overlay;
    if (ellipse) {
        const std::optional<FaceEllipse>& face = root.session().drawing.faceEllipse;
        if (!face) throw std::runtime_error("no face ellipse: run \"OpenFace AOIs\" first");
        overlay = EllipseOverlay{*face, aoi.ellipseColor, aoi.style.lineWidth};
    }
    // Each radius adds one layer over the previous ones. For example, radii of 50 and 100 pixels
    // give two LRVT layers on the image.
    for (const AoiRadius& radius : aoi.radii) {
        showAOIs(root, xy, radius.pixels, view, aoi.style, overlay);
    }
    std::vector<std::string> aoiNames =
        names.empty() ? points.names : std::vector<std::string>(names.begin(), names.end());
    // lastAois is set only after every radius has drawn, so a throw above never records a partial
    // plot.
    root.session().drawing.lastAois = LastAoiPlot{aoiSet(xy, std::move(aoiNames), aoi), snapshot};
    return true;
}

void showAOIs(MainWindow& root, std::span<const Point> points, double radiusPx,
              const ViewSettings& view, const LrvtStyle& style,
              const std::optional<EllipseOverlay>& ellipse) {
    Figure& fig = root.fig();
    fig.applyView(view);
    Drawing drawing;
    drawLRVTfromPoints(drawing, points, radiusPx, style);
    // Drawing warnings go only to standard output, not to the status line.
    for (const std::string& warning : drawing.warnings) std::cout << warning << std::endl;
    fig.drawDrawing(drawing);
    if (ellipse) fig.drawEllipse(*ellipse);
    fig.draw();
}

// A cancelled file question leaves the image shown. The input is recorded in provenance before the
// file is read, so the manifest names it even if reading throws.
void targetAOIs(MainWindow& root, const FileQuestionFn& getTargetFile) {
    if (!imageReset(root)) return;
    RedrawAtEnd redraw(root.fig());
    const std::optional<QString> file = getTargetFile();
    if (!file) return;
    root.session().store.provenance.addInput("target points", toPath(*file));
    drawAOIsAll(root, readTargetPoints(toPath(*file)), false);
}

void ofAOIs(MainWindow& root, const std::function<QString()>& selectPathExe) {
    LandmarkRun run(root);
    if (!imageReset(root)) return;
    // The window stays live while the landmark program runs: show the image meanwhile.
    root.fig().draw();
    RedrawAtEnd redraw(root.fig());
    LandmarkSettings settings = readLandmarkSettings(root.session().store);
    settings.program.waiting = run.wait();
    checkAoiLandmarksTicked(settings);
    std::string& openFace = settings.program.openFace;
    std::error_code ec;
    // Asks for the program only when the stored text is not a regular file and contains no ".exe".
    // A missing "tools/FeatureExtraction" prompts the question, while a missing "C:/x/run.exe"
    // does not. An empty pick keeps the stored text.
    if (!fs::is_regular_file(toPath(QString::fromStdString(openFace)), ec) &&
        openFace.find(".exe") == std::string::npos) {
        const QString picked = selectPathExe();
        if (!picked.isEmpty()) openFace = picked.toStdString();
    }
    const OpenFaceAois found = openFaceAois(settings);
    root.session().store.provenance.addInput("image", settings.program.image);
    root.session().store.provenance.landmarksSha256 = found.csvSha256;
    // The face ellipse is stored before drawing, so a later drawAOIsAll with an ellipse can find
    // it.
    root.session().drawing.faceEllipse = found.faceEllipse;
    // The snapshot stays X,Y: the names follow from the check boxes in its cfg.ini.
    drawAOIsAll(root, TargetPoints::fromPoints(found.points), found.ellipse, found.names);
    root.reportWarnings("OpenFace AOIs", found.warnings);
}

void saveAOIs(MainWindow& root) {
    // Throws when nothing has been drawn, or when clearing the figure has dropped the last plot.
    if (!root.session().drawing.lastAois) {
        throw std::runtime_error(
            "there are no AOIs to save: draw them first with a \"Plot AOIs\" entry");
    }
    // A copy: what the plot area shows may change while the question is open.
    const LastAoiPlot last = *root.session().drawing.lastAois;
    const FileQuestion question{"Save AOIs",
                                toQString(last.snapshot),
                                {{"GeoJSON", {"*.geojson"}},
                                 {"WKT", {"*.wkt"}},
                                 {"CSV", {"*.csv"}},
                                 {"Vertices CSV", {"*.vertices.csv"}},
                                 {"EyeLink interest areas", {"*.ias"}}},
                                "geojson",
                                true};
    const std::optional<QString> answer = root.session().ask.saveFile(&root, question);
    if (!answer) return;
    QString path = *answer;
    if (QFileInfo(path).suffix().isEmpty()) path += ".geojson";
    const AoiSet& aois = last.aois;
    // Singular and plural follow the counts. For example, 6 AOIs written from 3 points at 2 radii
    // read "6 AOIs (3 target points at 2 radii)", and a single radius reads "1 radius".
    const std::size_t written = writeAoiPolygons(toPath(path), aois);
    const std::size_t radii = aois.radii.size();
    root.report(QString("Save AOIs...: %1 AOI%2 (%3 target point%4 at %5 radi%6) written to \"%7\"")
                    .arg(written)
                    .arg(written == 1 ? "" : "s")
                    .arg(aois.points.size())
                    .arg(aois.points.size() == 1 ? "" : "s")
                    .arg(radii)
                    .arg(radii == 1 ? "us" : "i")
                    .arg(path));
}

// Without an image, picking mode is not started and false is returned.
bool manualTargetPoints(MainWindow& root, Picking::Completion completion) {
    if (!imageReset(root)) return false;
    root.picking().start(std::move(completion));
    return true;
}

void completeManualAOIs(MainWindow& root, const std::vector<Point>& points) {
    // An empty confirmed list draws nothing, and the image from the picking start stays shown.
    if (points.empty()) return;
    drawAOIsAll(root, TargetPoints::fromPoints(points), false);
}

}  // namespace tivara
