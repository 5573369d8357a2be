/*
 * Implements per-widget tips. The constructor installs the ToolTip as an event filter on its
 * widget, which is also its parent. The filter opens the tip window on Enter and deletes it on
 * Leave or Hide. The window is held in a QPointer that turns null once the window is deleted, so
 * the next Enter opens a new one.
 */
#include "app/dialogs/tooltip.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace tivara {

ToolTip::ToolTip(QWidget* widget, QString text)
    : QObject(widget), widget_(widget), text_(std::move(text)) {
    setObjectName("toolTip");
    widget->installEventFilter(this);
}

QPoint ToolTip::tipPosition(const QWidget* widget) {
    QRect box;
    if (qobject_cast<const QLineEdit*>(widget)) {
        box = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    }
    // Example: a line edit whose cursor box is at (4, 3) with height 16 places the tip 61 px right
    // of and 46 px below the widget's corner.
    return widget->mapToGlobal(QPoint(0, 0)) + QPoint(box.x() + 57, box.y() + box.height() + 27);
}

void ToolTip::showtip() {
    if (tipWindow_ || text_.isEmpty()) return;
    // Parented to the widget so it goes with it; the flag makes it a window of its own.
    auto* tip = new QLabel(text_, widget_, Qt::ToolTip | Qt::FramelessWindowHint);
    tip->setObjectName("toolTipWindow");
    tip->setAlignment(Qt::AlignLeft);
    tip->setFont(QFont("tahoma", 8, QFont::Normal));
    tip->setStyleSheet(
        "QLabel { background: #ffffe0; color: black; border: 1px solid black;"
        " padding: 0px 1px; }");
    tip->adjustSize();
    tip->move(tipPosition(widget_));
    tip->show();
    tipWindow_ = tip;
}

void ToolTip::hidetip() {
    // With no window open, the QPointer is null and the delete does nothing.
    delete tipWindow_.data();
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Enter) showtip();
        if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) hidetip();
    }
    // The base result is false, so the widget still receives every event.
    return QObject::eventFilter(watched, event);
}

ToolTip* CreateToolTip(QWidget* widget, const QString& text) {
    // Only direct children are searched, so tips of child widgets stay.
    delete widget->findChild<ToolTip*>(QString(), Qt::FindDirectChildrenOnly);
    return new ToolTip(widget, text);
}

}  // namespace tivara
