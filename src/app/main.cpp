#include <QApplication>
#include <filesystem>
#include <system_error>

#include "plot/qtpath.h"
#include "app/questions.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tivara");
    tivara::QtUserQuestions ask;
    std::error_code ec;
    std::filesystem::path workDir = std::filesystem::current_path(ec);
    if (ec) workDir = ".";
    return tivara::runApplication(app, ask, tivara::toPath(QCoreApplication::applicationDirPath()),
                                  workDir, tivara::endProgramNow);
}
