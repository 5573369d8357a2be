#pragma once
// One QApplication for the plot benchmarks, made on first use; offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include <QApplication>

namespace tivara::bench {

inline QApplication& app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "plot_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace tivara::bench
