/*
 * Replaces a file by writing a temporary beside it and renaming it over the target.
 * FileReplacement first resolves the target through symlinks, then has bytes written into a
 * uniquely named temporary. On commit it flushes and syncs the temporary, checks its size and
 * renames it. Pipes and devices are written directly instead. Any failure removes the temporary
 * and throws ReplaceError naming the path the caller gave. ReplacementBatch commits replacements
 * that were closed earlier, in key order.
 */
#include "common/replace_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include "common/text.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tivara {

namespace {

bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

// Starts writing the file's bytes to the disk without waiting: a later flush
// then finds them written, and one journal commit carries every file started.
void startWriteBack(std::FILE* file) {
#ifdef __linux__
    ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

}  // namespace

WriteTarget writeTarget(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    // Asked through the name itself, so that /dev/stdout on a pipe counts too
    // (its link names no file).
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A pipe, terminal or device cannot be renamed over, so it is written in place.
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        return {file, true};
    }
    fs::path path = file;
    // As many links as the system itself follows; a loop then fails at writing.
    for (int hops = 0; hops < 40; ++hops) {
        // Following links makes the rename replace the file a link points to, leaving the link
        // itself in place.
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return {path, false};
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {path, false};
}

std::filesystem::path temporaryBeside(const std::filesystem::path& file) {
    static std::atomic<unsigned long long> count{0};
    // Drawn once per process. Together with the process id and the per-call counter, it keeps
    // names apart across processes, threads and repeated calls.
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
    // Appended to the full name, so the temporary lies in the target's directory.
    temp += suffix;
    return temp;
}

ReplaceError::ReplaceError(const std::filesystem::path& file, const std::string& reason)
    : FileError("cannot write " + pathText(file) + ": " + reason), reason_(reason) {}

FileReplacement::FileReplacement(const std::filesystem::path& file)
    : shown_(file),
      target_(writeTarget(file)),
      path_(target_.direct ? target_.file : temporaryBeside(target_.file)) {}

FileHandle FileReplacement::open() {
    FileHandle out = openFile(path_, "wb");
    if (!out) fail(std::strerror(errno));
    return out;
}

void FileReplacement::commit(FileHandle out, std::optional<std::uintmax_t> bytes) {
    // The temporary is reopened without truncating it ("r+b") only so that its contents can be
    // synced before the rename.
    if (!out && !direct()) {
        out = openFile(path_, "r+b");
        if (!out) fail(std::strerror(errno));
    }
    if (out) flushAndClose(std::move(out), true);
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
    // Without an expected size, an empty temporary counts as a failed write.
    if (!bytes && size == 0) fail("nothing was written into it");
    std::filesystem::rename(path_, target_.file, ec);
    if (ec) fail(ec.message());
    done_ = true;
}

void FileReplacement::close(FileHandle out) {
    if (out) flushAndClose(std::move(out), false);
}

void FileReplacement::flushAndClose(FileHandle out, bool wait) {
    int err = 0;
    const auto note = [&](bool done) {
        // Only the first error is kept; a failing call that left errno at 0 reports EIO.
        if (!done && err == 0) err = errno != 0 ? errno : EIO;
    };
    note(std::fflush(out.get()) == 0);
    if (err == 0 && !direct()) {
        if (wait) {
            note(syncToDisk(out.get()));
        } else {
            // close only starts the write-back; the later commit syncs the file.
            startWriteBack(out.get());
        }
    }
    note(closeFile(out));
    if (err != 0) fail(std::strerror(err));
}

void FileReplacement::fail(const std::string& reason) {
    // The temporary is removed before the exception leaves.
    abandon();
    throw ReplaceError(shown_, reason);
}

void FileReplacement::abandon() noexcept {
    if (done_) return;
    done_ = true;
    if (direct()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void ReplacementBatch::add(long long key, std::unique_ptr<FileReplacement> replacement,
                           std::uintmax_t bytes) {
    const std::lock_guard<std::mutex> hold(lock_);
    pending_.push_back({key, std::move(replacement), bytes});
}

void ReplacementBatch::commitAll(std::vector<long long>& committed) {
    std::vector<Pending> pending;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Swapping under the lock lets the syncs and renames run without blocking add.
        pending.swap(pending_);
    }
    // Sorting by key makes the commit order independent of which thread added first.
    std::sort(pending.begin(), pending.end(),
              [](const Pending& a, const Pending& b) { return a.key < b.key; });
    // A failure leaves the later temporary files to their owners' destructors.
    for (Pending& p : pending) {
        p.replacement->commit(FileHandle{}, p.bytes);
        // A key is recorded only after its rename has succeeded.
        committed.push_back(p.key);
    }
}

void replaceFile(const std::filesystem::path& file, std::string_view bytes) {
    FileReplacement replacement(file);
    FileHandle out = replacement.open();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) {
        // errno is saved first because closing the handle may change it.
        const int err = errno;
        out.reset();
        replacement.fail(std::strerror(err));
    }
    replacement.commit(std::move(out), bytes.size());
}

}  // namespace tivara
