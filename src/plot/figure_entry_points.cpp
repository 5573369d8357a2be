// The entry points of the figure module, which tivara-cli loads when it draws.

#include <QApplication>
#include <QtGlobal>

#include "plot/compose.h"
#include "plot/figure_entry_points.h"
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

// Nothing may cross the C boundary: every failure ends in the outcome.
template <typename Write>
void writeGuarded(tivara::FigureOutcome* outcome, const char* unknownFailure, Write write) {
    try {
        ensureApplication();
        *outcome = write();
    } catch (const std::exception& e) {
        outcome->error = e.what();
    } catch (...) {
        outcome->error = unknownFailure;
    }
}

}  // namespace

extern "C" Q_DECL_EXPORT int tivara_figure_stamp() {
    return tivara::kFigureModuleStamp;
}

extern "C" Q_DECL_EXPORT void tivara_write_figure(tivara::FigureRequest* request,
                                                  tivara::FigureOutcome* outcome) {
    writeGuarded(outcome, "the figure failed for an unknown reason",
                 [request] { return tivara::writeFigure(std::move(*request)); });
}

extern "C" Q_DECL_EXPORT void tivara_write_summary_figures(const tivara::SummaryFigures* figures,
                                                           tivara::FigureOutcome* outcome) {
    writeGuarded(outcome, "the figures failed for an unknown reason",
                 [figures] { return tivara::writeSummaryFigures(*figures); });
}
