#include "geometry/landmarks.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/table.h"
#include "common/text.h"

#ifndef _WIN32
#include <sys/stat.h>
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

double firstValue(const Table& table, std::string_view column, const std::string& file) {
    const Column* col = table.find(column);
    if (!col) {
        throw LandmarkError("The landmark file " + file + " lacks the column " + inQuotes(column) +
                            ".");
    }
    double value = std::nan("");
    if (col->isNumeric()) {
        value = col->numbers.at(0);
    } else if (!col->isMissing(0)) {
        const std::string_view text = trim(col->texts.at(0));
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) value = std::nan("");
    }
    if (!std::isfinite(value)) {
        throw LandmarkError("The landmark file " + file +
                            " has no number for the first face in column " + inQuotes(column) +
                            ".");
    }
    return value;
}

// Nearest whole number, exact halves to the even one (the default rounding mode).
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

Landmarks landmarksFromTable(const Table& table, const std::string& file) {
    if (table.rows == 0) throw LandmarkError("The landmark file " + file + " holds no face.");
    auto v = [&](std::string_view column) { return firstValue(table, column, file); };

    Landmarks result;
    const Point leftEye{(v("x_36") + v("x_39")) / 2, (v("y_36") + v("y_39")) / 2};
    const Point rightEye{(v("x_42") + v("x_45")) / 2, (v("y_42") + v("y_45")) / 2};
    result.points = {leftEye, rightEye, Point{v("x_30"), v("y_30")}, Point{v("x_51"), v("y_51")}};

    const Point chin{v("x_8"), v("y_8")};
    const double faceThird = chin.y - v("y_33");
    // Whole numbers; + 0.0 turns a truncated -0.x into 0 rather than -0.
    const Point center{std::trunc((leftEye.x + rightEye.x) / 2) + 0.0,
                       std::trunc(chin.y - faceThird * 3 / 2) + 0.0};
    result.ellipse.center = center;
    result.ellipse.radX =
        std::min(distance(center, {v("x_0"), v("y_0")}), distance(center, {v("x_16"), v("y_16")}));
    result.ellipse.radY = distance(center, chin);

    const Point mirrored = mirrorPointByPoint(chin, center);
    const Point faceTop{roundHalfEven(mirrored.x), roundHalfEven(mirrored.y)};
    result.forehead = {roundHalfEven((faceTop.x + chin.x) / 2),
                       roundHalfEven(faceTop.y * 2 / 3 + chin.y / 3)};
    return result;
}

}  // namespace

Point mirrorPointByPoint(Point point, Point fixedPoint) {
    const double dx = fixedPoint.x - point.x;
    const double dy = fixedPoint.y - point.y;
    if (dx == 0) return {point.x, point.y + 2 * dy};
    if (dy == 0) return {point.x + 2 * dx, point.y};
    // Through the line, not as 2f - p: the last bits of x decide later roundings.
    const double a = dy / dx;
    const double b = point.y - a * point.x;
    const double y = point.y + 2 * dy;
    return {(y - b) / a, y};
}

std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace) {
    if (openFace.empty()) return std::nullopt;

    std::vector<Candidate> candidates = candidateFiles(image);
    for (Candidate& c : candidates) c.before = stampOf(c.file);

    // An argument list and no shell: the image path reaches the program as one argument.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(openFace),
                  {QStringLiteral("-f"), QString::fromStdString(image)});
    if (!process.waitForStarted(-1)) return std::nullopt;
    process.waitForFinished(-1);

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
            return landmarksFromTable(readTable(c.file, ','), file);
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
