#pragma once
// Picking target points by clicks on the image: the click and key handlers,
// the red "+" marks and the prompt in the plot area's title. Picking is two
// subscriptions on the canvas, not a modal loop; the rest of the window stays
// usable. Whatever clears the plot area (an AOI plot, a new picking, "Open
// Image...") ends an active picking without completing it: its points and
// marks go together. With Zoom on, a press counts only when released where it
// was pressed: a dragged zoom rectangle adds no point.

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "common/point.h"

class QCPAbstractPlottable;

namespace tivara {

class Figure;
struct DrawingState;

// The three prompt lines of picking mode.
QString pickingPrompt();

class Picking : public QObject {
    Q_OBJECT
  public:
    // Runs with the picked points, in click order, once picking is completed.
    using Completion = std::function<void(const std::vector<Point>&)>;

    Picking(Figure& fig, DrawingState& state);
    ~Picking() override;

    // Enters picking mode once the image reset is done: no points, the prompt,
    // state 1, and the click and key subscriptions (replacing earlier ones).
    void start(Completion completion);
    bool active() const;

    // The click handler (drawTargetPointsManual): button 1 left, 2 middle,
    // 3 right; the position in image pixels, none outside the plot area.
    void drawTargetPointsManual(int button, std::optional<Point> position);
    // The key handler: "enter" or " " completes; other keys are ignored.
    void completeKey(const QString& key);
    // Ends picking mode (completeTargetPointState): state 2, marks, prompt and
    // subscriptions gone; returns the points in click order.
    std::vector<Point> completeTargetPointState();
    // The prompt as the plot area's title (10), the heading emptied; redraws.
    void tellme(const QString& text);

    // The marks shown, if any.
    QCPAbstractPlottable* marks() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void disconnectAll();
    void abandon();
    void showMarks();

    Figure& fig_;
    DrawingState& state_;
    Completion completion_;
    // A press in zoom mode, waiting for its release: a click when the pointer
    // moved no further than the plotting library lets a click move (else it
    // drew a zoom rectangle).
    struct Press {
        int button;
        QPointF position;
    };
    static constexpr double kClickSlack = 3.0;
    std::optional<Press> pending_;
    QMetaObject::Connection press_, doubleClick_, move_, release_;
    bool keys_ = false;
    QPointer<QCPAbstractPlottable> marks_;
};

}  // namespace tivara
