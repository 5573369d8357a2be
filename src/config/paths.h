#pragma once
// The output folder, time-stamped folders and whole-file writes.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/file.h"

namespace tivara {

// The folder "output" beside the program's own files, made if missing. When
// that place cannot be written, a per-user data folder is used instead
// ($XDG_DATA_HOME or ~/.local/share, %LOCALAPPDATA% on Windows, then
// Tivara/output) and `note` says so; otherwise `note` is left empty. Throws
// FileError when neither can be made and written.
std::filesystem::path prepareOutputDir(const std::filesystem::path& programDir, std::string& note);

// Makes outputDir/<time stamp> (and outputDir) if missing and returns it. Two
// calls in one second share the folder, unless waitForNewFolder (the command
// line): then it waits for the next second rather than use an existing folder.
// Throws FileError when a folder cannot be made.
std::filesystem::path makeTimeStampedFolder(const std::filesystem::path& outputDir,
                                            bool waitForNewFolder = false);

// Writes `bytes` to a temporary file beside `file` and renames it into place,
// so `file` is either the old one or the whole new one. Throws FileError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tivara
