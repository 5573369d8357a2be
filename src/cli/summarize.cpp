// tivara-cli summarize: shares and confusion tables over finished simulations.

#include "cli/summarize.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>

#include "actions/summarize.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/figure_loader.h"
#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/text.h"
#include "config/paths.h"
#include "plot/summary_figure_data.h"
#include "summary/summary.h"

namespace tivara::cli {

namespace fs = std::filesystem;

StudySummary summarizeSimulations(const std::vector<fs::path>& simulations, unsigned jobs) {
    StudySummary study;
    std::vector<SimulationFolder> folders;
    for (const fs::path& dir : simulations) {
        DegreeScale scale;
        folders.push_back(readSimulationFolder(dir, &scale));
        study.scales.emplace_back(pathText(dir), scale);
    }
    study.summary = summarizeFolders(folders, jobs);
    printWarnings(study.summary.warnings);
    std::vector<std::string> said;
    for (const auto& [dir, scale] : study.scales) {
        const std::string text = degreeScaleText(scale);
        if (std::find(said.begin(), said.end(), text) != said.end()) continue;
        said.push_back(text);
        printDegreeScale(scale);
    }
    return study;
}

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

// One shares curve per accuracy and precision, one row of panels per unit.
SharesFigure sharesFigure(const Summary& summary, bool onePrecision) {
    SharesFigure figure;
    figure.title = "Classification by AOI radius";
    if (onePrecision && !summary.groups.empty()) {
        figure.title += " (precision " + degrees(summary.groups.front().precision) + ")";
    }
    for (Unit unit : kUnits) {
        figure.rowTitles.push_back(unit == Unit::Samples ? "gaze samples" : "fixation points");
        std::vector<ShareCurve> curves;
        for (const SummaryGroup& group : summary.groups) {
            ShareCurve curve;
            curve.label = onePrecision ? "accuracy " + degrees(group.accuracy)
                                       : "accuracy " + degrees(group.accuracy) + ", precision " +
                                             degrees(group.precision);
            for (const RadiusSummary& radius : group.radii) {
                const ShareStats stats = shareStats(radius.units[static_cast<std::size_t>(unit)]);
                curve.radius.push_back(radius.radius);
                for (std::size_t i = 0; i < 3; ++i) {
                    curve.mean[i].push_back(stats.mean[i].value_or(NAN));
                    curve.sd[i].push_back(stats.sd[i].value_or(NAN));
                }
            }
            curves.push_back(std::move(curve));
        }
        figure.rows.push_back(std::move(curves));
    }
    return figure;
}

ConfusionFigure confusionFigure(const SummaryGroup& group, const RadiusSummary& radius,
                                bool onePrecision) {
    const Confusion& c = radius.units[static_cast<std::size_t>(Unit::Samples)].pooled;
    ConfusionFigure figure;
    figure.title = "accuracy " + degrees(group.accuracy) +
                   (onePrecision ? "" : ", precision " + degrees(group.precision)) +
                   ", AOI radius " + degrees(radius.radius) + ": gaze samples";
    const std::vector<int> found = foundCodesFor(c.sources());
    for (int code : found) {
        figure.columnLabels.push_back(code > 0    ? "AOI " + std::to_string(code)
                                      : code == 0 ? "rest of face"
                                                  : "surrounding");
    }
    for (int source = 1; source <= c.sources(); ++source) {
        // Only the first four target points are AOIs; later ones still have samples.
        figure.rowLabels.push_back(source <= 4 ? "AOI " + std::to_string(source)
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
void writeFigures(const Summary& summary, const fs::path& dir, FigureFormat format) {
    const std::string ext = format == FigureFormat::Png   ? ".png"
                            : format == FigureFormat::Svg ? ".svg"
                                                          : ".pdf";
    bool onePrecision = true;
    for (const SummaryGroup& group : summary.groups) {
        onePrecision = onePrecision && group.precision == summary.groups.front().precision;
    }
    SummaryFigures figures;
    figures.shares = sharesFigure(summary, onePrecision);
    figures.shares.output = dir / ("shares" + ext);
    for (const SummaryGroup& group : summary.groups) {
        for (const RadiusSummary& radius : group.radii) {
            std::string name = "confusion_acc" + shortestDouble(group.accuracy);
            if (!onePrecision) name += "_prec" + shortestDouble(group.precision);
            name += "_rad" + shortestDouble(radius.radius) + ext;
            figures.confusions.push_back(confusionFigure(group, radius, onePrecision));
            figures.confusions.back().output = dir / name;
        }
    }
    try {
        writeSummaryFigureFiles(figures);
    } catch (const CommandFailed& e) {
        throw CommandFailed(std::string(e.what()) + "; the tables in " + pathText(dir) +
                            " are complete");
    }
}

}  // namespace

fs::path writeSummaryFolder(const StudySummary& study, const fs::path& parent,
                            FigureFormat format) {
    const Summary& summary = study.summary;
    const fs::path dir = parent / "Summary";
    std::error_code ec;
    fs::create_directory(dir, ec);
    if (ec) throw CommandFailed("cannot make the folder " + pathText(dir) + ": " + ec.message());
    writeSharesTable(dir / "shares.csv", summary);
    writeConfusionTable(dir / "confusion.csv", summary);
    writeDisplayTable(dir / kDisplayRecordFile, study.scales);
    writeFigures(summary, dir, format);
    return dir;
}

namespace {

struct SummarizeOptions {
    std::vector<fs::path> folders;
    fs::path output = "output";
    unsigned jobs = coreCount();
    FigureFormat format = FigureFormat::Png;
};

void runSummarize(const SummarizeOptions& options) {
    // Everything is read before the output folder is made.
    const StudySummary summary =
        summarizeSimulations(findSimulationFolders(options.folders), options.jobs);
    const fs::path stamped = makeTimeStampedFolder(options.output, /*alwaysNewFolder=*/true);
    std::cout << writeSummaryFolder(summary, stamped, options.format).string() << std::endl;
}

}  // namespace

void addSummarizeCommand(CLI::App& app) {
    auto options = std::make_shared<SummarizeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "summarize",
        "Shares of correctly, falsely and not classified samples and fixation points, and the "
        "confusion of source and found AOIs, per accuracy, precision and AOI radius, over "
        "finished simulations; folders of the same accuracy and precision are pooled. Writes "
        "Summary/ in a new time-stamped folder (shares.csv, confusion.csv, the shares figure and "
        "one confusion heatmap per accuracy and radius) and prints its path");
    cmd->add_option("FOLDER", options->folders,
                    "a simulation folder (the time-stamped folder with cfg.ini, "
                    "targetpoints.csv and acc<a>_prec<p>/), or a folder of them such as a sweep")
        ->required()
        ->type_name("FOLDER");
    addOutputOption(*cmd, options->output);
    addJobsOption(*cmd, options->jobs);
    addFigureFormatOptions(*cmd, options->format);
    cmd->callback([options] { runSummarize(*options); });
}

}  // namespace tivara::cli
