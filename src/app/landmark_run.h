#pragma once
// The landmark program run from the window without blocking it: while it runs
// the window's events go on, the cursor is busy, the status line says
// "running the landmark program… (Cancel)" and the status bar's "Cancel"
// stops it. One runs at a time.

#include <memory>

#include "geometry/landmarks.h"

namespace tivara {

class BusyCursor;
class MainWindow;

class LandmarkRun {
  public:
    // Throws when the landmark program of another action still runs.
    explicit LandmarkRun(MainWindow& root);
    ~LandmarkRun();
    LandmarkRun(const LandmarkRun&) = delete;
    LandmarkRun& operator=(const LandmarkRun&) = delete;

    // For LandmarkProgram::waiting: the first call shows the signs of the run;
    // each lets the window's events run; false once "Cancel" was pressed.
    LandmarkWait wait();

  private:
    bool poll();

    MainWindow& root_;
    bool shown_ = false;
    bool stop_ = false;
    std::unique_ptr<BusyCursor> busy_;
};

}  // namespace tivara
