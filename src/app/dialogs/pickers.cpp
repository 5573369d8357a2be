/*
 * Implements the colour chooser, the file pickers and the lookups of a readable data or target
 * file. The pickers go through askFile, which opens the session's file question in the folder of
 * the stored path; pickAndStore then stores a chosen path under the same key. getDataFile and
 * getTargetFile try the stored path first and fall back to a picker only when that path is unset
 * or reading it throws. A table read during that check travels in GazeFile, so gazeTableOf can
 * hand it out without reading the file again.
 */
#include "app/dialogs/pickers.h"

#include <QFileInfo>

#include "actions/readers.h"
#include "app/Tivara.h"
#include "app/questions.h"
#include "common/table.h"
#include "config/targetpoints.h"
#include "geometry/landmark_csv.h"
#include "plot/gaze_data.h"
#include "plot/qtpath.h"

namespace tivara {

namespace {

const std::vector<FileFilter> kDataFiles = {{"Data files", {"*.csv", "*.txt"}},
                                            {"All files", {"*"}}};
// Eye trackers also write tab-separated ".tsv" files.
const std::vector<FileFilter> kGazeDataFiles = {{"Data files", {"*.csv", "*.txt", "*.tsv"}},
                                                {"All files", {"*"}}};

// The landmark program, or a landmark file it wrote earlier.
std::vector<FileFilter> programFilters() {
#ifdef Q_OS_WIN
    return {{"FaceLandmarkImg", {"*.exe"}}, {"Landmark CSV", {"*.csv"}}, {"all files", {"*"}}};
#else
    // Programs have no extension here: offer the program by its name.
    return {{"FaceLandmarkImg", {"FaceLandmarkImg"}},
            {"Landmark CSV", {"*.csv"}},
            {"All files", {"*"}}};
#endif
}

// Asks for a file to open, starting in the folder of the stored path.
std::optional<QString> askFile(MainWindow& root, QWidget* parent, const char* key,
                               const QString& title, const std::vector<FileFilter>& filters) {
    const FileQuestion question{title, folderOf(root.storedSetting(key)), filters, {}};
    return root.session().ask.openFile(parent, question);
}

std::optional<QString> pickAndStore(MainWindow& root, QWidget* parent, const char* key,
                                    const QString& title, const std::vector<FileFilter>& filters) {
    std::optional<QString> path = askFile(root, parent, key, title, filters);
    // A cancelled picker gives an empty optional, and the stored path stays.
    if (path) root.storePath(key, *path);
    return path;
}

}  // namespace

void chooseColor(MainWindow& root, QWidget* parent, int number) {
    const std::optional<QColor> color = root.session().ask.color(parent, "Choose color");
    if (!color) return;
    // Numbers 1 to 3 write the AOI colours; any other number, such as 0 or 4, writes color of
    // dataSettings.
    const char* section = number >= 1 && number <= 3 ? "aoiSettings" : "dataSettings";
    const char* key = number == 2 ? "colorEllipse" : number == 3 ? "colorCenterpoints" : "color";
    ConfigStore& store = root.session().store;
    // HexRgb drops the alpha channel, so the stored text is always "#rrggbb".
    store.config.set(section, key, color->name(QColor::HexRgb).toStdString());
    store.saveConfig();
}

std::optional<QString> selectDataFile(MainWindow& root, QWidget* parent) {
    return pickAndStore(root, parent, "gazeData", "Open data file", kGazeDataFiles);
}

std::optional<QString> selectTargetPoints(MainWindow& root, QWidget* parent) {
    return pickAndStore(root, parent, "targetPoints", "Open target points file", kDataFiles);
}

QString selectPathExe(MainWindow& root, QWidget* parent) {
    const std::optional<QString> path =
        askFile(root, parent, "openFace", "Open OpenFace executable", programFilters());
    if (!path) return {};
    // The path is checked before it is stored, so a refused file keeps the earlier setting and the
    // caller gets empty text, as on cancel.
    const QString problem = programPathProblem(*path);
    if (!problem.isEmpty()) {
        root.report("Select OpenFace executable: " + problem + "; the stored path stays as it was");
        return {};
    }
    root.storePath("openFace", *path);
    return *path;
}

QString programPathProblem(const QString& path) {
    const QFileInfo info(path);
    const bool landmarkFile = isLandmarkCsv(path.toStdString());
    // A landmark CSV need not be executable, but either kind has to be a regular file.
    if (info.isFile() && (landmarkFile || info.isExecutable())) return {};
    // A path that isLandmarkCsv accepts but that is no regular file gets "is not a file"; every
    // other refused path gets the longer text.
    return "\"" + path + "\" is " +
           (landmarkFile ? "not a file" : "not an executable program nor a landmark CSV");
}

QString filePathProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) return {};
    // Anything that is neither a file nor a folder is reported as not existing.
    return "\"" + path + "\" " + (info.isDir() ? "is a folder" : "does not exist");
}

Table gazeTableOf(GazeFile file, const TableFormat& format) {
    const std::filesystem::path path = toPath(file.path);
    // A cached table is reused only when it was read with the same format; without one, or with
    // another format, the file is read again.
    if (!file.table || file.format != format) return readGazeTable(path, format);
    // The cached table gets the header check here and is then moved out of the by-value GazeFile.
    checkGazeHeader(*file.table, path, format.delimiter);
    return std::move(*file.table);
}

std::optional<GazeFile> getDataFile(MainWindow& root, QWidget* parent) {
    const std::string stored = root.storedSetting("gazeData");
    if (!stored.empty()) {
        try {
            GazeFile file{QString::fromStdString(stored), std::nullopt,
                          gazeTableFormat(root.session().store.config)};
            // The table is kept together with the format it was read with, so gazeTableOf can
            // reuse it when the same format is asked for.
            file.table = readTable(toPath(file.path), file.format);
            return file;
        } catch (const std::exception&) {
            // Unreadable: ask for another file below.
        }
    }
    const std::optional<QString> chosen = selectDataFile(root, parent);
    if (!chosen) return std::nullopt;
    // Not read yet: with no table, gazeTableOf will read the file.
    return GazeFile{*chosen, std::nullopt, {}};
}

std::optional<QString> getTargetFile(MainWindow& root, QWidget* parent) {
    const std::string stored = root.storedSetting("targetPoints");
    if (!stored.empty()) {
        try {
            (void)readTargetPoints(toPath(QString::fromStdString(stored))).xy();
            return QString::fromStdString(stored);
        } catch (const std::exception&) {
            // Unreadable: ask for another file below.
        }
    }
    return selectTargetPoints(root, parent);
}

}  // namespace tivara
