#pragma once
// Where an output file's bytes go. Inline, so that the figure module, which
// links nothing of common, writes its files the same way.

#include <filesystem>
#include <system_error>

namespace tivara {

struct WriteTarget {
    // The file to replace, links followed: the temporary file goes beside it,
    // so the link stays a link.
    std::filesystem::path file;
    // An existing file that is no regular file nor folder (a device, a FIFO,
    // /dev/stdout): written straight into, never replaced.
    bool direct = false;
};

// Follows `file` through its links (relative ones from the link's folder).
inline WriteTarget writeTarget(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    // Asked through the name itself, so that /dev/stdout on a pipe counts too
    // (its link names no file).
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        return {file, true};
    }
    fs::path path = file;
    // As many links as the system itself follows; a loop then fails at writing.
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return {path, false};
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {path, false};
}

}  // namespace tivara
