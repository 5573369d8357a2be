#pragma once
// C streams opened by path on every platform and closed by their owner, the
// error of a file or folder that cannot be read, written or made, and reading
// a small file whole.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tivara {

// A file or folder that cannot be read, written or made. The message names it
// and says why.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// An open stream, closed when its owner goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen by path ("rb", "wb", "w"); on Windows the wide-character call keeps
// every character of the name. Empty when it cannot be opened (errno says why).
FileHandle openFile(const std::filesystem::path& file, const char* mode);

// Closes the stream now; false when closing failed (errno says why), as when the
// last buffered bytes could not be written.
bool closeFile(FileHandle& file);

// What `file` is when it cannot be read as a file once links are followed ("a
// folder, not a file", "a FIFO (named pipe), not a regular file"); empty
// for a regular file or one that does not exist (opening it then says why).
// Checked before opening, so that a FIFO nobody writes never blocks the reader.
std::string notRegularFile(const std::filesystem::path& file);

// The bytes of `file`, which must be a regular file after links are followed
// and hold at most `limit` bytes: a device, a FIFO or a socket is never opened
// for long, so /dev/zero or a pipe nobody writes cannot fill memory or hang the
// caller. Throws FileError naming `what` ("the settings file") and the file.
std::string readRegularFile(const std::filesystem::path& file, std::uintmax_t limit,
                            std::string_view what);

}  // namespace tivara
