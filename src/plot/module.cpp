// The entry points of the figure module (plot/figure_module.h).

#include <QApplication>
#include <QtGlobal>

#include "plot/compose.h"
#include "plot/figure_module.h"
#include "plot/summary_figures.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One offscreen application for the rest of the process; a display is never
// needed. Qt's own chatter would break the one-line messages of tivara-cli.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    qInstallMessageHandler(quiet);
    static int argc = 3;
    static char name[] = "tivara-cli";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    new QApplication(argc, argv);
}

}  // namespace

extern "C" Q_DECL_EXPORT int tivara_figure_stamp() {
    return tivara::kFigureModuleStamp;
}

extern "C" Q_DECL_EXPORT void tivara_write_figure(tivara::FigureRequest* request,
                                                  tivara::FigureOutcome* outcome) {
    try {
        ensureApplication();
        *outcome = tivara::writeFigure(std::move(*request));
    } catch (const std::exception& e) {
        outcome->error = e.what();
    } catch (...) {
        outcome->error = "the figure failed for an unknown reason";
    }
}

extern "C" Q_DECL_EXPORT void tivara_write_summary_figures(const tivara::SummaryFigures* figures,
                                                           tivara::FigureOutcome* outcome) {
    try {
        ensureApplication();
        *outcome = tivara::writeSummaryFigures(*figures);
    } catch (const std::exception& e) {
        outcome->error = e.what();
    } catch (...) {
        outcome->error = "the figures failed for an unknown reason";
    }
}
