#pragma once
// Simulations started from the window: the one place where the shell calls the
// simulation driver, with the progress window, for all three target point
// sources.

#include <QString>
#include <vector>

#include "common/point.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

class MainWindow;

enum class SimulationSource {
    OpenFace,  // face landmarks of the configured image (startAccPrecOF)
    Targets,   // the stored target point file (startAccPrecTargets)
    Manual,    // points picked on the image (startAccPrecManual)
};

// Runs one simulation from the window with the session's random engine:
// refuses to start while another runs, shows the progress window from the
// first participant on (it is gone when this returns, also after an error) and
// ends with one status-bar line naming the result folder, or saying which
// participant files a Cancel left and where. `action` names the menu entry in
// that line; `points` only for Manual. Throws when the simulation fails.
SimulationResult simulate(MainWindow& root, const QString& action, SimulationSource source,
                          const std::vector<Point>& points = {});

}  // namespace tivara
