/*
 * The shared plumbing of tivara-cli's subcommands: each add*Option registers a CLI11 option bound
 * to a caller's variable, and the matching use* function later writes that value into a
 * ConfigStore's settings in memory. loadSettings builds the store, so the use* functions must run
 * after it. The command line lives in one function-local vector that setCommandLine fills and
 * commandProvenance copies; loadSettings calls commandProvenance, so setCommandLine must come
 * first. The validators return an empty string to accept, as CLI11 checks expect, and failures are
 * thrown as CommandFailed, several with status 2.
 */
#include "cli/common.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>

#include "actions/formats.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/paths.h"
#include "geometry/landmark_csv.h"

namespace tivara::cli {

namespace fs = std::filesystem;

std::unique_ptr<ConfigStore> loadSettings(const std::optional<fs::path>& configFile,
                                          const fs::path& outputDir) {
    // Without --config the source is cfg.ini in the working folder, and it stays the store's
    // source even when no such file exists.
    fs::path source = configFile ? *configFile : fs::path("cfg.ini");
    Config config;
    bool fromFile = false;
    std::error_code ec;
    // A given --config is read with no existence check, so a missing one is left to
    // Config::readFile; cfg.ini is read only when present. The error_code keeps exists from
    // throwing, so a path it cannot check counts as absent.
    if (configFile || fs::exists(source, ec)) {
        config = Config::readFile(source);
        fromFile = true;
    }

    // Computed once and used twice: to fill the keys and to name them in the warning. With no file
    // every default is missing and filled, but fromFile stays false, so no warning is printed.
    const auto missing = config.missingDefaults();
    for (const auto& d : missing) config.set(d.section, d.key, std::string(d.value));
    // A key added later whose default is empty means nothing until it is set:
    // left out, a file without it gives the snapshots it gave before.
    config.addLaterDefaults(/*emptyOnes=*/false);
    // For example, two missing keys a of [x] and b of [y] print "lacks 2 settings, which take
    // their defaults: a [x], b [y]".
    if (fromFile && !missing.empty()) {
        std::string names;
        for (const auto& d : missing) {
            if (!names.empty()) names += ", ";
            names += std::string(d.key) + " [" + std::string(d.section) + "]";
        }
        std::cerr << "tivara-cli: warning: " << pathText(source) << " lacks " << missing.size()
                  << (missing.size() == 1 ? " setting" : " settings")
                  << ", which take their defaults: " << names << std::endl;
    }

    // Made with the time-stamped folder, so that a run failing before it
    // leaves no folder behind.
    if (fs::exists(outputDir, ec) && !fs::is_directory(outputDir, ec)) {
        // Only an existing non-folder is refused; a missing folder passes here.
        throw CommandFailed("cannot use the output folder " + pathText(outputDir) +
                            ": it is not a folder");
    }

    // The config is moved in after construction, and makeHolders is called only after that move.
    auto store = std::make_unique<ConfigStore>(source, outputDir, /*persist=*/false);
    store->config = std::move(config);
    store->makeHolders();
    store->setAlwaysNewFolder(true);
    store->provenance = commandProvenance();
    return store;
}

namespace {
// Empty until setCommandLine runs, so a provenance taken earlier has an empty command line.
std::vector<std::string>& arguments() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void setCommandLine(int argc, char** argv) {
    // Copies all argc words, argv[0] included.
    arguments().assign(argv, argv + argc);
}

Provenance commandProvenance() {
    Provenance p;
    p.program = "tivara-cli";
    p.commandLine = arguments();
    return p;
}

// Left empty when not given, which loadSettings takes as "look for cfg.ini".
CLI::Option* addConfigOption(CLI::App& command, std::optional<fs::path>& configFile) {
    return command
        .add_option("--config", configFile,
                    "settings file (default: cfg.ini in the working folder if present, else the "
                    "defaults); read, never rewritten")
        ->type_name("FILE");
}

CLI::Option* addOutputOption(CLI::App& command, fs::path& outputDir) {
    return command
        .add_option("--output", outputDir,
                    "folder under which the time-stamped folder is made (default: output)")
        ->type_name("DIR")
        ->check(
            [](const std::string& text) -> std::string {
                // Refuses only the empty text; any other path is taken here and checked again in
                // loadSettings.
                return text.empty() ? "the output folder is empty: name one" : "";
            },
            "");
}

CLI::Option* addTagOption(CLI::App& command, std::string& tag) {
    return command
        .add_option("--tag", tag,
                    "appended as \"_TEXT\" to the time-stamped folder's name, so that the "
                    "folders of jobs say which job made them (letters, digits, \"-\", \"_\")")
        ->type_name("TEXT")
        ->check([](const std::string& text) { return folderTagProblem(text); }, "");
}

CLI::Option* addJobsOption(CLI::App& command, unsigned& jobs) {
    return command.add_option("--jobs", jobs, "threads (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u).description(""));
}

CLI::Option* addLandmarkTimeoutOption(CLI::App& command, std::optional<double>& seconds) {
    return command
        .add_option("--landmark-timeout", seconds,
                    "seconds the landmark program may run before it is stopped (default: "
                    "landmarkTimeout of [settings], 120)")
        ->type_name("SECONDS")
        ->check(positiveNumber("the time limit must be a number of seconds above 0"), "SECONDS>0");
}

void useLandmarkTimeout(ConfigStore& store, const std::optional<double>& seconds) {
    // Only a given value overwrites landmarkTimeout; it is stored as the text shortestDouble makes
    // of it.
    if (seconds) store.config.set("settings", "landmarkTimeout", shortestDouble(*seconds));
}

namespace {

// A number as settings are read (common/number.h), finite, and above 0 unless
// it is a position.
bool displayNumber(const std::string& text, bool position) {
    // A position may be zero or negative; every other value must be above 0, so a width of 0 is
    // refused.
    const std::optional<double> value = parseNumberField(text);
    return value && std::isfinite(*value) && (position || *value > 0.0);
}

void checkDisplayNumbers(const std::vector<std::string>& values, std::size_t positions,
                         const std::string& problem) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The first `positions` values are positions: for --image-rect, X and Y may be any finite
        // number and only W must be above 0; for --display all four must be.
        if (!displayNumber(values[i], i < positions)) {
            throw CommandFailed(problem + ", not " + inQuotes(values[i]), 2);
        }
    }
}

}  // namespace

void addDisplayOptions(CLI::App& command, DisplayOptions& options) {
    command
        .add_option("--display", options.display,
                    "the screen for this run: its width and height in millimetres and in pixels "
                    "(replaces [display]; with --image-rect or the image's place in the settings)")
        ->option_text("W_MM,H_MM,W_PX,H_PX")
        ->expected(4)
        ->delimiter(',');
    command
        .add_option("--image-rect", options.imageRect,
                    "where the face image is shown on that screen: its top-left corner and its "
                    "width, in screen pixels (its height follows the image)")
        ->option_text("X,Y,W")
        ->expected(3)
        ->delimiter(',');
}

void useDisplayOptions(ConfigStore& store, const DisplayOptions& options) {
    // With neither option, [display] is left untouched. With only one, the other's vector is
    // empty, so put writes none of its keys and they keep their settings.
    if (options.display.empty() && options.imageRect.empty()) return;
    checkDisplayNumbers(options.display, 0,
                        "--display needs four numbers above 0: W_MM,H_MM,W_PX,H_PX");
    checkDisplayNumbers(options.imageRect, 2,
                        "--image-rect needs X,Y,W: two numbers and a width above 0");
    // Every key first, in table order, so that the section reads as a fresh one does.
    for (const std::string_view key : kDisplayKeys) {
        if (!store.config.has("display", key)) store.config.set("display", key, "");
    }
    const auto put = [&](std::size_t first, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Values are trimmed before they are stored, so " 300" is stored as "300". Indices
            // assume kDisplayKeys lists --display's four keys first, then --image-rect's three.
            store.config.set("display", kDisplayKeys[first + i], std::string(trim(values[i])));
        }
    };
    put(0, options.display);
    put(4, options.imageRect);
}

void printDegreeScale(const DegreeScale& scale) {
    std::cerr << "tivara-cli: " << degreeScaleText(scale) << std::endl;
}

void addLandmarkFrameOptions(CLI::App& command, LandmarkFrameOptions& options) {
    command
        .add_option("--frame", options.frame,
                    "of a landmark CSV of a video (FeatureExtraction output): the landmarks of "
                    "frame N (its \"frame\" column) instead of the median over frames")
        ->type_name("N");
    command
        .add_option("--min-confidence", options.minConfidence,
                    "of a landmark CSV of a video: the median takes the frames whose confidence "
                    "is at least C (default 0.8)")
        ->type_name("C")
        ->check(
            [](const std::string& text) -> std::string {
                double value = 0.0;
                // Unlike positiveNumber, any finite number passes, so negative values and values
                // above 1 are accepted.
                if (CLI::detail::lexical_cast(text, value) && std::isfinite(value)) return {};
                return "the least confidence must be a number, not " + inQuotes(text);
            },
            "NUMBER");
}

void useLandmarkFrames(LandmarkProgram& program, const LandmarkFrameOptions& options) {
    // With neither option, the program's frame choice stays as it is and nothing is checked.
    if (!options.given()) return;
    if (program.openFace.empty()) {
        throw CommandFailed(
            "--frame and --min-confidence choose the frames of a landmark CSV, and none is given",
            2);
    }
    if (!isLandmarkCsv(program.openFace)) {
        throw CommandFailed(
            "--frame and --min-confidence choose the frames of a landmark CSV, "
            "but the landmarks come from the landmark program " +
                inQuotes(program.openFace) + " (openFace in [settings])",
            2);
    }
    program.frames.frame = options.frame;
    // The least confidence is overwritten only when given; otherwise the program keeps its own.
    if (options.minConfidence) program.frames.minConfidence = *options.minConfidence;
}

std::function<std::string(const std::string&)> positiveNumber(std::string what) {
    return [what = std::move(what)](const std::string& text) -> std::string {
        // Starting at NaN means a failed cast also fails the isfinite test.
        double value = std::numeric_limits<double>::quiet_NaN();
        if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) && value > 0.0) {
            return {};
        }
        return what + ", not " + inQuotes(text);
    };
}

std::function<std::string(const std::string&)> seedNumber() {
    return [](const std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        // The digit test refuses empty text, signs and spaces before parsing. from_chars then
        // refuses a value that overflows, such as 18446744073709551616, instead of wrapping it,
        // and ptr == end refuses trailing text.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (ec == std::errc() && ptr == end) return {};
        }
        return "a seed is a whole number from 0 to 18446744073709551615, not " + inQuotes(text);
    };
}

void refuseOutputOverInput(std::string_view option, const fs::path& output,
                           const std::vector<InputFile>& inputs) {
    for (const InputFile& input : inputs) {
        std::error_code ec;
        // With the error_code, an output that does not yet exist gives false and passes; inputs
        // with an empty path are skipped.
        if (!input.file.empty() && fs::equivalent(output, input.file, ec)) {
            throw CommandFailed(std::string(option) + " " + pathText(output) + " is " + input.what +
                                    " this command reads: name another file",
                                2);
        }
    }
}

void checkFigureFolderName(const fs::path& folder) {
    // The name is tested as the text pathText gives for the folder.
    if (!isUtf8(pathText(folder))) {
        throw CommandFailed("the figures cannot be written into " + inQuotes(pathText(folder)) +
                                ": its name is not UTF-8; rename it or give --no-figures",
                            2);
    }
}

CLI::Option* addFormatOption(CLI::App& command, std::optional<std::string>& format) {
    return command
        .add_option("--format", format,
                    "read the gaze data file as an eye tracker exports it, with the data "
                    "settings of that format in place of [dataSettings]'s: auto (recognised by "
                    "its header) or one of " +
                        exportFormatNames())
        ->type_name("NAME")
        ->check(
            [](const std::string& name) -> std::string {
                // Case is ignored only for "auto"; an export format name is passed to
                // findExportFormat as written.
                if (asciiLower(name) == "auto" || findExportFormat(name)) return {};
                return "the format must be auto or one of " + exportFormatNames() + ", not " +
                       inQuotes(name);
            },
            "");
}

void useExportFormat(ConfigStore& store, const std::optional<std::string>& format,
                     const std::filesystem::path& gaze) {
    if (!format) return;
    ChosenFormat chosen;
    // Lowercased the same way as the check, so "AUTO" is taken as auto here too.
    if (asciiLower(*format) == "auto") {
        try {
            chosen = recogniseExportFormat(gaze);
        } catch (const ExportFormatError& e) {
            // Rethrown as CommandFailed with the default status 1, keeping the recogniser's
            // message.
            throw CommandFailed(e.what());
        }
        std::cerr << "tivara-cli: " << pathText(gaze.filename()) << " is read as "
                  << chosen.format->label << " (--format " << chosen.format->name
                  << ", recognised by its header)" << std::endl;
    } else {
        // The dereference relies on addFormatOption's check having accepted the name.
        chosen = chooseExportFormat(*findExportFormat(*format));
    }
    applyExportFormat(store.config, chosen);
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) {
        // Each warning passes through visibleText; the stream is flushed once, after the last
        // line.
        std::cerr << "tivara-cli: warning: " << visibleText(w) << '\n';
    }
    std::cerr.flush();
}

bool isChosen(const CLI::App& command, std::string_view chosen) {
    // An exact comparison of names: an empty `chosen` matches no subcommand that has a name.
    return command.get_name() == chosen;
}

}  // namespace tivara::cli
