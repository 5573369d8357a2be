/*
 * A separate top-level window for the progress of data generation. The producer calls
 * updateProgress once per step: it sets the bar, labels the next participant or the saving, and
 * pumps events so that Cancel and close clicks are handled. It closes the window once the step is
 * finished and returns false once a stop was requested. Closing the window before it finishes
 * becomes a stop request, and the window stays open.
 */
#include "app/progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      label_(new QLabel("Please wait...", this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton("Cancel", this)) {
    setObjectName("progressWindow");
    setWindowTitle("Progress data generation...");
    resize(420, 150);

    // The zero margins and spacing leave all spacing to the label's contents margins and the bar
    // cell's 10-pixel margins. The stretch on the empty row 3 keeps the three rows at the top.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    label_->setObjectName("progressLabel");
    label_->setFont(QFont("Arial", 12, QFont::Bold));
    label_->setContentsMargins(0, 10, 0, 10);
    grid->addWidget(label_, 0, 0, Qt::AlignHCenter | Qt::AlignTop);

    bar_->setObjectName("progressBar");
    bar_->setOrientation(Qt::Horizontal);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(400);
    auto* barCell = new QWidget(this);
    auto* barBox = new QHBoxLayout(barCell);
    barBox->setContentsMargins(10, 10, 10, 10);
    barBox->addWidget(bar_);
    grid->addWidget(barCell, 1, 0, Qt::AlignHCenter);

    cancel_->setObjectName("progressCancel");
    cancel_->setToolTip("Stop after the participant being written; its files stay");
    connect(cancel_, &QPushButton::clicked, this, [this] { requestStop(); });
    grid->addWidget(cancel_, 2, 0, Qt::AlignHCenter | Qt::AlignTop);
    grid->setRowStretch(3, 1);
}

bool ProgressWindow::updateProgress(const ProgressStep& step) {
    if (step.finished) {
        bar_->setValue(100);
    } else if (step.total > 0) {
        // Truncated: 3 done of 8 gives 100 * 3 / 8 = 37.5, shown as 37. A total of 0 leaves the
        // bar as it was.
        bar_->setValue(static_cast<int>(100 * step.done / step.total));
    }
    // What comes now, shown while the events run: the next participant, or the saving.
    if (!step.finished && !stopRequested_) {
        // 3 done of 8 gives "participant 4 of 8"; done equal to total gives "Saving...". After a
        // stop request the label keeps "Stopping...".
        label_->setText(step.done < step.total
                            ? "Please wait... participant " + QString::number(step.done + 1) +
                                  " of " + QString::number(step.total)
                            : QString("Saving..."));
    }
    // Handles pending Cancel clicks and close attempts before the result is returned.
    QCoreApplication::processEvents();
    if (step.finished) {
        // finished_ is set before close() so closeEvent accepts this close.
        finished_ = true;
        close();
    }
    return !stopRequested_;
}

void ProgressWindow::requestStop() {
    // Repeated clicks, or a click after the finish, change nothing.
    if (stopRequested_ || finished_) return;
    stopRequested_ = true;
    cancel_->setEnabled(false);
    label_->setText("Stopping...");
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    if (finished_) {
        event->accept();
        return;
    }
    requestStop();
    // The window stays open; the producer sees false at its next updateProgress call.
    event->ignore();
}

}  // namespace tivara
