#pragma once
// The classification analysis from the settings store, for the window and
// the command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "config/settings.h"
#include "geometry/landmarks.h"

namespace tivara {

// The face ellipse from the landmark program run on the program's image, or
// from the landmark file it names. An empty program path counts as one that
// cannot be started (LandmarkProgramNotStarted); an empty image throws
// LandmarkError unless a landmark file is named. The
// landmark file's warnings (several faces, low confidence) are added to
// `warnings` when given; the image and the landmark file go into
// `provenance` when given.
LandmarkProvider faceEllipseOF(LandmarkProgram program,
                               std::vector<std::string>* warnings = nullptr,
                               Provenance* provenance = nullptr);

// The analysis with the settings of `store` (readAnalysisSettings, read when
// it starts, with the image's size `image` as it takes it) into the store's
// output folder.
AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const ConfigStore& store, const LandmarkProvider& landmarks,
                                 bool alwaysNewFolder = false,
                                 std::optional<ImageExtent> image = std::nullopt);

// The same for a gaze data file read row by row (analyzeGazeRows), as the
// settings' delimiter, decimal mark and comments say.
AnalysisResult analyzeGazeFile(const std::filesystem::path& gaze, const TargetPoints& targetPoints,
                               const ConfigStore& store, const LandmarkProvider& landmarks,
                               bool alwaysNewFolder, bool checkBeforeLandmarks);

}  // namespace tivara
