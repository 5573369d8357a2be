#pragma once
// Special files for the tests of writers: a FIFO whose bytes a thread collects.

#ifndef _WIN32
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tivara::test {

// A FIFO at `path`, read by a thread from the moment a writer opens it until
// the writer closes it.
class FifoReader {
  public:
    explicit FifoReader(std::filesystem::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        bytes_ = std::async(std::launch::async, [file = path_] {
            std::ifstream in(file, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        });
    }
    // What was written; waits for the writer to close.
    std::string bytes() { return bytes_.get(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::future<std::string> bytes_;
};

}  // namespace tivara::test
#endif
