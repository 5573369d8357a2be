#pragma once
// The settings dialogs and the "Required input" prompt. Each function
// builds its dialog over the main window with the stored values and shows it;
// several dialogs, also two copies of one, may be open at once.

#include "app/actions.h"

namespace tivara {

class MainWindow;
class SettingsDialog;

// "File" → "General settings".
SettingsDialog* settingsGUIgeneral(MainWindow& root);
// "File" → "Display...": the screen and where the face image is shown on it.
SettingsDialog* settingsGUIdisplay(MainWindow& root);
// "Plot gaze data".
SettingsDialog* settingsGUIplotData(MainWindow& root);
// "Analyze classification".
SettingsDialog* settingsGUIanalyzeData(MainWindow& root);
// Asks for the name of the targeted AOI column; "OK" stores it and runs the
// chart with `ellipse`.
SettingsDialog* requiredInput(MainWindow& root,
                              FaceEllipseSource ellipse = FaceEllipseSource::LandmarkProgram);
// The action of Analyze data: the "Required input" prompt when no targeted AOI
// column is set (and returns at once), else the classification chart.
void selectTargetName(MainWindow& root,
                      FaceEllipseSource ellipse = FaceEllipseSource::LandmarkProgram);

// "Generate gaze data" → "Manual target points", "OpenFace target points",
// "Load target points...".
SettingsDialog* settingsGUIsimulationManual(MainWindow& root);
SettingsDialog* settingsGUIsimulation(MainWindow& root);
SettingsDialog* settingsGUIsimulationTarget(MainWindow& root);

// "Plot AOIs" → "Manual AOIs", "OpenFace AOIs", "Load target points...".
SettingsDialog* settingsGUImanualAOI(MainWindow& root);
SettingsDialog* settingsGUIopenface(MainWindow& root);
SettingsDialog* settingsGUItargetAOI(MainWindow& root);

}  // namespace tivara
