#pragma once
// Shared modules that lie beside tivara-cli and bring libraries only some
// commands need (Qt), loaded on first use.

#include <string>

namespace tivara::cli {

// A module loaded for the rest of the process: it is never unloaded, since
// what it made (exceptions, strings) may outlive any one call.
class Module {
  public:
    // Loads the module file `fileName` from the folder of tivara-cli. Throws
    // std::runtime_error naming `what` ("the figure module") and the file.
    Module(const std::string& fileName, const std::string& what);

    // The entry point `name`, or nullptr.
    void* entry(const char* name) const;

    // The module's file, as a message names it.
    const std::string& fileText() const { return fileText_; }

  private:
    void* handle_ = nullptr;
    std::string fileText_;
};

}  // namespace tivara::cli
