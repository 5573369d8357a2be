/*
 * Turns a landmark CSV into face geometry. A file without a "frame" column is image output and
 * goes straight to landmarksFromTable. A video file is first narrowed to the rows of the first
 * row's face_id by firstFaceRows. Then either oneFrame takes one frame's row, or medianOfFrames
 * takes a per-column median over the rows that qualify. Both hand faceGeometry a callback that
 * yields one column's value, and the face-selection warnings end up ahead of the frame warnings.
 * landmarksOutsideImage then checks the resulting used landmarks against an image size.
 */
#include "geometry/landmark_csv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "geometry/face_landmarks.h"

namespace tivara {

namespace {

namespace fs = std::filesystem;

// Throws instead of returning null, so callers use the column as a reference without checking; the
// message names both the file and the column.
const Column& columnOf(const Table& table, std::string_view name, const std::string& file) {
    const Column* column = table.find(name);
    if (!column) {
        throw LandmarkError("The landmark file " + file + " lacks the column " + inQuotes(name) +
                            ".");
    }
    return *column;
}

// The number in `row` of a column, NaN for text or a missing value.
double numberAt(const Column& column, std::size_t row) {
    // Numeric columns are read as they are; text cells are parsed one by one, and any cell that
    // does not parse becomes NaN, which later tests with isnan or isfinite.
    if (column.isNumeric()) return column.numbers[row];
    return parseNumberField(column.texts[row]).value_or(std::nan(""));
}

// Takes a copy because nth_element reorders it; callers must pass at least one value. For {4, 1,
// 3, 2}: half is 2, so upper is 3 and the largest of the two smaller values is 2, giving 2.5. For
// {5, 1, 3}: half is 1, and 3 is returned directly.
double median(std::vector<double> values) {
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half),
                     values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + half);
    // Halving the difference, rather than the sum, keeps two values near the double's limit from
    // overflowing.
    return lower + (upper - lower) / 2;
}

std::string faceText(double faceId) {
    return "face_id " + shortestNumber(faceId);
}

// The rows of one face in a video's landmark file, in file order.
struct FaceRows {
    // Indices into the table's rows, in file order.
    std::vector<std::size_t> rows;
    // Stays 0 when there is no face_id column, and is NaN when the first row's id is not a number.
    double faceId = 0;
    std::vector<std::string> warnings;
};

// Needs at least one row, since it reads row 0 (readLandmarkCsv checks this first). Without a
// face_id column every row counts as one face. For ids 0, 1, 0, 2 the rows kept are 0 and 2, and
// one warning lists "1, 2" from the sorted set.
FaceRows firstFaceRows(const Table& table, const std::string& file) {
    FaceRows face;
    const Column* ids = table.find("face_id");
    if (!ids) {
        for (std::size_t r = 0; r < table.rows; ++r) face.rows.push_back(r);
        return face;
    }
    face.faceId = numberAt(*ids, 0);
    std::set<double> others;
    for (std::size_t r = 0; r < table.rows; ++r) {
        const double id = numberAt(*ids, r);
        // NaN never equals NaN, so a first row without an id is matched by the other rows without
        // one. Rows without an id are dropped silently when the first row has an id.
        if (id == face.faceId || (std::isnan(id) && std::isnan(face.faceId))) {
            face.rows.push_back(r);
        } else if (!std::isnan(id)) {
            others.insert(id);
        }
    }
    if (!others.empty()) {
        std::string list;
        for (const double id : others) list += (list.empty() ? "" : ", ") + shortestNumber(id);
        face.warnings.push_back(file + " holds other faces (face_id " + list + "); " +
                                faceText(face.faceId) + ", the first row's, is used");
    }
    return face;
}

Landmarks oneFrame(const Table& table, const FaceRows& face, long long frame,
                   const LandmarkFrames& frames, const std::string& file) {
    const Column& frameColumn = columnOf(table, "frame", file);
    // When a frame appears twice for this face, the first such row in file order is used.
    const auto at = std::find_if(face.rows.begin(), face.rows.end(), [&](std::size_t r) {
        return numberAt(frameColumn, r) == static_cast<double>(frame);
    });
    if (at == face.rows.end()) {
        throw LandmarkError("The landmark file " + file + " has no frame " + std::to_string(frame) +
                            " of " + faceText(face.faceId) + ".");
    }
    const std::size_t row = *at;
    Landmarks found = faceGeometry(
        [&](std::string_view name) {
            // Any cell that is missing or is not a number stops the whole read with the frame
            // named, not just that one landmark.
            const double v = numberAt(columnOf(table, name, file), row);
            if (!std::isfinite(v)) {
                throw LandmarkError("The landmark file " + file + " has no number in column " +
                                    inQuotes(name) + " at frame " + std::to_string(frame) + ".");
            }
            return v;
        },
        file);
    if (const Column* c = table.find("confidence")) {
        const double confidence = numberAt(*c, row);
        // A confidence that is not a number compares false here, so it raises no warning.
        if (confidence < frames.minConfidence) {
            found.warnings.push_back("frame " + std::to_string(frame) + " of " + file +
                                     " has confidence " + shortestNumber(confidence) + ", below " +
                                     shortestNumber(frames.minConfidence));
        }
    }
    return found;
}

Landmarks medianOfFrames(const Table& table, const FaceRows& face, const LandmarkFrames& frames,
                         const std::string& file) {
    // Unlike oneFrame, this path needs a confidence column. All geometry columns are looked up
    // before any row is read, so a missing column throws first.
    const Column& confidence = columnOf(table, "confidence", file);
    const Column* success = table.find("success");
    const std::vector<std::string>& names = faceGeometryColumns();
    std::vector<const Column*> columns;
    for (const std::string& name : names) columns.push_back(&columnOf(table, name, file));

    std::vector<std::size_t> used;
    double best = -std::numeric_limits<double>::infinity();
    for (const std::size_t r : face.rows) {
        // A success value that is not a number is not 0, so that row stays in.
        if (success && numberAt(*success, r) == 0) continue;
        const double c = numberAt(confidence, r);
        // Tracks the highest confidence of the rows that pass the success test, even those below
        // the threshold, only for the error message.
        if (c > best) best = c;
        // Written as a negation so that a NaN confidence is rejected too.
        if (!(c >= frames.minConfidence)) continue;
        // A row missing any landmark is dropped as a whole, so every column's median is taken over
        // the same frames.
        const bool numbers = std::all_of(columns.begin(), columns.end(), [&](const Column* col) {
            return std::isfinite(numberAt(*col, r));
        });
        if (numbers) used.push_back(r);
    }
    if (used.empty()) {
        // best is still minus infinity when no successful row had a numeric confidence, which
        // prints as "none".
        std::string highest = std::isfinite(best) ? shortestNumber(best) : "none";
        throw LandmarkError("The landmark file " + file + " has no frame of " +
                            faceText(face.faceId) + " with confidence at least " +
                            shortestNumber(frames.minConfidence) +
                            (success ? ", success and" : " and") +
                            " a number for every landmark (the highest confidence" +
                            (success ? " of a successful frame" : "") + " is " + highest +
                            "); choose one frame or a lower least confidence.");
    }

    // std::less<> lets the callback look names up by string_view; the map holds an entry for each
    // name faceGeometryColumns lists.
    std::map<std::string, double, std::less<>> medians;
    std::vector<double> values(used.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t k = 0; k < used.size(); ++k) values[k] = numberAt(*columns[i], used[k]);
        medians[names[i]] = median(values);
    }
    Landmarks found =
        faceGeometry([&](std::string_view name) { return medians.find(name)->second; }, file);
    // For example, "median of 40 of 52 frames of face_id 0": frames used out of all rows of that
    // face.
    found.warnings.push_back(
        "the landmarks of " + file + " are the median of " + std::to_string(used.size()) + " of " +
        std::to_string(face.rows.size()) + " frames of " + faceText(face.faceId) +
        " (confidence at least " + shortestNumber(frames.minConfidence) + ")");
    return found;
}

}  // namespace

// Only the file's characters are lowered, since the ending is already lowercase: "a.CSV" matches,
// "csv" is too short.
bool isLandmarkCsv(std::string_view openFace) {
    constexpr std::string_view ending = ".csv";
    if (openFace.size() < ending.size()) return false;
    const std::string_view tail = openFace.substr(openFace.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

Landmarks readLandmarkCsv(const fs::path& file, const LandmarkFrames& frames) {
    const std::string name = pathText(file);
    Table table;
    try {
        // TableError is rewrapped so that every failure reaches callers as a LandmarkError naming
        // the file.
        table = readTable(file, ',');
    } catch (const TableError& e) {
        throw LandmarkError("The landmark file " + name + " cannot be read: " + e.what());
    }
    if (!table.find("frame")) {
        if (frames.frame) {
            throw LandmarkError("The landmark file " + name +
                                " has no column \"frame\": it holds faces of one image, not the "
                                "frames of a video, so no frame can be chosen.");
        }
        return landmarksFromTable(table, name);
    }
    // Checked before firstFaceRows, which reads the first row.
    if (table.rows == 0) throw LandmarkError("The landmark file " + name + " holds no face.");
    const FaceRows face = firstFaceRows(table, name);
    Landmarks found = frames.frame ? oneFrame(table, face, *frames.frame, frames, name)
                                   : medianOfFrames(table, face, frames, name);
    // Face-selection warnings go in front, so they come before the confidence or median warning.
    found.warnings.insert(found.warnings.begin(), face.warnings.begin(), face.warnings.end());
    return found;
}

std::string landmarksOutsideImage(const Landmarks& landmarks, long long width, long long height,
                                  std::string_view source, std::string_view image) {
    std::string outside;
    int count = 0;
    const auto within = [](double v, long long size) {
        // Pixel centres lie at whole numbers, so for a width of 640, x = 639.5 is inside and 639.6
        // is outside.
        return v >= -0.5 && v <= static_cast<double>(size) - 0.5;
    };
    for (const NumberedLandmark& l : landmarks.used) {
        const Point p = l.position;
        // A height of 0 leaves y unchecked; the width is always checked.
        if (within(p.x, width) && (height == 0 || within(p.y, height))) continue;
        ++count;
        outside += (outside.empty() ? "" : ", ") + std::to_string(l.number) + " (" +
                   shortestNumber(p.x) + ", " + shortestNumber(p.y) + ")";
    }
    if (count == 0) return {};
    const std::string size =
        std::to_string(width) + " × " + (height == 0 ? std::string("?") : std::to_string(height));
    return std::string(count == 1 ? "landmark " : "landmarks ") + outside + " of " +
           std::string(source) + (count == 1 ? " lies" : " lie") + " outside the image " +
           std::string(image) + " (" + size + " pixels): were they found on another image?";
}

}  // namespace tivara
