#pragma once
// Face target points and the face ellipse from the landmark program.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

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
    Point forehead;               // whole numbers
};

// Runs `openFace` with the arguments "-f" and `image` in the working directory,
// waits, and reads ./processed/<base name>.csv. Returns nullopt when the program
// cannot be started; throws LandmarkError when it ran but left no usable file.
std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace);

// The reflection of `point` through `fixedPoint`.
Point mirrorPointByPoint(Point point, Point fixedPoint);

}  // namespace tivara
