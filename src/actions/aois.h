#pragma once
// "OpenFace AOIs" for the window and the command line: the landmarks ticked
// for AOIs and the face ellipse, from the landmark program.

#include <optional>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "common/point.h"
#include "geometry/landmarks.h"

namespace tivara {

// Throws std::runtime_error, before the landmark program runs, when none of
// the four landmarks is ticked for AOIs: there would be nothing to draw.
void checkAoiLandmarksTicked(const LandmarkSettings& settings);

struct OpenFaceAois {
    std::vector<Point> points;          // the ticked ones of left eye, right eye, nose, mouth
    FaceEllipse faceEllipse;            // as found, ticked or not
    bool ellipse = true;                // the face ellipse is drawn
    std::vector<std::string> warnings;  // several faces, low confidence
};
// Runs the landmark program (runLandmarkProgram, which throws) and keeps the
// landmarks ticked for AOIs, in their fixed order.
OpenFaceAois openFaceAois(const LandmarkSettings& settings);

}  // namespace tivara
