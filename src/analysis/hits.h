#pragma once
// Which AOI each sample of a recording falls in, without a known target: the
// hit table (every input row and column, plus the AOI per radius) and the
// rows read one by one for the metrics. Several stimuli, each with its own
// target points, in one file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/gaze_samples.h"
#include "common/point.h"
#include "common/table.h"
#include "geometry/landmarks.h"

namespace tivara {

// The AOI rule for one sample in image pixels: the AOI inLRVT finds at
// `radiusPx` (0: none) and whether the face ellipse holds the sample. A
// position with a NaN is in neither.
struct AoiHit {
    std::int32_t aoi = 0;
    bool inEllipse = false;
};
AoiHit aoiHit(std::span<const Point> targets, Point p, double radiusPx, const FaceEllipse& ellipse);

// The AOIs of one stimulus and how its positions reach image pixels.
struct StimulusAois {
    std::string stimulus;                // as the stimulus column holds it; empty for all rows
    std::vector<Point> targets;          // AOI k is targets[k - 1]
    std::vector<std::string> names;      // empty, or one per target (empty text: unnamed)
    std::optional<FaceEllipse> ellipse;  // none: no face ellipse
    std::vector<double> radiiPx;  // one per radius of the request (the image's width may set it)
    CoordinateMap toImage;        // for positions that are not image pixels
    std::optional<ImageExtent> image;  // for "outside the image"

    // The AOI's name, or empty text.
    std::string_view name(std::int32_t aoi) const;
};

// What hits and metrics read and against what.
struct HitsRequest {
    std::filesystem::path gaze;
    TableFormat table;
    std::string xColumn, yColumn;
    GazeFormat format;
    std::vector<double> radiiDegrees;  // as the column names and rows give them
    // Columns whose values make a group; the last one names the stimulus when
    // `stimuli` is used.
    std::vector<std::string> by;
    // One stimulus for every row (`stimulus` empty), or one per name of the
    // last `by` column.
    std::vector<StimulusAois> stimuli;
    bool perStimulus = false;
    std::string mapName;  // the stimulus map's file name, for the unknown-stimulus warning
};

// A row as the walk hands it on.
struct HitRow {
    const TableRow& row;
    StreamedSample sample;
    std::size_t group = 0;               // index into the groups, in order of first row
    const StimulusAois* aois = nullptr;  // none: an unknown stimulus
    std::span<const AoiHit> hits;        // one per radius; empty unless the sample is valid
                                         // and its stimulus known
};

// Counts and warnings of a walk.
struct HitsSummary {
    SampleCounts counts;
    std::string countsLine;  // countsText, when a gaze format is set
    std::vector<std::string> warnings;
    // The values of the `by` columns of each group, in order of first row.
    std::vector<std::vector<std::string>> groups;
};

// Reads the gaze file row by row and hands each to `onRow` after `onHeader`
// (the header row). Throws AnalysisError with a one-line reason for a
// missing column or an unreadable position; TableError for a file that
// cannot be read.
HitsSummary walkHits(const HitsRequest& request, const TableRowSink& onHeader,
                     const std::function<void(const HitRow&)>& onRow);

// The index of the column `name` in a header row; throws AnalysisError
// naming `what` (the setting or option) and the columns there are.
std::size_t requireGazeColumn(std::span<const std::string_view> header, const std::string& name,
                              std::string_view what);

// "2.0deg" for 2 degrees: the suffix of the hit table's columns.
std::string radiusSuffix(double degrees);

// Writes the hit table to `file` (the gaze file's delimiter): the header and
// every row as read, then per radius AOI_<r>deg (the AOI number, 0 for none,
// empty for a sample that is not valid or whose stimulus has no AOIs) and
// AOIName_<r>deg, then inEllipse (1, 0, or empty as AOI). Nothing appears
// under `file` when it fails.
HitsSummary writeHits(const HitsRequest& request, const std::filesystem::path& file);

}  // namespace tivara
