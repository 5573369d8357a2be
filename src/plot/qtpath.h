#pragma once
// Paths between Qt and std::filesystem without losing characters on any platform.

#include <QString>
#include <filesystem>

namespace tivara {

inline QString toQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

inline std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace tivara
