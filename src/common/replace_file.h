#pragma once
// Replacing a file whole, as every writer of the program does (tables,
// settings, JSON, figures): the new bytes go to a temporary file beside the
// file, are flushed to the disk, and the temporary file is renamed over the
// file, so the file is either the old one or the whole new one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

    // Removes the temporary file and throws ReplaceError with this reason.
    [[noreturn]] void fail(const std::string& reason);

    // Removes the temporary file; the file keeps its old bytes. Any stream on
    // path() must be closed first.
    void abandon() noexcept;

  private:
    std::filesystem::path shown_;  // as given, for messages
    WriteTarget target_;
    std::filesystem::path path_;
    bool done_ = false;
};

// Replaces `file` by `bytes` through a FileReplacement. Throws ReplaceError.
void replaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tivara
