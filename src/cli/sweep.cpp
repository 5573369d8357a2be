// tivara-cli sweep: one simulation per accuracy and precision over the same AOI
// radii, the participants of each on every core, then their summary.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "actions/simulation.h"
#include "actions/summarize.h"
#include "actions/sweep.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/lists.h"
#include "cli/summarize.h"
#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/text.h"
#include "config/manifest.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

// The parsed command line, shared between the option setup and the callback. Empty strings for
// accuracy, precision and radius mean the option was not given. keep holds "all" or "summary", and
// jobs starts at coreCount().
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
    std::string keep = "all";
    bool noFigures = false;
    std::optional<long long> participants;
    std::optional<double> maxFalsePercent;
    std::optional<fs::path> resume;
};

// The target points and, in landmark mode, the face ellipse; recorded in the
// settings as the window's pickers record them, so every snapshot names its source.
void chooseTargets(const SweepOptions& options, ConfigStore& store, SweepPlan& plan) {
    if (options.targets) {
        if (options.targets->empty()) throw CommandFailed("no target point file chosen");
        // The file name goes into the settings before they are copied into the plan and the
        // manifest, so the recorded settings name the target point file.
        store.config.set("settings", "targetPoints", escapePercent(*options.targets));
        plan.targets = readTargetPoints(*options.targets);
        store.provenance.addInput("target points", *options.targets);
        return;
    }
    store.config.set("settings", "image", escapePercent(*options.openFaceImage));
    LandmarkSettings settings = readLandmarkSettings(store);
    // This covers only the landmark run: Ctrl-C while waiting for the landmark program prints this
    // line, and the program is told to stop through the hook set on the next line.
    const StopOnInterrupt interrupt("\nsweep: stopping the landmark program\n");
    settings.program.waiting = stopLandmarksOnInterrupt();
    LandmarkTargets landmarks = getLandmarkTargets(settings);
    plan.targets = TargetPoints::fromPoints(landmarks.points);
    plan.faceEllipse = landmarks.ellipse;
    store.provenance.addInput("image", *options.openFaceImage);
    store.provenance.landmarksSha256 = landmarks.csvSha256;
    printWarnings(landmarks.warnings);
}

// A number spec that does not parse ends the command with exit status 2. The option checks already
// reject such text while parsing, so this is a second guard.
std::vector<double> numberSpec(const std::string& text) {
    std::string error;
    std::vector<double> values = parseNumberSpec(text, error);
    if (!error.empty()) throw CommandFailed(error, 2);
    return values;
}

// Joins the values with commas, each in shortest form; for example, {0.5, 1, 1.5} gives
// "0.5,1,1.5". The manifest therefore records parsed numbers, so "1.0" and "1" on two command
// lines compare equal on resume.
std::string listText(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : ",") + shortestDouble(v);
    return text;
}

// What a resumed sweep must share with the one it finishes, as the manifest
// records it.
std::vector<std::pair<std::string, std::string>> planDetails(const SweepPlan& plan,
                                                             const std::string& keep) {
    // These four texts are the provenance details that resumedSeed compares key by key with the
    // manifest of the sweep being resumed.
    return {{"accuracy", listText(plan.accuracies)},
            {"precision", listText(plan.precisions)},
            {"radius", listText(plan.radii)},
            {"keep", keep}};
}

// The seed of the sweep being resumed, after checking that this command asks
// for the same sweep. Throws CommandFailed naming the first difference.
std::uint64_t resumedSeed(const fs::path& dir, const Provenance& now, const Config& settings) {
    ManifestRecord was;
    try {
        // Any failure to read the manifest, of whatever type, becomes a CommandFailed naming the
        // folder.
        was = readManifest(dir);
    } catch (const std::exception& e) {
        throw CommandFailed("cannot resume " + pathText(dir) + ": " + e.what());
    }
    // refuse builds the error instead of throwing it, so each check site throws its own message.
    const auto refuse = [&](const std::string& why) {
        return CommandFailed("cannot resume " + pathText(dir) + ": " + why +
                             "; give the options of the sweep being resumed");
    };
    if (!was.seed) throw refuse("its manifest.json holds no seed");
    // The seed is compared only when --seed was given; without it, the recorded seed is simply
    // taken over.
    if (now.seed && *now.seed != *was.seed) {
        throw refuse("it was run with --seed " + std::to_string(*was.seed));
    }
    // Linear search for the first pair with this key. It returns a pointer to that pair's value,
    // or a null pointer of the same type, so the lambda has one return type. It works both on
    // lists of string pairs and on the settings' lists of section name to entries.
    const auto lookup = [](const auto& pairs, const std::string& key) -> const auto* {
        for (const auto& pair : pairs) {
            if (pair.first == key) return &pair.second;
        }
        return static_cast<decltype(&pairs.front().second)>(nullptr);
    };
    // Each detail of this command must appear in the manifest with the same text; details found
    // only in the manifest are not checked. For example, --accuracy 0.5:1:0.5 against a recorded
    // "0.5,1,1.5" is refused with accuracy "0.5,1,1.5", not "0.5,1".
    for (const auto& [key, value] : now.details) {
        const std::string* before = lookup(was.details, key);
        if (!before || *before != value) {
            throw refuse("it was run with " + key + " " +
                         inQuotes(before ? *before : std::string("(none)")) + ", not " +
                         inQuotes(value));
        }
    }
    // Every entry of the current settings must match the recorded one. A section missing from the
    // manifest leaves keys null, so its first entry is refused; entries found only in the manifest
    // are ignored.
    for (const Config::Section& section : settings.sections()) {
        const auto* keys = lookup(was.settings, section.name);
        for (const auto& [key, value] : section.entries) {
            const std::string* before = keys ? lookup(*keys, key) : nullptr;
            if (!before || *before != value) {
                throw refuse("its setting [" + section.name + "] " + key + " differs");
            }
        }
    }
    return *was.seed;
}

// The folder counts of a sweep that kept no participant files.
std::vector<SimulationFolder> countedFolders(const SweepResult& result) {
    // Folder k gets the counts result.counted[k], one per participant in the order the folder was
    // read. A size mismatch means that simulation's counts did not all arrive.
    std::vector<SimulationFolder> folders;
    for (std::size_t k = 0; k < result.simulationDirs.size(); ++k) {
        folders.push_back(readSimulationFolder(result.simulationDirs[k], nullptr, false));
        SimulationFolder& folder = folders.back();
        const std::vector<ParticipantCounts>& counted = result.counted[k];
        if (counted.size() != folder.participants.size()) {
            throw CommandFailed("the counts of " + pathText(folder.dir) + " are incomplete");
        }
        for (std::size_t i = 0; i < counted.size(); ++i) folder.participants[i].counts = counted[i];
    }
    return folders;
}

void runSweepCommand(const SweepOptions& options) {
    // The figure folder name is checked before any simulation runs, on the folder the Summary will
    // go under.
    if (!options.noFigures)
        checkFigureFolderName(options.resume ? *options.resume : options.output);
    std::unique_ptr<ConfigStore> store = loadSettings(options.config, options.output);
    useLandmarkTimeout(*store, options.landmarkTimeout);
    useDisplayOptions(*store, options.display);
    if (options.participants) {
        store->config.set("simulationSettings", "sampleSize",
                          std::to_string(*options.participants));
    }
    SweepPlan plan;
    // Runs before plan.settings is copied, because it writes targetPoints or image into the
    // settings.
    chooseTargets(options, *store, plan);
    plan.accuracies = numberSpec(options.accuracy);
    plan.radii = numberSpec(options.radius);
    // Without --precision, the sweep has the settings' precision as its only value.
    plan.precisions =
        options.precision.empty()
            ? std::vector<double>{decimalSetting(store->config, "simulationSettings", "precision")}
            : numberSpec(options.precision);
    plan.jobs = options.jobs;
    plan.keepParticipantFiles = options.keep == "all";
    plan.settings = store->config;

    Provenance& provenance = store->provenance;
    provenance.seed = options.seed;
    provenance.details = planDetails(plan, options.keep);
    if (options.resume) {
        plan.seed = resumedSeed(*options.resume, provenance, store->config);
    } else {
        // A sweep always has a seed, recorded so that it can be resumed.
        plan.seed = options.seed
                        ? *options.seed
                        : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    }
    provenance.seed = plan.seed;
    plan.provenance = provenance;
    // The plan is built before any folder is made, so a plan that fails leaves nothing on disk.
    const PlannedSweep planned = planSweep(plan);

    const fs::path sweepDir =
        options.resume ? *options.resume : makeTimeStampedFolder(options.output, true, options.tag);
    // A resumed sweep keeps its manifest, which resumedSeed has just checked against this command.
    if (!options.resume) writeManifest(sweepDir, provenance, &store->config);
    ProgressLine line;
    // Armed through the run and the summary. The progress callback returns false once Ctrl-C is
    // requested, which is what ends runSweep early.
    const StopOnInterrupt interrupt(
        "\nsweep: stopping after the participants under way (Ctrl-C again ends at once)\n");
    // Keeps the last progress report, for the counts in the stopped message.
    SweepStep last;
    const SweepResult result = runSweep(
        planned, sweepDir,
        [&line, &last](const SweepStep& step) {
            line.show("sweep: participant " + std::to_string(step.participantsDone) + " of " +
                      std::to_string(step.participants) + ", " +
                      std::to_string(step.simulationsDone) + " of " +
                      std::to_string(step.simulations) + " simulations done");
            last = step;
            return !StopOnInterrupt::requested();
        },
        options.resume.has_value());
    // Closes the progress line before anything else is written to standard error.
    line.close();
    if (result.stopped) {
        throw CommandFailed("sweep stopped by Ctrl-C: " + std::to_string(last.simulationsDone) +
                                " of " + std::to_string(last.simulations) +
                                " simulations finished in " + pathText(sweepDir) +
                                "; no summary was written (--resume " + pathText(sweepDir) +
                                " with the same options finishes it)",
                            kInterruptedStatus);
    }
    if (result.kept > 0) {
        std::cerr << "sweep: " << result.kept << " finished simulations kept" << std::endl;
    }
    std::cerr << "sweep: summarizing" << std::endl;
    StudySummary summary;
    // With --keep all, the simulations are read back from their folders. With --keep summary, the
    // counts held in memory are used, and the degree scales stay empty.
    if (plan.keepParticipantFiles) {
        summary = summarizeSimulations(result.simulationDirs, options.jobs);
    } else {
        summary.summary = summarizeSimulations(countedFolders(result), options.jobs);
    }
    SummaryOutput output;
    output.format = options.format;
    output.figures = !options.noFigures;
    // Percent becomes a fraction; for example, --max-false 5 gives 0.05.
    if (options.maxFalsePercent) output.maxFalse = *options.maxFalsePercent / 100.0;
    // The Summary folder's path is the one line written to standard output.
    std::cout << writeSummaryFolder(summary, sweepDir, output).string() << std::endl;
}

}  // namespace

void addSweepCommand(CLI::App& app, std::string_view chosen) {
    auto options = std::make_shared<SweepOptions>();
    CLI::App* cmd = app.add_subcommand(
        "sweep",
        "Simulate every accuracy with every precision over the same target points and AOI radii, "
        "the participants of each simulation on --jobs threads, each simulation in its own "
        "folder under one time-stamped sweep folder; then summarize them into its Summary "
        "folder, which is printed. Progress goes to standard error. Ctrl-C stops after the "
        "participants under way and exits with status 130, without a summary; --resume "
        "finishes such a sweep");
    // When isChosen is false, the subcommand is registered without its options or callback.
    if (!isChosen(*cmd, chosen)) return;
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

    // CLI11 treats an empty string from a check as success, so the parse error text doubles as the
    // validation result.
    const auto validSpec = [](const std::string& text) {
        std::string error;
        parseNumberSpec(text, error);
        return error;
    };
    cmd->add_option("--accuracy", options->accuracy,
                    "accuracies in degrees: a list \"0.5,1,1.5\" or start:stop:step")
        ->type_name("SPEC")
        ->required()
        ->check(validSpec, "");
    cmd->add_option("--radius", options->radius,
                    "AOI radii in degrees: a list \"1,1.5,2\" or start:stop:step, \"0.5:3:0.25\" "
                    "(from start in steps up to the last value not above stop)")
        ->type_name("SPEC")
        ->required()
        ->check(validSpec, "")
        ->check(
            [](const std::string& text) {
                std::string error;
                // Parse errors are left to validSpec. !(r > 0) rejects zero, negative radii and
                // NaN alike.
                for (double r : parseNumberSpec(text, error)) {
                    if (!(r > 0)) return std::string("every AOI radius must be above 0");
                }
                return std::string();
            },
            "");
    cmd->add_option("--precision", options->precision,
                    "precisions in degrees: a list \"0.3,0.6\" or start:stop:step (default: "
                    "precision of the settings)")
        ->type_name("SPEC")
        ->check(validSpec, "");
    cmd->add_option("--participants", options->participants,
                    "participants per simulation (default: size of the settings)")
        ->type_name("N")
        ->check(CLI::Range(1LL, 1000000LL).description(""));
    cmd->add_option("--seed", options->seed,
                    "seed of the sweep; each simulation's seed derives from it and its place in "
                    "the lists, each participant's from that and its number, so the same seed "
                    "gives the same files whatever --jobs (default: drawn at random and recorded "
                    "in manifest.json)")
        ->type_name("N")
        ->check(seedNumber(), "");
    cmd->add_option("--keep", options->keep,
                    "all: every participant file (default); summary: participants classified in "
                    "memory, only the snapshots, FixationPoints.csv and the Summary are written")
        ->type_name("WHAT")
        ->check(CLI::IsMember({"all", "summary"}));
    cmd->add_flag("--no-figures", options->noFigures, "the Summary holds the tables only");
    addMaxFalseOption(*cmd, options->maxFalsePercent);
    cmd->add_option("--resume", options->resume,
                    "finish the stopped sweep FOLDER, given with the options it was started "
                    "with: finished simulations are kept, the others run again with the same "
                    "seeds")
        ->type_name("FOLDER")
        ->check(CLI::ExistingDirectory);
    addJobsOption(*cmd, options->jobs);
    addOutputOption(*cmd, options->output);
    addTagOption(*cmd, options->tag);
    addLandmarkTimeoutOption(*cmd, options->landmarkTimeout);
    addDisplayOptions(*cmd, options->display);
    addFigureFormatOptions(*cmd, options->format);
    // Runs only after all options have parsed and passed their checks.
    cmd->callback([options] { runSweepCommand(*options); });
}

}  // namespace tivara::cli
