#pragma once
// manifest.json: how an output folder was made, so that a result can be traced
// to the program, the settings and the input files it came from.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tivara {

class Config;
class FileDigest;

// What the shell that runs an action knows of it; the action adds its inputs.
struct Provenance {
    std::string program = "tivara";        // "tivara-cli" on the command line
    std::vector<std::string> commandLine;   // the arguments, the program's first
    std::string windowAction;               // the window's menu entry
    std::optional<std::uint64_t> seed;      // none: drawn at random, not repeatable
    // Input files by their role ("image", "target points", "gaze data",
    // "landmarks"); a file given twice is listed once per role.
    std::vector<std::pair<std::string, std::filesystem::path>> inputs;
    // The landmark program's CSV, which it removes again: its digest, taken when read.
    std::optional<std::string> landmarksSha256;
    // Further facts of the run as text ("accuracy": "0.5,1,1.5").
    std::vector<std::pair<std::string, std::string>> details;

    // Digests begun ahead (addInputDigestedAhead), used for their files.
    std::vector<std::shared_ptr<const FileDigest>> digestsAhead;

    void addInput(std::string role, const std::filesystem::path& file);
    // addInput, and the file's digest begun now on another thread: for a large
    // input that the action reads meanwhile.
    void addInputDigestedAhead(std::string role, const std::filesystem::path& file);
};

// Writes dir/manifest.json: program, version and commit, the command line or
// window action, the seed, the settings as used (every section and key of
// `settings`), and each input with its SHA-256 (null, with the reason, for a
// file that cannot be read now). Whole or not at all; throws FileError.
void writeManifest(const std::filesystem::path& dir, const Provenance& provenance,
                   const Config* settings);

// What a manifest records of a run that a later run may have to match.
struct ManifestRecord {
    std::optional<std::uint64_t> seed;
    std::vector<std::pair<std::string, std::string>> details;
    // The settings, section by section, key by key.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> settings;
};
// Reads dir/manifest.json. Throws FileError naming the file when it cannot be
// read or is no manifest.
ManifestRecord readManifest(const std::filesystem::path& dir);

}  // namespace tivara
