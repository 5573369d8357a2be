// tivara-cli sweep: one simulation per accuracy and precision over the same AOI
// radii, side by side on every core, then their summary.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "actions/simulation.h"
#include "actions/sweep.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/lists.h"
#include "cli/summarize.h"
#include "common/parallel.h"
#include "common/text.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

struct SweepOptions {
    std::optional<fs::path> config;
    std::optional<std::string> targets;
    std::optional<std::string> openFaceImage;
    std::string accuracy, precision, radius;
    std::optional<std::uint64_t> seed;
    unsigned jobs = coreCount();
    fs::path output = "output";
    std::string tag;
    std::optional<double> landmarkTimeout;
    FigureFormat format = FigureFormat::Png;
    DisplayOptions display;
};

// The target points and, in landmark mode, the face ellipse; recorded in the
// settings as the window's pickers record them, so every snapshot names its source.
void chooseTargets(const SweepOptions& options, ConfigStore& store, SweepPlan& plan) {
    if (options.targets) {
        if (options.targets->empty()) throw CommandFailed("no target point file chosen");
        store.config.set("settings", "targetPoints", escapePercent(*options.targets));
        plan.targets = readTargetPoints(*options.targets);
        return;
    }
    store.config.set("settings", "image", escapePercent(*options.openFaceImage));
    LandmarkTargets landmarks = getLandmarkTargets(readLandmarkSettings(store));
    plan.targets = TargetPoints::fromPoints(landmarks.points);
    plan.faceEllipse = landmarks.ellipse;
    printWarnings(landmarks.warnings);
}

std::vector<double> listOrSpec(const std::string& text, bool spec) {
    std::string error;
    std::vector<double> values = spec ? parseNumberSpec(text, error) : parseNumberList(text, error);
    if (!error.empty()) throw CommandFailed(error, 2);
    return values;
}

void runSweepCommand(const SweepOptions& options) {
    std::unique_ptr<ConfigStore> store = loadSettings(options.config, options.output);
    useLandmarkTimeout(*store, options.landmarkTimeout);
    useDisplayOptions(*store, options.display);
    SweepPlan plan;
    chooseTargets(options, *store, plan);
    plan.accuracies = listOrSpec(options.accuracy, false);
    plan.radii = listOrSpec(options.radius, true);
    plan.precisions =
        options.precision.empty()
            ? std::vector<double>{decimalSetting(store->config, "simulationSettings", "precision")}
            : listOrSpec(options.precision, false);
    plan.seed = options.seed;
    plan.jobs = options.jobs;
    plan.settings = store->config;
    const PlannedSweep planned = planSweep(plan);

    const fs::path sweepDir = makeTimeStampedFolder(options.output, true, options.tag);
    ProgressLine line;
    const StopOnInterrupt interrupt(
        "\nsweep: stopping every simulation after its current participant (Ctrl-C again ends "
        "at once)\n");
    SweepStep last;
    const SweepResult result = runSweep(planned, sweepDir, [&line, &last](const SweepStep& step) {
        line.show("sweep: participant " + std::to_string(step.participantsDone) + " of " +
                  std::to_string(step.participants) + ", " + std::to_string(step.simulationsDone) +
                  " of " + std::to_string(step.simulations) + " simulations done");
        last = step;
        return !StopOnInterrupt::requested();
    });
    line.close();
    if (result.stopped) {
        throw CommandFailed("sweep stopped by Ctrl-C: " + std::to_string(last.simulationsDone) +
                                " of " + std::to_string(last.simulations) +
                                " simulations finished in " + pathText(sweepDir) +
                                "; no summary was written",
                            kInterruptedStatus);
    }
    std::cerr << "sweep: summarizing" << std::endl;
    const StudySummary summary = summarizeSimulations(result.simulationDirs, options.jobs);
    std::cout << writeSummaryFolder(summary, sweepDir, options.format).string() << std::endl;
}

}  // namespace

void addSweepCommand(CLI::App& app) {
    auto options = std::make_shared<SweepOptions>();
    CLI::App* cmd = app.add_subcommand(
        "sweep",
        "Simulate every accuracy with every precision over the same target points and AOI radii, "
        "the simulations side by side on --jobs threads, each in its own folder under one "
        "time-stamped sweep folder; then summarize them into its Summary folder, which is "
        "printed. Progress goes to standard error. Ctrl-C stops every simulation after its "
        "current participant and exits with status 130, without a summary");
    addConfigOption(*cmd, options->config);

    CLI::Option_group* source =
        cmd->add_option_group("target points", "where the target points come from (one of)");
    source->add_option("--targets", options->targets, "target point file (header row, x,y rows)")
        ->type_name("FILE");
    source
        ->add_option("--openface", options->openFaceImage,
                     "face landmarks of IMAGE from the configured landmark program, filtered by "
                     "the simulation flags of the settings; the face ellipse is used")
        ->type_name("IMAGE");
    source->require_option(1);

    auto validList = [](bool spec) {
        return [spec](const std::string& text) {
            std::string error;
            spec ? parseNumberSpec(text, error) : parseNumberList(text, error);
            return error;
        };
    };
    cmd->add_option("--accuracy", options->accuracy, "accuracies in degrees, \"0.5,1,1.5\"")
        ->type_name("LIST")
        ->required()
        ->check(validList(false), "");
    cmd->add_option("--radius", options->radius,
                    "AOI radii in degrees: a list \"1,1.5,2\" or start:stop:step, \"0.5:3:0.25\" "
                    "(from start in steps up to the last value not above stop)")
        ->type_name("SPEC")
        ->required()
        ->check(validList(true), "")
        ->check(
            [](const std::string& text) {
                std::string error;
                for (double r : parseNumberSpec(text, error)) {
                    if (!(r > 0)) return std::string("every AOI radius must be above 0");
                }
                return std::string();
            },
            "");
    cmd->add_option("--precision", options->precision,
                    "precisions in degrees, \"0.3,0.6\" (default: precision of the settings)")
        ->type_name("LIST")
        ->check(validList(false), "");
    cmd->add_option("--seed", options->seed,
                    "seed of the sweep; each simulation's seed derives from it and its place in "
                    "the lists, so the same seed gives the same files whatever --jobs")
        ->type_name("N");
    addJobsOption(*cmd, options->jobs);
    addOutputOption(*cmd, options->output);
    addTagOption(*cmd, options->tag);
    addLandmarkTimeoutOption(*cmd, options->landmarkTimeout);
    addDisplayOptions(*cmd, options->display);
    addFigureFormatOptions(*cmd, options->format);
    cmd->callback([options] { runSweepCommand(*options); });
}

}  // namespace tivara::cli
