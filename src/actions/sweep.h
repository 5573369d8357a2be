#pragma once
// A sweep: one simulation per accuracy and precision over the same target
// points and AOI radii, run side by side on a few threads. Each simulation's
// snapshot cfg.ini is the plan's settings with its accuracy, precision and
// radii.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/display.h"
#include "config/settings.h"
#include "config/manifest.h"
#include "config/targetpoints.h"
#include "geometry/landmarks.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara {

struct SweepPlan {
    Config settings;                 // every setting but accuracy, precision and radius
    std::vector<double> accuracies;  // degrees
    std::vector<double> precisions;  // degrees
    std::vector<double> radii;       // degrees, the radius list of every simulation
    TargetPoints targets;
    std::optional<FaceEllipse> faceEllipse;  // landmark mode
    std::optional<std::uint64_t> seed;       // none: every simulation seeded at random
    unsigned jobs = 1;                       // threads drawing the participants of a simulation
    bool keepParticipantFiles = true;        // false: participants counted in memory
    Provenance provenance;                   // written with each simulation's snapshot
};

struct SweepStep {
    std::size_t simulationsDone = 0, simulations = 0;
    long long participantsDone = 0, participants = 0;
};

// Called from the simulations' threads, one call at a time; false stops every
// simulation after its current participant.
using SweepProgress = std::function<bool(const SweepStep&)>;

struct SweepResult {
    std::vector<std::filesystem::path> simulationDirs;  // by accuracy, then precision
    bool stopped = false;
    // Without participant files: per simulation, its participants' counts at
    // each radius of the plan (each once, in plan order), by participant.
    std::vector<std::vector<ParticipantCounts>> counted;
    std::size_t kept = 0;  // simulations of an earlier run kept by a resume
};

// "simulation_acc<a>_prec<p>": the folder of one simulation in a sweep folder.
std::string sweepSimulationName(double accuracy, double precision);

// The engine of simulation (accuracy index, precision index): derived from the
// sweep's seed, so a seed gives the same files whatever the number of threads.
RandomEngine sweepEngine(std::optional<std::uint64_t> seed, std::size_t accuracyIndex,
                         std::size_t precisionIndex);

// The simulations of a plan, their settings converted and checked; nothing is
// written yet.
struct PlannedSweep {
    struct Simulation {
        std::size_t accuracyIndex = 0, precisionIndex = 0;
        Config config;  // as its snapshot's cfg.ini holds it
        Settings settings;
        DegreeScale scale;
    };
    SweepPlan plan;
    std::string distribution;
    std::vector<Simulation> simulations;  // by accuracy, then precision
};

// Throws ConfigError or SimulationError for settings a simulation refuses.
PlannedSweep planSweep(const SweepPlan& plan);

// Writes each simulation's snapshot (with display.csv when the display
// settings are set) into sweepDir/<sweepSimulationName> and runs the
// simulations one after another, the participants of each on plan.jobs
// threads. A failing simulation ends the sweep; its SimulationError names it
// and what it wrote.
//
// `resume` finishes a sweep that was stopped: a simulation folder that holds
// FixationPoints.csv (written last) is kept when the plan keeps participant
// files, every other one runs again from its seed into the same folder,
// replacing its participant files with the same ones.
SweepResult runSweep(const PlannedSweep& sweep, const std::filesystem::path& sweepDir,
                     const SweepProgress& progress, bool resume = false);

// The radii of a plan as a summary holds them: each once, in plan order.
std::vector<double> distinctRadii(const std::vector<double>& radii);

}  // namespace tivara
