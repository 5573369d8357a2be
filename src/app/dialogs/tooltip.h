#pragma once
// Tips of the settings dialogs: a small borderless window that opens while the
// pointer is over its widget.

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

namespace tivara {

// The tip of one widget. It lives as long as the widget and opens at most one
// tip window at a time.
class ToolTip : public QObject {
    Q_OBJECT
  public:
    ToolTip(QWidget* widget, QString text);

    void showtip();
    void hidetip();
    // The open tip window, or null.
    QLabel* tipWindow() const { return tipWindow_; }
    const QString& text() const { return text_; }

    // Where the tip window's top-left corner goes, in screen pixels: the
    // widget's corner plus its insertion-cursor box (the box's bottom) plus
    // (57, 27). Widgets without an insertion cursor count the box as empty.
    static QPoint tipPosition(const QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    QString text_;
    QPointer<QLabel> tipWindow_;
};

// Gives `widget` a tip that opens when the pointer enters it and closes when
// it leaves. Replaces an earlier tip of the widget.
ToolTip* CreateToolTip(QWidget* widget, const QString& text);

}  // namespace tivara
