#include "analysis/analyzeAccPrec_ET.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/hits.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/paths.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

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

// A coordinate column without a single number makes every sample not
// classified: worth saying before the shares.
void noNumberWarning(std::vector<std::string>& warnings, const Table& table, const Column& column,
                     std::string_view axis, std::size_t numbers) {
    if (table.rows == 0 || numbers > 0) return;
    warnings.push_back("the " + std::string(axis) + " column " + inQuotes(column.name) + " of " +
                       (table.source.empty() ? std::string("the gaze data") : table.source) +
                       " holds no number, so no sample can be classified");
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

FaceEllipse lookUpEllipse(const LandmarkProvider& landmarks) {
    try {
        return landmarks();
    } catch (const LandmarkProgramNotStarted& e) {
        throw AnalysisError(e.what());
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("the face landmarks could not be read: ") + e.what());
    }
}

// Per-sample outcome: found AOI code, and bit flags below.
enum : std::uint8_t { kInEllipse = 1, kCC = 2, kFC = 4, kNotC = 8, kValid = 16 };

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

// The three columns the analysis reads.
struct GazeColumns {
    const Column& x;
    const Column& y;
    const Column& origin;
};

GazeColumns requireColumns(const Table& gazeTable, const AnalysisSettings& settings) {
    return {requireColumn(gazeTable, settings.xColumn, "xColumn"),
            requireColumn(gazeTable, settings.yColumn, "yColumn"),
            requireColumn(gazeTable, settings.originColumn, "originColumn")};
}

// Whether the found AOI equals the sample's source AOI as numbers; text never does.
bool sameAOI(const Column& origin, std::size_t row, std::int32_t code) {
    if (origin.kind == ColumnKind::Integer) return origin.integers[row] == code;
    if (origin.kind == ColumnKind::Float) return origin.numbers[row] == static_cast<double>(code);
    return false;
}

// Every sample's found AOI and flags, and how many are correctly, falsely and
// not classified.
struct Classification {
    std::vector<std::int32_t> found;
    std::vector<std::uint8_t> flags;
    std::size_t correct = 0, falselyClassified = 0, notClassified = 0;
};

// Without a gaze format every sample is classified, one without a position
// as not classified; with one, only the valid samples.
Classification classifySamples(const GazeSamples& samples, bool onlyValid, const Column& origin,
                               std::span<const Point> targets, double radiusPx,
                               const FaceEllipse& ellipse) {
    const std::size_t rows = samples.x.size();
    Classification c;
    c.found.resize(rows);
    c.flags.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (onlyValid && samples.state[row] != SampleState::Valid) continue;
        const AoiHit hit = aoiHit(targets, {samples.x[row], samples.y[row]}, radiusPx, ellipse);
        const std::int32_t code = hit.aoi;
        std::uint8_t flag = hit.inEllipse ? kInEllipse : 0;
        if (sameAOI(origin, row, code)) {
            flag |= kCC;
            ++c.correct;
        } else if (code > 0) {
            flag |= kFC;
            ++c.falselyClassified;
        } else {
            flag |= kNotC;
            ++c.notClassified;
        }
        c.found[row] = code;
        c.flags[row] = flag | kValid;
    }
    return c;
}

void writeCoordinate(TableWriter& out, double value) {
    if (std::isnan(value))
        out.missing();
    else
        out.number(value);
}

// Writes <outputDir>/<time stamp>/Classification/classified_radius<r>.csv and returns its path.
// The name of the AOI an origin value stands for, when it is a whole number
// of one; empty otherwise.
std::string originName(const Column& origin, std::size_t row, const TargetPoints& targets) {
    if (!origin.isNumeric()) return {};
    const double v = origin.numbers[row];
    if (!(v >= 1.0 && v <= static_cast<double>(targets.rows.size())) || v != std::floor(v)) {
        return {};
    }
    return targets.label(static_cast<std::size_t>(v) - 1);
}

std::filesystem::path writeClassifiedTable(const std::filesystem::path& outputDir,
                                           bool alwaysNewFolder, const AnalysisSettings& settings,
                                           const GazeColumns& columns, const GazeSamples& samples,
                                           const Classification& classified,
                                           const TargetPoints& targets) {
    const bool withValid = settings.format.set;
    // Named target points add the names last; unnamed ones keep the table as it was.
    const bool named = targets.named();
    const bool asRead = settings.format.coordinates == GazeCoordinates::Image;
    try {
        const std::filesystem::path folder =
            makeTimeStampedFolder(outputDir, alwaysNewFolder) / "Classification";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / classifiedTableName(settings.radiusAnalyze);

        TableWriter out(file);
        std::vector<std::string> header = {"gpX", "gpY", "originalAOI", "foundAOI",
                                           "inEllipse", "CC", "FC", "notC"};
        if (withValid) header.emplace_back("valid");
        if (named) header.insert(header.end(), {"originalName", "foundName"});
        out.header(header);
        for (std::size_t row = 0; row < classified.found.size(); ++row) {
            const std::uint8_t flags = classified.flags[row];
            if (asRead) {
                writeAsRead(out, columns.x, row);
                writeAsRead(out, columns.y, row);
            } else {
                writeCoordinate(out, samples.x[row]);
                writeCoordinate(out, samples.y[row]);
            }
            writeAsRead(out, columns.origin, row);
            out.integer(classified.found[row]);
            out.integer((flags & kInEllipse) ? 1 : 0);
            out.integer((flags & kCC) ? 1 : 0);
            out.integer((flags & kFC) ? 1 : 0);
            out.integer((flags & kNotC) ? 1 : 0);
            if (withValid) out.integer((flags & kValid) ? 1 : 0);
            if (named) {
                out.text(originName(columns.origin, row, targets));
                const std::int32_t found = classified.found[row];
                out.text(found > 0 ? targets.label(static_cast<std::size_t>(found - 1)) : "");
            }
            out.endRow();
        }
        out.commit();
        return file;
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("the classified table could not be written: ") + e.what());
    }
}

// The shares of the three kinds among the samples classified; none when
// there are none.
void setShares(AnalysisResult& result, const Classification& classified, bool onlyValid) {
    if (result.samples == 0) {
        result.note = "the gaze data file has no samples: no shares, the classified table " +
                      inQuotes(pathText(result.classifiedTable)) + " holds only its header";
        return;
    }
    const std::size_t classifiedCount = onlyValid ? result.counts.valid : result.samples;
    if (classifiedCount == 0) {
        result.note = "the gaze data file has no valid sample (" + result.countsLine +
                      "): no shares; the classified table is " +
                      inQuotes(pathText(result.classifiedTable));
        return;
    }
    const double n = static_cast<double>(classifiedCount);
    result.shares = ClassificationShares{static_cast<double>(classified.correct) / n,
                                         static_cast<double>(classified.falselyClassified) / n,
                                         static_cast<double>(classified.notClassified) / n};
}

GazeSamples readSamples(const Table& gazeTable, const GazeColumns& columns,
                        const AnalysisSettings& settings) {
    try {
        return gazeSamples(gazeTable, columns.x, columns.y, settings.format, settings.toImage,
                           settings.image);
    } catch (const GazeDataError& e) {
        throw AnalysisError(e.what());
    }
}

}  // namespace

std::string originFromZeroWarning(const Column& origin, std::size_t targetCount) {
    if (!origin.isNumeric() || targetCount < 2) return {};
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const double v : origin.numbers) {
        if (std::isnan(v)) continue;
        if (v != std::floor(v)) return {};
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const auto n = static_cast<double>(targetCount);
    if (low != 0.0 || high != n - 1.0) return {};
    return "the origin column " + inQuotes(origin.name) + " holds 0 ... " + shortestNumber(n - 1) +
           " while the " + std::to_string(targetCount) + " target points are numbered 1 ... " +
           std::to_string(targetCount) +
           ": if it counts from 0, add 1 to it (AOI k is the k-th target point)";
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

std::string sharesText(const ClassificationShares& shares, std::string_view separator) {
    std::string text = "correct " + shareLabel(shares.correct);
    text += separator;
    text += "false " + shareLabel(shares.falselyClassified);
    text += separator;
    text += "not classified " + shareLabel(shares.notClassified);
    return text;
}

AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const AnalysisSettings& settings,
                                 const std::filesystem::path& outputDir,
                                 const LandmarkProvider& landmarks, bool alwaysNewFolder) {
    const double radiusPx =
        degToPx(settings.radiusAnalyze, ViewingScale{settings.distance, settings.pxPerMm});

    const GazeColumns columns = requireColumns(gazeTable, settings);
    const GazeSamples samples = readSamples(gazeTable, columns, settings);
    const std::vector<Point> targets = targetCoordinates(targetPoints);

    const FaceEllipse ellipse = lookUpEllipse(landmarks);
    const bool onlyValid = settings.format.set;
    const Classification classified =
        classifySamples(samples, onlyValid, columns.origin, targets, radiusPx, ellipse);

    AnalysisResult result;
    result.samples = gazeTable.rows;
    result.counts = samples.counts;
    if (settings.format.set) result.countsLine = countsText(samples.counts, settings.format);
    noNumberWarning(result.warnings, gazeTable, columns.x, "x", samples.xNumbers);
    noNumberWarning(result.warnings, gazeTable, columns.y, "y", samples.yNumbers);
    result.warnings.insert(result.warnings.end(), samples.warnings.begin(),
                           samples.warnings.end());
    if (std::string w = originFromZeroWarning(columns.origin, targets.size()); !w.empty()) {
        result.warnings.push_back(std::move(w));
    }
    result.classifiedTable = writeClassifiedTable(outputDir, alwaysNewFolder, settings, columns,
                                                  samples, classified, targetPoints);
    setShares(result, classified, onlyValid);
    return result;
}

}  // namespace tivara
