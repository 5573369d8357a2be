/*
 * Runs one simulation for the main window and turns its result into a single status-bar line. The
 * session flag guards against a second concurrent run, and the call is dispatched to the driver
 * for the chosen point source. The driver's progress reports reach a callback that ends the
 * landmark run and opens the progress window on the first report. The callback's return value
 * carries a Cancel back to the driver.
 */
#include "app/simulation_run.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "actions/simulation.h"
#include "app/Tivara.h"
#include "app/landmark_run.h"
#include "app/progress.h"
#include "plot/qtpath.h"

namespace tivara {

SimulationResult simulate(MainWindow& root, const QString& action, SimulationSource source,
                          const std::vector<Point>& points) {
    Session& session = root.session();
    if (session.simulationRunning) {
        throw std::runtime_error(
            "a simulation is already running; wait for it or press Cancel in its progress window");
    }
    session.simulationRunning = true;
    // Clears the flag when the function leaves, by return or by exception, so a failed run never
    // blocks the next one.
    struct Running {
        Session& s;
        ~Running() { s.simulationRunning = false; }
    } running{session};

    // The landmarks come before the first participant.
    std::optional<LandmarkRun> landmarks;
    if (source == SimulationSource::OpenFace) landmarks.emplace(root);
    // Opened at the first report, so settings that fail leave no window behind.
    std::unique_ptr<ProgressWindow> window;
    // Captures by reference; both landmarks and window outlive the driver call that invokes the
    // callback.
    const ProgressCallback progress = [&](const ProgressStep& step) {
        // Ends the landmark run at the first report, because the landmarks are done before the
        // first participant; later resets do nothing.
        landmarks.reset();
        if (!window) {
            window = std::make_unique<ProgressWindow>(&root);
            window->show();
        }
        // Returns false once Cancel was pressed, and the driver takes that as the request to stop.
        return window->updateProgress(step);
    };
    SimulationCall call;
    call.rng = &session.rng;
    call.progress = progress;
    // Read at every draw: a dialog left open may change it between participants.
    call.distribution = liveDistribution(session.store.config);
    if (landmarks) call.landmarkWait = landmarks->wait();
    SimulationResult result;
    switch (source) {
        case SimulationSource::OpenFace:
            result = startAccPrecOF(session.store, call);
            break;
        case SimulationSource::Targets:
            result = startAccPrecTargets(session.store, call);
            break;
        case SimulationSource::Manual:
            result = startAccPrecManual(session.store, call, points);
            break;
    }
    // Closes the window before the status line is written. If an exception is thrown instead, the
    // unique_ptr closes the window while unwinding.
    window.reset();

    const QString folder = toQString(result.resultDir);
    if (result.stopped) {
        root.report(action + ": stopped; " + QString::fromStdString(participantFilesText(result)) +
                    " written in " + folder + ", no FixationPoints.csv");
    } else {
        const auto count = result.participantFiles.size();
        // Example: two files give `action` followed by ": done; 2 participant files and
        // FixationPoints.csv in " and the folder. One file gives the singular form.
        QString line = action + ": done; " + QString::number(count) +
                       (count == 1 ? " participant file" : " participant files") +
                       " and FixationPoints.csv in " + folder;
        for (const std::string& w : result.warnings) line += "; " + QString::fromStdString(w);
        root.report(line);
    }
    return result;
}

}  // namespace tivara
