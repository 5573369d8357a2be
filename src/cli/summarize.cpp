// tivara-cli summarize: shares and confusion tables over finished simulations.

#include "cli/summarize.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>

#include "actions/summarize.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/figure_loader.h"
#include "cli/interrupt.h"
#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/text.h"
#include "config/paths.h"
#include "config/targetpoints.h"
#include "plot/summary_figure_data.h"
#include "summary/summary.h"

namespace tivara::cli {

namespace fs = std::filesystem;

// Reads all folders through summarizeFolders with a throttled progress line. On Ctrl-C the thrown
// SummaryStopped becomes a CommandFailed with kInterruptedStatus before anything is written.
Summary summarizeSimulations(const std::vector<SimulationFolder>& folders, unsigned jobs) {
    ProgressLine line;
    // Starting one second in the past makes the first step show at once. After that the line
    // updates at most every 100 ms, except that the step reading the last participant file always
    // shows, so the final count is never skipped.
    auto shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const SummaryProgress progress = [&](const SummaryStep& step) {
        const auto now = std::chrono::steady_clock::now();
        if (now - shown >= std::chrono::milliseconds(100) ||
            step.participantsRead == step.participants) {
            shown = now;
            line.show("summarize: " + std::to_string(step.foldersRead) + " of " +
                      std::to_string(step.folders) + " folders, " +
                      std::to_string(step.participantsRead) + " of " +
                      std::to_string(step.participants) + " participant files read");
        }
        // Returning false once Ctrl-C was requested is how the stop reaches summarizeFolders.
        return !StopOnInterrupt::requested();
    };
    Summary summary;
    try {
        summary = summarizeFolders(folders, jobs, progress);
    } catch (const SummaryStopped&) {
        throw CommandFailed("summary stopped by Ctrl-C; no summary was written",
                            kInterruptedStatus);
    }
    // Closed before the warnings print, so they do not share the progress line.
    line.close();
    printWarnings(summary.warnings);
    return summary;
}

// Pairs each folder's degree scale with its path text for the display table. After the summary is
// read, it prints each distinct scale text only once, in the order first met.
StudySummary summarizeSimulations(const std::vector<fs::path>& simulations, unsigned jobs) {
    StudySummary study;
    std::vector<SimulationFolder> folders;
    for (const fs::path& dir : simulations) {
        DegreeScale scale;
        folders.push_back(readSimulationFolder(dir, &scale));
        study.scales.emplace_back(pathText(dir), scale);
    }
    study.summary = summarizeSimulations(folders, jobs);
    std::vector<std::string> said;
    for (const auto& [dir, scale] : study.scales) {
        const std::string text = degreeScaleText(scale);
        if (std::find(said.begin(), said.end(), text) != said.end()) continue;
        said.push_back(text);
        printDegreeScale(scale);
    }
    return study;
}

// PERCENT stays in percent here; runSummarize divides it by 100. The empty description keeps the
// range text out of the help.
void addMaxFalseOption(CLI::App& command, std::optional<double>& percent) {
    command
        .add_option("--max-false", percent,
                    "the recommendation leaves out radii whose false share of gaze samples is "
                    "above PERCENT (0 to 100)")
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0).description(""));
}

// The flags write into format through a reference, so format must outlive parsing; it lives in the
// shared options. name + 2 drops the leading dashes, giving "figures as png files".
// require_option(0, 1) allows at most one flag, and none keeps the caller's default.
void addFigureFormatOptions(CLI::App& command, FigureFormat& format) {
    CLI::Option_group* group =
        command.add_option_group("figures", "the kind of the figure files (one of; PNG when none)");
    const std::array<std::pair<const char*, FigureFormat>, 3> flags = {
        {{"--png", FigureFormat::Png}, {"--svg", FigureFormat::Svg}, {"--pdf", FigureFormat::Pdf}}};
    for (const auto& [name, value] : flags) {
        group->add_flag_callback(
            name, [&format, value = value] { format = value; },
            std::string("figures as ") + (name + 2) + " files");
    }
    group->require_option(0, 1);
}

namespace {

std::string degrees(double value) {
    return shortestDouble(value) + "°";
}

// Ticks of the second radius axis: the curves' radii, at most about eight,
// labelled in AOI-span units.
void spanTicks(SharesFigure& figure, const Summary& summary) {
    // With no groups, or no AOI span in the first group, no ticks and no second axis label are
    // set.
    if (summary.groups.empty() || !summary.groups.front().aoiSpanPx) return;
    const SummaryGroup& group = summary.groups.front();
    std::vector<double> radii;
    for (const SummaryGroup& g : summary.groups) {
        for (const RadiusSummary& r : g.radii) radii.push_back(r.radius);
    }
    std::sort(radii.begin(), radii.end());
    radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    // every is the ceiling of size / 8: 20 radii give every 3 and ticks at indexes 0, 3, ..., 18,
    // seven in all. With no radii it is 0, and the loop never runs.
    const std::size_t every = (radii.size() + 7) / 8;
    for (std::size_t i = 0; i < radii.size(); i += every) {
        // All radii are converted with the first group. The first radius without a span value ends
        // the function before the axis label is set.
        const std::optional<double> span = radiusInSpans(group, radii[i]);
        if (!span) return;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", *span);
        figure.topTicks.emplace_back(radii[i], text);
    }
    figure.topAxisLabel = "AOI radius (AOI spans)";
}

// One shares curve per accuracy and precision, one row of panels per unit.
SharesFigure sharesFigure(const Summary& summary, bool onePrecision,
                          std::optional<double> maxFalse) {
    SharesFigure figure;
    figure.title = "Classification by AOI radius";
    // The precision goes into the title only when all groups share it, and then the curve labels
    // name the accuracy alone.
    if (onePrecision && !summary.groups.empty()) {
        figure.title += " (precision " + degrees(summary.groups.front().precision) + ")";
    }
    for (Unit unit : kUnits) {
        figure.rowTitles.push_back(unit == Unit::Samples ? "gaze samples" : "fixation points");
        std::vector<ShareCurve> curves;
        for (const SummaryGroup& group : summary.groups) {
            ShareCurve curve;
            curve.accuracy = group.accuracy;
            curve.precision = group.precision;
            if (unit == Unit::Samples) {
                // The recommended radius is marked only on the gaze samples row.
                if (const Recommendation pick = recommendRadius(group, maxFalse); pick.radius) {
                    curve.recommended = group.radii[*pick.radius].radius;
                }
            }
            curve.label = onePrecision ? "accuracy " + degrees(group.accuracy)
                                       : "accuracy " + degrees(group.accuracy) + ", precision " +
                                             degrees(group.precision);
            for (const RadiusSummary& radius : group.radii) {
                const ShareStats stats = shareStats(radius.units[static_cast<std::size_t>(unit)]);
                curve.radius.push_back(radius.radius);
                // Three series per curve, one per share; missing statistics become NaN.
                for (std::size_t i = 0; i < 3; ++i) {
                    curve.mean[i].push_back(stats.mean[i].value_or(NAN));
                    curve.sd[i].push_back(stats.sd[i].value_or(NAN));
                }
            }
            curves.push_back(std::move(curve));
        }
        figure.rows.push_back(std::move(curves));
    }
    spanTicks(figure, summary);
    return figure;
}

ConfusionFigure confusionFigure(const SummaryGroup& group, const RadiusSummary& radius,
                                bool onePrecision, const std::vector<std::string>& names) {
    // Only the pooled gaze-sample confusion is drawn; fixation points get no heatmap here.
    const Confusion& c = radius.units[static_cast<std::size_t>(Unit::Samples)].pooled;
    ConfusionFigure figure;
    figure.title = "accuracy " + degrees(group.accuracy) +
                   (onePrecision ? "" : ", precision " + degrees(group.precision)) +
                   ", AOI radius " + degrees(radius.radius) + ": gaze samples";
    const std::vector<int> found = foundCodesFor(c.sources());
    for (int code : found) figure.columnLabels.push_back(foundCodeLabel(code, names));
    // Rows run over sources 1 to c.sources(), and each cell is a share of that source's row total.
    // A row of 200 samples with 50 found under a code shows 0.25; an empty row shows NaN
    // throughout.
    for (int source = 1; source <= c.sources(); ++source) {
        // Only the first four target points are AOIs; later ones still have samples.
        const auto k = static_cast<std::size_t>(source - 1);
        const bool named = k < names.size() && !names[k].empty();
        figure.rowLabels.push_back(source <= 4 ? aoiLabel(names, k)
                                   : named     ? names[k] + " (no AOI)"
                                               : "point " + std::to_string(source) + " (no AOI)");
        const double total = static_cast<double>(c.rowTotal(source));
        std::vector<double> row;
        for (int code : found) {
            row.push_back(total > 0 ? static_cast<double>(c.count(source, code)) / total : NAN);
        }
        figure.share.push_back(std::move(row));
    }
    return figure;
}

// Drawn by the figure module, loaded only here: the tables never wait for Qt.
void writeFigures(const Summary& summary, const fs::path& dir, FigureFormat format,
                  std::optional<double> maxFalse) {
    const std::string ext = format == FigureFormat::Png   ? ".png"
                            : format == FigureFormat::Svg ? ".svg"
                                                          : ".pdf";
    // onePrecision holds when every group's precision equals the first group's. It then drops
    // _prec from the file names and the precision from the labels.
    bool onePrecision = true;
    for (const SummaryGroup& group : summary.groups) {
        onePrecision = onePrecision && group.precision == summary.groups.front().precision;
    }
    SummaryFigures figures;
    figures.shares = sharesFigure(summary, onePrecision, maxFalse);
    // A false result from writeSummaryFigureFiles is reported below as a Ctrl-C stop with
    // kInterruptedStatus.
    figures.keepGoing = [] { return !StopOnInterrupt::requested(); };
    figures.shares.output = dir / ("shares" + ext);
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            // Names are built from shortestDouble values, for instance confusion_acc0.5_rad1.5.png
            // when all precisions agree.
            std::string name = "confusion_acc" + shortestDouble(group.accuracy);
            if (!onePrecision) name += "_prec" + shortestDouble(group.precision);
            name += "_rad" + shortestDouble(radius.radius) + ext;
            figures.confusions.push_back(
                confusionFigure(group, radius, onePrecision, summary.aoiNames));
            figures.confusions.back().output = dir / name;
        }
    }
    bool finished = false;
    try {
        finished = writeSummaryFigureFiles(figures);
    } catch (const CommandFailed& e) {
        // Figures come after every table in writeSummaryFolder, so a drawing failure can add that
        // the tables are complete.
        throw CommandFailed(std::string(e.what()) + "; the tables in " + pathText(dir) +
                            " are complete");
    }
    if (!finished) {
        throw CommandFailed("summary stopped by Ctrl-C while drawing: the tables in " +
                                pathText(dir) + " are complete, some figures are missing",
                            kInterruptedStatus);
    }
}

// One line per accuracy and precision on standard error.
void printRecommendations(const Summary& summary, std::optional<double> maxFalse) {
    for (const SummaryGroup& group : summary.groups) {
        // Each group gets one line on standard error. When no radius qualifies, it is a warning
        // from noRadiusLeft. Otherwise it gives the radius, its size in AOI spans when known, and
        // the correct and false shares of the pick; 0.923 prints as correct 92.3%.
        const Recommendation pick = recommendRadius(group, maxFalse);
        std::string line = "summarize: accuracy " + degrees(group.accuracy) + ", precision " +
                           degrees(group.precision) + ": ";
        if (!pick.radius) {
            std::cerr << "tivara-cli: warning: " << line << noRadiusLeft(maxFalse) << std::endl;
            continue;
        }
        const double radius = group.radii[*pick.radius].radius;
        line += "recommended AOI radius " + degrees(radius);
        if (const auto span = radiusInSpans(group, radius)) {
            char text[32];
            std::snprintf(text, sizeof text, " (%.2f AOI spans)", *span);
            line += text;
        }
        char shares[96];
        std::snprintf(shares, sizeof shares, ", correct %.1f%%, false %.1f%%",
                      100 * *pick.shares.pooled[0], 100 * *pick.shares.pooled[1]);
        std::cerr << line << shares << std::endl;
    }
}

// Ctrl-C between two files of the Summary folder.
void checkInterrupt(const fs::path& dir) {
    // Called before each file of the Summary folder, so a Ctrl-C leaves the files already written
    // whole and names the folder.
    if (StopOnInterrupt::requested()) {
        throw CommandFailed(
            "summary stopped by Ctrl-C: " + pathText(dir) + " holds only the files finished before",
            kInterruptedStatus);
    }
}

}  // namespace

fs::path writeSummaryFolder(const StudySummary& study, const fs::path& parent,
                            const SummaryOutput& output) {
    const Summary& summary = study.summary;
    const fs::path dir = parent / "Summary";
    std::error_code ec;
    // create_directory reports no error when the folder already exists, so an existing Summary
    // folder is reused.
    fs::create_directory(dir, ec);
    if (ec) throw CommandFailed("cannot make the folder " + pathText(dir) + ": " + ec.message());
    const std::array<std::pair<const char*, std::function<void(const fs::path&)>>, 4> tables = {{
        {"shares.csv", [&](const fs::path& f) { writeSharesTable(f, summary); }},
        {"confusion.csv", [&](const fs::path& f) { writeConfusionTable(f, summary); }},
        {"agreement.csv", [&](const fs::path& f) { writeAgreementTable(f, summary); }},
        {"recommendation.csv",
         [&](const fs::path& f) { writeRecommendationTable(f, summary, output.maxFalse); }},
    }};
    // Tables are written in a fixed order with an interrupt check before each, then the display
    // table, then the recommendations, and figures last. The figure module is therefore loaded
    // only once every table is on disk.
    for (const auto& [name, write] : tables) {
        checkInterrupt(dir);
        write(dir / name);
    }
    checkInterrupt(dir);
    writeDisplayTable(dir / kDisplayRecordFile, study.scales);
    printRecommendations(summary, output.maxFalse);
    if (output.figures) writeFigures(summary, dir, output.format, output.maxFalse);
    return dir;
}

namespace {

struct SummarizeOptions {
    std::vector<fs::path> folders;
    fs::path output = "output";
    unsigned jobs = coreCount();
    FigureFormat format = FigureFormat::Png;
    bool noFigures = false;
    // In percent, 0 to 100.
    std::optional<double> maxFalsePercent;
};

void runSummarize(const SummarizeOptions& options) {
    const StopOnInterrupt interrupt("\nsummarize: stopping (Ctrl-C again ends at once)\n");
    // Runs first, before any reading, and only when figures will be drawn.
    if (!options.noFigures) checkFigureFolderName(options.output);
    // Everything is read before the output folder is made.
    const std::vector<fs::path> found = findSimulationFolders(options.folders);
    const StudySummary summary = summarizeSimulations(found, options.jobs);
    // Made only after all reading succeeded, and always as a new folder, so a failed or stopped
    // read leaves no output folder.
    const fs::path stamped = makeTimeStampedFolder(options.output, /*alwaysNewFolder=*/true);
    Provenance provenance = commandProvenance();
    std::string folders;
    // Folder paths are joined with ";", such as a;b for two folders, and recorded in the manifest.
    for (const fs::path& dir : found) folders += (folders.empty() ? "" : ";") + pathText(dir);
    provenance.details.emplace_back("folders", folders);
    SummaryOutput output;
    output.format = options.format;
    output.figures = !options.noFigures;
    // Converts percent to a fraction: --max-false 5 becomes 0.05. Left unset, output.maxFalse
    // keeps its default.
    if (options.maxFalsePercent) output.maxFalse = *options.maxFalsePercent / 100.0;
    // The manifest goes into the stamped folder before the Summary folder is made.
    writeManifest(stamped, provenance, nullptr);
    // Only the Summary folder path goes to standard output; progress and recommendations go to
    // standard error.
    std::cout << writeSummaryFolder(summary, stamped, output).string() << std::endl;
}

}  // namespace

void addSummarizeCommand(CLI::App& app, std::string_view chosen) {
    // Shared by the option bindings and the callback, so the parsed values outlive this function.
    auto options = std::make_shared<SummarizeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "summarize",
        "Shares of correctly, falsely and not classified samples and fixation points, and the "
        "confusion of source and found AOIs, per accuracy, precision and AOI radius, over "
        "finished simulations; folders of the same accuracy and precision are pooled, folders of "
        "other target points, viewing distance or display settings are refused. Writes Summary/ "
        "in a new time-stamped folder (shares.csv, confusion.csv, agreement.csv, "
        "recommendation.csv, the shares figure and one confusion heatmap per accuracy and "
        "radius) and prints its path; progress and the recommended radii go to standard error. "
        "Ctrl-C ends it with status 130");
    if (!isChosen(*cmd, chosen)) return;
    // Required and repeatable: one or more folders, each a simulation or a folder holding them,
    // resolved by findSimulationFolders.
    cmd->add_option("FOLDER", options->folders,
                    "a simulation folder (the time-stamped folder with cfg.ini, "
                    "targetpoints.csv and acc<a>_prec<p>/), or a folder of them such as a sweep")
        ->required()
        ->type_name("FOLDER");
    addOutputOption(*cmd, options->output);
    addJobsOption(*cmd, options->jobs);
    addFigureFormatOptions(*cmd, options->format);
    cmd->add_flag("--no-figures", options->noFigures, "write the tables only");
    addMaxFalseOption(*cmd, options->maxFalsePercent);
    cmd->callback([options] { runSummarize(*options); });
}

}  // namespace tivara::cli
