/*
 * Turns the first face of a landmark table, with its x_k and y_k columns, into four target points,
 * a face ellipse and a forehead point. landmarksFromTable gives faceGeometry a lookup that reads
 * the first row of each column, then adds warnings about extra faces and low confidence.
 * faceGeometry takes the eyes as midpoints of their corner landmarks, builds the ellipse from the
 * chin and landmark 33, and mirrors the chin through the centre to find the forehead; results that
 * are not finite are refused. chosenLandmarks and chosenLandmarkNames filter the five targets by
 * LandmarkChoice, keeping their order.
 */
#include "geometry/face_landmarks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/numfmt.h"
#include "common/point.h"
#include "common/text.h"

namespace tivara {

namespace {

double firstValue(const Table& table, std::string_view column, const std::string& file) {
    const Column* col = table.find(column);
    if (!col) {
        throw LandmarkError("The landmark file " + file + " lacks the column " + inQuotes(column) +
                            ".");
    }
    // A column with text in any row keeps every entry as text.
    const double value = col->isNumeric()
                             ? col->numbers.at(0)
                             : parseNumberField(col->texts.at(0)).value_or(std::nan(""));
    if (!std::isfinite(value)) {
        throw LandmarkError("The landmark file " + file +
                            " has no number for the first face in column " + inQuotes(column) +
                            ".");
    }
    return value;
}

// Below this the landmark program was unsure of the face it found.
constexpr double kLowConfidence = 0.5;

// Nearest whole number, exact halves to the even one (the default rounding mode).
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Several faces, and a first face the program was not sure of.
std::vector<std::string> faceWarnings(const Table& table, const std::string& file) {
    std::vector<std::string> warnings;
    std::optional<double> confidence;
    // The confidence counts only when its column is numeric and its first row is not NaN.
    // Otherwise neither warning mentions it.
    if (const Column* column = table.find("confidence"); column && column->isNumeric()) {
        if (!std::isnan(column->numbers[0])) confidence = column->numbers[0];
    }
    if (table.rows > 1) {
        warnings.push_back(std::to_string(table.rows) + " faces in " + file + "; the first" +
                           (confidence ? " (confidence " + shortestNumber(*confidence) + ")" : "") +
                           " is used");
    }
    if (confidence && *confidence < kLowConfidence) {
        warnings.push_back("the face in " + file + " has confidence " +
                           shortestNumber(*confidence));
    }
    return warnings;
}

// The landmarks with both coordinates that the geometry reads, by number;
// without `value`, at (0, 0).
std::vector<NumberedLandmark> usedLandmarks(const std::function<double(std::string_view)>& value) {
    std::vector<NumberedLandmark> used;
    // These are the landmarks whose x and y faceGeometry reads. Landmark 33 is left out because
    // only its y is used. With an empty function, every point is (0, 0) and only the numbers
    // matter.
    for (const int k : {0, 8, 16, 30, 36, 39, 42, 45, 51}) {
        const std::string n = std::to_string(k);
        used.push_back({k, value ? Point{value("x_" + n), value("y_" + n)} : Point{}});
    }
    return used;
}

}  // namespace

const std::vector<std::string>& faceGeometryColumns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names;
        for (const NumberedLandmark& l : usedLandmarks({})) {
            names.push_back("x_" + std::to_string(l.number));
            names.push_back("y_" + std::to_string(l.number));
        }
        // Nine landmarks with x and y plus y_33 make 19 column names.
        names.push_back("y_33");
        return names;
    }();
    return columns;
}

Landmarks faceGeometry(const std::function<double(std::string_view)>& v, const std::string& file) {
    Landmarks result;
    const Point leftEye{(v("x_36") + v("x_39")) / 2, (v("y_36") + v("y_39")) / 2};
    const Point rightEye{(v("x_42") + v("x_45")) / 2, (v("y_42") + v("y_45")) / 2};
    result.points = {leftEye, rightEye, Point{v("x_30"), v("y_30")}, Point{v("x_51"), v("y_51")}};

    const Point chin{v("x_8"), v("y_8")};
    // For example, with chin.y = 400 and y_33 = 300, faceThird is 100 and the centre's y is 400 -
    // 150 = 250.
    const double faceThird = chin.y - v("y_33");
    // Whole numbers; + 0.0 turns a truncated -0.x into 0 rather than -0.
    const Point center{std::trunc((leftEye.x + rightEye.x) / 2) + 0.0,
                       std::trunc(chin.y - faceThird * 3 / 2) + 0.0};
    result.ellipse.center = center;
    result.ellipse.radX =
        std::min(distance(center, {v("x_0"), v("y_0")}), distance(center, {v("x_16"), v("y_16")}));
    result.ellipse.radY = distance(center, chin);

    // Continuing the example, with centre (200, 250) and chin (200, 400), the top is (200, 100).
    // The forehead lies a third of the way from the top toward the chin, at y = 100·2/3 + 400/3 =
    // 200.
    const Point mirrored = mirrorPointByPoint(chin, center);
    const Point faceTop{roundHalfEven(mirrored.x), roundHalfEven(mirrored.y)};
    result.forehead = {roundHalfEven((faceTop.x + chin.x) / 2),
                       roundHalfEven(faceTop.y * 2 / 3 + chin.y / 3)};

    // Landmarks near the largest doubles overflow on the way (1e308 + 1e308).
    const bool allFinite = std::all_of(result.points.begin(), result.points.end(), finite) &&
                           finite(center) && std::isfinite(result.ellipse.radX) &&
                           std::isfinite(result.ellipse.radY) && finite(result.forehead);
    if (!allFinite) {
        throw LandmarkError("The landmark file " + file +
                            " gives target points or a face ellipse that are not finite numbers; "
                            "its landmarks are out of range.");
    }
    result.used = usedLandmarks(v);
    return result;
}

Landmarks landmarksFromTable(const Table& table, const std::string& file) {
    if (table.rows == 0) throw LandmarkError("The landmark file " + file + " holds no face.");
    Landmarks result =
        faceGeometry([&](std::string_view column) { return firstValue(table, column, file); }, file);
    result.warnings = faceWarnings(table, file);
    return result;
}

Point mirrorPointByPoint(Point point, Point fixedPoint) {
    const double dx = fixedPoint.x - point.x;
    const double dy = fixedPoint.y - point.y;
    // A vertical or a horizontal offset is handled first, so the slope never divides by a zero dx
    // and the division by `a` never meets a zero slope.
    if (dx == 0) return {point.x, point.y + 2 * dy};
    if (dy == 0) return {point.x + 2 * dx, point.y};
    // Through the line, not as 2f - p: the last bits of x decide later roundings.
    const double a = dy / dx;
    const double b = point.y - a * point.x;
    // The mirrored y is 2·fixed.y - point.y, and x is then recovered from the line through both
    // points.
    const double y = point.y + 2 * dy;
    return {(y - b) / a, y};
}

std::array<Point, 5> faceTargets(const Landmarks& landmarks) {
    const auto& p = landmarks.points;
    // The order is left eye, right eye, nose, mouth (as faceGeometry fills `points`), then the
    // forehead. chosenFlags uses the same order.
    return {p[0], p[1], p[2], p[3], landmarks.forehead};
}

namespace {

std::array<bool, 5> chosenFlags(const LandmarkChoice& choice) {
    return {choice.leftEye, choice.rightEye, choice.nose, choice.mouth, choice.forehead};
}

// The items of `all` whose place is chosen.
template <class T, class U>
std::vector<T> chosenOf(const std::array<U, 5>& all, const LandmarkChoice& choice) {
    const std::array<bool, 5> chosen = chosenFlags(choice);
    std::vector<T> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The chosen items keep the order of `all`, so names and points chosen with the same
        // LandmarkChoice line up.
        if (chosen[i]) out.emplace_back(all[i]);
    }
    return out;
}

}  // namespace

std::vector<std::string> chosenLandmarkNames(const LandmarkChoice& choice) {
    return chosenOf<std::string>(kFaceTargetNames, choice);
}

std::vector<Point> chosenLandmarks(const std::array<Point, 5>& targets,
                                   const LandmarkChoice& choice) {
    return chosenOf<Point>(targets, choice);
}

}  // namespace tivara
