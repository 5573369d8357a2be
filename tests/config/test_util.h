/*
 * Test helpers for the config tests. They create a uniquely named scratch folder per test and
 * delete it afterwards, read and write whole files in binary mode so that byte-exact comparisons
 * work, turn "\n" in literals into the platform's line end, and switch the working folder for one
 * scope.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "common/table.h"

namespace tivara::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device rd;
        // The random number keeps separate test processes apart, and the process-wide counter
        // keeps TempDirs within one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("tivara-config-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Copies are deleted because each copy's destructor would remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::filesystem::path& file) {
    // Binary mode returns line ends exactly as stored, with no text-mode translation.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::filesystem::path& file, std::string_view text) {
    // This truncates any existing file, and binary mode writes the text unchanged.
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// "\n" in a literal as the platform writes its line ends.
inline std::string withLineEnds(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += platformLineEnd();
        } else {
            out += c;
        }
    }
    return out;
}

// Restores the working folder on leaving the scope.
class CwdGuard {
  public:
    explicit CwdGuard(const std::filesystem::path& to) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~CwdGuard() {
        // The error_code overload keeps the destructor from throwing if the old folder has gone.
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

  private:
    std::filesystem::path old_;
};

}  // namespace tivara::test
