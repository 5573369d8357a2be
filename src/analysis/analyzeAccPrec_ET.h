#pragma once
// Classification of a gaze data file against target points: the classified
// table and the shares of correctly, falsely and not classified samples.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/gaze_samples.h"
#include "common/table.h"
#include "config/targetpoints.h"
#include "geometry/landmarks.h"

namespace tivara {

// The analysis ended without a result; the message is one line for the status
// bar or standard error. Nothing was written.
class AnalysisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Fractions of all samples; they add up to 1.
struct ClassificationShares {
    double correct = 0.0;
    double falselyClassified = 0.0;
    double notClassified = 0.0;
};

struct AnalysisResult {
    // None when the gaze table has no samples (or, with a gaze format set, no
    // valid ones); `note` then says so.
    std::optional<ClassificationShares> shares;
    std::filesystem::path classifiedTable;  // the file written
    std::size_t samples = 0;
    // Valid, invalid, missing samples and those outside the image; `countsLine`
    // says them in one line (countsText) when a gaze format is set, else it is
    // empty.
    SampleCounts counts;
    std::string countsLine;
    std::string note;
    // What the researcher should know before the shares, one line each: an x
    // or y column without a single number, positions that look normalized or
    // lie mostly outside the image, an origin column that counts from 0.
    std::vector<std::string> warnings;
};

// What the analysis reads of the settings, as values.
struct AnalysisSettings {
    std::string xColumn, yColumn, originColumn;  // columns of the gaze table
    double radiusAnalyze = 0.0;                  // AOI radius, degrees, above 0 and below 90
    double distance = 0.0;                       // viewing distance, mm, above 0
    std::optional<double> pxPerMm;  // the display settings' image pixels per mm; none: fitted
    // How the samples are read. With `format.set`, only valid samples make the
    // shares, and the classified table gains the column `valid` (1 or 0) last;
    // a sample left out has foundAOI, inEllipse, CC, FC and notC 0, and
    // positions that were not image pixels are written as the image pixels
    // they map to.
    GazeFormat format;
    CoordinateMap toImage;             // for screen and normalized coordinates
    std::optional<ImageExtent> image;    // for "outside the image"
};

// Yields the face ellipse, or throws: LandmarkProgramNotStarted when the
// landmark program could not be started (the analysis ends with its message),
// anything else when the lookup failed (its message is kept).
using LandmarkProvider = std::function<FaceEllipse()>;

// Classifies every row of `gazeTable` (the columns the settings name) against
// the first two values of every target point, at the settings' radius and
// viewing distance, and writes
// <outputDir>/<time stamp>/Classification/classified_radius<r>.csv.
//
// Columns, coordinates and target points are checked before `landmarks` is
// called; every failure throws AnalysisError and leaves nothing on disk.
// `alwaysNewFolder` as for makeTimeStampedFolder: the GUI shares a second's
// folder, the command line always makes a new one.
AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const AnalysisSettings& settings,
                                 const std::filesystem::path& outputDir,
                                 const LandmarkProvider& landmarks, bool alwaysNewFolder = false);

// Hands the header and then every row of a gaze data file to the sinks, as
// readTableRows does; analyzeGazeRows may call it twice.
using GazeRowReader =
    std::function<void(const TableRowSink& onHeader, const TableRowSink& onRow)>;

// analyzeGazePoints over a gaze data file read row by row, so that memory
// stays flat however long it is: the same classified table, shares, warnings
// and failures, with `source` (the file's name) in messages. The rows are read
// once; a second time when a column written as read turns out wider than its
// first row showed (whole numbers, then one with a point; numbers, then text),
// and, with `checkBeforeLandmarks`, every row is checked before `landmarks` is
// called, since the landmark program takes long. A row found bad after the
// table was begun leaves nothing on disk either. The reader's own errors
// (TableError) pass through.
AnalysisResult analyzeGazeRows(const GazeRowReader& rows, std::string_view source,
                               const TargetPoints& targetPoints, const AnalysisSettings& settings,
                               const std::filesystem::path& outputDir,
                               const LandmarkProvider& landmarks, bool alwaysNewFolder,
                               bool checkBeforeLandmarks);

// The warning for an origin column whose whole numbers run from 0 to
// targetCount - 1 (target points count from 1), or empty text.
std::string originFromZeroWarning(const Column& origin, std::size_t targetCount);

// "classified_radius2.0.csv" for a radius of 2 degrees.
std::string classifiedTableName(double radiusAnalyze);

// A share as the chart and the command line show it: fraction × 100 as a
// double, rounded to one decimal from its exact binary value with exact halves
// to the even digit, and "%": 0.9 → "90.0%", 0.0125 → "1.2%", 0.0135 → "1.4%".
std::string shareLabel(double fraction);

// The three shares in words, as tivara-cli analyze prints them and the
// window's status bar shows them: "correct 50.0%", "false 30.0%" and
// "not classified 20.0%", joined by `separator`.
std::string sharesText(const ClassificationShares& shares, std::string_view separator);

}  // namespace tivara
