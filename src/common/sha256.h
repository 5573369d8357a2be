#pragma once
// SHA-256 (FIPS 180-4) of bytes and of files, for the provenance of outputs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace tivara {

class Sha256 {
  public:
    Sha256();
    void add(const void* data, std::size_t size);
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

  private:
    void blocks(const std::uint8_t* p, std::size_t count);
    void block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t bytes_ = 0;
};

// The digest of a file's bytes. Throws FileError naming the file when it
// cannot be read.
std::string sha256File(const std::filesystem::path& file);
// The same, ending early with empty text once `stop` is asked.
std::string sha256File(const std::filesystem::path& file, std::stop_token stop);

// sha256File on another thread, begun at once, so that a large input is
// digested while the work reads it; destroyed unasked, it stops early. A file
// that is no regular file (a FIFO) is digested only when asked, as before.
class FileDigest {
  public:
    explicit FileDigest(std::filesystem::path file);
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;
    ~FileDigest();

    const std::filesystem::path& file() const { return file_; }
    // Waits for the digest; throws FileError as sha256File does.
    std::string digest() const;

  private:
    std::filesystem::path file_;
    std::shared_future<std::string> result_;
    std::jthread thread_;
};

}  // namespace tivara
