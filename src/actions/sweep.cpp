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
    if (!seed) return unseededEngine();
    std::seed_seq seq{static_cast<std::uint32_t>(*seed), static_cast<std::uint32_t>(*seed >> 32),
                      static_cast<std::uint32_t>(accuracyIndex),
                      static_cast<std::uint32_t>(precisionIndex)};
    return RandomEngine(seq);
}

PlannedSweep planSweep(const SweepPlan& plan) {
    PlannedSweep sweep;
    sweep.plan = plan;
    sweep.distribution = settingText(plan.settings, "simulationSettings", "distribution");
    // The simulations that run at once share the memory budget.
    const std::uint64_t atOnce = std::clamp<std::uint64_t>(
        plan.jobs, 1, std::max<std::uint64_t>(1, plan.accuracies.size() * plan.precisions.size()));
    for (std::size_t i = 0; i < plan.accuracies.size(); ++i) {
        for (std::size_t j = 0; j < plan.precisions.size(); ++j) {
            PlannedSweep::Simulation sim;
            sim.accuracyIndex = i;
            sim.precisionIndex = j;
            sim.config = plan.settings;
            sim.config.set("simulationSettings", "accuracy", shortestDouble(plan.accuracies[i]));
            sim.config.set("simulationSettings", "precision", shortestDouble(plan.precisions[j]));
            sim.config.set("aoiSettings", "radius", radiusText(plan.radii));
            SimulationSettings read = readSimulationSettings(sim.config);
            sim.settings = std::move(read.settings);
            sim.scale = read.scale;
            checkSettings(sim.settings, sweep.distribution);
            try {
                checkMemory(sim.settings, plan.targets.rows.size(), memoryBudget() / atOnce);
            } catch (const MemoryError& e) {
                if (atOnce == 1) throw;
                throw MemoryError(std::string(e.what()) + "; " + std::to_string(atOnce) +
                                  " simulations run at once, fewer --jobs leave each more");
            }
            sweep.simulations.push_back(std::move(sim));
        }
    }
    return sweep;
}

SweepResult runSweep(const PlannedSweep& sweep, const fs::path& sweepDir,
                     const SweepProgress& progress) {
    const SweepPlan& plan = sweep.plan;
    const std::vector<PlannedSweep::Simulation>& planned = sweep.simulations;
    const std::string& distribution = sweep.distribution;
    long long participants = 0;
    std::vector<fs::path> dirs;
    for (const auto& sim : planned) {
        participants += sim.settings.size;
        dirs.push_back(sweepDir /
                       sweepSimulationName(sim.settings.accuracy, sim.settings.precision));
    }

    SweepResult result;
    for (std::size_t k = 0; k < planned.size(); ++k) {
        std::error_code ec;
        if (!fs::create_directory(dirs[k], ec)) {
            throw SimulationError("cannot make the folder " + pathText(dirs[k]) + ": " +
                                  (ec ? ec.message() : std::string("it exists already")));
        }
        writeSnapshot(dirs[k], planned[k].config, plan.targets);
        writeDisplayRecord(dirs[k], planned[k].scale);
    }
    result.simulationDirs = dirs;

    // Larger accuracies pass fewer clouds and take longer: they start first.
    std::vector<std::size_t> order(planned.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(plan.accuracies[planned[a].accuracyIndex],
                         plan.precisions[planned[a].precisionIndex]) >
               std::pair(plan.accuracies[planned[b].accuracyIndex],
                         plan.precisions[planned[b].precisionIndex]);
    });

    const std::vector<Point> points = plan.targets.xy();
    std::mutex lock;
    std::atomic<bool> stop{false};
    SweepStep step;
    step.simulations = planned.size();
    step.participants = participants;
    std::vector<long long> done(planned.size(), 0);
    auto report = [&](std::size_t k, const ProgressStep& s) {
        const std::lock_guard<std::mutex> hold(lock);
        step.participantsDone += s.done - done[k];
        done[k] = s.done;
        if (s.finished) ++step.simulationsDone;
        if (progress && !progress(step)) stop = true;
        return !stop;
    };

    runParallel(order.size(), plan.jobs, [&](std::size_t n) {
        const std::size_t k = order[n];
        const PlannedSweep::Simulation& sim = planned[k];
        if (stop) return;
        RandomEngine rng = sweepEngine(plan.seed, sim.accuracyIndex, sim.precisionIndex);
        SimulationRequest request;
        request.settings = sim.settings;
        request.targets = points;
        request.faceEllipse = plan.faceEllipse;
        request.snapshotDir = dirs[k];
        request.rng = &rng;
        request.distribution = [&distribution] { return distribution; };
        request.progress = [&report, k](const ProgressStep& s) { return report(k, s); };
        try {
            startAccPrecSimulation(request);
        } catch (const std::exception& e) {
            stop = true;
            throw SimulationError(pathText(dirs[k].filename()) + ": " + e.what());
        }
    });
    result.stopped = step.simulationsDone < planned.size();
    return result;
}

}  // namespace tivara
