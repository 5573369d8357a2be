#pragma once
// Start-up before the main window exists, and the whole run of the GUI.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"

class QApplication;

namespace tivara {

class UserQuestions;

struct StartUp {
    std::unique_ptr<ConfigStore> store;
    // Notes for the status bar, in the order they arose (output folder
    // fallback, a cfg.ini kept aside, a failed start-up save).
    std::vector<std::string> messages;
};

// The output folder beside `programDir` is made, cfg.ini in `workDir` is
// loaded and validated, and the configuration is saved once. Never throws for
// bad files or folders: what failed comes back as a message.
StartUp startUp(const std::filesystem::path& programDir, const std::filesystem::path& workDir);

// Start-up, the main window and the event loop. `endProgram` runs when the
// main window is closed (main passes endProgramNow). Returns the loop's status.
int runApplication(QApplication& app, UserQuestions& ask, const std::filesystem::path& programDir,
                   const std::filesystem::path& workDir, std::function<void()> endProgram);

// Ends the process at once with status 0, whatever windows or nested event
// loops are open.
[[noreturn]] void endProgramNow();

}  // namespace tivara
