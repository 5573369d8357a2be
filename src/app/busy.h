#pragma once
// The busy cursor over the whole program while an action runs: the wait
// cursor for one that blocks the window (a figure save), the busy one for one
// that lets it be used (the landmark program). It goes when the scope ends,
// also by an error.

#include <QApplication>
#include <QCursor>

namespace tivara {

class BusyCursor {
  public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor) {
        QApplication::setOverrideCursor(QCursor(shape));
        // Shown now, not when the event loop next runs.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tivara
