// tivara-cli hits and metrics: the AOI of every sample of a recording, and
// the AOI metrics per group, without a known target.

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/analysis.h"
#include "actions/hits.h"
#include "actions/readers.h"
#include "analysis/metrics.h"
#include "cli/analyze.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "common/numfmt.h"
#include "common/text.h"
#include "config/manifest.h"
#include "config/paths.h"

namespace tivara::cli {

namespace {

// Shared by the hits and metrics subcommands, each of which has its own instance. time, timeUnit
// and maxGapMs are read only by metrics.
struct HitsOptions {
    std::optional<std::filesystem::path> config;
    std::filesystem::path gaze;
    std::optional<std::filesystem::path> targets;
    std::optional<std::filesystem::path> aois;
    std::vector<double> radii;
    EllipseChoice ellipse;
    std::vector<std::string> by;
    std::filesystem::path output = "output";
    std::optional<double> landmarkTimeout;
    DisplayOptions display;
    std::optional<std::string> format;
    // metrics only
    std::string time;
    std::string timeUnit = "ms";
    double maxGapMs = 100.0;
};

// The face ellipse of one stimulus: the map's, else --ellipse or
// --no-ellipse, else the landmark program on the stimulus's image (or the
// configured one).
std::optional<FaceEllipse> stimulusEllipse(ConfigStore& store, const HitsOptions& options,
                                           const StimulusEntry& entry,
                                           std::vector<std::string>& warnings) {
    if (entry.ellipse) return entry.ellipse;
    if (options.ellipse.none) return std::nullopt;
    if (const std::optional<FaceEllipse> given = givenEllipse(options.ellipse)) return given;
    LandmarkProgram program = readLandmarkSettings(store).program;
    if (entry.image) program.image = pathText(*entry.image);
    // The guard lives for the landmark run. Because waiting is wired to stopLandmarksOnInterrupt,
    // a Ctrl-C ends the program, and that failure arrives as the exception caught below.
    const StopOnInterrupt interrupt("\nstopping the landmark program\n");
    program.waiting = stopLandmarksOnInterrupt();
    try {
        // faceEllipseOF returns a callable that is invoked at once. Its warnings go into the
        // caller's list and its inputs into the store's provenance.
        return faceEllipseOF(program, &warnings, &store.provenance)();
    } catch (const std::exception& e) {
        // The single unnamed entry built from --targets gets no prefix. Map rows are named by
        // their stimulus.
        const std::string which =
            entry.stimulus.empty() ? std::string() : "stimulus " + inQuotes(entry.stimulus) + ": ";
        throw CommandFailed(which + "the face landmarks could not be read: " + e.what() +
                            kEllipseHint);
    }
}

// The store is held by unique_ptr, and the request and warnings travel with it. The warnings are
// gathered while ellipses are resolved and printed with the summary.
struct Prepared {
    std::unique_ptr<ConfigStore> store;
    HitsRequest request;
    std::vector<std::string> warnings;
};

Prepared prepare(const HitsOptions& options) {
    // Both checks come before any settings are loaded, so a bad command line fails before any file
    // is read or the landmark program runs.
    if (!options.targets && !options.aois)
        throw CommandFailed("give --targets FILE, or --aois MAP.csv with --by", 2);
    for (const double r : options.radii) {
        // The negated test also refuses NaN, for which both comparisons are false. For example 45
        // passes, while 0, 90 and NaN fail.
        if (!(r > 0.0 && r < 90.0))
            throw CommandFailed("--radius " + shortestNumber(r) +
                                    " is no AOI radius: it must be above 0 and below 90 degrees",
                                2);
    }
    Prepared p;
    p.store = loadSettings(options.config, options.output);
    ConfigStore& store = *p.store;
    useLandmarkTimeout(store, options.landmarkTimeout);
    useDisplayOptions(store, options.display);
    useExportFormat(store, options.format, options.gaze);
    store.provenance.addInput("gaze data", options.gaze);

    const HitsSettings settings = readHitsSettings(store.config);
    HitsRequest& r = p.request;
    r.gaze = options.gaze;
    r.table = settings.table;
    r.xColumn = settings.xColumn;
    r.yColumn = settings.yColumn;
    r.format = settings.format;
    // Without --radius there is a single radius: radiusAnalyze from the settings.
    r.radiiDegrees =
        options.radii.empty() ? std::vector<double>{settings.radiusAnalyze} : options.radii;
    r.by = options.by;

    std::vector<StimulusEntry> entries;
    // With --aois each map row becomes a stimulus. Otherwise a single unnamed entry from --targets
    // is made, with no image and no ellipse, so stimulusEllipse falls through to the options or
    // the landmark program.
    if (options.aois) {
        entries = readStimulusMap(*options.aois);
        store.provenance.addInput("stimulus map", *options.aois);
        r.perStimulus = true;
        r.mapName = pathText(options.aois->filename());
    } else {
        entries.push_back({"", *options.targets, std::nullopt, std::nullopt});
    }
    // Ellipses are resolved row by row in map order, so the landmark program may run once for each
    // row that has no ellipse of its own.
    for (const StimulusEntry& e : entries) {
        store.provenance.addInput(
            e.stimulus.empty() ? "target points" : "target points of " + e.stimulus, e.targets);
        r.stimuli.push_back(stimulusAois(store.config, r.format, e.stimulus, e.targets, e.image,
                                         stimulusEllipse(store, options, e, p.warnings),
                                         r.radiiDegrees));
    }
    return p;
}

// Runs `write` into <output>/<time stamp>/<subfolder>; the folders it made go
// again when it fails, and the manifest is written when it succeeds.
template <typename Write>
std::filesystem::path intoNewFolder(ConfigStore& store, const std::string& subfolder,
                                    const Write& write) {
    std::error_code ec;
    // Recorded before the time-stamped folder is made, so the cleanup below removes the output
    // folder only when this call may have created it.
    const bool outputExisted = std::filesystem::exists(store.outputDir(), ec);
    const std::filesystem::path folder = makeTimeStampedFolder(store.outputDir(), true);
    try {
        std::filesystem::create_directories(folder / subfolder);
        write(folder / subfolder);
        // Written last, so that only a folder whose write succeeded carries a manifest.
        writeManifest(folder, store.provenance, &store.config);
    } catch (...) {
        // The error_code overloads do not throw, so a failing cleanup cannot replace the exception
        // that is rethrown.
        std::filesystem::remove_all(folder, ec);
        if (!outputExisted) std::filesystem::remove(store.outputDir(), ec);  // only when empty
        throw;
    }
    return folder / subfolder;
}

// Taken by value, so the summary's warnings are appended without touching the caller's list.
void printSummary(const HitsSummary& summary, std::vector<std::string> warnings) {
    if (!summary.countsLine.empty()) std::cerr << "tivara-cli: " << summary.countsLine << '\n';
    warnings.insert(warnings.end(), summary.warnings.begin(), summary.warnings.end());
    printWarnings(warnings);
}

void runHits(const HitsOptions& options) {
    Prepared p = prepare(options);
    // The gaze file's extension is kept: data.tsv gives hits.tsv, and a file without an extension
    // gives hits.csv.
    const std::string extension =
        options.gaze.has_extension() ? pathText(options.gaze.extension()) : ".csv";
    std::filesystem::path file;
    HitsSummary summary;
    intoNewFolder(*p.store, "Hits", [&](const std::filesystem::path& folder) {
        file = folder / ("hits" + extension);
        summary = writeHits(p.request, file);
    });
    printSummary(summary, p.warnings);
    // The path goes to standard output only after the folder and manifest are complete and the
    // summary has been printed.
    std::cout << pathText(file) << std::endl;
}

// Returns the factor that turns one time-column unit into milliseconds. For example, with "us" the
// factor is 1e-3, so 2500 becomes 2.5 ms.
double millisecondsPer(const std::string& unit) {
    if (unit == "s") return 1000.0;
    if (unit == "ms") return 1.0;
    if (unit == "us" || unit == "µs") return 1e-3;
    if (unit == "ns") return 1e-6;
    throw CommandFailed("--time-unit " + inQuotes(unit) + " is none of s, ms, us, ns", 2);
}

void runMetrics(const HitsOptions& options) {
    // The unit is checked before prepare, so a bad --time-unit fails before any settings are
    // loaded or the landmark program runs.
    const double toMs = millisecondsPer(options.timeUnit);
    Prepared p = prepare(options);
    // The prepared hits request is moved into the metrics request along with the time column, the
    // unit factor and the gap limit.
    MetricsRequest request{std::move(p.request), options.time, toMs, options.maxGapMs};
    MetricsResult result;
    intoNewFolder(*p.store, "Metrics", [&](const std::filesystem::path& folder) {
        result = writeMetrics(request, folder);
    });
    printSummary(result.summary, p.warnings);
    std::cout << pathText(result.metrics) << '\n' << pathText(result.transitions) << std::endl;
}

// Null when the command line runs another subcommand.
CLI::App* addCommonOptions(CLI::App& app, std::string_view chosen, const char* name,
                           const char* description, HitsOptions& options) {
    CLI::App* sub = app.add_subcommand(name, description);
    // Returns null before any option is added when isChosen does not hold, and both callers then
    // skip their callback.
    if (!isChosen(*sub, chosen)) return nullptr;
    addConfigOption(*sub, options.config);
    sub->add_option("--gaze", options.gaze,
                    "gaze data file, separated by delimiter of [dataSettings] (\\t: a tab); "
                    "its x and y columns are xColumn and yColumn")
        ->type_name("FILE")
        ->required();
    CLI::Option* targets = sub->add_option("--targets", options.targets,
                                           "target point file (x,y or x,y,name) for every row")
                               ->type_name("FILE");
    CLI::Option* aois =
        sub->add_option("--aois", options.aois,
                        "stimulus map: a CSV with the columns stimulus, targets and optionally "
                        "image and ellipse (\"CX CY RX RY\"); the last --by column names each "
                        "row's stimulus; relative paths count from the map's folder")
            ->type_name("MAP.csv");
    // Together with the check at the start of prepare, exactly one of --targets and --aois is
    // used.
    targets->excludes(aois);
    sub->add_option("--radius", options.radii,
                    "AOI radii in degrees, comma-separated (default: radiusAnalyze)")
        ->type_name("LIST")
        ->delimiter(',');
    CLI::Option* by =
        sub->add_option("--by", options.by,
                        "columns whose values group the rows for the metrics, comma-separated "
                        "(e.g. participant and stimulus); with --aois the last names each row's "
                        "stimulus")
            ->type_name("COLUMN[,COLUMN]")
            ->delimiter(',');
    // --aois needs --by because the last --by column names each row's stimulus in the map.
    aois->needs(by);
    addEllipseOptions(*sub, options.ellipse);
    addOutputOption(*sub, options.output);
    addLandmarkTimeoutOption(*sub, options.landmarkTimeout);
    addDisplayOptions(*sub, options.display);
    addFormatOption(*sub, options.format);
    return sub;
}

}  // namespace

void addHitsCommands(CLI::App& app, std::string_view chosen) {
    // Each subcommand gets its own options object, kept alive by the shared_ptr its callback
    // captures.
    auto hits = std::make_shared<HitsOptions>();
    CLI::App* h = addCommonOptions(
        app, chosen, "hits",
        "Write the gaze data file with every column kept as it is, plus per radius the AOI "
        "each sample falls in (AOI_<r>deg, 0: none; empty for an invalid or missing sample) "
        "and its name (AOIName_<r>deg), and inEllipse, as Hits/hits.<ext> in a new "
        "time-stamped folder; print its path",
        *hits);
    if (h != nullptr) h->callback([hits] { runHits(*hits); });

    auto metrics = std::make_shared<HitsOptions>();
    CLI::App* m = addCommonOptions(
        app, chosen, "metrics",
        "Write sample-based AOI metrics per group, AOI and radius (samples, share, dwell time, "
        "time to first entry, first visit, visits; docs/metrics.md) as Metrics/metrics.csv and "
        "the transitions between AOIs as Metrics/transitions.csv in a new time-stamped "
        "folder; print both paths",
        *metrics);
    // The metrics-only options are added only when the metrics subcommand was set up.
    if (m == nullptr) return;
    m->add_option("--time", metrics->time, "the time stamp column")
        ->type_name("COLUMN")
        ->required();
    m->add_option("--time-unit", metrics->timeUnit, "unit of the time column: s, ms, us, ns")
        ->type_name("UNIT")
        ->default_str("ms");
    m->add_option("--max-gap", metrics->maxGapMs,
                  "a step longer than this between two samples of a group is a gap: it ends "
                  "the visits and is not dwell time (ms)")
        ->type_name("MS")
        ->default_str("100")
        ->check(CLI::PositiveNumber);
    m->callback([metrics] { runMetrics(*metrics); });
}

}  // namespace tivara::cli
