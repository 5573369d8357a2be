#pragma once
// Face target points and the face ellipse from the landmark program.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/point.h"

namespace tivara {

// The landmark program ran but its file is missing, stale or lacks a column;
// the message names the file or the column.
class LandmarkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Axis-parallel face ellipse: whole-number centre, semi-axes in pixels.
struct FaceEllipse {
    Point center;       // whole numbers (truncated toward zero)
    double radX = 0.0;  // horizontal semi-axis
    double radY = 0.0;  // vertical semi-axis
};

struct Landmarks {
    std::array<Point, 4> points;  // left eye, right eye, nose, mouth
    FaceEllipse ellipse;
    Point forehead;  // whole numbers
    // What a researcher should know, one line each: several faces in the file
    // (the first is used), a face of low confidence.
    std::vector<std::string> warnings;
};

// The default of landmarkTimeout: seconds the landmark program may run.
inline constexpr double kDefaultLandmarkTimeout = 120.0;

// Runs `openFace` with the arguments "-f" and `image` in the working directory,
// waits at most `timeoutSeconds`, and reads ./processed/<base name>.csv; the
// program's standard error goes on to this program's. Returns nullopt when the
// program cannot be started. Throws LandmarkError when it runs longer (it is
// killed), exits with a non-zero status or a signal (the message ends with its
// last line on standard error), or leaves no usable file: missing, stale,
// lacking a column, or with landmarks whose target points or face ellipse are
// not finite.
std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace,
                                        double timeoutSeconds = kDefaultLandmarkTimeout);

// The reflection of `point` through `fixedPoint`.
Point mirrorPointByPoint(Point point, Point fixedPoint);

}  // namespace tivara
