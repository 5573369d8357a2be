// tivara-cli summarize: shares and confusion tables over finished simulations.

#include "cli/summarize.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/common.h"
#include "config/paths.h"
#include "summary/parallel.h"
#include "summary/summary.h"

namespace tivara::cli {

namespace fs = std::filesystem;

Summary summarizeSimulations(const std::vector<fs::path>& simulations, unsigned jobs) {
    std::vector<SimulationFolder> folders;
    for (const fs::path& dir : simulations) folders.push_back(readSimulationFolder(dir));
    Summary summary = summarizeFolders(folders, jobs);
    for (const std::string& warning : summary.warnings) {
        std::cerr << "tivara-cli: warning: " << warning << std::endl;
    }
    return summary;
}

fs::path writeSummaryFolder(const Summary& summary, const fs::path& parent) {
    const fs::path dir = parent / "Summary";
    std::error_code ec;
    fs::create_directory(dir, ec);
    if (ec) throw CommandFailed("cannot make the folder " + pathText(dir) + ": " + ec.message());
    writeSharesTable(dir / "shares.csv", summary);
    writeConfusionTable(dir / "confusion.csv", summary);
    return dir;
}

namespace {

struct SummarizeOptions {
    std::vector<fs::path> folders;
    fs::path output = "output";
    unsigned jobs = coreCount();
};

void runSummarize(const SummarizeOptions& options) {
    // Everything is read before the output folder is made.
    const Summary summary =
        summarizeSimulations(findSimulationFolders(options.folders), options.jobs);
    const fs::path stamped = makeTimeStampedFolder(options.output, /*waitForNewFolder=*/true);
    std::cout << writeSummaryFolder(summary, stamped).string() << std::endl;
}

}  // namespace

void addSummarizeCommand(CLI::App& app) {
    auto options = std::make_shared<SummarizeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "summarize",
        "Shares of correctly, falsely and not classified samples and fixation points, and the "
        "confusion of source and found AOIs, per accuracy, precision and AOI radius, over "
        "finished simulations; folders of the same accuracy and precision are pooled. Writes "
        "Summary/shares.csv and Summary/confusion.csv in a new time-stamped folder and prints "
        "the Summary folder");
    cmd->add_option("FOLDER", options->folders,
                    "a simulation folder (the time-stamped folder that simulate prints the "
                    "parent of), or a folder of them such as a sweep")
        ->required()
        ->type_name("FOLDER...");
    addOutputOption(*cmd, options->output);
    addJobsOption(*cmd, options->jobs);
    cmd->callback([options] { runSummarize(*options); });
}

}  // namespace tivara::cli
