#pragma once

#include <filesystem>
#include <string>

namespace tivara {

// The folder "output" beside the program's own files, made if missing. When
// that place cannot be written, a per-user data folder is used instead and
// `note` says so.
std::filesystem::path prepareOutputDir(const std::filesystem::path& programDir, std::string& note);

// Makes outputDir/<time stamp> (and outputDir) if missing and returns it. Two
// calls in one second share the folder, unless waitForNewFolder (the command
// line): then it waits for the next second rather than use an existing folder.
std::filesystem::path makeTimeStampedFolder(const std::filesystem::path& outputDir,
                                            bool waitForNewFolder = false);

}  // namespace tivara
