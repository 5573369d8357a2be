#pragma once
// The list of stored cases, cases.txt: for each, the files it starts from, the
// arguments of tivara-cli and what in its folder is not the program's output.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tivara::golden {

struct GoldenCase {
    std::string name;                 // also the folder of its stored outputs
    std::vector<std::string> inputs;  // paths from the repository's root
    std::vector<std::string> args;    // of tivara-cli, run in the case's folder
    std::vector<std::string> ignored; // names in that folder written by others
};

struct CaseListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws CaseListError naming the file and line of the first fault.
std::vector<GoldenCase> readCases(const std::filesystem::path& file);

// The folder below --output (default "output") that holds the time-stamped folder.
std::string outputFolder(const GoldenCase& c);

}  // namespace tivara::golden
