#include "actions/aois.h"

#include <stdexcept>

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
    return {chosenLandmarks(faceTargets(found), settings.aoiLandmarks), found.ellipse,
            settings.aoiEllipse, std::move(found.warnings)};
}

}  // namespace tivara
