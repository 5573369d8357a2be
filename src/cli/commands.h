#pragma once
// The subcommands of tivara-cli, one file each.

#include <string_view>

namespace CLI {
class App;
}

namespace tivara::cli {

// Each adds its subcommand (name and description) to `app`; its options and
// its run only when `chosen`, the command line's first word, names it, since
// building every subcommand's parser cost more of a start than all the rest.
void addAoisCommand(CLI::App& app, std::string_view chosen);
void addSimulateCommand(CLI::App& app, std::string_view chosen);
void addAnalyzeCommand(CLI::App& app, std::string_view chosen);
void addLandmarksCommand(CLI::App& app, std::string_view chosen);
void addFigureCommand(CLI::App& app, std::string_view chosen);
void addSummarizeCommand(CLI::App& app, std::string_view chosen);
void addSweepCommand(CLI::App& app, std::string_view chosen);
void addHitsCommands(CLI::App& app, std::string_view chosen);  // hits and metrics

}  // namespace tivara::cli
