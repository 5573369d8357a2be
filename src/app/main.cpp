#include <QApplication>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "app/questions.h"
#include "app/startup.h"
#include "plot/qtpath.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past the file-size limit a write then fails like one to a full disk, with
    // its message, and the temporary file is removed; the signal would kill.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tivara");
    tivara::QtUserQuestions ask;
    std::error_code ec;
    std::filesystem::path workDir = std::filesystem::current_path(ec);
    if (ec) workDir = ".";
    return tivara::runApplication(app, ask, tivara::toPath(QCoreApplication::applicationDirPath()),
                                  workDir, tivara::endProgramNow);
}
