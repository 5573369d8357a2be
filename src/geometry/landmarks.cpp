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
#include <string_view>
#include <system_error>
#include <vector>

#include "common/sha256.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "geometry/face_landmarks.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tivara {
namespace {

fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// What tells a file written by this run from one left by an earlier run. The
// file's time is only ever compared with its own earlier time: file-system
// clocks lag the system clock.
struct FileStamp {
    bool exists = false;
    fs::file_time_type modified{};
    std::uintmax_t size = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const fs::path& file) {
    FileStamp stamp;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return stamp;
    stamp.modified = fs::last_write_time(file, ec);
    if (ec) return stamp;
    stamp.size = fs::file_size(file, ec);
    if (ec) return stamp;
#ifndef _WIN32
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) stamp.inode = static_cast<std::uint64_t>(info.st_ino);
#endif
    stamp.exists = true;
    return stamp;
}

struct Candidate {
    fs::path file;
    FileStamp before;
};

// The landmark file is named after the image name cut before its first dot;
// the landmark program itself drops only the last extension, so with several
// dots that name is the second candidate.
std::vector<Candidate> candidateFiles(const std::string& image) {
    const std::u8string name = pathFromUtf8(image).filename().u8string();
    const std::u8string firstCut = name.substr(0, name.find(u8'.'));
    const std::u8string lastCut = name.substr(0, name.rfind(u8'.'));
    const fs::path folder = fs::path(".") / "processed";
    std::vector<Candidate> candidates{{folder / (firstCut + u8".csv"), {}}};
    if (lastCut != firstCut) candidates.push_back({folder / (lastCut + u8".csv"), {}});
    return candidates;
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

    std::vector<Candidate> candidates = candidateFiles(image);
    for (Candidate& c : candidates) c.before = stampOf(c.file);

    // An argument list and no shell: the image path reaches the program as one argument.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
#ifndef _WIN32
    // Out of the terminal's group too: Ctrl-C reaches this program, which stops it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(QString::fromStdString(openFace),
                  {QStringLiteral("-f"), QString::fromStdString(image)});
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

    std::string stale;
    for (const Candidate& c : candidates) {
        const FileStamp after = stampOf(c.file);
        if (!after.exists) continue;
        const std::string file = pathText(c.file);
        if (c.before == after) {
            if (stale.empty()) stale = file;
            continue;
        }
        try {
            Landmarks found = landmarksFromTable(readTable(c.file, ','), file);
            found.csvSha256 = sha256File(c.file);
            return found;
        } catch (const TableError& e) {
            throw LandmarkError("The landmark file " + file + " cannot be read: " + e.what());
        }
    }
    if (!stale.empty()) {
        throw LandmarkError("The landmark program did not write a new landmark file; " + stale +
                            " is left from an earlier run.");
    }
    std::string names = pathText(candidates.front().file);
    if (candidates.size() > 1) names += " or " + pathText(candidates.back().file);
    throw LandmarkError("The landmark program left no landmark file " + names + ".");
}

}  // namespace tivara
