#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "common/text.h"
#include "common/version.h"

namespace {

// The message for a first word that names no subcommand, or empty text.
std::string unknownSubcommand(CLI::App& app, const std::string& word) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->check_name(word)) return {};
        if (!names.empty()) names += ", ";
        names += sub->get_name();
    }
    return "unknown subcommand \"" + word + "\"; the subcommands are " + names +
           " (tivara-cli --help describes them)";
}

// The landmark program ended by Ctrl-C or SIGTERM, whatever the command made
// of that failure.
int landmarksStopped(const CLI::App& app) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    const std::string command = parsed.empty() ? "tivara-cli" : parsed.front()->get_name();
    std::cerr << "tivara-cli: " << command
              << " stopped by Ctrl-C: the landmark program was ended before it wrote its landmarks"
              << std::endl;
    return tivara::cli::kInterruptedStatus;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past the file-size limit a write then fails like one to a full disk, with
    // its message, and the temporary file is removed; the signal would kill.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    tivara::cli::setCommandLine(argc, argv);
    CLI::App app{
        "tivara-cli: LRVT areas of interest, gaze data simulation and classification in batch"};
    app.require_subcommand(1);
    app.set_version_flag("--version", tivara::versionLine("tivara-cli"));
    const std::string_view chosen = argc > 1 ? argv[1] : "";
    tivara::cli::addAoisCommand(app, chosen);
    tivara::cli::addSimulateCommand(app, chosen);
    tivara::cli::addAnalyzeCommand(app, chosen);
    tivara::cli::addLandmarksCommand(app, chosen);
    tivara::cli::addFigureCommand(app, chosen);
    tivara::cli::addSweepCommand(app, chosen);
    tivara::cli::addSummarizeCommand(app, chosen);
    tivara::cli::addHitsCommands(app, chosen);
    // Without this CLI11 says only "A subcommand is required", and prints the
    // main help for "tivara-cli settings --help".
    if (argc > 1 && argv[1][0] != '-' && !unknownSubcommand(app, argv[1]).empty()) {
        std::cerr << "tivara-cli: " << unknownSubcommand(app, argv[1]) << std::endl;
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Bad arguments exit with 2; --help exits with 0.
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    } catch (const tivara::cli::CommandFailed& e) {
        if (tivara::cli::landmarksStoppedOnInterrupt()) return landmarksStopped(app);
        std::cerr << "tivara-cli: " << tivara::visibleText(e.what()) << std::endl;
        return e.status();
    } catch (const std::exception& e) {
        if (tivara::cli::landmarksStoppedOnInterrupt()) return landmarksStopped(app);
        std::cerr << "tivara-cli: " << tivara::visibleText(e.what()) << std::endl;
        return 1;
    }
    return 0;
}
