/*
 * Computes per-region gaze metrics and region-to-region transition counts from the hit walk and
 * writes them as metrics.csv and transitions.csv. writeMetrics runs walkHits, takes each row's
 * time from the time column, and feeds timed rows to an Accumulator, which keeps a GroupState per
 * group with a RadiusState per radius. A sample's duration is known only when the next sample of
 * its group arrives, so each sample stays pending until then, or until finish at the end. After
 * the walk, every started group's regions are written to both tables, which are committed together
 * at the end.
 */
#include "analysis/metrics.h"

#include <cmath>
#include <optional>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "common/text.h"

namespace tivara {

namespace {

// Per region and radius: samples counts the valid samples there; dwell sums their durations;
// firstEntry is the time from the group's first timed row to the first sample there; firstVisit
// sums durations while firstVisitOpen, that is until the first visit ends.
struct RegionStats {
    std::size_t samples = 0;
    double dwell = 0.0;
    std::optional<double> firstEntry;
    double firstVisit = 0.0;
    bool firstVisitOpen = false;
    std::size_t visits = 0;
};

// Regions of a stimulus with n AOIs: 0 ... n-1 the AOIs, n "rest of face", n+1 "elsewhere".
struct RadiusState {
    std::vector<RegionStats> regions;
    std::vector<std::size_t> transitions;  // from × to
    int visit = -1;                        // the region of the visit going on
    int pending = -1;    // the region of the sample whose duration is not yet known
    int lastValid = -1;  // the region of the group's last valid sample
};

struct GroupState {
    // first is the time of the group's first timed row with a known stimulus; valid counts its
    // valid samples and is the denominator of share.
    const StimulusAois* aois = nullptr;
    bool started = false;
    double first = 0.0;           // ms
    double previous = 0.0;        // the pending sample's time, ms
    double intervalBefore = 0.0;  // the step that led to the pending sample; 0 after a gap
    bool pending = false;
    std::size_t valid = 0;
    std::vector<RadiusState> radii;
};

class Accumulator {
  public:
    Accumulator(std::size_t radii, double maxGapMs) : radii_(radii), maxGap_(maxGapMs) {}

    void add(const HitRow& row, double ms) {
        // Rows of an unknown stimulus are dropped whole: they start no group and take no part in
        // durations or visits.
        if (row.aois == nullptr) return;
        if (row.group >= groups_.size()) groups_.resize(row.group + 1);
        GroupState& g = groups_[row.group];
        if (!g.started) start(g, row.aois, ms);
        if (g.pending) {
            // The pending sample lasts until this one unless the step is negative, above maxGap or
            // NaN; then it gets the step before it (0 when that one followed a gap too), and every
            // open visit ends. With maxGap 50, times 0, 10, 200 give the first sample 10 ms, the
            // second 10 ms (its step before), and the third, if last, 0 ms.
            const double step = ms - g.previous;
            const bool gap = !(step >= 0.0 && step <= maxGap_);
            // Settling before endVisit lets the pending sample's duration still count toward a
            // first visit that the gap then closes.
            settle(g, gap ? g.intervalBefore : step);
            g.intervalBefore = gap ? 0.0 : step;
            if (gap) {
                for (RadiusState& r : g.radii) endVisit(r);
            }
        }
        const bool valid = row.sample.state == SampleState::Valid;
        if (valid) ++g.valid;
        const int n = static_cast<int>(row.aois->targets.size());
        for (std::size_t k = 0; k < g.radii.size(); ++k) {
            RadiusState& r = g.radii[k];
            int region = -1;
            if (!row.hits.empty()) {
                const AoiHit& hit = row.hits[k];
                // hits is empty for a sample that is not valid, giving region -1; otherwise AOI k
                // maps to region k - 1, no AOI but inside the ellipse to n, and the rest to n + 1.
                region = hit.aoi > 0 ? hit.aoi - 1 : hit.inEllipse ? n : n + 1;
            }
            r.pending = region;
            // Any change of region ends the current visit, so an invalid sample (region -1) splits
            // a visit in two; entering a region counts a visit, and the first entry also opens its
            // first visit.
            if (region != r.visit) {
                endVisit(r);
                if (region >= 0) {
                    RegionStats& s = r.regions[static_cast<std::size_t>(region)];
                    ++s.visits;
                    if (!s.firstEntry) {
                        s.firstEntry = ms - g.first;
                        s.firstVisitOpen = true;
                    }
                    r.visit = region;
                }
            }
            if (region >= 0) {
                ++r.regions[static_cast<std::size_t>(region)].samples;
                // Transitions link consecutive valid samples in different regions; lastValid
                // outlasts invalid samples and gaps, so A, invalid, B still counts A to B.
                if (r.lastValid >= 0 && r.lastValid != region) {
                    ++r.transitions[static_cast<std::size_t>(r.lastValid) * r.regions.size() +
                                    static_cast<std::size_t>(region)];
                }
                r.lastValid = region;
            }
        }
        g.previous = ms;
        g.pending = true;
    }

    // The last sample of each group lasts as long as the step before it.
    void finish() {
        for (GroupState& g : groups_) {
            // A group whose last sample followed a gap gets 0 ms for it.
            if (g.pending) settle(g, g.intervalBefore);
            g.pending = false;
        }
    }

    const std::vector<GroupState>& groups() const { return groups_; }

  private:
    void start(GroupState& g, const StimulusAois* aois, double ms) {
        g.started = true;
        g.aois = aois;
        g.first = ms;
        // Two regions follow the AOIs, rest of face and elsewhere; transitions is a regions ×
        // regions matrix stored by rows, the from region first.
        const std::size_t regions = aois->targets.size() + 2;
        g.radii.resize(radii_);
        for (RadiusState& r : g.radii) {
            r.regions.resize(regions);
            r.transitions.resize(regions * regions);
        }
    }

    static void settle(GroupState& g, double duration) {
        for (RadiusState& r : g.radii) {
            // A pending region of -1 (a sample that is not valid) adds no dwell.
            if (r.pending < 0) continue;
            RegionStats& s = r.regions[static_cast<std::size_t>(r.pending)];
            s.dwell += duration;
            if (s.firstVisitOpen) s.firstVisit += duration;
        }
    }

    static void endVisit(RadiusState& r) {
        if (r.visit >= 0) r.regions[static_cast<std::size_t>(r.visit)].firstVisitOpen = false;
        r.visit = -1;
    }

    std::size_t radii_;
    double maxGap_;
    std::vector<GroupState> groups_;
};

// Milliseconds to a thousandth, so that sums of decimal steps read as written.
double roundedMs(double ms) {
    // For example, 0.1 + 0.2 gives 0.30000000000000004, which is written as 0.3.
    return std::round(ms * 1000.0) / 1000.0;
}

// The AOI number (empty for the two regions without one) and name of a region.
void writeRegion(TableWriter& out, const StimulusAois& aois, std::size_t region) {
    const std::size_t n = aois.targets.size();
    if (region < n) {
        out.integer(static_cast<std::int64_t>(region + 1));
        out.text(aois.name(static_cast<std::int32_t>(region + 1)));
    } else {
        out.missing();
        out.text(region == n ? "rest of face" : "elsewhere");
    }
}

bool regionWritten(const StimulusAois& aois, std::size_t region) {
    // The rest-of-face region is written only for a stimulus with a face ellipse; AOI and
    // elsewhere regions always are.
    return region != aois.targets.size() || aois.ellipse.has_value();
}

void writeGroupFields(TableWriter& out, const std::vector<std::string>& values, double radius) {
    for (const std::string& v : values) out.text(v);
    out.number(radius);
}

}  // namespace

MetricsResult writeMetrics(const MetricsRequest& request, const std::filesystem::path& folder) {
    const HitsRequest& hits = request.hits;
    std::size_t timeIndex = 0;
    Accumulator accumulator(hits.radiiDegrees.size(), request.maxGapMs);
    std::size_t untimed = 0;
    std::size_t firstUntimedLine = 0;

    MetricsResult result;
    result.summary = walkHits(
        hits,
        [&](const TableRow& header) {
            // Resolved once in the header so each row reads its time by index.
            timeIndex = requireGazeColumn(header.fields, request.timeColumn, "--time");
        },
        [&](const HitRow& row) {
            const std::string_view field = trim(row.row.fields[timeIndex]);
            const std::optional<double> t = parseNumberField(field, hits.format.decimal);
            // A time that parseNumberField does not read, or that is not finite, leaves the row
            // out of the metrics only; walkHits has already read and counted its sample. The first
            // such line is kept for the warning.
            if (!t || !std::isfinite(*t)) {
                if (untimed++ == 0) firstUntimedLine = row.row.line;
                return;
            }
            // toMs scales the file's time unit to milliseconds, the unit maxGapMs and every output
            // duration use.
            accumulator.add(row, *t * request.toMs);
        });
    accumulator.finish();
    if (untimed > 0) {
        result.summary.warnings.push_back(
            std::to_string(untimed) + (untimed == 1 ? " row has" : " rows have") +
            " no time in the column " + inQuotes(request.timeColumn) + " (the first on line " +
            std::to_string(firstUntimedLine) + "): left out of the metrics");
    }

    // Both tables start with the by columns and the radius, so each row names its group and
    // radius.
    std::vector<std::string> groupHeader = hits.by;
    groupHeader.emplace_back("radius");

    result.metrics = folder / "metrics.csv";
    TableWriter metrics(result.metrics);
    std::vector<std::string> names = groupHeader;
    for (const char* name : {"aoi", "aoiName", "samples", "validSamples", "share", "dwellMs",
                             "firstEntryMs", "firstVisitMs", "visits", "meanVisitMs"})
        names.emplace_back(name);
    metrics.header(names);

    result.transitions = folder / "transitions.csv";
    TableWriter transitions(result.transitions);
    names = groupHeader;
    for (const char* name : {"from", "fromName", "to", "toName", "count"}) names.emplace_back(name);
    transitions.header(names);

    const auto& groups = accumulator.groups();
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const GroupState& g = groups[gi];
        // groups_ is indexed by walk group, so entries for groups with only unknown-stimulus or
        // untimed rows can exist without having started and are skipped; gi also indexes
        // summary.groups for the group values.
        if (!g.started) continue;
        const std::vector<std::string>& values = result.summary.groups[gi];
        for (std::size_t k = 0; k < g.radii.size(); ++k) {
            const RadiusState& r = g.radii[k];
            const std::size_t regions = r.regions.size();
            for (std::size_t region = 0; region < regions; ++region) {
                if (!regionWritten(*g.aois, region)) continue;
                const RegionStats& s = r.regions[region];
                writeGroupFields(metrics, values, hits.radiiDegrees[k]);
                writeRegion(metrics, *g.aois, region);
                metrics.integer(static_cast<std::int64_t>(s.samples));
                metrics.integer(static_cast<std::int64_t>(g.valid));
                // share is the region's samples over the group's valid samples, empty when the
                // group has none.
                if (g.valid > 0)
                    metrics.number(static_cast<double>(s.samples) / static_cast<double>(g.valid));
                else
                    metrics.missing();
                metrics.number(roundedMs(s.dwell));
                // A region never entered has no first entry or first visit, written as empty
                // fields rather than 0.
                if (s.firstEntry) {
                    metrics.number(roundedMs(*s.firstEntry));
                    metrics.number(roundedMs(s.firstVisit));
                } else {
                    metrics.missing();
                    metrics.missing();
                }
                metrics.integer(static_cast<std::int64_t>(s.visits));
                // meanVisitMs divides the whole dwell, not only the first visit, by the visit
                // count.
                if (s.visits > 0)
                    metrics.number(roundedMs(s.dwell / static_cast<double>(s.visits)));
                else
                    metrics.missing();
                metrics.endRow();

                // Transitions from this region go to the other table, non-zero counts only; a
                // skipped rest-of-face region writes no transitions from it.
                for (std::size_t to = 0; to < regions; ++to) {
                    const std::size_t count = r.transitions[region * regions + to];
                    if (count == 0) continue;
                    writeGroupFields(transitions, values, hits.radiiDegrees[k]);
                    writeRegion(transitions, *g.aois, region);
                    writeRegion(transitions, *g.aois, to);
                    transitions.integer(static_cast<std::int64_t>(count));
                    transitions.endRow();
                }
            }
        }
    }
    // Both tables are committed only here, after every row; an exception earlier reaches neither
    // commit.
    metrics.commit();
    transitions.commit();
    return result;
}

}  // namespace tivara
