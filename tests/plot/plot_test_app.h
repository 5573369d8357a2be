#pragma once
// One QApplication for the plot tests, made on first use (offscreen under ctest).

#include <QApplication>

namespace tivara::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "plot_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace tivara::test
