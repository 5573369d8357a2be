#pragma once
// Replacing a file whole, as every writer of the program does (tables,
// settings, JSON, figures): the new bytes go to a temporary file beside the
// file, are flushed to the disk, and the temporary file is renamed over the
// file, so the file is either the old one or the whole new one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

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
WriteTarget writeTarget(const std::filesystem::path& file);

// "<file>.<process>-<random>-<count>.tmp": a name beside `file` that no other
// process and no other call of this one uses.
std::filesystem::path temporaryBeside(const std::filesystem::path& file);

// A replacement that failed. The message names the file and says why;
// reason() is the why alone ("No space left on device").
class ReplaceError : public FileError {
  public:
    ReplaceError(const std::filesystem::path& file, const std::string& reason);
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
    explicit FileReplacement(const std::filesystem::path& file);
    ~FileReplacement() { abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new bytes go.
    const std::filesystem::path& path() const { return path_; }
    bool direct() const { return target_.direct; }

    // path() opened for writing from its start. Throws ReplaceError.
    FileHandle open();

    // Puts the new bytes in place once they are all in path(), written through
    // `out` or, when `out` is empty, by another writer that has closed the
    // file. They are flushed to the disk, their size is checked (`bytes`, or
    // more than none when not known) and the temporary file is renamed over
    // the file. Throws ReplaceError, having removed the temporary file.
    void commit(FileHandle out, std::optional<std::uintmax_t> bytes);

    // The first half of commit(): the bytes written through `out` are handed
    // to the system, their way to the disk started without waiting for it, and
    // `out` is closed. commit(FileHandle{}, bytes) later finishes the
    // replacement. Throws ReplaceError, having removed the temporary file.
    void close(FileHandle out);

    // Removes the temporary file and throws ReplaceError with this reason.
    [[noreturn]] void fail(const std::string& reason);

    // Removes the temporary file; the file keeps its old bytes. Any stream on
    // path() must be closed first.
    void abandon() noexcept;

  private:
    // Hands the bytes of `out` to the system and closes it; with `wait`, once
    // they are on the disk, else with their way there started. Throws as fail().
    void flushAndClose(FileHandle out, bool wait);

    std::filesystem::path shown_;  // as given, for messages
    WriteTarget target_;
    std::filesystem::path path_;
    bool done_ = false;
};

// Replacements of many files that wait for the disk once for them all: each is
// closed when added, and commitAll() puts them in place in the order of their
// keys. A flush to the disk per file would wait for the disk's journal once per
// file; started early and flushed together, the first flush carries them all.
// What is not committed when the batch goes is removed. add() may be called
// from several threads.
class ReplacementBatch {
  public:
    ReplacementBatch() = default;
    ~ReplacementBatch() = default;
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    // A replacement whose `bytes` are all in its closed temporary file.
    void add(long long key, std::unique_ptr<FileReplacement> replacement, std::uintmax_t bytes);
    // Commits every replacement added, in the order of their keys, appending
    // each key to `committed` once its file is in place. At the first failure
    // the later ones are removed and ReplaceError is thrown, naming the file;
    // the earlier ones stay in place.
    void commitAll(std::vector<long long>& committed);

  private:
    struct Pending {
        long long key;
        std::unique_ptr<FileReplacement> replacement;
        std::uintmax_t bytes;
    };
    std::mutex lock_;
    std::vector<Pending> pending_;
};

// Replaces `file` by `bytes` through a FileReplacement. Throws ReplaceError.
void replaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tivara
