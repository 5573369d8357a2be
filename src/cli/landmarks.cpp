// tivara-cli landmarks: the face target points and face ellipse of an image.

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "common/numfmt.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "geometry/landmark_csv.h"
#include "geometry/landmarks.h"

namespace tivara::cli {

namespace {

// Each optional field left empty keeps the value from the settings file. --out defaults to
// targetpoints.csv, which as a relative path lands in the working folder.
struct LandmarksOptions {
    std::optional<std::filesystem::path> config;
    std::optional<std::string> image;
    std::optional<std::string> csv;
    LandmarkFrameOptions frames;
    std::filesystem::path out = "targetpoints.csv";
    std::optional<double> landmarkTimeout;
};

// Builds the landmark program from the settings and lets --image and --csv replace its image and
// openFace. It then checks the inputs before anything runs: an empty openFace stops at once, and
// --out may not name any file that is read.
void runLandmarks(const LandmarksOptions& options) {
    // Nothing goes to an output folder, so none is made: the working folder stands in.
    auto store = loadSettings(options.config, std::filesystem::current_path());
    // Applied to the store before the program settings are read from it, so the timeout option
    // reaches the program built on the next line.
    useLandmarkTimeout(*store, options.landmarkTimeout);
    LandmarkProgram program = readLandmarkSettings(*store).program;
    if (options.image) program.image = *options.image;
    if (options.csv) program.openFace = *options.csv;
    useLandmarkFrames(program, options.frames);
    if (program.openFace.empty()) throw LandmarkProgramNotStarted(program.openFace);
    // Each input is paired with a role text for the message. The image and the settings file join
    // the list only when present.
    std::vector<InputFile> inputs{{"the landmark program or file", program.openFace}};
    if (!program.image.empty()) inputs.push_back({"the face image", program.image});
    if (options.config) inputs.push_back({"the settings file", *options.config});
    refuseOutputOverInput("--out", options.out, inputs);
    // A landmark file needs no image; with one, landmarks outside it are warned about.
    if (program.image.empty() && !isLandmarkCsv(program.openFace))
        throw CommandFailed(
            "no face image: give --image or image in [settings] of the settings "
            "file");

    // The guard and the waiting hook stay in force until the function returns, so Ctrl-C while the
    // program runs ends it, and main reports that stop with kInterruptedStatus.
    const StopOnInterrupt interrupt("\nlandmarks: stopping the landmark program\n");
    program.waiting = stopLandmarksOnInterrupt();
    const Landmarks found = runLandmarkProgram(program);
    printWarnings(found.warnings);

    // The five points, four face points then the forehead point, are written before the ellipse is
    // printed, so a failed write leaves nothing on standard output.
    const std::array<Point, 5> targets = faceTargets(found);
    writeTargetPoints(options.out,
                      TargetPoints::fromPoints(std::vector<Point>(targets.begin(), targets.end())));

    const FaceEllipse& e = found.ellipse;
    std::string line = "ellipse";
    // Only the two centre coordinates may print as integers: 312.0 prints as 312, and 312.5 goes
    // through appendShortest as 312.5. The 1e15 bound keeps the cast to 64 bits exact and in
    // range.
    for (double centre : {e.center.x, e.center.y}) {
        line += ' ';
        // The centre holds whole numbers; anything else is shown as it is.
        if (std::isfinite(centre) && centre == std::trunc(centre) && std::abs(centre) < 1e15)
            appendInteger(line, static_cast<std::int64_t>(centre));
        else
            appendShortest(line, centre);
    }
    // The radii always print in shortest form, separated by single spaces like the centre.
    line += ' ';
    appendShortest(line, e.radX);
    line += ' ';
    appendShortest(line, e.radY);
    std::cout << line << std::endl;
}

}  // namespace

void addLandmarksCommand(CLI::App& app, std::string_view chosen) {
    // Held by shared_ptr so the options outlive this function: CLI11 writes parsed values into its
    // fields, and the callback keeps its own copy of the pointer.
    auto options = std::make_shared<LandmarksOptions>();
    CLI::App* sub = app.add_subcommand(
        "landmarks",
        "Run the landmark program (openFace) once, or read an OpenFace landmark CSV; write the "
        "four face target points and the forehead point as a target point file and print the "
        "face ellipse as \"ellipse CX CY RADX RADY\"");
    // When isChosen is false, the subcommand stays registered by name but gets no options and no
    // callback.
    if (!isChosen(*sub, chosen)) return;
    addConfigOption(*sub, options->config);
    sub->add_option("--image", options->image, "face image (default: image in [settings])")
        ->type_name("FILE");
    sub->add_option("--csv", options->csv,
                    "read the landmarks from this OpenFace landmark CSV (FaceLandmarkImg or "
                    "FeatureExtraction output) instead of running the landmark program; an "
                    "openFace ending in .csv does the same")
        ->type_name("FILE");
    addLandmarkFrameOptions(*sub, options->frames);
    sub->add_option("--out", options->out,
                    "target point file to write, replaced when present "
                    "(default: targetpoints.csv in the working folder)")
        ->type_name("FILE");
    addLandmarkTimeoutOption(*sub, options->landmarkTimeout);
    sub->callback([options] { runLandmarks(*options); });
}

}  // namespace tivara::cli
