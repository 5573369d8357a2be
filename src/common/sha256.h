#pragma once
// SHA-256 (FIPS 180-4) of bytes and of files, for the provenance of outputs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace tivara
