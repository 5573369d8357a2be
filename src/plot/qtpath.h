#pragma once
// Paths between Qt and std::filesystem without losing characters on any platform.

#include <QString>
#include <filesystem>

#include "common/file.h"
#include "common/text.h"

namespace tivara {

// Qt names files in UTF-8 on Linux: a name that is not cannot be reached
// through it, and is refused naming the file instead of failing to convert.
inline QString toQString(const std::filesystem::path& path) {
#ifndef _WIN32
    if (!isUtf8(path.native())) {
        throw FileError("cannot use " + inQuotes(path.native()) +
                        ": the name is not UTF-8, which the image and figure files need");
    }
#endif
    return QString::fromStdU16String(path.u16string());
}

inline std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace tivara
