/*
 * Opens C streams by path on every platform, closes them with a result to check, and reads a small
 * regular file whole. The reader checks twice that the file is regular: first by name, through
 * notRegularFile, and then, on POSIX, on the opened descriptor. It also enforces the byte limit
 * both before and during the read, so a file swapped or grown after the first check still cannot
 * block the caller or exceed the limit.
 */
#include "common/file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/memory.h"
#include "common/text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Only for the special kinds; notRegularFile handles folders itself, so the default wording covers
// any other type.
std::string kindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::fifo:
            return "a FIFO (named pipe)";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

}  // namespace

std::string notRegularFile(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // An error from fs::status leaves a status that does not exist, so an unreadable name also
    // yields an empty string, and opening the file then reports why.
    if (!fs::exists(status) || fs::is_regular_file(status)) return {};
    if (fs::is_directory(status)) return "a folder, not a file";
    return kindOf(status.type()) + ", not a regular file";
}

FileHandle openFile(const fs::path& file, const char* mode) {
#ifdef _WIN32
    // Each mode character is widened one by one, which keeps the ASCII modes this takes ("rb",
    // "wb", "w") unchanged.
    const std::string narrow(mode);
    const std::wstring wide(narrow.begin(), narrow.end());
    return FileHandle(_wfopen(file.c_str(), wide.c_str()));
#else
    return FileHandle(std::fopen(file.c_str(), mode));
#endif
}

bool closeFile(FileHandle& file) {
    if (!file) return true;
    // release() comes first, so the handle's own FileCloser will not close the stream a second
    // time; an empty handle counts as a successful close.
    return std::fclose(file.release()) == 0;
}

std::string readRegularFile(const fs::path& file, std::uintmax_t limit, std::string_view what) {
    const std::string named = std::string(what) + " " + pathText(file);
    std::error_code ec;
    // The status error is ignored here too: a name that cannot be looked at is reported as not
    // existing.
    if (!fs::exists(fs::status(file, ec))) throw FileError(named + " does not exist");
    if (const std::string why = notRegularFile(file); !why.empty()) {
        throw FileError(named + " is " + why);
    }
    const auto tooLarge = [&] { return FileError(named + " is larger than " + bytesText(limit)); };
    std::string bytes;
#ifdef _WIN32
    FileHandle in = openFile(file, "rb");
    if (!in) throw FileError(named + " cannot be opened: " + std::strerror(errno));
    char buffer[1 << 16];
    // Windows reads in 64 KiB chunks and checks the limit before each append. A short chunk ends
    // the loop, and ferror then tells a read error apart from the end of the file.
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        if (bytes.size() + n > limit) throw tooLarge();
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(in.get())) throw FileError(named + " cannot be read: " + std::strerror(errno));
#else
    // Not blocking: the name may have turned into a FIFO since it was looked at.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileError(named + " cannot be opened: " + std::strerror(errno));
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // fstat looks at what was actually opened, not at the name, so a name replaced after
    // notRegularFile still fails here.
    if (::fstat(fd, &info) != 0) {
        throw FileError(named + " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) throw FileError(named + " is not a regular file");
    // A regular file that is already too large is refused before any byte is read.
    if (static_cast<std::uintmax_t>(info.st_size) > limit) throw tooLarge();
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking is turned back on for the read loop; if F_GETFL fails, the descriptor stays
    // non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            throw FileError(named + " cannot be read: " + std::strerror(errno));
        }
        if (n == 0) break;
        // It may grow while being read.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) throw tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
#endif
    return bytes;
}

}  // namespace tivara
