/*
 * Runs picking mode over the figure's canvas. start subscribes to the canvas's press,
 * double-click, move and release signals and installs this object as the canvas's key filter.
 * Clicks go to drawTargetPointsManual, which grows or shrinks the session's originPoints and
 * redraws the red marks. Enter or Space goes through completeKey to completeTargetPointState,
 * which removes the subscriptions and hands the points to the completion. The figure's cleared
 * signal abandons picking instead. DrawingState's pickState and originPoints are the shared state;
 * in zoom mode a press waits for its release.
 */
#include "app/picking.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "app/session.h"
#include "plot/figure.h"
#include "plot/parts.h"

namespace tivara {

namespace {

// Buttons other than these three, such as extra side buttons, give 0, which drawTargetPointsManual
// treats like a middle click: no change, only a redraw.
int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        case Qt::RightButton:
            return 3;
        default:
            return 0;
    }
}

// The key's name as the completion handlers compare it.
QString keyName(const QKeyEvent& event) {
    // Both return keys map to "enter" and space to " "; any other key gives its typed text, which
    // completeKey ignores.
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "enter";
        case Qt::Key_Space:
            return " ";
        default:
            return event.text();
    }
}

}  // namespace

QString pickingPrompt() {
    return "Left-click at the corresponding position to define AOI center point.\n"
           "Right-click to remove point.\n"
           "Enter to confirm selection.";
}

Picking::Picking(Figure& fig, DrawingState& state) : fig_(fig), state_(state) {
    // With this as the context object, the connection ends when this Picking is destroyed.
    connect(&fig_, &Figure::cleared, this, [this] { abandon(); });
}

Picking::~Picking() {
    // Also removes the key filter if it is still installed.
    disconnectAll();
}

bool Picking::active() const {
    return state_.pickState == PickState::Picking;
}

QCPAbstractPlottable* Picking::marks() const {
    return marks_;
}

void Picking::start(Completion completion) {
    // Drops earlier subscriptions first, so a repeated start does not stack a second set of
    // handlers.
    disconnectAll();
    state_.originPoints.clear();
    marks_ = nullptr;
    completion_ = std::move(completion);
    tellme(pickingPrompt());
    state_.pickState = PickState::Picking;
    QCustomPlot* canvas = fig_.canvas();
    const auto onPress = [this](QMouseEvent* event) {
        // Any new press discards an unfinished one.
        pending_.reset();
        if (fig_.zoomMode()) {
            // The press may start a zoom rectangle: it is a click only if the
            // pointer stays put until the release.
            pending_ = Press{buttonNumber(event->button()), event->position()};
            return;
        }
        // Outside zoom mode the press acts at once; a left click where dataAt gives no position
        // adds nothing but still redraws.
        drawTargetPointsManual(buttonNumber(event->button()), fig_.dataAt(event->position()));
    };
    press_ = connect(canvas, &QCustomPlot::mousePress, this, onPress);
    // The second press of a double click is a click too.
    doubleClick_ = connect(canvas, &QCustomPlot::mouseDoubleClick, this, onPress);
    move_ = connect(canvas, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        // A move from (100, 100) to (102, 102) has a Manhattan length of 4, which is more than 3,
        // so the press is dropped and its release adds nothing.
        if (pending_ && (event->position() - pending_->position).manhattanLength() > kClickSlack) {
            pending_.reset();
        }
    });
    release_ = connect(canvas, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        if (!pending_) return;
        const Press press = *pending_;
        pending_.reset();
        // The release position is checked too, so a drag that sent no move events within the slack
        // still counts as a drag.
        if ((event->position() - press.position).manhattanLength() > kClickSlack) return;
        // The point comes from the press position, not the release position.
        drawTargetPointsManual(press.button, fig_.dataAt(press.position));
    });
    canvas->installEventFilter(this);
    keys_ = true;
    // StrongFocus and setFocus let key presses reach the canvas and so this filter.
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->setFocus(Qt::OtherFocusReason);
}

void Picking::drawTargetPointsManual(int button, std::optional<Point> position) {
    if (state_.pickState != PickState::Picking) return;
    // A middle click, or a left click with no position, changes no points but still redraws below.
    if (button == 1 && position) {
        state_.originPoints.push_back(*position);
        showMarks();
    } else if (button == 3) {
        // A right click with no points returns before the redraw.
        if (state_.originPoints.empty()) return;
        state_.originPoints.pop_back();
        showMarks();
    }
    fig_.draw();
}

void Picking::showMarks() {
    fig_.removePlottable(marks_);
    // The whole mark set is rebuilt from originPoints each time; there is none when the list is
    // empty.
    marks_ = state_.originPoints.empty() ? nullptr : fig_.drawMarks(state_.originPoints, "#FF0000");
}

void Picking::completeKey(const QString& key) {
    if (state_.pickState != PickState::Picking || (key != "enter" && key != " ")) return;
    // The completion is moved out before anything else, so it runs at most once. With no points,
    // picking still ends, state goes to Completed, and the completion is dropped unrun.
    Completion completion = std::move(completion_);
    const std::vector<Point> points = completeTargetPointState();
    if (points.empty() || !completion) return;
    completion(points);
}

std::vector<Point> Picking::completeTargetPointState() {
    state_.pickState = PickState::Completed;
    fig_.removePlottable(marks_);
    marks_ = nullptr;
    disconnectAll();
    tellme(QString());
    // Returns a copy; originPoints in the state still holds the points.
    return state_.originPoints;
}

void Picking::tellme(const QString& text) {
    fig_.setAxTitle(text, 10);
    fig_.setHeading(QString(), 12);
    fig_.draw();
}

void Picking::abandon() {
    if (state_.pickState != PickState::Picking) return;
    // The plot area was cleared under the picking: its marks and prompt are
    // gone, so its points go too and nothing completes.
    disconnectAll();
    // Unlike completion, the state goes back to Idle, and no completion runs.
    completion_ = nullptr;
    marks_ = nullptr;
    state_.originPoints.clear();
    state_.pickState = PickState::Idle;
}

void Picking::disconnectAll() {
    disconnect(press_);
    disconnect(doubleClick_);
    disconnect(move_);
    disconnect(release_);
    pending_.reset();
    // The filter is removed only if start installed it.
    if (keys_) fig_.canvas()->removeEventFilter(this);
    keys_ = false;
}

bool Picking::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && state_.pickState == PickState::Picking) {
        const QString name = keyName(*static_cast<QKeyEvent*>(event));
        if (name == "enter" || name == " ") {
            completeKey(name);
            // Enter and Space are consumed so the canvas does not handle them too; every other
            // event passes on.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tivara
