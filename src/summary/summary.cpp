/*
 * Turns simulation folders into a summary and writes it as CSV tables. Confusion tallies how often
 * each source target point is found as each found code. summarizeFolders first checks that the
 * folders can be pooled. It then fills the missing participant counts by scanning files in
 * parallel, classifies each folder's fixations, and merges both units into groups keyed by
 * accuracy and precision, with radii kept in ascending order. shareStats, the agreement and rate
 * functions, and the writers only read the finished Summary, so they run after summarizeFolders.
 */
#include "summary/summary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/table.h"
#include "config/targetpoints.h"
#include "common/text.h"
#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

namespace fs = std::filesystem;

// Cells are laid out row by row, one row of kFoundCodes.size() cells per source target, so source
// s starts at (s - 1) × kFoundCodes.size(); zero sources leave no cells.
Confusion::Confusion(int sources)
    : sources_(sources), cells_(static_cast<std::size_t>(sources) * kFoundCodes.size(), 0) {}

// A source outside 1..sources_ counts as 0 instead of indexing past the cells, which lets callers
// loop over any source range.
std::uint64_t Confusion::count(int source, int found) const {
    if (source < 1 || source > sources_) return 0;
    return cells_[static_cast<std::size_t>(source - 1) * kFoundCodes.size() + slot(found)];
}

std::uint64_t Confusion::rowTotal(int source) const {
    std::uint64_t total = 0;
    for (int found : kFoundCodes) total += count(source, found);
    return total;
}

// Rows are contiguous by source, so the cells of a confusion with fewer sources line up with the
// first rows of a larger one. Growing to the larger count before adding keeps this true: merging 3
// sources into 2 first appends a zero third row, then adds cell by cell.
void Confusion::merge(const Confusion& other) {
    if (other.sources_ > sources_) {
        sources_ = other.sources_;
        cells_.resize(static_cast<std::size_t>(sources_) * kFoundCodes.size(), 0);
    }
    for (std::size_t i = 0; i < other.cells_.size(); ++i) cells_[i] += other.cells_[i];
}

// A found code equal to the source is correct, another positive code is false, and 0 or -1 is not
// classified. A source above 4 can never be correct, because found codes stop at 4: source 5 found
// as 2 counts as false.
ClassCounts Confusion::classes() const {
    ClassCounts c;
    for (int source = 1; source <= sources_; ++source) {
        for (int found : kFoundCodes) {
            const std::uint64_t k = count(source, found);
            c.n += k;
            if (found == source) {
                c.correct += k;
            } else if (found > 0) {
                c.falsely += k;
            } else {
                c.notClassified += k;
            }
        }
    }
    return c;
}

std::string_view unitName(Unit unit) {
    return unit == Unit::Samples ? "samples" : "fixations";
}

// Gives the found codes in table order, the AOI codes first and then 0 and -1: 3 sources give {1,
// 2, 3, 0, -1}, and 6 sources give {1, 2, 3, 4, 0, -1}.
std::vector<int> foundCodesFor(int sources) {
    std::vector<int> codes;
    for (int k = 1; k <= std::min(sources, 4); ++k) codes.push_back(k);
    codes.push_back(0);
    codes.push_back(-1);
    return codes;
}

ParticipantCounts countRuns(std::span<const RunResult> runs, std::span<const double> radii,
                            std::span<const double> runRadii) {
    ParticipantCounts counts;
    const int targets = runs.empty() ? 0 : static_cast<int>(runs.front().targets);
    counts.perRadius.assign(radii.size(), Confusion(targets));
    for (std::size_t k = 0; k < radii.size(); ++k) {
        const auto table = static_cast<std::size_t>(
            std::find(runRadii.begin(), runRadii.end(), radii[k]) - runRadii.begin());
        for (const RunResult& run : runs) {
            const std::vector<std::int8_t>& codes = run.aoi.at(table);
            for (std::size_t t = 0; t < run.targets; ++t) {
                for (std::size_t s = 0; s < run.samples; ++s) {
                    const int code = codes[run.at(s, t)];
                    counts.hasRestOfFace = counts.hasRestOfFace || code == 0;
                    counts.perRadius[k].add(static_cast<int>(t) + 1, code);
                }
            }
        }
    }
    // Rows are summed outside the radius loop, so each sample row counts once however many radii
    // there are.
    for (const RunResult& run : runs) counts.rows += run.samples * run.targets;
    return counts;
}

namespace {

// Prints points as "(x,y)" separated by spaces, using the shortest number form.
std::string pointsText(std::span<const Point> points) {
    std::string text;
    for (const Point& p : points) {
        if (!text.empty()) text += ' ';
        text += '(';
        text += shortestNumber(p.x);
        text += ',';
        text += shortestNumber(p.y);
        text += ')';
    }
    return text;
}

// What differs between two folders' target points, for a message.
std::string targetDifference(std::span<const Point> a, std::span<const Point> b) {
    // The first difference wins: the point count, then the first index whose coordinates differ
    // exactly. An empty result means the targets match.
    if (a.size() != b.size()) {
        return std::to_string(a.size()) + " against " + std::to_string(b.size()) +
               " target points";
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) {
            return "target point " + std::to_string(i + 1) + " " + pointsText(a.subspan(i, 1)) +
                   " against " + pointsText(b.subspan(i, 1));
        }
    }
    return {};
}

// Keys of both folders' [display] settings are compared in the order first seen, a key missing
// from one folder reading as "(none)". For example, a key present only in the first folder reports
// its value against "(none)".
std::string displayDifference(const SimulationFolder& a, const SimulationFolder& b) {
    auto lookup = [](const SimulationFolder& f, const std::string& key) -> std::string {
        for (const auto& [k, v] : f.display) {
            if (k == key) return v;
        }
        return "(none)";
    };
    std::vector<std::string> keys;
    for (const auto* f : {&a, &b}) {
        for (const auto& [k, v] : f->display) {
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
    }
    for (const std::string& key : keys) {
        const std::string va = lookup(a, key), vb = lookup(b, key);
        if (va != vb) {
            return "[display] " + key + " " + inQuotes(va) + " against " + inQuotes(vb);
        }
    }
    return {};
}

}  // namespace

// Each folder is compared only with the first, and the first difference among targets, viewing
// distance and display settings stops the summary. distance is divided by 10 to be shown in cm.
void checkPoolable(std::span<const SimulationFolder> folders) {
    if (folders.empty()) return;
    const SimulationFolder& first = folders.front();
    for (const SimulationFolder& other : folders.subspan(1)) {
        std::string why = targetDifference(first.targets, other.targets);
        if (why.empty() && first.distance != other.distance) {
            why = "viewing distance " + shortestNumber(first.distance / 10.0) + " cm against " +
                  shortestNumber(other.distance / 10.0) + " cm";
        }
        if (why.empty()) why = displayDifference(first, other);
        if (!why.empty()) {
            throw SummaryError("cannot summarize " + pathText(other.dir) + " with " +
                               pathText(first.dir) + ": " + why +
                               "; summarize simulations of one study at a time");
        }
    }
}

// Reading runs in parallel, but classifying fixations and pooling run afterwards, folder by folder
// in the given order. That order fixes how results from read are paired with participants.
Summary summarizeFolders(std::span<const SimulationFolder> folders, unsigned jobs,
                         const SummaryProgress& progress) {
    checkPoolable(folders);
    struct Task {
        std::size_t folder, participant;
    };
    std::vector<Task> tasks;
    std::vector<std::size_t> left(folders.size(), 0);
    for (std::size_t f = 0; f < folders.size(); ++f) {
        for (std::size_t p = 0; p < folders[f].participants.size(); ++p) {
            // Participants that already hold counts get no task; tasks are created folder by
            // folder in participant order, which the pooling loop below replays through its task
            // counter.
            if (!folders[f].participants[p].counts) tasks.push_back({f, p});
        }
        left[f] = folders[f].participants.size();
    }
    SummaryStep step;
    step.folders = folders.size();
    step.participants = tasks.size();
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::vector<ParticipantCounts> read(tasks.size());
    // Folders counted in memory are read already.
    for (std::size_t f = 0; f < folders.size(); ++f) {
        // left ends as the number of files still to read per folder, so a folder whose
        // participants were all counted in memory is reported as read before any scan starts.
        left[f] -= static_cast<std::size_t>(
            std::count_if(folders[f].participants.begin(), folders[f].participants.end(),
                          [](const auto& p) { return p.counts.has_value(); }));
        if (left[f] == 0) ++step.foldersRead;
    }
    // A progress callback that returns false stops the summary before any file is read.
    if (progress && !progress(step)) throw SummaryStopped("summary stopped");
    // Each task writes only its own read[i], so the scan itself needs no lock; the mutex guards
    // step, left and the progress call. Once stop is set, tasks that have not yet started return
    // at once.
    runParallel(tasks.size(), jobs, [&](std::size_t i) {
        if (stop) return;
        const SimulationFolder& folder = folders[tasks[i].folder];
        const SimulationFolder::Participant& participant = folder.participants[tasks[i].participant];
        read[i] = scanParticipantFile(participant.file, folder.radii,
                                      static_cast<int>(folder.targets.size()));
        // Every participant file must hold exactly expectedRows samples, for example 4 targets ×
        // 10 runs × 300 samples = 12000 rows.
        if (read[i].rows != folder.expectedRows) {
            throw SummaryError(
                "cannot summarize " + pathText(folder.dir) + ": " +
                pathText(participant.file.filename()) + " holds " + std::to_string(read[i].rows) +
                " samples, where its cfg.ini fixes " + std::to_string(folder.expectedRows) +
                " (target points x runsPerSample x fps x durationSeconds); the file is cut short "
                "or does not belong to this simulation");
        }
        const std::lock_guard<std::mutex> hold(lock);
        ++step.participantsRead;
        if (--left[tasks[i].folder] == 0) ++step.foldersRead;
        if (progress && !progress(step)) stop = true;
    });
    if (stop) throw SummaryStopped("summary stopped");

    Summary summary;
    // The map orders groups by accuracy, then precision. Folders with the same pair pool into one
    // group, and each folder overwrites distance and aoiSpanPx; checkPoolable has already required
    // equal targets and distance.
    std::map<std::pair<double, double>, SummaryGroup> groups;
    std::size_t task = 0;
    for (const SimulationFolder& folder : folders) {
        const std::vector<std::vector<Confusion>> fixations = classifyFixations(folder);
        SummaryGroup& group = groups[{folder.accuracy, folder.precision}];
        group.accuracy = folder.accuracy;
        group.precision = folder.precision;
        group.distance = folder.distance;
        group.aoiSpanPx = meanNearestNeighbourDistance(aoiTargets(folder.targets));
        ++group.simulations;
        bool restOfFace = false;
        for (std::size_t p = 0; p < folder.participants.size(); ++p) {
            // task advances only for participants without counts in memory, matching the order in
            // which tasks were created, so read[task] belongs to this participant.
            const ParticipantCounts& counts =
                folder.participants[p].counts ? *folder.participants[p].counts : read[task++];
            restOfFace = restOfFace || counts.hasRestOfFace;
            for (std::size_t k = 0; k < folder.radii.size(); ++k) {
                // Radii stay in ascending order: the first radius not below the new one is found,
                // and the new one is inserted there unless it is equal. For example, [1, 3] plus 2
                // gives [1, 2, 3]. recommendRadius relies on this order.
                auto at = std::find_if(
                    group.radii.begin(), group.radii.end(),
                    [&](const RadiusSummary& r) { return r.radius >= folder.radii[k]; });
                if (at == group.radii.end() || at->radius != folder.radii[k]) {
                    RadiusSummary added;
                    added.radius = folder.radii[k];
                    at = group.radii.insert(at, std::move(added));
                }
                // Index 0 holds the sample counts and index 1 the fixation counts of this
                // participant and radius. This order must match the Unit values that index units
                // elsewhere.
                const std::array<const Confusion*, 2> units = {&counts.perRadius[k],
                                                               &fixations[p][k]};
                for (std::size_t u = 0; u < units.size(); ++u) {
                    at->units[u].pooled.merge(*units[u]);
                    // Per-participant class counts are kept beside the pooled confusion so
                    // shareStats can give a mean and SD across participants.
                    at->units[u].participants.push_back(units[u]->classes());
                }
            }
        }
        // A code 0 in the sample counts means the simulation used the face ellipse; without the
        // ellipse file the fixations were classified without it, so a warning says so.
        if (restOfFace && !folder.faceEllipse) {
            summary.warnings.push_back(
                pathText(folder.dir) + " was simulated with the face ellipse but holds no " +
                kFaceEllipseFile +
                " (made by an older version): its fixation points are "
                "classified without the ellipse, as -1 where they miss every AOI");
        }
    }
    for (auto& [key, group] : groups) summary.groups.push_back(std::move(group));
    // Names come from the first folder, and at most one mismatch warning is added because of the
    // break.
    if (!folders.empty()) summary.aoiNames = folders.front().targetNames;
    for (const SimulationFolder& folder : folders) {
        if (folder.targetNames != summary.aoiNames) {
            summary.warnings.push_back(
                pathText(folder.dir) + " names its target points otherwise than " +
                pathText(folders.front().dir) + "; the tables and figures use the names of " +
                pathText(folders.front().dir));
            break;
        }
    }
    return summary;
}

// Pooled shares divide the merged counts by their total. The mean and the SD, which uses k - 1,
// are taken over participants with at least one count, the SD only from two on. For example,
// correct shares 0.6 and 0.8 give a mean of 0.7 and an SD of √(0.02 / 1) ≈ 0.141.
ShareStats shareStats(const UnitSummary& unit) {
    ShareStats s;
    s.participants = unit.participants.size();
    const ClassCounts pooled = unit.pooled.classes();
    s.n = pooled.n;
    auto parts = [](const ClassCounts& c) {
        return std::array<double, 3>{static_cast<double>(c.correct), static_cast<double>(c.falsely),
                                     static_cast<double>(c.notClassified)};
    };
    if (pooled.n > 0) {
        const auto counts = parts(pooled);
        for (std::size_t i = 0; i < 3; ++i) s.pooled[i] = counts[i] / static_cast<double>(pooled.n);
    }
    std::vector<std::array<double, 3>> fractions;
    for (const ClassCounts& c : unit.participants) {
        if (c.n == 0) continue;
        auto f = parts(c);
        for (double& v : f) v /= static_cast<double>(c.n);
        fractions.push_back(f);
    }
    const double k = static_cast<double>(fractions.size());
    for (std::size_t i = 0; i < 3 && !fractions.empty(); ++i) {
        double sum = 0;
        for (const auto& f : fractions) sum += f[i];
        const double mean = sum / k;
        s.mean[i] = mean;
        if (fractions.size() < 2) continue;
        double squares = 0;
        for (const auto& f : fractions) squares += (f[i] - mean) * (f[i] - mean);
        s.sd[i] = std::sqrt(squares / (k - 1));
    }
    return s;
}

namespace {

// An empty optional becomes a missing cell, so the columns stay aligned.
void optionalNumber(TableWriter& out, const std::optional<double>& value) {
    if (value) {
        out.number(*value);
    } else {
        out.missing();
    }
}

// The columns that name a row's accuracy, precision, radius and unit.
void key(TableWriter& out, const SummaryGroup& group, const RadiusSummary& radius, Unit unit) {
    out.number(group.accuracy);
    out.number(group.precision);
    out.number(radius.radius);
    out.text(unitName(unit));
}

// The radius in pixels and in AOI-span units.
void sizes(TableWriter& out, const SummaryGroup& group, double radius) {
    out.number(degToPx(radius, group.distance));
    optionalNumber(out, radiusInSpans(group, radius));
}

}  // namespace

// One row per group, radius and unit. After n come the three pooled shares, then the mean and SD
// of each share in turn, in the order of the header.
void writeSharesTable(const fs::path& file, const Summary& summary) {
    TableWriter out(file);
    out.header({"accuracy", "precision", "radius", "unit", "participants", "n", "correct", "false",
                "notClassified", "correctMean", "correctSD", "falseMean", "falseSD",
                "notClassifiedMean", "notClassifiedSD", "radiusPx", "radiusSpan"});
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            for (Unit unit : kUnits) {
                const ShareStats s = shareStats(radius.units[static_cast<std::size_t>(unit)]);
                key(out, group, radius, unit);
                out.integer(static_cast<std::int64_t>(s.participants));
                out.integer(static_cast<std::int64_t>(s.n));
                for (const auto& v : s.pooled) optionalNumber(out, v);
                for (std::size_t i = 0; i < 3; ++i) {
                    optionalNumber(out, s.mean[i]);
                    optionalNumber(out, s.sd[i]);
                }
                sizes(out, group, radius.radius);
                out.endRow();
            }
        }
    }
    out.commit();
}

// A positive code names the target point at index code - 1; 0 and -1 have fixed labels.
std::string foundCodeLabel(int code, std::span<const std::string> names) {
    return code > 0    ? aoiLabel(names, static_cast<std::size_t>(code - 1))
           : code == 0 ? "rest of face"
                       : "surrounding";
}

// For each source, one row per code from foundCodesFor. rowShare is the count divided by the
// source's row total and is missing for an empty row. The source's hit and false-alarm rates
// repeat on each of its rows and stay missing for sources above 4.
void writeConfusionTable(const fs::path& file, const Summary& summary) {
    TableWriter out(file);
    // Named target points add their names last; unnamed ones keep the table as it was.
    const bool named = !summary.aoiNames.empty();
    std::vector<std::string> header = {"accuracy", "precision", "radius",  "unit",
                                       "source",   "found",     "count",   "rowShare",
                                       "hitRate",  "falseAlarmRate"};
    if (named) header.insert(header.end(), {"sourceName", "foundName"});
    out.header(header);
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            for (Unit unit : kUnits) {
                const Confusion& c = radius.units[static_cast<std::size_t>(unit)].pooled;
                for (int source = 1; source <= c.sources(); ++source) {
                    const std::uint64_t total = c.rowTotal(source);
                    const AoiRates rates = aoiRates(c, source);
                    for (int found : foundCodesFor(c.sources())) {
                        key(out, group, radius, unit);
                        out.integer(source);
                        out.integer(found);
                        out.integer(static_cast<std::int64_t>(c.count(source, found)));
                        optionalNumber(out, total > 0
                                                ? std::optional<double>(
                                                      static_cast<double>(c.count(source, found)) /
                                                      static_cast<double>(total))
                                                : std::nullopt);
                        optionalNumber(out, rates.hit);
                        optionalNumber(out, rates.falseAlarm);
                        if (named) {
                            out.text(aoiLabel(summary.aoiNames,
                                              static_cast<std::size_t>(source - 1)));
                            out.text(foundCodeLabel(found, summary.aoiNames));
                        }
                        out.endRow();
                    }
                }
            }
        }
    }
    out.commit();
}

// One row of Cohen's kappa per group, radius and unit, computed on the pooled confusion folded by
// agreementTable.
void writeAgreementTable(const fs::path& file, const Summary& summary) {
    TableWriter out(file);
    out.header({"accuracy", "precision", "radius", "unit", "n", "observedAgreement",
                "chanceAgreement", "kappa"});
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            for (Unit unit : kUnits) {
                const Agreement a = cohensKappa(
                    agreementTable(radius.units[static_cast<std::size_t>(unit)].pooled));
                key(out, group, radius, unit);
                out.integer(static_cast<std::int64_t>(a.n));
                optionalNumber(out, a.observed);
                optionalNumber(out, a.chance);
                optionalNumber(out, a.kappa);
                out.endRow();
            }
        }
    }
    out.commit();
}

// maxFalse is a fraction, shown as a percent: 0.05 is written as "5%".
std::string noRadiusLeft(std::optional<double> maxFalse) {
    return maxFalse ? "no radius has a false share of gaze samples at or below " +
                          shortestNumber(100 * *maxFalse) + "%"
                    : "no radius has gaze samples";
}

// One row per group. A picked radius fills seven cells: radius, two sizes, three shares and their
// difference; no pick writes seven missing cells instead, so maxFalse and note stay in their
// columns.
void writeRecommendationTable(const fs::path& file, const Summary& summary,
                              std::optional<double> maxFalse) {
    TableWriter out(file);
    out.header({"accuracy", "precision", "radius", "radiusPx", "radiusSpan", "correct", "false",
                "notClassified", "correctMinusFalse", "maxFalse", "note"});
    for (const SummaryGroup& group : summary.groups) {
        const Recommendation pick = recommendRadius(group, maxFalse);
        out.number(group.accuracy);
        out.number(group.precision);
        if (pick.radius) {
            const double radius = group.radii[*pick.radius].radius;
            out.number(radius);
            sizes(out, group, radius);
            for (const auto& v : pick.shares.pooled) optionalNumber(out, v);
            // Both shares hold values here, because recommendRadius only picks radii that have a
            // correct and a false share.
            out.number(*pick.shares.pooled[0] - *pick.shares.pooled[1]);
            optionalNumber(out, maxFalse);
            out.missing();
        } else {
            for (int i = 0; i < 7; ++i) out.missing();
            optionalNumber(out, maxFalse);
            out.text(noRadiusLeft(maxFalse));
        }
        out.endRow();
    }
    out.commit();
}

}  // namespace tivara
