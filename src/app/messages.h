#pragma once
// What the status bar said during the session: the last line, kept in a
// status widget that nothing but the next line replaces (the whole text as its
// tip), and every line with its time in the "Messages" window.

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QPlainTextEdit;

namespace tivara {

struct Message {
    QDateTime time;
    QString text;
};

// "HH:mm:ss  text", one line per message.
QString messageLine(const Message& message);

// A one-line label that shows "…" where its text is cut.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent);
    // The whole text; the tip shows it too.
    void setLine(const QString& text);
    const QString& line() const { return line_; }
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString line_;
};

// The "Messages" window: every message of the session, selectable, and a
// "Copy all" button.
class MessagesWindow : public QWidget {
    Q_OBJECT
  public:
    MessagesWindow(QWidget* parent, const std::vector<Message>& messages);
    void add(const Message& message);
    QString text() const;

  private:
    QPlainTextEdit* list_;
};

}  // namespace tivara
