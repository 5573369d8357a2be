// tivara-cli analyze: classifies a gaze data file against target points.

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/analysis.h"
#include "actions/readers.h"
#include "analysis/analyzeAccPrec_ET.h"
#include "cli/analyze.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "plot/gaze_data.h"

namespace tivara::cli {

namespace {

struct AnalyzeOptions {
    std::optional<std::filesystem::path> config;
    std::filesystem::path gaze;
    std::filesystem::path targets;
    EllipseChoice ellipse;
    std::filesystem::path output = "output";
    std::optional<double> landmarkTimeout;
    DisplayOptions display;
    std::optional<std::string> format;
};

}  // namespace

// Appended to the message of an AnalysisError thrown while the landmark program runs.
const char* const kEllipseHint = "; give --ellipse CX,CY,RX,RY or --no-ellipse to do without it";

std::optional<FaceEllipse> givenEllipse(const EllipseChoice& ellipse) {
    // Gives nullopt for --no-ellipse or when --ellipse was not given; expected(4) makes a given
    // list hold four numbers.
    if (ellipse.none || ellipse.given.empty()) return std::nullopt;
    // A parsed number can still be infinite or NaN, so each value is checked here.
    for (double v : ellipse.given)
        if (!std::isfinite(v)) throw CommandFailed("--ellipse needs four finite numbers");
    // The order is CX, CY, RX, RY: the centre first, then the two semi-axes.
    return FaceEllipse{{ellipse.given[0], ellipse.given[1]}, ellipse.given[2], ellipse.given[3]};
}

void addEllipseOptions(CLI::App& command, EllipseChoice& choice) {
    // Example: --ellipse 320,240,80,110 is split at the commas into the four values.
    CLI::Option* ellipse =
        command
            .add_option("--ellipse", choice.given,
                        "face ellipse CX,CY,RX,RY in pixels instead of running the landmark "
                        "program")
            ->option_text("CX,CY,RX,RY")
            ->expected(4)
            ->delimiter(',');
    CLI::Option* noEllipse = command.add_flag(
        "--no-ellipse", choice.none,
        "no face ellipse (every inEllipse 0) instead of running the landmark program");
    // CLI11 rejects giving both options at parse time.
    ellipse->excludes(noEllipse);
}

Table readGazeFile(const ConfigStore& store, const std::filesystem::path& gaze) {
    return readGazeTable(gaze, gazeTableFormat(store.config));
}

namespace {

// Runs `run` with the target points and the face ellipse's source that
// `ellipse` chooses; a failed landmark lookup says how to do without it.
AnalysisResult analyze(
    ConfigStore& store, const std::filesystem::path& targets, const EllipseChoice& ellipse,
    const std::function<AnalysisResult(const TargetPoints&, const LandmarkProvider&)>& run) {
    const TargetPoints targetPoints = readTargetPoints(targets);
    store.provenance.addInput("target points", targets);

    LandmarkProvider landmarks;
    std::vector<std::string> warnings;
    bool lookupFailed = false;
    if (ellipse.none) {
        // A zero semi-axis contains no sample: every inEllipse is 0.
        landmarks = [] { return FaceEllipse{}; };
    } else if (const std::optional<FaceEllipse> given = givenEllipse(ellipse)) {
        // The given ellipse is copied into the provider, which returns it on every call without
        // running anything.
        landmarks = [given = *given] { return given; };
    } else {
        // Otherwise the configured landmark program runs, and its wait is tied to the interrupt
        // handling.
        LandmarkProgram program = readLandmarkSettings(store).program;
        program.waiting = stopLandmarksOnInterrupt();
        landmarks = [lookup = faceEllipseOF(std::move(program), &warnings, &store.provenance),
                     &lookupFailed] {
            // The interrupt handler is active only while the lookup runs, and the lookup runs
            // inside the analysis call.
            const StopOnInterrupt interrupt("\nanalyze: stopping the landmark program\n");
            // Set before the lookup and cleared after it, so the flag stays true only when the
            // lookup itself throws. The catch below uses it to add the hint to that error alone.
            lookupFailed = true;
            const FaceEllipse found = lookup();
            lookupFailed = false;
            return found;
        };
    }

    AnalysisResult result;
    try {
        result = run(targetPoints, landmarks);
    } catch (const AnalysisError& e) {
        // An AnalysisError raised by the analysis itself passes through unchanged.
        if (!lookupFailed) throw;
        throw CommandFailed(std::string(e.what()) + kEllipseHint);
    }
    // The landmark warnings are placed before the analysis's own warnings, although the lookup
    // runs during the analysis.
    result.warnings.insert(result.warnings.begin(), warnings.begin(), warnings.end());
    return result;
}

void runAnalyze(const AnalyzeOptions& options) {
    // Settings are loaded and the command-line overrides applied before anything is read, so the
    // analysis sees the final configuration.
    auto store = loadSettings(options.config, options.output);
    useLandmarkTimeout(*store, options.landmarkTimeout);
    useDisplayOptions(*store, options.display);
    useExportFormat(*store, options.format, options.gaze);
    // The gaze file is registered as an input before the analysis reads it row by row.
    store->provenance.addInputDigestedAhead("gaze data", options.gaze);
    printAnalysis(analyze(*store, options.targets, options.ellipse,
                          [&](const TargetPoints& targets, const LandmarkProvider& landmarks) {
                              // Rows are read as they come; a landmark program that runs
                              // long runs only once every row is known to be good.
                              const bool slowLookup =
                                  !options.ellipse.none && options.ellipse.given.empty();
                              return analyzeGazeFile(options.gaze, targets, *store, landmarks,
                                                     /*alwaysNewFolder=*/true, slowLookup);
                          }));
    // Printed after the analysis output, from the configuration as the overrides left it.
    printDegreeScale(aoiDegreeScale(store->config));
}

}  // namespace

AnalysisResult analyzeGazeTable(ConfigStore& store, const Table& gaze,
                                const std::filesystem::path& targets,
                                const EllipseChoice& ellipse) {
    // Runs the same path as analyze, but over a table already in memory and without the slowLookup
    // argument.
    return analyze(store, targets, ellipse,
                   [&](const TargetPoints& targetPoints, const LandmarkProvider& landmarks) {
                       return analyzeGazePoints(gaze, targetPoints, store, landmarks,
                                                /*alwaysNewFolder=*/true);
                   });
}

void printAnalysis(const AnalysisResult& result) {
    // Counts, warnings and the note go to standard error, so standard output holds only the shares
    // and the path.
    if (!result.countsLine.empty()) std::cerr << "tivara-cli: " << result.countsLine << '\n';
    printWarnings(result.warnings);
    if (!result.shares) {
        std::cerr << "tivara-cli: " << result.note << '\n';
    } else {
        std::cout << sharesText(*result.shares, "\n") << '\n';
    }
    // std::endl flushes the stream, so the path line is written out at once.
    std::cout << pathText(result.classifiedTable) << std::endl;
}

void addAnalyzeCommand(CLI::App& app, std::string_view chosen) {
    // Shared so that the callback, which outlives this function, keeps the options alive.
    auto options = std::make_shared<AnalyzeOptions>();
    CLI::App* sub = app.add_subcommand(
        "analyze",
        "Classify a gaze data file against target points at radiusAnalyze; "
        "write Classification/classified_radius<r>.csv in a new time-stamped folder and print "
        "the shares of correctly, falsely and not classified samples and the table's path");
    // When isChosen says no, the subcommand stays registered but without options or a callback.
    if (!isChosen(*sub, chosen)) return;
    addConfigOption(*sub, options->config);
    sub->add_option("--gaze", options->gaze,
                    "gaze data file, separated by delimiter of [dataSettings] (\\t: a tab)")
        ->type_name("FILE")
        ->required();
    sub->add_option("--targets", options->targets, "target point file")
        ->type_name("FILE")
        ->required();
    addEllipseOptions(*sub, options->ellipse);
    addOutputOption(*sub, options->output);
    addLandmarkTimeoutOption(*sub, options->landmarkTimeout);
    addDisplayOptions(*sub, options->display);
    addFormatOption(*sub, options->format);
    // CLI11 runs this only after it has parsed and checked every option.
    sub->callback([options] { runAnalyze(*options); });
}

}  // namespace tivara::cli
