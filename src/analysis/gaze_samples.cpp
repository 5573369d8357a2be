#include "analysis/gaze_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "common/number.h"
#include "common/numfmt.h"
#include "common/text.h"

namespace tivara {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t end = text.find(';');
        const std::string_view piece = trim(text.substr(0, end), kNumberBlanks);
        if (!piece.empty()) out.push_back(piece);
        if (end == std::string_view::npos) return out;
        text.remove_prefix(end + 1);
    }
}

std::optional<double> settingNumber(std::string_view text) {
    const Number n = readNumber(text);
    if (!n.isNumber()) return std::nullopt;
    return n.value;
}

// "1,5" read with ".", or "1.5" read with ",": the decimal setting is wrong.
std::string decimalHint(std::string_view field, char decimal) {
    const char other = decimal == '.' ? ',' : '.';
    if (!readNumber(field, other).isNumber()) return {};
    return other == ',' ? "; it has a decimal comma: set decimal to ,"
                        : "; it has a decimal point: set decimal to . (or leave it empty)";
}

// A column's value in a row as a number, or nothing when missing or text.
struct FieldValue {
    std::optional<double> number;
    std::string_view text;  // text columns only
    bool missing = false;
};

FieldValue fieldOf(const Column& column, std::size_t row, char decimal) {
    FieldValue v;
    if (column.isNumeric()) {
        const double n = column.numbers[row];
        v.missing = std::isnan(n);
        if (!v.missing) v.number = n;
        return v;
    }
    v.missing = column.isMissing(row);
    if (!v.missing) {
        v.text = trim(column.texts[row], kNumberBlanks);
        v.number = parseNumberField(v.text, decimal);
    }
    return v;
}

bool compareNumbers(double a, ValidityTest::Compare compare, double b) {
    using enum ValidityTest::Compare;
    switch (compare) {
        case Equal:
            return a == b;
        case NotEqual:
            return a != b;
        case Less:
            return a < b;
        case LessOrEqual:
            return a <= b;
        case Greater:
            return a > b;
        case GreaterOrEqual:
            return a >= b;
    }
    return false;
}

bool passes(const ValidityTest& test, const FieldValue& v) {
    if (v.missing) return false;
    if (test.number) return v.number && compareNumbers(*v.number, test.compare, *test.number);
    // A text test on a numeric column never matches its numbers.
    const bool same = !v.text.empty() && asciiLower(v.text) == asciiLower(test.text);
    return test.compare == ValidityTest::Compare::Equal ? same : !same;
}

bool isMissingValue(const FieldValue& v, const std::vector<MissingValue>& missing) {
    for (const MissingValue& m : missing) {
        if (m.number ? v.number && *v.number == *m.number : v.text == m.text) return true;
    }
    return false;
}

// One coordinate of a row: NaN when missing; text that is neither a number
// nor a missing value ends the reading.
double coordinateOf(const Table& table, const Column& column, std::size_t row,
                    std::string_view axis, const GazeFormat& format) {
    const FieldValue v = fieldOf(column, row, format.decimal);
    if (v.missing || isMissingValue(v, format.missingValues)) return kMissing;
    if (!v.number) {
        throw GazeDataError("the " + std::string(axis) + " column " + inQuotes(column.name) +
                            " holds " + inQuotes(column.texts[row]) + " in " + table.whereIs(row) +
                            ", which is not a number" + decimalHint(v.text, format.decimal));
    }
    return *v.number;
}

std::vector<const Column*> validityColumns(const Table& table, const ValidityTest& test) {
    std::vector<const Column*> columns;
    for (const std::string& name : test.columns) {
        const Column* c = table.find(name);
        if (c == nullptr) {
            throw GazeDataError("the gaze data has no column " + inQuotes(name) +
                                " (validColumn)");
        }
        columns.push_back(c);
    }
    return columns;
}

bool inUnitSquare(double x, double y) {
    return x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0;
}

}  // namespace

GazeCoordinates parseCoordinates(std::string_view text) {
    const std::string name = asciiLower(trim(text, kNumberBlanks));
    if (name.empty() || name == "image") return GazeCoordinates::Image;
    if (name == "screen") return GazeCoordinates::Screen;
    if (name == "normalized") return GazeCoordinates::Normalized;
    if (name == "normalized-yup") return GazeCoordinates::NormalizedYUp;
    throw GazeDataError("coordinates " + inQuotes(text) +
                        " is none of image, screen, normalized, normalized-yup");
}

ValidityTest parseValidityTest(std::string_view columns, std::string_view value) {
    ValidityTest test;
    for (const std::string_view name : pieces(columns)) test.columns.emplace_back(name);
    value = trim(value, kNumberBlanks);
    if (test.columns.empty()) {
        if (!value.empty()) {
            throw GazeDataError("validValue " + inQuotes(value) +
                                " is set but validColumn is empty: name the column that marks "
                                "valid samples");
        }
        return test;
    }
    if (value.empty()) {
        throw GazeDataError("validColumn " + inQuotes(trim(columns, kNumberBlanks)) +
                            " needs validValue, the value or threshold of a valid sample "
                            "(for example 1, Valid or >=0.6)");
    }
    using enum ValidityTest::Compare;
    static constexpr struct {
        std::string_view sign;
        ValidityTest::Compare compare;
    } kSigns[] = {{">=", GreaterOrEqual}, {"<=", LessOrEqual}, {"!=", NotEqual},
                  {"==", Equal},          {"=", Equal},        {">", Greater},
                  {"<", Less}};
    std::string_view rest = value;
    for (const auto& s : kSigns) {
        if (value.starts_with(s.sign)) {
            test.compare = s.compare;
            rest = trim(value.substr(s.sign.size()), kNumberBlanks);
            break;
        }
    }
    if (rest.empty()) {
        throw GazeDataError("validValue " + inQuotes(value) + " compares with nothing");
    }
    test.text = std::string(rest);
    test.number = settingNumber(rest);
    if (!test.number && test.compare != Equal && test.compare != NotEqual) {
        throw GazeDataError("validValue " + inQuotes(value) +
                            " orders a text: only = and != compare texts");
    }
    return test;
}

std::vector<MissingValue> parseMissingValues(std::string_view text) {
    std::vector<MissingValue> values;
    for (const std::string_view piece : pieces(text)) {
        values.push_back({std::string(piece), settingNumber(piece)});
    }
    return values;
}

GazeSamples gazeSamples(const Table& table, const Column& x, const Column& y,
                        const GazeFormat& format, const CoordinateMap& toImage,
                        std::optional<ImageExtent> image) {
    const bool mapped = format.coordinates != GazeCoordinates::Image;
    if (mapped && !toImage) throw std::logic_error("positions off the image need a map");
    const std::vector<const Column*> validity = validityColumns(table, format.valid);

    GazeSamples s;
    const std::size_t rows = table.rows;
    s.x.resize(rows);
    s.y.resize(rows);
    s.state.resize(rows);
    SampleCounts& n = s.counts;
    n.samples = rows;
    bool allInUnitSquare = true;
    std::size_t outside = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        double px = coordinateOf(table, x, row, "x", format);
        double py = coordinateOf(table, y, row, "y", format);
        s.xNumbers += std::isnan(px) ? 0 : 1;
        s.yNumbers += std::isnan(py) ? 0 : 1;
        const bool present = !std::isnan(px) && !std::isnan(py);
        bool valid = validity.empty();
        for (const Column* c : validity) {
            if (passes(format.valid, fieldOf(*c, row, format.decimal))) {
                valid = true;
                break;
            }
        }
        SampleState state = SampleState::Valid;
        if (!valid) {
            state = SampleState::Invalid;
            ++n.invalid;
        } else if (!present) {
            state = SampleState::Missing;
            ++n.missing;
        } else {
            ++n.valid;
            allInUnitSquare = allInUnitSquare && inUnitSquare(px, py);
        }
        if (!present) {
            px = py = kMissing;
        } else if (mapped) {
            const Point p = toImage({px, py});
            px = p.x;
            py = p.y;
        }
        if (state == SampleState::Valid && image &&
            (px < -0.5 || py < -0.5 || px > image->width - 0.5 || py > image->height - 0.5)) {
            ++outside;
        }
        s.x[row] = px;
        s.y[row] = py;
        s.state[row] = state;
    }
    if (image) n.outside = outside;

    const bool normalized = format.coordinates == GazeCoordinates::Normalized ||
                            format.coordinates == GazeCoordinates::NormalizedYUp;
    if (n.valid > 0 && allInUnitSquare && !normalized) {
        s.warnings.push_back(
            "every position of " + (table.source.empty() ? std::string("the gaze data")
                                                         : table.source) +
            " lies between 0 and 1: these look normalized: set coordinates = normalized");
    }
    if (image && n.valid > 0 && outside * 2 > n.valid) {
        s.warnings.push_back("most samples lie outside the image: " + std::to_string(outside) +
                             " of " + std::to_string(n.valid) + " valid samples lie outside its " +
                             shortestNumber(image->width) + " × " +
                             shortestNumber(image->height) +
                             " pixels; check coordinates and the display settings");
    }
    return s;
}

std::string countsText(const SampleCounts& counts, const GazeFormat& format) {
    std::string by;
    for (const std::string& c : format.valid.columns) by += (by.empty() ? "" : ";") + c;
    std::string text = std::to_string(counts.samples) + " samples: " +
                       std::to_string(counts.valid) + " valid, " + std::to_string(counts.invalid) +
                       " invalid (" + (by.empty() ? std::string("no validColumn") : "by " + by) +
                       "), " + std::to_string(counts.missing) + " missing, ";
    text += counts.outside ? std::to_string(*counts.outside) + " outside the image"
                           : std::string("outside the image not checked (no image)");
    return text;
}

}  // namespace tivara
