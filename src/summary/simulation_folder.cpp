// Simulation folders as `simulate` and `sweep` leave them, read for a summary.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// The participant number of "vpn<N>.csv", or nothing for another name.
std::optional<long long> participantNumber(const std::string& name) {
    // Only "vpn" + digits + ".csv" is accepted; a size of 7 or less leaves no digit between prefix
    // and suffix, so "vpn.csv" is refused before from_chars sees an empty range.
    if (!name.starts_with("vpn") || !name.ends_with(".csv") || name.size() <= 7) return {};
    const char* first = name.data() + 3;
    const char* last = name.data() + name.size() - 4;
    long long vpn = 0;
    const auto [ptr, ec] = std::from_chars(first, last, vpn);
    // from_chars must stop exactly at ".csv", so "vpn3a.csv" is refused, as is a number too large
    // for long long. A leading '0' is refused, so "vpn07.csv" cannot name participant 7 a second
    // time, and vpn < 1 refuses "-3" and "-0". For example, "vpn12.csv" gives 12.
    if (ec != std::errc() || ptr != last || *first == '0' || vpn < 1) return {};
    return vpn;
}

// A folder that may not be read is said to be so, not to hold no simulation.
bool holdsSimulation(const fs::path& dir) {
    std::error_code ec;
    const bool holds = fs::is_regular_file(dir / "cfg.ini", ec);
    // An error that only says cfg.ini is absent means no simulation here; any other error stops
    // the summary with the reason.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw SummaryError("cannot summarize " + pathText(dir) + ": " + ec.message());
    }
    return holds;
}

}  // namespace

// Settings give the folder's accuracy, precision, viewing scale and radii, and the target points
// and optional face ellipse come from the folder. A failure while reading them becomes one error
// naming the folder. Participants then come either from vpn<N>.csv files in the result folder or,
// without participant files, from the numbers 1 to settings.size.
SimulationFolder readSimulationFolder(const fs::path& dir, const Settings& settings,
                                      bool participantFiles) {
    const std::string shown = pathText(dir);
    SimulationFolder folder;
    folder.dir = dir;
    try {
        folder.accuracy = settings.accuracy;
        folder.precision = settings.precision;
        folder.distance = settings.distance;
        folder.pxPerMm = settings.pxPerMm;
        // Radii repeated in LRVTrad are kept once, in the order they first appear; find compares
        // exactly, so only equal values merge.
        for (double r : settings.LRVTrad) {
            if (std::find(folder.radii.begin(), folder.radii.end(), r) == folder.radii.end()) {
                folder.radii.push_back(r);
            }
        }
        // The target points name the AOIs and scale expectedRows: 10 runs × 300 samples per run ×
        // 4 targets require 12000 rows per participant file.
        const TargetPoints points = readTargetPoints(dir / "targetpoints.csv");
        folder.targets = points.xy();
        folder.targetNames = points.names;
        // Overflow is left to the row check, which then names the file's rows.
        folder.expectedRows = static_cast<std::uint64_t>(settings.runs) *
                              static_cast<std::uint64_t>(settings.samplesPerRun()) *
                              folder.targets.size();
        std::error_code ec;
        // Without the face-ellipse file, faceEllipse stays empty; classifyFixations then treats
        // every point as outside the ellipse, and summarizeFolders may warn.
        if (fs::exists(dir / kFaceEllipseFile, ec)) {
            folder.faceEllipse = readFaceEllipse(dir / kFaceEllipseFile);
        }
    } catch (const std::exception& e) {
        throw SummaryError("cannot summarize " + shown + ": " + e.what());
    }
    // The result folder is named from accuracy and precision, so a cfg.ini whose values no longer
    // match the folder the simulation wrote finds no result folder below.
    folder.resultDir = dir / resultFolderName(folder.accuracy, folder.precision);
    std::error_code ec;
    // Participants are numbered 1 to settings.size with no file and no counts; the directory loop
    // below then breaks at once. The result folder and FixationPoints.csv are still required.
    if (!participantFiles) {
        for (long long vpn = 1; vpn <= settings.size; ++vpn) folder.participants.push_back({vpn, {}, {}});
    }
    if (!fs::is_directory(folder.resultDir, ec)) {
        throw SummaryError("cannot summarize " + shown + ": no result folder " +
                           pathText(folder.resultDir.filename()) +
                           " (the accuracy and precision of its cfg.ini)");
    }
    // When the folder cannot be opened, the iterator starts at its end with ec set, so the loop is
    // skipped and the check after it reports the error.
    for (const auto& entry : fs::directory_iterator(folder.resultDir, ec)) {
        if (!participantFiles) break;
        if (const auto vpn = participantNumber(pathText(entry.path().filename()))) {
            folder.participants.push_back({*vpn, entry.path(), {}});
        }
    }
    if (ec) throw SummaryError("cannot read " + pathText(folder.resultDir) + ": " + ec.message());
    // Sorting by number puts vpn2 before vpn10 whatever the directory order; classifyFixations and
    // summarizeFolders both index participants by this position.
    std::sort(folder.participants.begin(), folder.participants.end(),
              [](const auto& a, const auto& b) { return a.vpn < b.vpn; });
    if (folder.participants.empty()) {
        throw SummaryError("cannot summarize " + shown + ": no participant file vpn<N>.csv in " +
                           pathText(folder.resultDir.filename()));
    }
    // Checked last: participant files can exist while FixationPoints.csv is still missing.
    if (!fs::is_regular_file(folder.resultDir / "FixationPoints.csv", ec)) {
        throw SummaryError("cannot summarize " + shown + ": no FixationPoints.csv in " +
                           pathText(folder.resultDir.filename()) +
                           "; the simulation did not finish");
    }
    return folder;
}

// A given folder either holds cfg.ini itself or contributes its direct subfolders that do, sorted
// by path. The same folder given twice, even under different spellings, is kept once, at its first
// place and as first written.
std::vector<fs::path> findSimulationFolders(std::span<const fs::path> given) {
    std::vector<fs::path> found;
    std::set<fs::path> seen;
    auto add = [&](const fs::path& dir) {
        std::error_code ec;
        // weakly_canonical resolves "." and ".." and symlinks in the existing part of the path, so
        // "a" and "./a" share one key; if it fails, the path as given is the key.
        const fs::path key = fs::weakly_canonical(dir, ec);
        if (seen.insert(ec ? dir : key).second) found.push_back(dir);
    };
    for (const fs::path& dir : given) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            throw SummaryError("cannot summarize " + pathText(dir) + ": no such folder");
        }
        if (holdsSimulation(dir)) {
            add(dir);
            continue;
        }
        std::vector<fs::path> inside;
        fs::directory_iterator entries(dir, ec);
        if (ec) throw SummaryError("cannot summarize " + pathText(dir) + ": " + ec.message());
        for (const auto& entry : entries) {
            // An entry whose type cannot be read counts as no folder; holdsSimulation still stops
            // on a subfolder whose cfg.ini cannot be checked.
            if (entry.is_directory(ec) && holdsSimulation(entry.path())) {
                inside.push_back(entry.path());
            }
        }
        if (inside.empty()) {
            throw SummaryError("cannot summarize " + pathText(dir) +
                               ": it holds no simulation (no cfg.ini in it or its folders)");
        }
        // Sorting makes the order of found simulations independent of directory listing order.
        std::sort(inside.begin(), inside.end());
        for (const fs::path& sub : inside) add(sub);
    }
    return found;
}

// Each row of FixationPoints.csv is one fixation of a participant. Its point is classified at
// every radius with runAOICode and counted against its Original_AOI. The result is indexed
// [participant position][radius position], matching folder.participants and folder.radii.
std::vector<std::vector<Confusion>> classifyFixations(const SimulationFolder& folder) {
    const fs::path file = folder.resultDir / "FixationPoints.csv";
    const std::string shown = pathText(file);
    Table table;
    try {
        table = readTable(file, ',');
    } catch (const TableError& e) {
        throw SummaryError(e.what());
    }
    const Column* columns[4] = {};
    const char* names[4] = {"vpn", "X", "Y", "Original_AOI"};
    for (int i = 0; i < 4; ++i) {
        columns[i] = table.find(names[i]);
        // A column must be numeric only when there are rows, so a file holding just its header
        // passes and yields empty counts.
        if (columns[i] == nullptr || (table.rows > 0 && !columns[i]->isNumeric())) {
            throw SummaryError(shown + ": no numeric column " + names[i]);
        }
    }

    // Maps each vpn to its position in folder.participants, so a fixation row finds its
    // participant's counts.
    std::map<long long, std::size_t> index;
    for (std::size_t p = 0; p < folder.participants.size(); ++p) {
        index[folder.participants[p].vpn] = p;
    }
    const int targetCount = static_cast<int>(folder.targets.size());
    std::vector<std::vector<Confusion>> perParticipant(
        folder.participants.size(),
        std::vector<Confusion>(folder.radii.size(), Confusion(targetCount)));
    // Radii are converted to pixels once, with the folder's viewing distance and pixel density.
    std::vector<double> radiusPx;
    for (double r : folder.radii) {
        radiusPx.push_back(degToPx(r, ViewingScale{folder.distance, folder.pxPerMm}));
    }
    const std::span<const Point> aoiPoints = aoiTargets(folder.targets);
    std::vector<bool> hasFixation(folder.participants.size(), false);

    for (std::size_t row = 0; row < table.rows; ++row) {
        auto fail = [&](const std::string& why) {
            // The header is line 1.
            return SummaryError(shown + " line " + std::to_string(row + 2) + ": " + why);
        };
        const double vpn = columns[0]->numbers[row];
        const Point point{columns[1]->numbers[row], columns[2]->numbers[row]};
        const double source = columns[3]->numbers[row];
        // Converted only when whole and in range: NaN or 1e300 has no long long.
        const bool whole = vpn == std::floor(vpn) && std::abs(vpn) < 9.2e18;
        const auto it = whole ? index.find(static_cast<long long>(vpn)) : index.end();
        if (it == index.end()) {
            throw fail("vpn " + shortestDouble(vpn) + " has no participant file");
        }
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            throw fail("X or Y is not a number");
        // NaN fails source != floor(source) by comparing unequal to itself, so it is refused like
        // 2.5 or 0 before the cast to int.
        if (source != std::floor(source) || source < 1 || source > targetCount) {
            throw fail("Original_AOI " + shortestDouble(source) + " is not a target point (1 to " +
                       std::to_string(targetCount) + ")");
        }
        // With no face ellipse, inside is false for every point.
        const bool inside =
            folder.faceEllipse && inEllipse(folder.faceEllipse->center, folder.faceEllipse->radX,
                                            folder.faceEllipse->radY, point);
        hasFixation[it->second] = true;
        for (std::size_t k = 0; k < radiusPx.size(); ++k) {
            perParticipant[it->second][k].add(static_cast<int>(source),
                                              runAOICode(aoiPoints, point, radiusPx[k], inside));
        }
    }
    // Every listed participant needs at least one fixation; with no target points the check is
    // skipped.
    if (targetCount > 0) {
        for (std::size_t p = 0; p < hasFixation.size(); ++p) {
            if (!hasFixation[p]) {
                throw SummaryError(shown + ": no fixation point of participant " +
                                   std::to_string(folder.participants[p].vpn));
            }
        }
    }
    return perParticipant;
}

}  // namespace tivara
