/*
 * Guards one landmark program run. Construction claims the window's single running flag, and
 * destruction releases it; if the run was shown, destruction also hides and unhooks Cancel and
 * clears the status line. The wait callback shows these signs on its first poll, then pumps events
 * on each poll.
 */
#include "app/landmark_run.h"

#include <QApplication>
#include <QToolButton>
#include <stdexcept>

#include "app/Tivara.h"
#include "app/busy.h"

namespace tivara {

namespace {

const QString kRunning = "running the landmark program… (Cancel)";

}  // namespace

LandmarkRun::LandmarkRun(MainWindow& root) : root_(root) {
    // Throwing here leaves the flag set, since no destructor runs, so it stays owned by the other
    // run.
    if (root_.landmarkRunning()) {
        throw std::runtime_error(
            "the landmark program of another action is still running: wait for it, or press "
            "Cancel in the status bar");
    }
    root_.setLandmarkRunning(true);
}

LandmarkRun::~LandmarkRun() {
    root_.setLandmarkRunning(false);
    if (shown_) {
        QToolButton* cancel = root_.landmarkCancel();
        cancel->hide();
        // Drops every connection from Cancel, including the lambda that captures this, so a later
        // click cannot reach a destroyed run.
        QObject::disconnect(cancel, nullptr, nullptr, nullptr);
        // Done: the line says so no longer; the next message replaces it.
        if (root_.statusText() == kRunning) root_.clearStatus();
    }
}

LandmarkWait LandmarkRun::wait() {
    // The callable captures this, so it must not be called after this LandmarkRun is gone.
    return [this] { return poll(); };
}

bool LandmarkRun::poll() {
    if (!shown_) {
        shown_ = true;
        root_.report(kRunning);
        QToolButton* cancel = root_.landmarkCancel();
        QObject::connect(cancel, &QToolButton::clicked, cancel, [this] { stop_ = true; });
        cancel->show();
        busy_ = std::make_unique<BusyCursor>(Qt::BusyCursor);
    }
    // Up to 20 ms of events per call; a Cancel click handled here sets stop_, and the next return
    // is false.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !stop_;
}

}  // namespace tivara
