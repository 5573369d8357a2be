#pragma once
// Replacing a file whole, as every writer of the program does (tables,
// settings, JSON, figures): the new bytes go to a temporary file beside the
// file, are flushed to the disk, and the temporary file is renamed over the
// file, so the file is either the old one or the whole new one. Inline, so
// that the figure module, which links nothing of common, replaces its files
// the same way.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file.h"
#include "common/text.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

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

// "<file>.<process>-<random>-<count>.tmp": a name beside `file` that no other
// process and no other call of this one uses.
inline std::filesystem::path temporaryBeside(const std::filesystem::path& file) {
    static std::atomic<unsigned long long> count{0};
    static const unsigned long long random = [] {
        std::random_device device;
        return (static_cast<unsigned long long>(device()) << 32) ^ device();
    }();
#ifdef _WIN32
    const long process = _getpid();
#else
    const long process = ::getpid();
#endif
    // Appended piece by piece: GCC 12 warns falsely about a chain of "+".
    std::string suffix = ".";
    suffix += std::to_string(process);
    suffix += '-';
    suffix += std::to_string(random);
    suffix += '-';
    suffix += std::to_string(count++);
    suffix += ".tmp";
    std::filesystem::path temp = file;
    temp += suffix;
    return temp;
}

// A replacement that failed. The message names the file and says why;
// reason() is the why alone ("No space left on device").
class ReplaceError : public FileError {
  public:
    ReplaceError(const std::filesystem::path& file, const std::string& reason)
        : FileError("cannot write " + pathText(file) + ": " + reason), reason_(reason) {}
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// One replacement of a file. The new bytes go to path(): a temporary file
// beside the file (beside a link's target, so that the link stays a link), or
// the file itself when it is a device or a FIFO, which is written straight
// into and never replaced. Until commit() the file keeps its old bytes; a
// replacement that ends without commit() removes its temporary file.
class FileReplacement {
  public:
    explicit FileReplacement(const std::filesystem::path& file)
        : shown_(file),
          target_(writeTarget(file)),
          path_(target_.direct ? target_.file : temporaryBeside(target_.file)) {}
    ~FileReplacement() { abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new bytes go.
    const std::filesystem::path& path() const { return path_; }
    bool direct() const { return target_.direct; }

    // path() opened for writing from its start. Throws ReplaceError.
    FileHandle open() {
        FileHandle out = openFile(path_, "wb");
        if (!out) fail(std::strerror(errno));
        return out;
    }

    // Puts the new bytes in place once they are all in path(), written through
    // `out` or, when `out` is empty, by another writer that has closed the
    // file. They are flushed to the disk, their size is checked (`bytes`, or
    // more than none when not known) and the temporary file is renamed over
    // the file. Throws ReplaceError, having removed the temporary file.
    void commit(FileHandle out, std::optional<std::uintmax_t> bytes) {
        if (!out && !direct()) {
            out = openFile(path_, "r+b");
            if (!out) fail(std::strerror(errno));
        }
        if (out) {
            int err = 0;
            const auto note = [&](bool done) {
                if (!done && err == 0) err = errno != 0 ? errno : EIO;
            };
            note(std::fflush(out.get()) == 0);
            if (err == 0 && !direct()) note(syncToDisk(out.get()));
            note(closeFile(out));
            if (err != 0) fail(std::strerror(err));
        }
        if (direct()) {
            done_ = true;
            return;
        }
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path_, ec);
        if (ec) fail(ec.message());
        if (bytes && size != *bytes) {
            fail("it holds " + std::to_string(size) + " bytes where " + std::to_string(*bytes) +
                 " were written");
        }
        if (!bytes && size == 0) fail("nothing was written into it");
        std::filesystem::rename(path_, target_.file, ec);
        if (ec) fail(ec.message());
        done_ = true;
    }

    // Removes the temporary file and throws ReplaceError with this reason.
    [[noreturn]] void fail(const std::string& reason) {
        abandon();
        throw ReplaceError(shown_, reason);
    }

    // Removes the temporary file; the file keeps its old bytes. Any stream on
    // path() must be closed first.
    void abandon() noexcept {
        if (done_) return;
        done_ = true;
        if (direct()) return;
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

  private:
    static bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
        return _commit(_fileno(file)) == 0;
#else
        return ::fsync(::fileno(file)) == 0;
#endif
    }

    std::filesystem::path shown_;  // as given, for messages
    WriteTarget target_;
    std::filesystem::path path_;
    bool done_ = false;
};

// Replaces `file` by `bytes` through a FileReplacement. Throws ReplaceError.
inline void replaceFile(const std::filesystem::path& file, std::string_view bytes) {
    FileReplacement replacement(file);
    FileHandle out = replacement.open();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) {
        const int err = errno;
        out.reset();
        replacement.fail(std::strerror(err));
    }
    replacement.commit(std::move(out), bytes.size());
}

}  // namespace tivara
