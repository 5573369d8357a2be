#pragma once
// The face geometry of a landmark file: target points, face ellipse and
// forehead point from the 68 landmarks of its first face.

#include <string>

#include "common/table.h"
#include "geometry/landmarks.h"

namespace tivara {

// Reads the first data row of a landmark table; `file` names it in messages
// and warnings. Throws LandmarkError for a table without a face, a missing
// column, a value that is no number, or results that are not finite.
Landmarks landmarksFromTable(const Table& table, const std::string& file);

}  // namespace tivara
