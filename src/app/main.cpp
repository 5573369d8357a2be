#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/questions.h"
#include "app/startup.h"
#include "common/version.h"
#include "plot/qtpath.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past the file-size limit a write then fails like one to a full disk, with
    // its message, and the temporary file is removed; the signal would kill.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Answered before Qt starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", tivara::versionLine("tivara").c_str());
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tivara");
    tivara::QtUserQuestions ask;
    std::error_code ec;
    std::filesystem::path workDir = std::filesystem::current_path(ec);
    if (ec) workDir = ".";
    return tivara::runApplication(app, ask, tivara::toPath(QCoreApplication::applicationDirPath()),
                                  workDir, tivara::endProgramNow);
}
