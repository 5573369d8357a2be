/*
 * Classifies each gaze sample against the AOIs of its stimulus and writes the hit table. walkHits
 * drives the pass. readTableRows hands the header to a sink that resolves the columns and builds a
 * SampleStream and a Groups. It then hands each row to a sink that finds the row's group and
 * stimulus, reads the sample through the stream and, for a valid sample of a known stimulus, runs
 * aoiHit once per radius. Callers such as writeHits receive the rows through onHeader and onRow,
 * and the counts, warnings and group values come back in a HitsSummary once the file is done.
 */
#include "analysis/hits.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "analysis/analyzeAccPrec_ET.h"
#include "common/numfmt.h"
#include "common/text.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

AoiHit aoiHit(std::span<const Point> targets, Point p, double radiusPx,
              const FaceEllipse& ellipse) {
    // A missing sample (NaN in either coordinate) yields the default hit, AOI 0 and outside the
    // ellipse, without calling inLRVT or inEllipse.
    if (std::isnan(p.x) || std::isnan(p.y)) return {};
    return {inLRVT(targets, p, radiusPx), inEllipse(ellipse.center, ellipse.radX, ellipse.radY, p)};
}

std::string_view StimulusAois::name(std::int32_t aoi) const {
    // AOI numbers are 1-based, so AOI k reads names[k - 1]; 0, negative numbers and numbers past
    // the end of names (every number when names is empty) give empty text.
    if (aoi < 1 || static_cast<std::size_t>(aoi) > names.size()) return {};
    return names[static_cast<std::size_t>(aoi) - 1];
}

std::string radiusSuffix(double degrees) {
    return shortestDouble(degrees) + "deg";
}

namespace {

std::optional<std::size_t> columnIndex(std::span<const std::string_view> header, std::string_view name) {
    // Both the wanted name and each header field are trimmed before comparing, so " X" matches
    // "X"; with duplicate names the first column wins.
    const std::string_view wanted = trim(name);
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (trim(header[i]) == wanted) return i;
    }
    return std::nullopt;
}

}  // namespace

std::size_t requireGazeColumn(std::span<const std::string_view> header, const std::string& name,
                              std::string_view what) {
    // An empty setting is refused before the search, since an empty name would otherwise match any
    // blank header field.
    if (name.empty()) throw AnalysisError("no gaze data column is set for " + std::string(what));
    if (const auto i = columnIndex(header, name)) return *i;
    std::string names;
    // Each header field is quoted and comma-separated for the message; a header with no fields
    // reads "none".
    for (const std::string_view c : header) names += (names.empty() ? "" : ", ") + inQuotes(c);
    throw AnalysisError("the gaze data has no column " + inQuotes(name) + " (" + std::string(what) +
                        "); its columns are " + (names.empty() ? std::string("none") : names));
}

namespace {

// Groups and their stimuli, found as rows come.
class Groups {
  public:
    Groups(const HitsRequest& request, std::vector<std::size_t> byColumns)
        : request_(request), by_(std::move(byColumns)) {}

    struct Found {
        std::size_t index;
        const StimulusAois* aois;
    };

    Found find(const TableRow& row) {
        // The key joins the raw by fields, each followed by the unit separator 0x1F, so ("a","bc")
        // and ("ab","c") differ, and no by columns give the empty key and so a single group.
        // Fields are not trimmed here, so values differing only in blanks form separate groups.
        key_.clear();
        for (const std::size_t c : by_) {
            key_ += row.fields[c];
            key_ += '\x1f';
        }
        if (const auto it = known_.find(key_); it != known_.end()) return it->second;
        std::vector<std::string> values;
        for (const std::size_t c : by_) values.emplace_back(row.fields[c]);
        // A new group takes the next index, which is its position in groups, and its stimulus is
        // looked up once here and cached with it in known_.
        const Found found{groups.size(), stimulusOf(values)};
        groups.push_back(std::move(values));
        known_.emplace(key_, found);
        return found;
    }

    // Samples whose stimulus the map lacks, per stimulus in order of first row.
    std::vector<std::pair<std::string, std::size_t>> unknown;
    std::vector<std::vector<std::string>> groups;

    void countUnknown(const Found& found) {
        if (found.aois != nullptr) return;
        // Only groups whose stimulus is unknown are counted; the last by value is the stimulus
        // name, so groups sharing it but differing in other by columns add to one entry, and the
        // linear search keeps entries in order of first appearance.
        const std::string& name = groups[found.index].back();
        for (auto& [stimulus, count] : unknown) {
            if (stimulus == name) {
                ++count;
                return;
            }
        }
        unknown.emplace_back(name, 1);
    }

  private:
    const StimulusAois* stimulusOf(const std::vector<std::string>& values) const {
        // Without a stimulus map every group uses the first stimulus; with one, the trimmed last
        // by value is matched against each trimmed stimulus name, the first match wins, and no
        // match gives nullptr. walkHits refuses perStimulus with no by columns, so values.back()
        // exists here.
        if (!request_.perStimulus) return &request_.stimuli.front();
        const std::string_view name = trim(values.back());
        for (const StimulusAois& s : request_.stimuli) {
            if (trim(s.stimulus) == name) return &s;
        }
        return nullptr;
    }

    const HitsRequest& request_;
    std::vector<std::size_t> by_;
    std::string key_;
    std::unordered_map<std::string, Found> known_;
};

}  // namespace

HitsSummary walkHits(const HitsRequest& request, const TableRowSink& onHeader,
                     const std::function<void(const HitRow&)>& onRow) {
    // These checks throw logic_error rather than AnalysisError: they guard the request the caller
    // built, not the gaze file.
    if (request.stimuli.empty()) throw std::logic_error("walkHits needs target points");
    for (const StimulusAois& s : request.stimuli) {
        if (s.radiiPx.size() != request.radiiDegrees.size())
            throw std::logic_error("walkHits needs each radius in pixels");
    }
    if (request.perStimulus && request.by.empty())
        throw std::logic_error("a stimulus map needs a by column");
    const std::string source = pathText(request.gaze.filename());
    std::optional<SampleStream> stream;
    std::optional<Groups> groups;
    // One buffer of hits, one per radius, is reused by every row: the span a HitRow carries points
    // into it and holds only until the next row overwrites it.
    std::vector<AoiHit> hits(request.radiiDegrees.size());
    const CoordinateMap identity = [](Point p) { return p; };

    // This sink sets up stream and groups, which the row sink and the summary below dereference,
    // so they rely on readTableRows calling it before any row. x and y are checked here to raise
    // AnalysisError with the column list.
    const TableRowSink header = [&](const TableRow& row) {
        requireGazeColumn(row.fields, request.xColumn, "xColumn");
        requireGazeColumn(row.fields, request.yColumn, "yColumn");
        std::vector<std::size_t> by;
        for (const std::string& name : request.by)
            by.push_back(requireGazeColumn(row.fields, name, "--by"));
        try {
            stream.emplace(row.fields, request.xColumn, request.yColumn, request.format, source);
        } catch (const GazeDataError& e) {
            throw AnalysisError(e.what());
        }
        groups.emplace(request, std::move(by));
        onHeader(row);
    };
    const TableRowSink each = [&](const TableRow& row) {
        const Groups::Found group = groups->find(row);
        const StimulusAois* aois = group.aois;
        StreamedSample sample;
        try {
            // A row of an unknown stimulus is still read, and so counted, with the first
            // stimulus's map (identity when it has none) and no image size, so it is never counted
            // outside the image.
            sample = aois ? stream->read(row, aois->toImage, aois->image)
                          : stream->read(row,
                                         request.stimuli.front().toImage
                                             ? request.stimuli.front().toImage
                                             : identity,
                                         std::nullopt);
        } catch (const GazeDataError& e) {
            throw AnalysisError(e.what());
        }
        std::span<const AoiHit> found;
        // Only a valid sample gets hits and adds to the unknown-stimulus count; invalid and
        // missing ones pass on with an empty span.
        if (sample.state == SampleState::Valid) {
            groups->countUnknown(group);
            if (aois != nullptr) {
                // A stimulus without a face ellipse is tested against a default-constructed
                // FaceEllipse.
                const FaceEllipse ellipse = aois->ellipse.value_or(FaceEllipse{});
                for (std::size_t r = 0; r < hits.size(); ++r) {
                    hits[r] = aoiHit(aois->targets, sample.image, aois->radiiPx[r], ellipse);
                }
                found = hits;
            }
        }
        onRow(HitRow{row, sample, group.index, aois, found});
    };
    readTableRows(request.gaze, request.table, header, each);

    HitsSummary summary;
    GazeSamples samples = stream->finish();
    summary.counts = samples.counts;
    // countsLine stays empty unless a gaze format was set, so output without those settings is
    // unchanged.
    if (request.format.set) summary.countsLine = countsText(samples.counts, request.format);
    summary.warnings = std::move(samples.warnings);
    // Unknown-stimulus warnings follow the sample warnings, one per stimulus name, with the count
    // of its valid samples.
    for (const auto& [stimulus, count] : groups->unknown) {
        summary.warnings.push_back(
            "the stimulus " + inQuotes(stimulus) + " (column " + inQuotes(request.by.back()) +
            ") is not in " + request.mapName + ": its " + std::to_string(count) +
            (count == 1 ? " valid sample has" : " valid samples have") + " no AOI");
    }
    summary.groups = std::move(groups->groups);
    return summary;
}

HitsSummary writeHits(const HitsRequest& request, const std::filesystem::path& file) {
    TableWriter out(file, request.table.delimiter);
    const TableRowSink header = [&](const TableRow& row) {
        // Each output row starts with the input row's text unchanged; the hit columns follow it.
        out.raw(row.text, row.fields.size());
        std::vector<std::string> names;
        for (const double r : request.radiiDegrees) {
            names.push_back("AOI_" + radiusSuffix(r));
            names.push_back("AOIName_" + radiusSuffix(r));
        }
        names.emplace_back("inEllipse");
        out.header(names);
    };
    HitsSummary summary = walkHits(request, header, [&](const HitRow& hit) {
        out.raw(hit.row.text, hit.row.fields.size());
        if (hit.hits.empty()) {
            // The loop runs 2 * R + 1 times for R radii: two empty fields (AOI and name) per
            // radius, plus the empty inEllipse.
            for (std::size_t r = 0; r <= 2 * request.radiiDegrees.size(); ++r) out.missing();
        } else {
            for (const AoiHit& h : hit.hits) {
                out.integer(h.aoi);
                out.text(hit.aois->name(h.aoi));
            }
            // aoiHit computes inEllipse from the ellipse and the position alone, not the radius,
            // so the first hit's value holds for every radius.
            out.integer(hit.hits.front().inEllipse ? 1 : 0);
        }
        out.endRow();
    });
    // commit is reached only after the whole walk finished; an exception from walkHits skips it.
    out.commit();
    return summary;
}

}  // namespace tivara
