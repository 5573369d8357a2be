#include "cli/figure_loader.h"

#include <QLibrary>
#include <QString>
#include <filesystem>
#include <system_error>

#include "cli/common.h"
#include "common/text.h"
#include "plot/figure_entry_points.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

// The folder of the running program, where the module lies beside it.
fs::path programFolder() {
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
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
    if (ec) throw CommandFailed("cannot find the folder of tivara-cli: " + ec.message());
    return self.parent_path();
#endif
}

struct Module {
    WriteFigureFunction write = nullptr;
    WriteSummaryFiguresFunction writeSummary = nullptr;
};

const Module& figureModule() {
    static QLibrary library;
    static Module module;
    if (module.write) return module;
    const fs::path file = programFolder() / kFigureModuleName;
    library.setFileName(QString::fromStdU16String(file.u16string()));
    if (!library.load()) {
        throw CommandFailed("cannot load the figure module " + pathText(file) + " (" +
                            library.errorString().toStdString() + ")");
    }
    const auto stamp =
        reinterpret_cast<FigureStampFunction>(library.resolve("tivara_figure_stamp"));
    const auto write =
        reinterpret_cast<WriteFigureFunction>(library.resolve("tivara_write_figure"));
    const auto writeSummary = reinterpret_cast<WriteSummaryFiguresFunction>(
        library.resolve("tivara_write_summary_figures"));
    if (!stamp || !write || !writeSummary || stamp() != kFigureModuleStamp) {
        throw CommandFailed("the figure module " + library.fileName().toStdString() +
                            " belongs to another build of tivara-cli");
    }
    module.write = write;
    module.writeSummary = writeSummary;
    return module;
}

void report(const FigureOutcome& outcome) {
    printWarnings(outcome.notes);
    if (!outcome.error.empty()) throw CommandFailed(outcome.error);
}

}  // namespace

void writeFigureFile(FigureRequest request) {
    const Module& module = figureModule();
    FigureOutcome outcome;
    module.write(&request, &outcome);
    report(outcome);
}

bool writeSummaryFigureFiles(const SummaryFigures& figures) {
    const Module& module = figureModule();
    FigureOutcome outcome;
    module.writeSummary(&figures, &outcome);
    report(outcome);
    return !outcome.stopped;
}

}  // namespace tivara::cli
