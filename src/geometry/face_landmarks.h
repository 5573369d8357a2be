#pragma once
// The face geometry of a landmark file: target points, face ellipse and
// forehead point from the 68 landmarks of its first face.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/table.h"
#include "geometry/landmarks.h"

namespace tivara {

// Reads the first data row of a landmark table; `file` names it in messages
// and warnings. Throws LandmarkError for a table without a face, a missing
// column, a value that is no number, or results that are not finite.
Landmarks landmarksFromTable(const Table& table, const std::string& file);

// The columns of a landmark table that the face geometry reads: "x_0", "y_0",
// ..., "y_33" (no "x_33"), ...
const std::vector<std::string>& faceGeometryColumns();

// The face geometry from one face's landmarks: `value` gives the value of a
// column of faceGeometryColumns (it throws LandmarkError for one it cannot
// give). Throws LandmarkError naming `file` for results that are not finite.
// No warnings.
Landmarks faceGeometry(const std::function<double(std::string_view)>& value,
                       const std::string& file);

}  // namespace tivara
