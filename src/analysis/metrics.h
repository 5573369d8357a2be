#pragma once
// Sample-based AOI metrics of a recording (docs/metrics.md): per group, AOI
// and radius the samples, share, dwell time, time to first entry, first
// visit, visits; and the transitions between AOIs. No fixation detection:
// every valid sample counts as it is.

#include <filesystem>
#include <string>

#include "analysis/hits.h"

namespace tivara {

struct MetricsRequest {
    HitsRequest hits;
    std::string timeColumn;
    double toMs = 1.0;      // milliseconds per unit of the time column
    double maxGapMs = 100;  // a longer step between two samples of a group is a gap
};

struct MetricsResult {
    HitsSummary summary;
    std::filesystem::path metrics, transitions;  // the files written
};

// Writes <folder>/metrics.csv and <folder>/transitions.csv (comma-separated,
// decimal point, times in ms). Reads the gaze file once, row by row, keeping
// only per-group state. A row whose time is missing or no number is left out
// (a warning counts them). Throws AnalysisError, TableError; a file that is
// not complete does not appear.
MetricsResult writeMetrics(const MetricsRequest& request, const std::filesystem::path& folder);

}  // namespace tivara
