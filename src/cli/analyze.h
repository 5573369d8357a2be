#pragma once
// The classification analysis of a gaze data file and a target point file as
// tivara-cli runs it: for analyze, and for figure --chart, which draws it.

#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "common/table.h"
#include "config/settings.h"
#include "geometry/landmarks.h"

namespace CLI {
class App;
}

namespace tivara::cli {

// Where the face ellipse of the classified table comes from: the four numbers
// CX, CY, RX, RY when given, none (every inEllipse 0), else the landmark
// program of the settings.
struct EllipseChoice {
    std::vector<double> given;
    bool none = false;
};

// The ellipse of --ellipse, none when not given; throws CommandFailed for a
// number that is not finite.
std::optional<FaceEllipse> givenEllipse(const EllipseChoice& ellipse);
// --ellipse CX,CY,RX,RY and --no-ellipse, which exclude each other.
void addEllipseOptions(CLI::App& command, EllipseChoice& choice);
// Added to a failed landmark lookup's message.
extern const char* const kEllipseHint;

// A gaze data file read with the configured delimiter and decimal mark (readGazeTable).
Table readGazeFile(const ConfigStore& store, const std::filesystem::path& gaze);

// Classifies the samples of `gaze` against the target point file and writes
// the classified table in a new time-stamped folder under the store's output
// folder. Throws with a one-line reason; a failed landmark lookup says how to
// do without it.
AnalysisResult analyzeGazeTable(ConfigStore& store, const Table& gaze,
                                const std::filesystem::path& targets, const EllipseChoice& ellipse);

// The counts of the samples and the warnings on standard error, then the
// three shares and the classified table's path on standard output, one line
// each; for a table without (valid) samples the note goes to standard error
// instead of the shares.
void printAnalysis(const AnalysisResult& result);

}  // namespace tivara::cli
