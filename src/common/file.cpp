#include "common/file.h"

#include <string>

namespace tivara {

FileHandle openFile(const std::filesystem::path& file, const char* mode) {
#ifdef _WIN32
    const std::string narrow(mode);
    const std::wstring wide(narrow.begin(), narrow.end());
    return FileHandle(_wfopen(file.c_str(), wide.c_str()));
#else
    return FileHandle(std::fopen(file.c_str(), mode));
#endif
}

bool closeFile(FileHandle& file) {
    if (!file) return true;
    return std::fclose(file.release()) == 0;
}

}  // namespace tivara
