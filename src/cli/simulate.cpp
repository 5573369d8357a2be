// tivara-cli simulate: gaze data for target points from a file, given points or the landmark
// program.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/simulation.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "common/parallel.h"
#include "common/table.h"
#include "common/text.h"
#include "config/settings.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara::cli {

namespace {

// Exactly one of --targets, --points and --openface is given. useTargets is filled in by the
// command's callback, not by parsing, and seeded tells a given --seed 0 apart from no seed.
struct SimulateOptions {
    std::optional<std::filesystem::path> config;
    std::string targets;
    std::string points;
    bool useTargets = false;  // --targets given, even as ""
    bool openFace = false;
    std::filesystem::path output = "output";
    std::uint64_t seed = 0;
    bool seeded = false;
    std::string tag;
    std::optional<double> landmarkTimeout;
    DisplayOptions display;
    // Defaults to the core count unless the jobs option sets it.
    unsigned jobs = coreCount();
};

// "x,y;x,y;...": points in image pixels. The empty text gives no points.
std::vector<Point> parsePoints(std::string_view text, std::string& error) {
    std::vector<Point> points;
    if (trim(text).empty()) return points;
    std::size_t start = 0;
    // index counts from 1 for the messages. "10,20;30,40" gives (10,20) and (30,40), while
    // "10,20;" fails at point 2, because its empty piece has no comma.
    for (int index = 1;; ++index) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        const std::size_t comma = piece.find(',');
        const auto x = comma == std::string_view::npos ? std::nullopt
                                                       : parseNumberField(piece.substr(0, comma));
        const auto y = comma == std::string_view::npos ? std::nullopt
                                                       : parseNumberField(piece.substr(comma + 1));
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
            error = "point " + std::to_string(index) + " (" + inQuotes(trim(piece)) +
                    ") is not two numbers \"x,y\"";
            return {};
        }
        for (const double v : {*x, *y}) {
            // Coordinates beyond kMaxTargetCoordinate in either direction are refused even though
            // they parse.
            if (std::abs(v) > kMaxTargetCoordinate) {
                error = "point " + std::to_string(index) + " (" + inQuotes(trim(piece)) +
                        "): " + beyondBound(v) + ", where no target point lies";
                return {};
            }
        }
        points.push_back({*x, *y});
        if (end == text.size()) break;
        start = end + 1;
    }
    return points;
}

// Tells a stop before any participant file apart from a partial run. The message says
// FixationPoints.csv is missing in both cases.
std::string stoppedMessage(const SimulationResult& result) {
    const std::string where = pathText(result.resultDir);
    if (result.participantFiles.empty()) {
        return "simulate stopped by Ctrl-C before the first participant: the result folder " +
               where + " holds no participant file and no FixationPoints.csv";
    }
    return "simulate stopped by Ctrl-C: " + participantFilesText(result) + " written in " + where +
           ", no FixationPoints.csv";
}

RandomEngine makeEngine(const SimulateOptions& options) {
    return options.seeded ? RandomEngine(options.seed) : unseededEngine();
}

void runSimulate(const SimulateOptions& options) {
    ProgressLine line;
    // From here until return, a first Ctrl-C only sets the flag that the progress callback reads.
    const StopOnInterrupt interrupt(
        "\nsimulate: stopping after the current participant (Ctrl-C again ends at once)\n");

    // The settings are loaded against the output folder. The tag, timeout, display options and any
    // given seed are then applied to the store before a simulation reads it.
    std::unique_ptr<ConfigStore> store = loadSettings(options.config, options.output);
    store->setFolderTag(options.tag);
    useLandmarkTimeout(*store, options.landmarkTimeout);
    useDisplayOptions(*store, options.display);
    // Written only when --seed was given; otherwise provenance.seed stays as loaded.
    if (options.seeded) store->provenance.seed = options.seed;
    RandomEngine rng = makeEngine(options);
    const ProgressCallback progress = [&line](const ProgressStep& step) {
        if (step.finished) {
            line.show("simulate: all participants written" + std::string(12, ' '));
            line.close();
        } else {
            line.show("simulate: participant " + std::to_string(step.done) + " of " +
                      std::to_string(step.total));
        }
        // Returning false once Ctrl-C was requested is how the stop reaches the simulation.
        return !StopOnInterrupt::requested();
    };

    SimulationCall call;
    call.rng = &rng;
    call.progress = progress;
    call.jobs = options.jobs;
    // The landmark program started by --openface also ends on Ctrl-C through this hook.
    call.landmarkWait = stopLandmarksOnInterrupt();
    SimulationResult result;
    if (options.openFace) {
        result = startAccPrecOF(*store, call);
    } else if (options.useTargets) {
        // Recorded as the window's file picker records it, in memory only, so that
        // the snapshot's cfg.ini names the file used.
        store->config.set("settings", "targetPoints", escapePercent(options.targets));
        result = startAccPrecTargetFile(*store, call, options.targets);
    } else {
        // The --points check already ran parsePoints on this same text, so the error filled in
        // here is not read. Because require_option(1) demands exactly one source, --points is the
        // source whenever the other two are absent.
        std::string error;
        const std::vector<Point> points = parsePoints(options.points, error);
        result = startAccPrecManual(*store, call, points);
    }
    // Closes the progress line again, so warnings and messages start on a fresh line even when the
    // run stopped before its finished step.
    line.close();
    printWarnings(result.warnings);
    // A stopped run throws with kInterruptedStatus, which main returns as the exit status, so the
    // degree scale and the result folder are not printed.
    if (result.stopped) throw CommandFailed(stoppedMessage(result), kInterruptedStatus);
    printDegreeScale(readDegreeScale(store->config, "simulationSettings", "distanceSim"));
    std::cout << result.resultDir.string() << std::endl;
}

}  // namespace

void addSimulateCommand(CLI::App& app, std::string_view chosen) {
    // Shared with the option lambdas and the callback, so the parsed values outlive this function.
    auto options = std::make_shared<SimulateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "simulate",
        "Simulate gaze data of virtual participants around target points; writes the snapshot, "
        "one vpn<N>.csv per participant and FixationPoints.csv, and prints the result folder. "
        "Ctrl-C stops after the current participant, names the files written and exits with "
        "status 130; a second Ctrl-C ends at once");
    if (!isChosen(*cmd, chosen)) return;

    addConfigOption(*cmd, options->config);

    CLI::Option_group* source =
        cmd->add_option_group("target points", "where the target points come from (one of)");
    CLI::Option* targets =
        source
            ->add_option("--targets", options->targets, "target point file (header row, x,y rows)")
            ->type_name("FILE");
    source
        ->add_option("--points", options->points,
                     "target points in image pixels, \"x,y;x,y;...\" (as clicked)")
        ->type_name("\"x,y;...\"")
        ->check(
            [](const std::string& text) {
                // CLI11 treats a non-empty returned string as the failure message, so a bad
                // --points is refused at parse time with the text from parsePoints.
                std::string error;
                parsePoints(text, error);
                return error;
            },
            "");
    source->add_flag("--openface", options->openFace,
                     "face landmarks of the configured image from the configured landmark "
                     "program, filtered by the simulation flags of the settings");
    // Giving none or more than one source is a parse error, which main turns into exit status 2.
    source->require_option(1);
    addLandmarkTimeoutOption(*cmd, options->landmarkTimeout);
    addDisplayOptions(*cmd, options->display);

    addOutputOption(*cmd, options->output);
    addTagOption(*cmd, options->tag);
    addJobsOption(*cmd, options->jobs);
    // A callback option, so seeded is set exactly when --seed appears, even with the value 0.
    cmd->add_option_function<std::uint64_t>(
           "--seed",
           [options](std::uint64_t seed) {
               options->seed = seed;
               options->seeded = true;
           },
           "seed of the random generator; the same seed gives the same files")
        ->type_name("N")
        ->check(seedNumber(), "");

    cmd->callback([options, targets] {
        // Counted here because --targets "" leaves targets empty yet must still choose the target
        // file route.
        options->useTargets = targets->count() > 0;
        runSimulate(*options);
    });
}

}  // namespace tivara::cli
