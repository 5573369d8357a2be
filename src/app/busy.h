#pragma once
// The busy cursor over the whole program while an action that blocks the
// window runs (a figure save); it goes when the scope ends, also by an error.

#include <QApplication>
#include <QCursor>

namespace tivara {

class BusyCursor {
  public:
    BusyCursor() {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Shown now, not when the event loop next runs.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tivara
