#pragma once
// What the tests of tivara-cli share: running the built program and counting the
// lines it printed.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace tivara::test {

// tivara-cli in `dir`, each argument passed as it is.
inline CommandRun runCli(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    return runProgram(dir, TIVARA_CLI, args);
}

inline std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace tivara::test
