#pragma once
// "OpenFace AOIs" for the window and the command line: the landmarks ticked
// for AOIs and the face ellipse, from the landmark program.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "common/point.h"
#include "geometry/landmarks.h"
#include "lrvt/aoi_files.h"

namespace tivara {

// Throws std::runtime_error, before the landmark program runs, when none of
// the four landmarks is ticked for AOIs: there would be nothing to draw.
void checkAoiLandmarksTicked(const LandmarkSettings& settings);

struct OpenFaceAois {
    std::vector<Point> points;          // the ticked ones of left eye, right eye, nose, mouth
    std::vector<std::string> names;     // theirs: LeftEye, RightEye, Nose, Mouth
    FaceEllipse faceEllipse;            // as found, ticked or not
    bool ellipse = true;                // the face ellipse is drawn
    std::vector<std::string> warnings;  // several faces, low confidence
    std::string csvSha256;              // of the landmark file
};
// Runs the landmark program, or reads the landmark file it names
// (runLandmarkProgram, which throws), and keeps the landmarks ticked for AOIs,
// in their fixed order.
OpenFaceAois openFaceAois(const LandmarkSettings& settings);

// The AOIs of one drawing, for the files of other programs: the target points
// with their names and the radii they were drawn at.
struct AoiSet {
    std::vector<Point> points;
    std::vector<std::string> names;  // empty, or the name of point k at k - 1
    std::vector<AoiRadius> radii;
    std::optional<double> viewingDistanceCm;  // none when the radius was given in pixels
    std::string display;    // the display geometry in words; empty when none is set
    PointMapping toScreen;  // image to screen pixels for ".ias"; empty: image pixels
};

// The AOIs of points drawn with `settings`: the viewing distance of its degree
// scale and, with the display settings set, that scale in words and the
// mapping of image pixels to the screen, so that ".ias" holds screen pixels.
AoiSet aoiSet(std::vector<Point> points, std::vector<std::string> names,
              const AoiDrawingSettings& settings);

// Writes one polygon per AOI and radius (radius after radius, each in AOI
// order) into `file`, in the format its ending asks for (lrvt/aoi_files.h),
// with arcs within `tolerancePx` of the circle. Returns the number of polygons
// written. Throws AoiPolygonError for an unknown ending or a tolerance it
// refuses (nothing is written then), FileError or TableError when the file
// cannot be written.
std::size_t writeAoiPolygons(const std::filesystem::path& file, const AoiSet& aois,
                             double tolerancePx = kArcTolerance);

}  // namespace tivara
