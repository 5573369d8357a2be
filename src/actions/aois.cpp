/*
 * Builds the AOIs of one drawing and writes them out. openFaceAois runs the landmark program and
 * keeps the ticked landmarks. aoiSet adds the degree scale and, with a display, the mapping to
 * screen pixels. writeAoiPolygons turns every radius into polygons and writes all of them, with
 * that scale information, into one file.
 */
#include "actions/aois.h"

#include <stdexcept>
#include <utility>

#include "actions/display.h"
#include "geometry/display.h"

namespace tivara {

void checkAoiLandmarksTicked(const LandmarkSettings& settings) {
    const LandmarkChoice& c = settings.aoiLandmarks;
    if (!c.leftEye && !c.rightEye && !c.nose && !c.mouth) {
        throw std::runtime_error(
            "every landmark (LeftEye, RightEye, Nose, Mouth) is unticked; nothing to draw");
    }
}

OpenFaceAois openFaceAois(const LandmarkSettings& settings) {
    Landmarks found = runLandmarkProgram(settings.program);
    return {chosenLandmarks(faceTargets(found), settings.aoiLandmarks),
            chosenLandmarkNames(settings.aoiLandmarks), found.ellipse, settings.aoiEllipse,
            std::move(found.warnings), std::move(found.csvSha256)};
}

AoiSet aoiSet(std::vector<Point> points, std::vector<std::string> names,
              const AoiDrawingSettings& settings) {
    // Without a degree scale the radii stand in pixels, so the viewing distance, the display text
    // and the mapping stay empty.
    AoiSet aois{std::move(points), std::move(names), settings.radii, std::nullopt, {}, {}};
    if (!settings.scale) return aois;
    const DegreeScale& scale = *settings.scale;
    // The viewing distance is held in millimetres, so 650 gives 65 cm.
    aois.viewingDistanceCm = scale.viewing.distance / 10.0;
    if (scale.display) {
        aois.display = degreeScaleText(scale);
        // The mapping copies the display geometry and the image width, so it does not depend on
        // settings after this returns.
        aois.toScreen = [display = *scale.display, width = scale.imageWidthPx](Point p) {
            return imageToScreen(p, display, width);
        };
    }
    return aois;
}

std::size_t writeAoiPolygons(const std::filesystem::path& file, const AoiSet& aois,
                             double tolerancePx) {
    (void)aoiFileFormat(file);
    std::vector<AoiRecord> records;
    // Records are gathered radius by radius. With two radii and three points the file holds six
    // polygons, and the three of the first radius come first.
    for (const AoiRadius& radius : aois.radii) {
        const std::vector<AoiRecord> one = aoiRecords(
            aoiPolygons(aois.points, radius.pixels, tolerancePx), aois.names, radius.degrees);
        records.insert(records.end(), one.begin(), one.end());
    }
    AoiCollectionInfo info;
    info.tolerancePx = tolerancePx;
    info.viewingDistanceCm = aois.viewingDistanceCm;
    info.display = aois.display;
    writeAoiFile(file, records, info, aois.toScreen);
    return records.size();
}

}  // namespace tivara
