/*
 * Answers the program's questions either through the platform's modal dialogs or from replies
 * queued in advance. Opening and saving share one file-dialog helper that differs only in its
 * accept mode and file mode. The dialog's filter line is built by filterString, and the
 * suffix-from-type handler reuses it to recognise the entry the user chose. The scripted variant
 * records every question before it takes the front reply of a queue: one queue serves both open
 * and save, and another serves colours. A queued cancel and an empty queue both give nullopt.
 */
#include "app/questions.h"

#include <QColorDialog>
#include <QFileDialog>

namespace tivara {

QString filterString(const std::vector<FileFilter>& filters) {
    QStringList parts;
    // Example: label "Image files" with "*.jpg" and "*.png" gives "Image files (*.jpg *.png)".
    // Entries are joined by ";;", and an empty filter list gives an empty string.
    for (const FileFilter& f : filters) parts << f.label + " (" + f.patterns.join(' ') + ")";
    return parts.join(";;");
}

namespace {

std::optional<QString> runFileDialog(QWidget* parent, const FileQuestion& question,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, question.title, question.initialDir, filterString(question.filters));
    dialog.setAcceptMode(mode);
    // Opening requires a file that already exists; saving accepts any name, new or existing.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!question.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(question.defaultSuffix);
    if (question.suffixFromType) {
        // Captured by value, so the handler keeps its own copy of the filters for as long as the
        // dialog runs.
        const std::vector<FileFilter> filters = question.filters;
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, filters](const QString& chosen) {
                             for (const FileFilter& f : filters) {
                                 // The chosen text is matched by rebuilding each filter's line on
                                 // its own; a filter without patterns is passed over.
                                 if (filterString({f}) != chosen || f.patterns.isEmpty()) continue;
                                 const QString pattern = f.patterns.constFirst();
                                 // Example: "*.vertices.csv" sets the suffix "vertices.csv". A
                                 // first pattern such as "*", which does not start with "*.",
                                 // leaves the previous suffix in place.
                                 if (pattern.startsWith("*.")) dialog.setDefaultSuffix(pattern.mid(2));
                             }
                         });
    }
    // A rejected dialog and an accepted dialog with no selection both count as cancelled;
    // otherwise the first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> QtUserQuestions::openFile(QWidget* parent, const FileQuestion& question) {
    return runFileDialog(parent, question, QFileDialog::AcceptOpen);
}

std::optional<QString> QtUserQuestions::saveFile(QWidget* parent, const FileQuestion& question) {
    return runFileDialog(parent, question, QFileDialog::AcceptSave);
}

std::optional<QColor> QtUserQuestions::color(QWidget* parent, const QString& title) {
    // White is the starting colour. QColorDialog returns an invalid colour when the user cancels,
    // and that becomes nullopt.
    const QColor chosen = QColorDialog::getColor(Qt::white, parent, title);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

std::optional<QString> ScriptedQuestions::nextFile() {
    if (files_.empty()) return std::nullopt;
    const Reply<QString> reply = files_.front();
    files_.pop_front();
    // A queued cancel is used up like any reply, so the next question gets the entry after it.
    if (reply.cancel) return std::nullopt;
    return reply.value;
}

std::optional<QString> ScriptedQuestions::openFile(QWidget*, const FileQuestion& question) {
    asked_.push_back({Kind::OpenFile, question});
    return nextFile();
}

std::optional<QString> ScriptedQuestions::saveFile(QWidget*, const FileQuestion& question) {
    asked_.push_back({Kind::SaveFile, question});
    return nextFile();
}

std::optional<QColor> ScriptedQuestions::color(QWidget*, const QString& title) {
    // Colour questions are recorded with only the title filled in, because Asked holds a
    // FileQuestion.
    asked_.push_back({Kind::Color, FileQuestion{title, {}, {}, {}}});
    if (colors_.empty()) return std::nullopt;
    const Reply<QColor> reply = colors_.front();
    colors_.pop_front();
    if (reply.cancel) return std::nullopt;
    return reply.value;
}

}  // namespace tivara
