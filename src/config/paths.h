#pragma once

#include <filesystem>
#include <string>

namespace tivara {

// The folder "output" beside the program's own files, made if missing. When
// that place cannot be written, a per-user data folder is used instead and
// `note` says so.
std::filesystem::path prepareOutputDir(const std::filesystem::path& programDir, std::string& note);

}  // namespace tivara
