#pragma once
// Questions the program asks the user: a file to open, a file name to save
// under, a colour. The main window and the dialogs ask through this interface,
// so tests answer with scripted replies instead of real dialogs.

#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace tivara {

struct FileFilter {
    QString label;         // "Image files"
    QStringList patterns;  // "*.jpg", "*.png"
};

struct FileQuestion {
    QString title;
    QString initialDir;  // empty: the dialog's own default
    std::vector<FileFilter> filters;
    QString defaultSuffix;  // without the dot; added to a name typed without one (save only)
    // Save only: the file type chosen in the dialog gives the suffix added, its
    // first pattern's ending ("*.vertices.csv": "vertices.csv").
    bool suffixFromType = false;
};

// The filter line of a Qt file dialog: "Image files (*.jpg *.png);;All files (*)".
QString filterString(const std::vector<FileFilter>& filters);

class UserQuestions {
  public:
    virtual ~UserQuestions() = default;
    // A path with "/" between folders, or nullopt when the user cancels.
    virtual std::optional<QString> openFile(QWidget* parent, const FileQuestion& question) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const FileQuestion& question) = 0;
    // The chosen colour, or nullopt when the user cancels.
    virtual std::optional<QColor> color(QWidget* parent, const QString& title) = 0;
};

// The platform's dialogs (QFileDialog, QColorDialog), modal to `parent`.
class QtUserQuestions final : public UserQuestions {
  public:
    std::optional<QString> openFile(QWidget* parent, const FileQuestion& question) override;
    std::optional<QString> saveFile(QWidget* parent, const FileQuestion& question) override;
    std::optional<QColor> color(QWidget* parent, const QString& title) override;
};

// Replies given in advance, used in order whatever is asked; a question with
// no reply left is answered as cancelled. Every question is recorded.
class ScriptedQuestions final : public UserQuestions {
  public:
    enum class Kind { OpenFile, SaveFile, Color };
    struct Asked {
        Kind kind;
        FileQuestion question;  // for a colour only the title is set
    };

    void answerFile(const QString& path) { files_.push_back({false, path}); }
    void answerColor(QColor color) { colors_.push_back({false, color}); }
    void cancelNext() { files_.push_back({true, {}}); }
    void cancelNextColor() { colors_.push_back({true, {}}); }

    const std::vector<Asked>& asked() const { return asked_; }
    bool allAnswered() const { return files_.empty() && colors_.empty(); }

    std::optional<QString> openFile(QWidget* parent, const FileQuestion& question) override;
    std::optional<QString> saveFile(QWidget* parent, const FileQuestion& question) override;
    std::optional<QColor> color(QWidget* parent, const QString& title) override;

  private:
    std::optional<QString> nextFile();

    template <typename T>
    struct Reply {
        bool cancel;
        T value;
    };
    std::deque<Reply<QString>> files_;
    std::deque<Reply<QColor>> colors_;
    std::vector<Asked> asked_;
};

}  // namespace tivara
