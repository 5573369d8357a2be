#pragma once
// The subcommands of tivara-cli, one file each.

namespace CLI {
class App;
}

namespace tivara::cli {

void addAoisCommand(CLI::App& app);
void addSimulateCommand(CLI::App& app);
void addAnalyzeCommand(CLI::App& app);
void addLandmarksCommand(CLI::App& app);
void addFigureCommand(CLI::App& app);
void addSummarizeCommand(CLI::App& app);
void addSweepCommand(CLI::App& app);
void addHitsCommands(CLI::App& app);  // hits and metrics

}  // namespace tivara::cli
