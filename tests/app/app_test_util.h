#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>

#include "test_files.h"

namespace tivara::test {

// The one QApplication of a test program, made on first use (in the child
// process too, when a death test runs).
inline QApplication& ensureApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::filesystem::path fsPath(const QTemporaryDir& dir) {
    return std::filesystem::path(dir.path().toStdU16String());
}

}  // namespace tivara::test
