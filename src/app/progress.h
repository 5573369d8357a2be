#pragma once
// The progress window of a simulation: "Please wait... participant k of n", a
// bar from 0 to 100,
// "Saving..." once the last participant is counted, and a Cancel button.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tivara {

struct ProgressStep;

class ProgressWindow : public QWidget {
    Q_OBJECT
  public:
    // A window of its own that stays above `parent`.
    explicit ProgressWindow(QWidget* parent);

    // Sets the bar to the whole per cent of done / total and the label to the
    // participant drawn next ("Saving..." once every one is counted), lets
    // every pending event of the program run once (so open dialogs stay
    // usable), then closes the window when the step is the last. Returns false
    // once Cancel was pressed.
    bool updateProgress(const ProgressStep& step);
    bool stopRequested() const { return stopRequested_; }

  protected:
    // Closing the window asks the simulation to stop, as Cancel does; the
    // window goes when the simulation has stopped.
    void closeEvent(QCloseEvent* event) override;

  private:
    void requestStop();

    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool stopRequested_ = false;
    bool finished_ = false;
};

}  // namespace tivara
