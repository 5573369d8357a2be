// tivara-cli analyze: classifies a gaze data file against target points.

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "common/table.h"
#include "common/text.h"
#include "config/targetpoints.h"

namespace tivara::cli {

namespace {

struct AnalyzeOptions {
    std::optional<std::filesystem::path> config;
    std::filesystem::path gaze;
    std::filesystem::path targets;
    std::vector<double> ellipse;
    bool noEllipse = false;
    std::filesystem::path output = "output";
};

void runAnalyze(const AnalyzeOptions& options) {
    auto store = loadSettings(options.config, options.output);

    // The comma whatever `delimiter` says, as the classification chart reads it.
    const Table gaze = readTable(options.gaze, ',');
    const TargetPoints targets = readTargetPoints(options.targets);

    LandmarkProvider landmarks;
    bool lookupFailed = false;
    if (options.noEllipse) {
        // A zero semi-axis contains no sample: every inEllipse is 0.
        landmarks = [] { return std::optional<FaceEllipse>(FaceEllipse{}); };
    } else if (!options.ellipse.empty()) {
        for (double v : options.ellipse)
            if (!std::isfinite(v)) throw CommandFailed("--ellipse needs four finite numbers");
        const FaceEllipse given{
            {options.ellipse[0], options.ellipse[1]}, options.ellipse[2], options.ellipse[3]};
        landmarks = [given] { return std::optional<FaceEllipse>(given); };
    } else {
        landmarks = [lookup = faceEllipseOF(store->config), &lookupFailed] {
            lookupFailed = true;
            auto ellipse = lookup();
            lookupFailed = !ellipse;
            return ellipse;
        };
    }

    AnalysisResult result;
    try {
        result = analyzeGazePoints(gaze, targets, *store, landmarks, /*waitForNewFolder=*/true);
    } catch (const AnalysisError& e) {
        if (!lookupFailed) throw;
        throw CommandFailed(std::string(e.what()) +
                            "; give --ellipse CX,CY,RX,RY or --no-ellipse to do without it");
    }
    if (!result.shares) {
        std::cerr << "tivara-cli: " << result.note << '\n';
    } else {
        std::cout << "correct " << shareLabel(result.shares->correct) << '\n'
                  << "false " << shareLabel(result.shares->falselyClassified) << '\n'
                  << "not classified " << shareLabel(result.shares->notClassified) << '\n';
    }
    std::cout << pathText(result.classifiedTable) << std::endl;
}

}  // namespace

void addAnalyzeCommand(CLI::App& app) {
    auto options = std::make_shared<AnalyzeOptions>();
    CLI::App* sub = app.add_subcommand(
        "analyze",
        "Classify a comma-separated gaze data file against target points at radiusAnalyze; "
        "write Classification/classified_radius<r>.csv in a new time-stamped folder and print "
        "the shares of correctly, falsely and not classified samples and the table's path");
    addConfigOption(*sub, options->config);
    sub->add_option("--gaze", options->gaze, "gaze data file, comma-separated")
        ->type_name("FILE")
        ->required();
    sub->add_option("--targets", options->targets, "target point file")
        ->type_name("FILE")
        ->required();
    CLI::Option* ellipse =
        sub->add_option("--ellipse", options->ellipse,
                        "face ellipse CX,CY,RX,RY in pixels instead of running the landmark "
                        "program")
            ->option_text("CX,CY,RX,RY")
            ->expected(4)
            ->delimiter(',');
    CLI::Option* noEllipse = sub->add_flag(
        "--no-ellipse", options->noEllipse,
        "no face ellipse (every inEllipse 0) instead of running the landmark program");
    ellipse->excludes(noEllipse);
    addOutputOption(*sub, options->output);
    sub->callback([options] { runAnalyze(*options); });
}

}  // namespace tivara::cli
