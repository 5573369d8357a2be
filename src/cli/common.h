#pragma once
// What every subcommand of tivara-cli shares: settings, output folder, failures.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/display.h"
#include "config/settings.h"
#include "geometry/landmarks.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tivara::cli {

// The work of a subcommand failed or was stopped: main prints
// "tivara-cli: <message>" as one line on standard error and exits with `status`.
// Any other exception reaching main is printed the same way and exits with 1, so
// subcommands let the core's errors through as they are.
class CommandFailed : public std::runtime_error {
  public:
    explicit CommandFailed(const std::string& message, int status = 1)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// The settings for a subcommand: `configFile` when given (it must exist), else
// cfg.ini in the working folder when present, else the defaults. Keys missing
// from the file take their defaults, named in one warning on standard error;
// the file is never rewritten. Output goes under `outputDir`, created when missing.
std::unique_ptr<ConfigStore> loadSettings(const std::optional<std::filesystem::path>& configFile,
                                          const std::filesystem::path& outputDir);

// The command line as main was given it, for the manifests.
void setCommandLine(int argc, char** argv);
// A provenance of this command: program "tivara-cli" and its command line.
// loadSettings gives it to the store.
Provenance commandProvenance();

// --config FILE, for the settings file loadSettings reads.
CLI::Option* addConfigOption(CLI::App& command, std::optional<std::filesystem::path>& configFile);

// --output DIR, for the subcommands that make a time-stamped folder.
CLI::Option* addOutputOption(CLI::App& command, std::filesystem::path& outputDir);

// --tag TEXT, appended as "_<tag>" to the time-stamped folder's name.
CLI::Option* addTagOption(CLI::App& command, std::string& tag);

// --jobs N: threads, at least 1 (default: the number of cores).
CLI::Option* addJobsOption(CLI::App& command, unsigned& jobs);

// --landmark-timeout SECONDS, for the subcommands that run the landmark program.
CLI::Option* addLandmarkTimeoutOption(CLI::App& command, std::optional<double>& seconds);
// Given, the seconds replace landmarkTimeout of [settings] in memory, so the
// snapshot's cfg.ini records them too.
void useLandmarkTimeout(ConfigStore& store, const std::optional<double>& seconds);

// --display W_MM,H_MM,W_PX,H_PX and --image-rect X,Y,W: the display settings
// for one run, as the user wrote the numbers.
struct DisplayOptions {
    std::vector<std::string> display;
    std::vector<std::string> imageRect;
};
void addDisplayOptions(CLI::App& command, DisplayOptions& options);
// Given, they replace the keys of [display] in memory (the section written
// whole, in table order), so that the snapshot's cfg.ini records them.
void useDisplayOptions(ConfigStore& store, const DisplayOptions& options);
// --format NAME, for the subcommands that read gaze data: "auto" or the name
// of an export format (actions/formats.h).
CLI::Option* addFormatOption(CLI::App& command, std::optional<std::string>& format);
// Given, the format's data settings replace those of [dataSettings] in memory;
// "auto" recognises it from the header of `gaze` and says on standard error
// which it chose. Throws CommandFailed when none fits.
void useExportFormat(ConfigStore& store, const std::optional<std::string>& format,
                     const std::filesystem::path& gaze);

// --frame N and --min-confidence C, for the subcommands that read a landmark CSV.
struct LandmarkFrameOptions {
    std::optional<long long> frame;
    std::optional<double> minConfidence;

    bool given() const { return frame || minConfidence; }
};
void addLandmarkFrameOptions(CLI::App& command, LandmarkFrameOptions& options);
// Given, the options choose the frames of `program`'s landmark CSV; they are
// refused (status 2) when it names a landmark program instead.
void useLandmarkFrames(LandmarkProgram& program, const LandmarkFrameOptions& options);

// A check of CLI11 that the text is a positive finite number; `what` leads its message.
std::function<std::string(const std::string&)> positiveNumber(std::string what);

// A check of CLI11 that the text is a seed: a whole number from 0 to 2^64-1,
// refused rather than wrapped or cut to the largest one.
std::function<std::string(const std::string&)> seedNumber();

// A file the command reads, named as the user knows it ("--gaze", "the face image").
struct InputFile {
    std::string what;
    std::filesystem::path file;
};
// Refuses (status 2), before anything is written, an output file that is one
// of the inputs by any name or link: the output would replace what it is made from.
void refuseOutputOverInput(std::string_view option, const std::filesystem::path& output,
                           const std::vector<InputFile>& inputs);

// Refuses (status 2), before any work, a folder for figures whose name is not
// UTF-8: the figure writers cannot name files there.
void checkFigureFolderName(const std::filesystem::path& folder);

// Each as "tivara-cli: warning: <line>" on standard error.
void printWarnings(const std::vector<std::string>& warnings);

// How degrees became pixels, "tivara-cli: 1° = 28.97 px (fitted curve at
// 131 cm)", on standard error: standard output stays what scripts read.
void printDegreeScale(const DegreeScale& scale);

// Whether `command` is the subcommand the command line runs: its first word
// (commands.h).
bool isChosen(const CLI::App& command, std::string_view chosen);

}  // namespace tivara::cli
