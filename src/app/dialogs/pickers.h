#pragma once
// The colour chooser and the file pickers of the settings dialogs, and the two
// helpers that find a readable gaze data or target point file. They ask through
// the session's questions, so tests answer them.

#include <QString>
#include <optional>

#include "common/table.h"

class QWidget;

namespace tivara {

class MainWindow;

// Asks for a colour ("Choose color") and stores it as "#rrggbb" under the key
// that `number` selects: 1 `color`, 2 `colorEllipse`, 3 `colorCenterpoints` of
// aoiSettings, any other `color` of dataSettings; then saves. A cancelled
// chooser stores nothing.
void chooseColor(MainWindow& root, QWidget* parent, int number);

// The open-file pickers: each starts in the folder of the path stored under its
// key of section settings, stores the chosen path there (so that it reads back
// exactly, "%" included) and saves. Cancelled: nothing is stored.
std::optional<QString> selectDataFile(MainWindow& root, QWidget* parent);      // gazeData
std::optional<QString> selectTargetPoints(MainWindow& root, QWidget* parent);  // targetPoints
// openFace: the landmark program, or a landmark CSV it wrote earlier (a name
// ending in ".csv"). A chosen file that is neither an executable program nor
// such a file is refused with a status-bar line and nothing is stored. Returns
// empty text when cancelled or refused.
QString selectPathExe(MainWindow& root, QWidget* parent);
// Why `path` cannot be the landmark program ("\"<path>\" is not a file"), or
// empty text when it can: an executable program, or a file ending in ".csv".
QString programPathProblem(const QString& path);
// Why `path` names no file ("\"<path>\" does not exist", "... is a folder"),
// or empty text.
QString filePathProblem(const QString& path);

// A gaze data file to act on, read at most once: the table read while the
// stored file was checked, with the table format it was read with.
struct GazeFile {
    QString path;
    std::optional<Table> table;
    TableFormat format;
};
// The table of the file as readGazeTable gives it with `format`: the one
// already read when it was read so, else read now. Throws TableError.
Table gazeTableOf(GazeFile file, const TableFormat& format);

// The stored gaze data file when it reads as a table with the stored
// delimiter and decimal mark (that table kept); else the file selectDataFile
// gives (not read yet), or nothing.
std::optional<GazeFile> getDataFile(MainWindow& root, QWidget* parent);
// The stored target point file when it reads as target points; else the file
// selectTargetPoints gives, or nothing.
std::optional<QString> getTargetFile(MainWindow& root, QWidget* parent);

}  // namespace tivara
