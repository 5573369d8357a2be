#pragma once
// The main window `root`: the figure `fig` with its plot area `ax` on the
// plot canvas `canvas`, the navigation toolbar, the menu bar, the status bar,
// and the File menu's image and settings actions.

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/messages.h"
#include "app/picking.h"
#include "app/session.h"
#include "plot/figure.h"

class QAction;
class QCloseEvent;
class QMenu;
class QToolButton;

namespace tivara {

class SettingsDialog;

// The folder of a stored path when it exists; empty text lets a file dialog choose.
QString folderOf(const std::string& stored);

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(Session& session, QWidget* parent = nullptr);

    Session& session() { return session_; }
    Figure& fig() { return fig_; }
    QCustomPlot* canvas() const { return fig_.canvas(); }
    PlotArea* ax() const { return fig_.ax(); }
    // Picking target points by clicks on the plot area.
    Picking& picking() { return picking_; }
    // What the settings dialogs' Start buttons run.
    Actions& actions() { return actions_; }

    // One line in the status bar and on standard error, kept in the session's
    // messages.
    void report(const QString& message);
    // The status line: the last message, empty once an action starts.
    QString statusText() const;
    // Empties the status line (no message).
    void clearStatus();
    // Every message of the session, oldest first.
    const std::vector<Message>& messages() const { return messages_; }
    // The "Messages" window, shown and raised (one at a time).
    MessagesWindow* showMessages();
    // The status bar's "Cancel" of a running landmark program (hidden otherwise).
    QToolButton* landmarkCancel() const { return landmarkCancel_; }
    bool landmarkRunning() const { return landmarkRunning_; }
    void setLandmarkRunning(bool running) { landmarkRunning_ = running; }
    // Warnings of an action that went on: one line "<action>: <w1>; <w2>".
    void reportWarnings(const QString& action, const std::vector<std::string>& warnings);
    // Runs a menu handler: clears the status line first and turns an error
    // into one reported line "<action>: <reason>"; the event loop goes on.
    void guard(const QString& action, const std::function<void()>& handler);

    // The menu and toolbar actions by objectName ("actionOpenImage", ...).
    QAction* action(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;

    // Runs when the main window is closed; by default nothing beyond closing.
    void setEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }

    // "Open Image...": asks for an image; on success shows it alone in the
    // plot area. Cancelling or an unreadable file leaves the plot area as it was.
    void selectFile();
    // Asks for an image file and reads it; stores its path in `image` and
    // saves. nullopt when cancelled or unreadable (reported).
    std::optional<QImage> selectImageFile();
    // The image at the stored `image` path, or else the one selectImageFile gives.
    std::optional<QImage> getImageFile();
    // "Save": the figure to the stored `saveImage`, or "Save as..." when none is stored.
    void saveFile();
    // "Save as...": asks for a name (".png" added when it has no extension),
    // writes the figure, stores the path in `saveImage` and saves.
    void saveAsFile();
    // "Load settings...": merges a chosen settings file; nothing is saved.
    void loadConfigFile();

    // The value of a key of section `settings` as the consumers read it;
    // empty when missing or unreadable.
    std::string storedSetting(const char* key) const;
    // Stores a chosen path under a key of section `settings` so that it reads
    // back exactly ("%" included), and saves.
    void storePath(const char* key, const QString& path);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void createBaseWindow();
    QAction* addEntry(QMenu* menu, const QString& text, const QString& name);
    // The entry opens its settings dialog.
    void openDialog(QAction* entry, SettingsDialog* (*open)(MainWindow&));

    Session& session_;
    Figure fig_;
    Picking picking_;
    Actions actions_;
    std::function<void()> endProgram_;
    StatusLine* statusLine_ = nullptr;
    std::vector<Message> messages_;
    QPointer<MessagesWindow> messagesWindow_;
    QToolButton* landmarkCancel_ = nullptr;
    bool landmarkRunning_ = false;
};

}  // namespace tivara
