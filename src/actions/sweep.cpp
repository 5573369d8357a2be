/*
 * Plans and runs a sweep over a grid of accuracies and precisions. planSweep copies the plan's
 * Config into every cell, sets the cell's accuracy, precision and radii, and converts and checks
 * the cell before anything is written. runSweep works in two stages. It first prepares every
 * folder: it makes the folder, writes the snapshot, display record and manifest, or, on resume,
 * keeps or repairs the folder. Only then does it run the unfinished cells in order. All cells
 * share one SweepStep for progress, and each cell gets an engine derived from the seed and its
 * grid indices. When participant files are not kept, each participant's counts are stored in
 * result.counted instead.
 */
#include "actions/sweep.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "actions/readers.h"
#include "common/memory.h"
#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/text.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Joins the radii with ';' in plan order, keeping duplicates. For example, three radii give three
// numbers separated by two semicolons.
std::string radiusText(const std::vector<double>& radii) {
    std::string text;
    for (double r : radii) {
        if (!text.empty()) text += ';';
        text += shortestDouble(r);
    }
    return text;
}

}  // namespace

std::string sweepSimulationName(double accuracy, double precision) {
    return "simulation_" + resultFolderName(accuracy, precision);
}

RandomEngine sweepEngine(std::optional<std::uint64_t> seed, std::size_t accuracyIndex,
                         std::size_t precisionIndex) {
    // With no seed every cell draws from an unseeded engine, so runs cannot be repeated.
    if (!seed) return unseededEngine();
    // Both 32-bit halves of the seed and both indices feed the seed sequence. Each cell's engine
    // therefore depends only on the seed and the cell's grid position, never on run order or
    // thread count. Indices are truncated to 32 bits.
    std::seed_seq seq{static_cast<std::uint32_t>(*seed), static_cast<std::uint32_t>(*seed >> 32),
                      static_cast<std::uint32_t>(accuracyIndex),
                      static_cast<std::uint32_t>(precisionIndex)};
    return RandomEngine(seq);
}

PlannedSweep planSweep(const SweepPlan& plan) {
    PlannedSweep sweep;
    sweep.plan = plan;
    // The distribution is read once from the plan's settings and shared by every cell.
    sweep.distribution = settingText(plan.settings, "simulationSettings", "distribution");
    for (std::size_t i = 0; i < plan.accuracies.size(); ++i) {
        for (std::size_t j = 0; j < plan.precisions.size(); ++j) {
            PlannedSweep::Simulation sim;
            sim.accuracyIndex = i;
            sim.precisionIndex = j;
            sim.config = plan.settings;
            sim.config.set("simulationSettings", "accuracy", shortestDouble(plan.accuracies[i]));
            sim.config.set("simulationSettings", "precision", shortestDouble(plan.precisions[j]));
            // The snapshot keeps the full radius list, duplicates included. Only the in-memory
            // counting uses distinctRadii.
            sim.config.set("aoiSettings", "radius", radiusText(plan.radii));
            SimulationSettings read = readSimulationSettings(sim.config);
            sim.settings = std::move(read.settings);
            sim.scale = read.scale;
            checkSettings(sim.settings, sweep.distribution);
            // The job count is clamped to the range 1 to the participant count. For example, 8
            // jobs with 5 participants are checked as 5, and a size of 0 is still checked as 1
            // job.
            checkMemory(sim.settings, plan.targets.rows.size(), memoryBudget(),
                        static_cast<unsigned>(std::clamp<long long>(plan.jobs, 1,
                                                                    std::max(sim.settings.size, 1LL))));
            sweep.simulations.push_back(std::move(sim));
        }
    }
    return sweep;
}

// Uses exact double comparison and keeps first occurrences. For example, {1, 2, 1} gives {1, 2}.
std::vector<double> distinctRadii(const std::vector<double>& radii) {
    std::vector<double> once;
    for (double r : radii) {
        if (std::find(once.begin(), once.end(), r) == once.end()) once.push_back(r);
    }
    return once;
}

SweepResult runSweep(const PlannedSweep& sweep, const fs::path& sweepDir,
                     const SweepProgress& progress, bool resume) {
    const SweepPlan& plan = sweep.plan;
    const std::vector<PlannedSweep::Simulation>& planned = sweep.simulations;
    const std::string& distribution = sweep.distribution;
    std::vector<fs::path> dirs;
    // dirs[k] belongs to planned[k]. Both are ordered by accuracy, then precision.
    for (const auto& sim : planned) {
        dirs.push_back(sweepDir /
                       sweepSimulationName(sim.settings.accuracy, sim.settings.precision));
    }

    SweepResult result;
    std::vector<bool> finished(planned.size(), false);
    for (std::size_t k = 0; k < planned.size(); ++k) {
        std::error_code ec;
        // On resume, a folder counts as finished only when participant files are kept and the
        // nested FixationPoints.csv exists. Without participant files the counts live only in
        // memory, so every cell runs again.
        if (resume && fs::is_directory(dirs[k], ec)) {
            finished[k] = plan.keepParticipantFiles &&
                          fs::is_regular_file(dirs[k] / resultFolderName(planned[k].settings.accuracy,
                                                                         planned[k].settings.precision) /
                                                  "FixationPoints.csv",
                                              ec);
            if (finished[k]) {
                ++result.kept;
            } else if (!fs::exists(dirs[k] / "cfg.ini", ec)) {
                // Stopped before its snapshot was written.
                writeSnapshot(dirs[k], planned[k].config, plan.targets);
                writeManifest(dirs[k], plan.provenance, &planned[k].config);
            }
            continue;
        }
        // create_directory returns false without an error when the folder exists. A fresh run
        // therefore refuses existing folders and gives the "exists already" message.
        if (!fs::create_directory(dirs[k], ec)) {
            throw SimulationError("cannot make the folder " + pathText(dirs[k]) + ": " +
                                  (ec ? ec.message() : std::string("it exists already")));
        }
        writeSnapshot(dirs[k], planned[k].config, plan.targets);
        writeDisplayRecord(dirs[k], planned[k].scale);
        writeManifest(dirs[k], plan.provenance, &planned[k].config);
    }
    result.simulationDirs = dirs;
    // Holds one slot per cell. Kept cells never fill theirs.
    if (!plan.keepParticipantFiles) result.counted.resize(planned.size());

    const std::vector<Point> points = plan.targets.xy();
    const std::vector<double> radii = distinctRadii(plan.radii);
    SweepStep step;
    step.simulations = planned.size();
    for (std::size_t k = 0; k < planned.size(); ++k) {
        // The totals include kept cells, so on resume progress starts from their share.
        step.participants += planned[k].settings.size;
        if (finished[k]) {
            ++step.simulationsDone;
            step.participantsDone += planned[k].settings.size;
        }
    }
    // The first report comes before any cell runs. Stopping here leaves every prepared folder in
    // place.
    if (progress && !progress(step)) {
        result.stopped = true;
        return result;
    }

    for (std::size_t k = 0; k < planned.size(); ++k) {
        if (finished[k]) continue;
        const PlannedSweep::Simulation& sim = planned[k];
        // The engine is local to this iteration, and request.rng points to it. It stays valid only
        // while startAccPrecSimulation runs.
        RandomEngine rng = sweepEngine(plan.seed, sim.accuracyIndex, sim.precisionIndex);
        SimulationRequest request;
        request.settings = sim.settings;
        request.targets = points;
        request.faceEllipse = plan.faceEllipse;
        request.snapshotDir = dirs[k];
        request.rng = &rng;
        // The lambda captures by reference. This holds because `sweep`, which owns the string,
        // outlives every cell.
        request.distribution = [&distribution] { return distribution; };
        request.jobs = plan.jobs;
        // Each cell's progress adds to the participants done before it. For example, a first cell
        // of 100 finishes at 100, and the second then reports 100 plus its own count.
        const long long before = step.participantsDone;
        request.progress = [&](const ProgressStep& s) {
            step.participantsDone = before + s.done;
            if (s.finished) ++step.simulationsDone;
            return !progress || progress(step);
        };
        if (!plan.keepParticipantFiles) {
            std::vector<ParticipantCounts>& counted = result.counted[k];
            counted.resize(static_cast<std::size_t>(sim.settings.size));
            request.writeParticipantFiles = false;
            // counted was resized to the participant count above, so index i addresses a
            // participant's own slot and writes from different participants never share one.
            request.onParticipant = [&counted, &radii, &sim](std::size_t i, long long,
                                                              std::span<const RunResult> runs) {
                counted[i] = countRuns(runs, radii, sim.settings.LRVTrad);
            };
        }
        SimulationResult done;
        try {
            done = startAccPrecSimulation(request);
        } catch (const std::exception& e) {
            // The error is prefixed with the cell's folder name, and the sweep ends at the first
            // failure.
            throw SimulationError(pathText(dirs[k].filename()) + ": " + e.what());
        }
        // A stopped cell stops the sweep, and later cells are not run.
        if (done.stopped) {
            result.stopped = true;
            return result;
        }
    }
    return result;
}

}  // namespace tivara
