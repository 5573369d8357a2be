#pragma once
// The output folder and time-stamped folders.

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

// Makes outputDir/<time stamp> (and outputDir) if missing and returns it; a
// non-empty `tag` is appended as "_<tag>". Two calls in one second share the
// folder, unless alwaysNewFolder (the command line, which never waits): then a
// taken name gets the first free suffix "_2", "_3", ..., each made in one step
// that fails when it exists, so no two processes ever get the same folder.
// Throws FileError when a folder cannot be made.
std::filesystem::path makeTimeStampedFolder(const std::filesystem::path& outputDir,
                                            bool alwaysNewFolder = false,
                                            std::string_view tag = {});

// Why `tag` cannot end a folder name, or empty text when it can: one to 64
// ASCII letters, digits, "-" and "_".
std::string folderTagProblem(std::string_view tag);

}  // namespace tivara
