/*
 * Chooses where results go and makes one folder per run inside it. prepareOutputDir tries "output"
 * beside the program first, then a per-user data folder. It proves each candidate writable with
 * writableFolder before using it, and reports a fallback through note. folderTagProblem checks a
 * tag before it joins a folder name. makeTimeStampedFolder then builds the time stamp plus tag and
 * creates the folder, adding numbered suffixes when a fresh folder is required.
 */
#include "config/paths.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/file.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "common/timestamp.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Makes the folder and proves that a file can be written in it; the reason why
// not, or empty text.
std::string writableFolder(const fs::path& dir) {
    // create_directories does not fail for a folder that already exists, so an existing folder
    // goes through the same write probe as a new one.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return ec.message();
    // A path that exists but is not a folder is refused here, with its own reason, before any
    // probe is tried.
    if (!fs::is_directory(dir, ec)) return "it is not a folder";
    // A temporary file, gone with the replacement: no file is ever replaced.
    FileReplacement probe(dir / ".write-test");
    // Only a ReplaceError becomes a reason; any other exception from open passes to the caller.
    try {
        (void)probe.open();
    } catch (const ReplaceError& e) {
        return e.reason();
    }
    return {};
}

fs::path userDataDir() {
#ifdef _WIN32
    // An empty variable counts as unset, so an empty LOCALAPPDATA falls through to USERPROFILE.
    // The wide getenv keeps non-ASCII user names intact.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) return fs::path(local);
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile) {
        return fs::path(profile) / "AppData" / "Local";
    }
    return {};
#else
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks, and
    // HOME/.local/share is used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share";
    }
    // An empty path tells prepareOutputDir that there is no per-user folder to fall back to.
    return {};
#endif
}

}  // namespace

fs::path prepareOutputDir(const fs::path& programDir, std::string& note) {
    // Cleared first, so note is empty whenever the folder beside the program works.
    note.clear();
    const fs::path beside = programDir / "output";
    const std::string why = writableFolder(beside);
    if (why.empty()) return beside;

    const fs::path base = userDataDir();
    if (base.empty()) {
        throw FileError("the output folder " + pathText(beside) + " cannot be written (" + why +
                        ") and there is no per-user data folder to use instead");
    }
    // For example, with HOME=/home/u and no XDG_DATA_HOME, this is
    // /home/u/.local/share/Tivara/output.
    const fs::path fallback = base / "Tivara" / "output";
    const std::string whyNot = writableFolder(fallback);
    if (!whyNot.empty()) {
        throw FileError("the output folder " + pathText(beside) + " cannot be written (" + why +
                        "), nor " + pathText(fallback) + " (" + whyNot + ")");
    }
    // The note gives both paths and the first reason, so the user learns where results went and
    // why.
    note = "the output folder " + pathText(beside) + " cannot be written (" + why +
           "); results go to " + pathText(fallback);
    return fallback;
}

std::string folderTagProblem(std::string_view tag) {
    // size() counts bytes. Only ASCII passes the loop below, so for an accepted tag bytes and
    // characters agree.
    constexpr std::size_t kMaxTag = 64;
    if (tag.empty()) return "a tag must not be empty";
    if (tag.size() > kMaxTag) return "a tag has at most " + std::to_string(kMaxTag) + " characters";
    for (const char c : tag) {
        // Explicit ASCII ranges rather than locale classification mean no non-ASCII byte passes; a
        // dot, a space or a slash is refused.
        const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!fits) return "a tag holds only letters, digits, \"-\" and \"_\"";
    }
    return {};
}

fs::path makeTimeStampedFolder(const fs::path& outputDir, bool alwaysNewFolder,
                               std::string_view tag) {
    std::error_code ec;
    fs::create_directories(outputDir, ec);
    if (ec) {
        throw FileError("cannot make the output folder " + pathText(outputDir) + ": " +
                        ec.message());
    }
    std::string name = timeStamp(std::chrono::system_clock::now());
    if (!tag.empty()) {
        name += '_';
        name += tag;
    }
    // Each try is one step that fails for an existing folder, so two processes
    // never get the same name.
    constexpr int kMaxSuffix = 100000;
    // The first try has no suffix, so suffixes start at _2: if name is taken, name_2 is tried,
    // then name_3, and so on.
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const fs::path dir = outputDir / (n == 1 ? name : name + '_' + std::to_string(n));
        // create_directory returns false without an error when the folder already exists; any
        // other failure sets ec and ends the search with a throw.
        const bool made = fs::create_directory(dir, ec);
        if (ec) {
            throw FileError("cannot make the folder " + pathText(dir) + ": " + ec.message());
        }
        // Without alwaysNewFolder the first name is returned whether made now or already there,
        // which is how calls within one time stamp share a folder.
        if (made || !alwaysNewFolder) return dir;
    }
    throw FileError("cannot make a new folder in " + pathText(outputDir) + ": " + name +
                    " and its suffixes up to _" + std::to_string(kMaxSuffix) + " are taken");
}

}  // namespace tivara
