/*
 * Builds the status-line widget and the Messages window. StatusLine keeps the full text in line_
 * and paints it itself, cut at the right to the current width, while its tooltip holds the whole
 * line. MessagesWindow fills a read-only text list from the given messages at construction and
 * appends later ones through add, each formatted by messageLine.
 */
#include "app/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivara {

QString messageLine(const Message& message) {
    // Two spaces separate time and text: 14:05:09 with "Saved" gives "14:05:09  Saved".
    return message.time.toString("HH:mm:ss") + "  " + message.text;
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName("statusLine");
    // A long line must not widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void StatusLine::setLine(const QString& text) {
    line_ = text;
    // setText keeps QLabel's own size hints based on the text, while the drawing comes from
    // paintEvent and line_.
    setText(text);
    setToolTip(text);
}

QSize StatusLine::minimumSizeHint() const {
    // A width of 0 lets the layout shrink the label to nothing; the height stays that of one text
    // line.
    return QSize(0, QLabel::minimumSizeHint().height());
}

// QLabel's own painting is not called, so only the elided line is drawn.
void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = contentsRect();
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(line_, Qt::ElideRight, r.width()));
}

MessagesWindow::MessagesWindow(QWidget* parent, const std::vector<Message>& messages)
    : QWidget(parent, Qt::Window), list_(new QPlainTextEdit(this)) {
    setObjectName("messagesWindow");
    setWindowTitle("Messages");
    // The window is freed when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    list_->setObjectName("messageList");
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    for (const Message& m : messages) add(m);
    auto* copy = new QPushButton("Copy all", this);
    copy->setObjectName("copyMessages");
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(text()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(640, 300);
}

void MessagesWindow::add(const Message& message) {
    list_->appendPlainText(messageLine(message));
}

QString MessagesWindow::text() const {
    return list_->toPlainText();
}

}  // namespace tivara
