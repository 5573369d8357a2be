#include "geometry/landmarks.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file.h"
#include "common/replace_file.h"
#include "common/sha256.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "geometry/face_landmarks.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tivara {
namespace {

fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A landmark file of one image holds a row per face: far below this.
constexpr std::uintmax_t kMaxLandmarkFileBytes = std::uintmax_t{256} << 20;

// Each run gives the landmark program a working folder of its own, removed
// afterwards: runs side by side on images of one name shared
// ./processed/<name>.csv and could read each other's face.
class RunFolder {
  public:
    RunFolder() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) throw LandmarkError("There is no temporary folder for the landmark program: " +
                                    ec.message() + ".");
        // A name taken by another process is passed over.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path folder = temporaryBeside(base / "tivara-landmarks");
            if (fs::create_directory(folder, ec)) {
                path_ = folder;
            } else if (ec) {
                throw LandmarkError("Cannot make a working folder for the landmark program in " +
                                    pathText(base) + ": " + ec.message() + ".");
            }
        }
        if (path_.empty()) {
            throw LandmarkError("Cannot make a working folder for the landmark program in " +
                                pathText(base) + ".");
        }
        // A face's landmarks are the researcher's alone.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    ~RunFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The landmark file, relative to the program's working folder, is named after
// the image name cut before its first dot; the landmark program itself drops
// only the last extension, so with several dots that name is the second
// candidate.
std::vector<fs::path> candidateFiles(const std::string& image) {
    const std::u8string name = pathFromUtf8(image).filename().u8string();
    const std::u8string firstCut = name.substr(0, name.find(u8'.'));
    const std::u8string lastCut = name.substr(0, name.rfind(u8'.'));
    const fs::path folder = "processed";
    std::vector<fs::path> candidates{folder / (firstCut + u8".csv")};
    if (lastCut != firstCut) candidates.push_back(folder / (lastCut + u8".csv"));
    return candidates;
}

// A path that stays right from another working folder; a bare program name is
// left for the search of PATH.
QString fromOtherFolder(const std::string& path, bool program) {
    fs::path p = pathFromUtf8(path);
    if (!program || p.has_parent_path()) p = fs::absolute(p);
    const std::u8string text = p.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

// The landmark file is kept where the landmark program leaves it when it runs
// in the working folder, for use as a landmark CSV later; a copy that cannot be
// kept is a warning, not a failure of the run.
std::optional<std::string> keepCopy(const fs::path& file, std::string_view bytes) {
    try {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        replaceFile(file, bytes);
        return std::nullopt;
    } catch (const std::exception& e) {
        return "the landmark file was not kept as " + pathText(file) + ": " + e.what();
    }
}

// "signal 11, SIGSEGV" where the platform names its signals.
std::string signalText(int signal) {
    std::string text = "signal " + std::to_string(signal);
#ifndef _WIN32
    if (const char* name = sigabbrev_np(signal)) text += std::string(", SIG") + name;
#endif
    return text;
}

// The last line that is not blank of what a program wrote to standard error.
class LastLine {
  public:
    void add(const QByteArray& chunk) {
        for (const char c : chunk) {
            if (c == '\n' || c == '\r') {
                if (!trim(current_).empty()) last_ = current_;
                current_.clear();
            } else if (current_.size() < 1000) {
                current_ += c;
            }
        }
    }
    std::string text() const { return trim(current_).empty() ? last_ : current_; }

  private:
    std::string current_, last_;
};

// ": "<line>"" for a message, or nothing.
std::string lastLineText(const LastLine& line) {
    const std::string text = std::string(trim(line.text()));
    return text.empty() ? "" : ": " + inQuotes(text);
}

// Ends the program and every process it started: they share its own process
// group, so a helper it left running does not outlive a stop.
void stopProgram(QProcess& process) {
#ifndef _WIN32
    if (const qint64 pid = process.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    process.kill();
    process.waitForFinished(-1);
}

}  // namespace

std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace,
                                        double timeoutSeconds, const LandmarkWait& waiting) {
    if (openFace.empty()) return std::nullopt;

    const std::vector<fs::path> candidates = candidateFiles(image);
    const RunFolder folder;

    // An argument list and no shell: the image path reaches the program as one argument.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
#ifndef _WIN32
    // Out of the terminal's group too: Ctrl-C reaches this program, which stops it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.setWorkingDirectory(QString::fromStdU16String(folder.path().u16string()));
    process.start(fromOtherFolder(openFace, true),
                  {QStringLiteral("-f"), fromOtherFolder(image, false)});
    if (!process.waitForStarted(-1)) return std::nullopt;

    const std::string program = "The landmark program " + inQuotes(openFace);
    LastLine lastLine;
    const auto passOn = [&] {
        const QByteArray chunk = process.readAllStandardError();
        std::cerr.write(chunk.constData(), chunk.size());
        std::cerr.flush();
        lastLine.add(chunk);
    };
    const double limitMs = std::max(timeoutSeconds, 0.0) * 1000.0;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const double left = limitMs - static_cast<double>(clock.elapsed());
        if (left <= 0) {
            stopProgram(process);
            passOn();
            throw LandmarkError(program + " did not end within " + shortestNumber(timeoutSeconds) +
                                (timeoutSeconds == 1 ? " second" : " seconds") +
                                " (landmarkTimeout of [settings]) and was stopped" +
                                lastLineText(lastLine) + ".");
        }
        process.waitForFinished(static_cast<int>(std::min(left, waiting ? 50.0 : 200.0)) + 1);
        passOn();
        if (waiting && process.state() != QProcess::NotRunning && !waiting()) {
            stopProgram(process);
            passOn();
            throw LandmarkStopped();
        }
    }
    passOn();
    if (process.exitStatus() == QProcess::CrashExit) {
        throw LandmarkError(program + " crashed (" + signalText(process.exitCode()) + ")" +
                            lastLineText(lastLine) + ".");
    }
    if (process.exitCode() != 0) {
        throw LandmarkError(program + " ended with status " + std::to_string(process.exitCode()) +
                            lastLineText(lastLine) + ".");
    }

    for (const fs::path& name : candidates) {
        const fs::path written = folder.path() / name;
        std::error_code ec;
        if (!fs::is_regular_file(written, ec)) continue;
        const fs::path kept = fs::path(".") / name;
        const std::string file = pathText(kept);
        std::string bytes;
        try {
            bytes = readRegularFile(written, kMaxLandmarkFileBytes, "the landmark file");
        } catch (const FileError& e) {
            throw LandmarkError("The landmark file " + file + " cannot be read: " + e.what());
        }
        // Read from this run's own file: the kept copy may already be another run's.
        std::optional<std::string> lost = keepCopy(kept, bytes);
        Landmarks found;
        try {
            found = landmarksFromTable(parseTable(bytes, ',', pathText(name.filename())), file);
        } catch (const TableError& e) {
            throw LandmarkError("The landmark file " + file + " cannot be read: " + e.what());
        }
        Sha256 digest;
        digest.add(bytes);
        found.csvSha256 = digest.hex();
        if (lost) found.warnings.push_back(std::move(*lost));
        return found;
    }
    std::string names = pathText(fs::path(".") / candidates.front());
    if (candidates.size() > 1) names += " or " + pathText(fs::path(".") / candidates.back());
    throw LandmarkError("The landmark program left no landmark file " + names + ".");
}

}  // namespace tivara
