#include "analysis/analyzeAccPrec_ET.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/numfmt.h"
#include "common/table.h"
#include "config/paths.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

std::string inQuotes(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

std::string settingText(const Config& config, std::string_view section, std::string_view key) {
    try {
        return config.value(section, key);
    } catch (const ConfigError& e) {
        throw AnalysisError(std::string("cannot read the setting ") + std::string(key) + ": " +
                            e.what());
    }
}

struct Settings {
    std::string xColumn, yColumn, originColumn;
    double radiusAnalyze = 0.0;
    double distanceAOI = 0.0;  // centimetres
};

Settings readSettings(const Config& config) {
    Settings s;
    s.xColumn = settingText(config, "dataSettings", "xColumn");
    s.yColumn = settingText(config, "dataSettings", "yColumn");
    s.originColumn = settingText(config, "dataSettings", "originColumn");

    const std::string radius = settingText(config, "analyzeSettings", "radiusAnalyze");
    try {
        s.radiusAnalyze = toDecimalNumber(radius, "radiusAnalyze");
    } catch (const ConfigError&) {
        s.radiusAnalyze = kMissing;
    }
    if (!std::isfinite(s.radiusAnalyze))
        throw AnalysisError("the analysis radius (radiusAnalyze) is not a number: " +
                            inQuotes(radius));

    const std::string distance = settingText(config, "aoiSettings", "distanceAOI");
    try {
        s.distanceAOI = toDecimalNumber(distance, "distanceAOI");
    } catch (const ConfigError&) {
        s.distanceAOI = kMissing;
    }
    // At zero or below the pixel conversion yields NaN and every sample would
    // silently count as not classified.
    if (!std::isfinite(s.distanceAOI) || s.distanceAOI <= 0.0)
        throw AnalysisError("the viewing distance (distanceAOI) is not a positive number: " +
                            inQuotes(distance));
    return s;
}

const Column& requireColumn(const Table& table, const std::string& name, std::string_view key) {
    if (name.empty())
        throw AnalysisError("no gaze data column is set for " + std::string(key) +
                            " (dataSettings)");
    if (const Column* column = table.find(name)) return *column;
    std::string names;
    for (const Column& c : table.columns) {
        if (!names.empty()) names += ", ";
        names += inQuotes(c.name);
    }
    throw AnalysisError("the gaze data has no column " + inQuotes(name) + " (" + std::string(key) +
                        "); its columns are " + (names.empty() ? std::string("none") : names));
}

// Coordinates as numbers, NaN where missing; text that is no number ends the
// analysis. A text column is converted into `values`.
std::span<const double> coordinates(const Column& column, std::string_view axis, std::size_t rows,
                                    std::vector<double>& values) {
    if (column.isNumeric()) return column.numbers;
    values.assign(rows, kMissing);
    for (std::size_t row = 0; row < rows; ++row) {
        if (column.isMissing(row)) continue;
        const auto number = parseNumberField(column.texts[row]);
        if (!number)
            throw AnalysisError("the " + std::string(axis) + " column " + inQuotes(column.name) +
                                " holds " + inQuotes(column.texts[row]) + " in data row " +
                                std::to_string(row + 1) + ", which is not a number");
        values[row] = *number;
    }
    return values;
}

std::vector<Point> targetCoordinates(const TargetPoints& targetPoints) {
    std::vector<Point> points;
    points.reserve(targetPoints.rows.size());
    for (std::size_t k = 0; k < targetPoints.rows.size(); ++k) {
        const auto& row = targetPoints.rows[k];
        if (row.size() < 2)
            throw AnalysisError("target point " + std::to_string(k + 1) +
                                " has fewer than two values");
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]))
            throw AnalysisError("target point " + std::to_string(k + 1) +
                                " has a missing or non-finite coordinate");
        points.push_back({row[0], row[1]});
    }
    return points;
}

FaceEllipse lookUpEllipse(const LandmarkProvider& landmarks, const Config& config) {
    std::optional<FaceEllipse> ellipse;
    try {
        ellipse = landmarks();
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("the face landmarks could not be read: ") + e.what());
    }
    if (!ellipse) {
        const std::string program =
            config.has("settings", "openFace") ? config.raw("settings", "openFace") : "";
        if (program.empty())
            throw AnalysisError(
                "no landmark program is set (openFace in settings), so there is no face ellipse");
        throw AnalysisError("the landmark program " + inQuotes(program) + " could not be started");
    }
    return *ellipse;
}

// Per-sample outcome: found AOI code, and bit flags below.
enum : std::uint8_t { kInEllipse = 1, kCC = 2, kFC = 4, kNotC = 8 };

void writeAsRead(TableWriter& out, const Column& column, std::size_t row) {
    switch (column.kind) {
        case ColumnKind::Integer:
            out.integer(column.integers[row]);
            break;
        case ColumnKind::Float:
            if (std::isnan(column.numbers[row]))
                out.missing();
            else
                out.number(column.numbers[row]);
            break;
        case ColumnKind::Text:
            if (column.isMissing(row))
                out.missing();
            else
                out.text(column.texts[row]);
            break;
    }
}

}  // namespace

LandmarkProvider faceEllipseOF(const Config& config) {
    return [&config]() -> std::optional<FaceEllipse> {
        const std::string openFace =
            config.has("settings", "openFace") ? config.value("settings", "openFace") : "";
        if (openFace.empty()) return std::nullopt;
        const std::string image =
            config.has("settings", "image") ? config.value("settings", "image") : "";
        if (image.empty()) throw LandmarkError("no face image is set (image in settings)");
        const auto found = getLandmarksOF(image, openFace);
        if (!found) return std::nullopt;
        return found->ellipse;
    };
}

std::string classifiedTableName(double radiusAnalyze) {
    return "classified_radius" + shortestDouble(radiusAnalyze) + ".csv";
}

std::string shareLabel(double fraction) {
    const double percent = fraction * 100.0;
    // to_chars with a precision rounds the exact binary value; true halves such
    // as 1.25 go to the even digit.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
    if (ec != std::errc()) return shortestDouble(percent) + "%";
    return std::string(buffer, end) + "%";
}

AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const Config& config, const std::filesystem::path& outputDir,
                                 const LandmarkProvider& landmarks, bool waitForNewFolder) {
    const Settings settings = readSettings(config);
    const double radiusPx = degToPx(settings.radiusAnalyze, settings.distanceAOI * 10.0);

    const Column& xColumn = requireColumn(gazeTable, settings.xColumn, "xColumn");
    const Column& yColumn = requireColumn(gazeTable, settings.yColumn, "yColumn");
    const Column& origin = requireColumn(gazeTable, settings.originColumn, "originColumn");
    const std::size_t rows = gazeTable.rows;
    std::vector<double> xText, yText;
    const std::span<const double> xs = coordinates(xColumn, "x", rows, xText);
    const std::span<const double> ys = coordinates(yColumn, "y", rows, yText);
    const std::vector<Point> targets = targetCoordinates(targetPoints);

    const FaceEllipse ellipse = lookUpEllipse(landmarks, config);

    std::vector<std::int32_t> found(rows);
    std::vector<std::uint8_t> flags(rows);
    std::size_t counts[3] = {0, 0, 0};
    for (std::size_t row = 0; row < rows; ++row) {
        const Point p{xs[row], ys[row]};
        std::int32_t code = 0;
        std::uint8_t flag = 0;
        if (!std::isnan(p.x) && !std::isnan(p.y)) {
            code = inLRVT(targets, p, radiusPx);
            if (inEllipse(ellipse.center, ellipse.radX, ellipse.radY, p)) flag |= kInEllipse;
        }
        bool same = false;
        if (origin.kind == ColumnKind::Integer)
            same = origin.integers[row] == code;
        else if (origin.kind == ColumnKind::Float)
            same = origin.numbers[row] == static_cast<double>(code);
        if (same) {
            flag |= kCC;
            ++counts[0];
        } else if (code > 0) {
            flag |= kFC;
            ++counts[1];
        } else {
            flag |= kNotC;
            ++counts[2];
        }
        found[row] = code;
        flags[row] = flag;
    }

    AnalysisResult result;
    result.samples = rows;
    try {
        const std::filesystem::path folder =
            makeTimeStampedFolder(outputDir, waitForNewFolder) / "Classification";
        std::filesystem::create_directories(folder);
        result.classifiedTable = folder / classifiedTableName(settings.radiusAnalyze);

        TableWriter out(result.classifiedTable);
        out.header({"gpX", "gpY", "originalAOI", "foundAOI", "inEllipse", "CC", "FC", "notC"});
        for (std::size_t row = 0; row < rows; ++row) {
            writeAsRead(out, xColumn, row);
            writeAsRead(out, yColumn, row);
            writeAsRead(out, origin, row);
            out.integer(found[row]);
            out.integer((flags[row] & kInEllipse) ? 1 : 0);
            out.integer((flags[row] & kCC) ? 1 : 0);
            out.integer((flags[row] & kFC) ? 1 : 0);
            out.integer((flags[row] & kNotC) ? 1 : 0);
            out.endRow();
        }
        out.commit();
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("the classified table could not be written: ") + e.what());
    }

    if (rows == 0) {
        result.note = "the gaze data file has no samples: no shares, the classified table " +
                      inQuotes(pathText(result.classifiedTable)) + " holds only its header";
        return result;
    }
    const double n = static_cast<double>(rows);
    result.shares =
        ClassificationShares{static_cast<double>(counts[0]) / n, static_cast<double>(counts[1]) / n,
                             static_cast<double>(counts[2]) / n};
    return result;
}

AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const ConfigStore& store, const LandmarkProvider& landmarks,
                                 bool waitForNewFolder) {
    return analyzeGazePoints(gazeTable, targetPoints, store.config, store.outputDir(), landmarks,
                             waitForNewFolder);
}

}  // namespace tivara
