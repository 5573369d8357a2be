#pragma once
// What lives once for the whole run of the GUI: the settings, the questions to
// the user and the drawing state. Owned by main (or a test) and passed by
// reference; there are no globals.

#include <QPointer>
#include <filesystem>
#include <optional>
#include <vector>

#include "actions/aois.h"
#include "common/point.h"
#include "config/settings.h"
#include "geometry/landmarks.h"
#include "simulation/simulateAccPrec_ET.h"

class QCPAbstractPlottable;
class QCPAxisRect;

namespace tivara {

class UserQuestions;

// Where picking mode stands: not picking (never entered, or abandoned when the
// plot area was cleared), taking clicks, or completed.
enum class PickState { Idle, Picking, Completed };

// The AOIs of the last AOI plot, for "Save AOIs...", and the folder of its snapshot.
struct LastAoiPlot {
    AoiSet aois;
    std::filesystem::path snapshot;
};

// The shell's drawing state; empty at start.
struct DrawingState {
    PickState pickState = PickState::Idle;
    std::vector<Point> originPoints;  // picked points in click order, image pixels
    // The face ellipse of the last "OpenFace AOIs" run.
    std::optional<FaceEllipse> faceEllipse;
    // The plotted gaze data layer and the chart inset; they become null when
    // the plot area is cleared.
    QPointer<QCPAbstractPlottable> fileGazeData;
    QPointer<QCPAxisRect> ins;
    // Set when an AOI plot has drawn every radius; gone when the plot area is cleared.
    std::optional<LastAoiPlot> lastAois;
};

struct Session {
    Session(ConfigStore& store, UserQuestions& ask, std::filesystem::path workDir)
        : store(store), ask(ask), workDir(std::move(workDir)), rng(unseededEngine()) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ConfigStore& store;
    UserQuestions& ask;
    std::filesystem::path workDir;  // where cfg.ini, ico/ and processed/ lie
    DrawingState drawing;
    bool simulationRunning = false;  // a second simulation is refused while set
    // Unseeded: every simulation from the window draws fresh values. Tests seed it.
    RandomEngine rng;
};

}  // namespace tivara
