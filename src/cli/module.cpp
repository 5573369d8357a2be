/*
 * Loads a shared module from the folder of the running program and looks up its entry points by
 * name. It uses LoadLibraryW and GetProcAddress on Windows and dlopen and dlsym elsewhere. The
 * constructor finds the folder, keeps the file's text for messages, then loads the file, throwing
 * std::runtime_error with the system's reason when loading fails.
 */
#include "cli/module.h"

#include <filesystem>
#include <system_error>

#include <stdexcept>
#include "common/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

// The folder of the running program, where the modules lie beside it.
fs::path programFolder() {
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the full buffer size when the path was cut short, so the buffer
    // doubles until the path fits.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return fs::path(name).parent_path();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the folder of tivara-cli: " + ec.message());
    return self.parent_path();
#endif
}

#ifdef _WIN32
std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // The system text can end in a line break, hence the trim. When no text comes back, the
    // message gives the numeric code instead.
    std::string result =
        n ? std::string(trim(std::string_view(text, n))) : "error " + std::to_string(code);
    LocalFree(text);
    return result;
}
#endif

}  // namespace

Module::Module(const std::string& fileName, const std::string& what) {
    const fs::path file = programFolder() / fileName;
    fileText_ = pathText(file);
#ifdef _WIN32
    handle_ = LoadLibraryW(file.c_str());
    if (!handle_) {
        throw std::runtime_error("cannot load " + what + " " + fileText_ + " (" + lastErrorText() +
                                 ")");
    }
#else
    // Bound now, so that a module of another build fails here and not mid-command.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + what + " " + fileText_ + " (" +
                                 visibleText(reason ? reason : "unknown reason") + ")");
    }
#endif
}

// Yields nullptr when the name is not exported, so a caller must check the result before casting
// it.
void* Module::entry(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

}  // namespace tivara::cli
