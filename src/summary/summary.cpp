#include "summary/summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/parallel.h"
#include "common/table.h"
#include "common/text.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

namespace fs = std::filesystem;

Confusion::Confusion(int sources)
    : sources_(sources), cells_(static_cast<std::size_t>(sources) * kFoundCodes.size(), 0) {}

std::uint64_t Confusion::count(int source, int found) const {
    if (source < 1 || source > sources_) return 0;
    return cells_[static_cast<std::size_t>(source - 1) * kFoundCodes.size() + slot(found)];
}

std::uint64_t Confusion::rowTotal(int source) const {
    std::uint64_t total = 0;
    for (int found : kFoundCodes) total += count(source, found);
    return total;
}

void Confusion::merge(const Confusion& other) {
    if (other.sources_ > sources_) {
        sources_ = other.sources_;
        cells_.resize(static_cast<std::size_t>(sources_) * kFoundCodes.size(), 0);
    }
    for (std::size_t i = 0; i < other.cells_.size(); ++i) cells_[i] += other.cells_[i];
}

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

std::vector<int> foundCodesFor(int sources) {
    std::vector<int> codes;
    for (int k = 1; k <= std::min(sources, 4); ++k) codes.push_back(k);
    codes.push_back(0);
    codes.push_back(-1);
    return codes;
}

Summary summarizeFolders(std::span<const SimulationFolder> folders, unsigned jobs) {
    struct Task {
        std::size_t folder, participant;
    };
    std::vector<Task> tasks;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        for (std::size_t p = 0; p < folders[f].participants.size(); ++p) tasks.push_back({f, p});
    }
    std::vector<ParticipantCounts> samples(tasks.size());
    runParallel(tasks.size(), jobs, [&](std::size_t i) {
        const SimulationFolder& folder = folders[tasks[i].folder];
        samples[i] = scanParticipantFile(folder.participants[tasks[i].participant].file,
                                         folder.radii, static_cast<int>(folder.targets.size()));
    });

    Summary summary;
    std::map<std::pair<double, double>, SummaryGroup> groups;
    std::size_t task = 0;
    for (const SimulationFolder& folder : folders) {
        const std::vector<std::vector<Confusion>> fixations = classifyFixations(folder);
        SummaryGroup& group = groups[{folder.accuracy, folder.precision}];
        group.accuracy = folder.accuracy;
        group.precision = folder.precision;
        ++group.simulations;
        bool restOfFace = false;
        for (std::size_t p = 0; p < folder.participants.size(); ++p, ++task) {
            restOfFace = restOfFace || samples[task].hasRestOfFace;
            for (std::size_t k = 0; k < folder.radii.size(); ++k) {
                auto at = std::find_if(
                    group.radii.begin(), group.radii.end(),
                    [&](const RadiusSummary& r) { return r.radius >= folder.radii[k]; });
                if (at == group.radii.end() || at->radius != folder.radii[k]) {
                    RadiusSummary added;
                    added.radius = folder.radii[k];
                    at = group.radii.insert(at, std::move(added));
                }
                const std::array<const Confusion*, 2> units = {&samples[task].perRadius[k],
                                                               &fixations[p][k]};
                for (std::size_t u = 0; u < units.size(); ++u) {
                    at->units[u].pooled.merge(*units[u]);
                    at->units[u].participants.push_back(units[u]->classes());
                }
            }
        }
        if (restOfFace && !folder.faceEllipse) {
            summary.warnings.push_back(
                pathText(folder.dir) + " was simulated with the face ellipse but holds no " +
                kFaceEllipseFile +
                " (made by an older version): its fixation points are "
                "classified without the ellipse, as -1 where they miss every AOI");
        }
    }
    for (auto& [key, group] : groups) summary.groups.push_back(std::move(group));
    return summary;
}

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

}  // namespace

void writeSharesTable(const fs::path& file, const Summary& summary) {
    TableWriter out(file);
    out.header({"accuracy", "precision", "radius", "unit", "participants", "n", "correct", "false",
                "notClassified", "correctMean", "correctSD", "falseMean", "falseSD",
                "notClassifiedMean", "notClassifiedSD"});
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
                out.endRow();
            }
        }
    }
    out.commit();
}

void writeConfusionTable(const fs::path& file, const Summary& summary) {
    TableWriter out(file);
    out.header({"accuracy", "precision", "radius", "unit", "source", "found", "count", "rowShare"});
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            for (Unit unit : kUnits) {
                const Confusion& c = radius.units[static_cast<std::size_t>(unit)].pooled;
                for (int source = 1; source <= c.sources(); ++source) {
                    const std::uint64_t total = c.rowTotal(source);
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
                        out.endRow();
                    }
                }
            }
        }
    }
    out.commit();
}

}  // namespace tivara
