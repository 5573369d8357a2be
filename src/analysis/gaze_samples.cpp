/*
 * Turns the x and y fields of gaze data into sample positions and sorts each sample into valid,
 * invalid or missing, either for a whole Table (gazeSamples) or row by row (SampleStream). Both
 * paths read fields the same way (FieldValue, coordinateOf, passes) and feed every sample through
 * one SampleTally, so a table and a stream of the same rows give the same counts and warnings. A
 * tally needs add for each sample, then one finish, which copies the counts and adds the warnings.
 * The parse functions turn setting texts into a GazeCoordinates, a ValidityTest and missing
 * values, and countsText words the counts as one line.
 */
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

// A missing coordinate is NaN; add and the outside test rely on isnan.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Splits at ';', trims each piece of kNumberBlanks and drops empty ones, so "a; ;b;" gives {"a",
// "b"}; the loop ends after the piece that has no ';' behind it.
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

// Read with readNumber's default decimal; text that is no number gives nothing, and the caller
// keeps the text itself.
std::optional<double> settingNumber(std::string_view text) {
    const Number n = readNumber(text);
    if (!n.isNumber()) return std::nullopt;
    return n.value;
}

// "1,5" read with ".", or "1.5" read with ",": the decimal setting is wrong.
std::string decimalHint(std::string_view field, char decimal) {
    // Rereads the field with the other decimal sign; the hint appears only when that reading
    // succeeds, else the message ends without one.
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

// Numeric columns hold NaN for a missing value; text columns keep the trimmed text and a number
// only when it parses with `decimal`.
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
    // Reached only for a value outside the enumeration.
    return false;
}

// A numeric test needs a parsed number in the field; a text test compares case-insensitively, and
// empty text never counts as the same.
bool passes(const ValidityTest& test, const FieldValue& v) {
    if (v.missing) return false;
    if (test.number) return v.number && compareNumbers(*v.number, test.compare, *test.number);
    // A text test on a numeric column never matches its numbers.
    const bool same = !v.text.empty() && asciiLower(v.text) == asciiLower(test.text);
    return test.compare == ValidityTest::Compare::Equal ? same : !same;
}

// A number matches the parsed value, so "-1" and "-1.0" both hit a missing value of -1; a text
// matches the trimmed text exactly, case included.
bool isMissingValue(const FieldValue& v, const std::vector<MissingValue>& missing) {
    for (const MissingValue& m : missing) {
        if (m.number ? v.number && *v.number == *m.number : v.text == m.text) return true;
    }
    return false;
}

// A field of a streamed row, read as fieldOf reads a column's.
FieldValue textFieldOf(const FieldRead& field) {
    FieldValue v;
    v.missing = field.missing;
    if (!v.missing) {
        v.text = trimNumberBlanks(field.text);
        if (field.number.isNumber()) v.number = field.number.value;
    }
    return v;
}

FieldValue textFieldOf(std::string_view field, char decimal) {
    return textFieldOf(readField(field, decimal));
}

// One coordinate: NaN when missing; text that is neither a number nor a
// missing value ends the reading (`where` says the file and line).
double coordinateOf(const FieldValue& v, std::string_view columnName, std::string_view rawText,
                    std::string_view axis, const GazeFormat& format,
                    const std::function<std::string()>& where) {
    // The missing checks come first, so a missing-value code such as NA never throws; `where` is
    // called only to build the message.
    if (v.missing || isMissingValue(v, format.missingValues)) return kMissing;
    if (!v.number) {
        throw GazeDataError("the " + std::string(axis) + " column " + inQuotes(columnName) +
                            " holds " + inQuotes(rawText) + " in " + where() +
                            ", which is not a number" + decimalHint(v.text, format.decimal));
    }
    return *v.number;
}

// Every column named by validColumn must exist, else the reading fails before any row.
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

// Both bounds inclusive.
bool inUnitSquare(double x, double y) {
    return x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0;
}

}  // namespace

// Missing text is not parsed, so `number` keeps its default.
FieldRead readField(std::string_view text, char decimal) {
    FieldRead f;
    f.text = text;
    f.missing = isMissingText(text);
    if (!f.missing) f.number = readNumber(text, decimal);
    return f;
}

// Case-insensitive after trimming; empty means image; the error quotes the text as given.
GazeCoordinates parseCoordinates(std::string_view text) {
    const std::string name = asciiLower(trim(text, kNumberBlanks));
    if (name.empty() || name == "image") return GazeCoordinates::Image;
    if (name == "screen") return GazeCoordinates::Screen;
    if (name == "normalized") return GazeCoordinates::Normalized;
    if (name == "normalized-yup") return GazeCoordinates::NormalizedYUp;
    throw GazeDataError("coordinates " + inQuotes(text) +
                        " is none of image, screen, normalized, normalized-yup");
}

// Without columns the test stays empty and every sample counts as valid; columns without a value,
// or a value without columns, are errors.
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
    // Two-character signs come before their one-character prefixes, so ">=0.6" matches ">=" and
    // not ">". With no sign, `compare` stays as ValidityTest sets it and `rest` is the whole
    // value.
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
    // The text is kept as well, so "Valid" compares as text; only = and != may compare a value
    // that is no number, so ">Valid" throws.
    test.number = settingNumber(rest);
    if (!test.number && test.compare != Equal && test.compare != NotEqual) {
        throw GazeDataError("validValue " + inQuotes(value) +
                            " orders a text: only = and != compare texts");
    }
    return test;
}

// Each piece keeps its text and, when it reads as one, its number, for isMissingValue.
std::vector<MissingValue> parseMissingValues(std::string_view text) {
    std::vector<MissingValue> values;
    for (const std::string_view piece : pieces(text)) {
        values.push_back({std::string(piece), settingNumber(piece)});
    }
    return values;
}

// `outside` starts engaged at 0 so add can count into it; finish drops it when no image extent was
// seen.
SampleTally::SampleTally(const GazeFormat& format) : format_(format) {
    n_.outside = 0;
}

// px and py are changed in place: to NaN when either is missing, else mapped to image pixels
// unless already in image coordinates. Invalid wins over missing, so an invalid row without a
// position counts as invalid. The unit-square check uses the positions before mapping.
SampleState SampleTally::add(double& px, double& py, bool valid, const CoordinateMap& toImage,
                             const std::optional<ImageExtent>& image) {
    xNumbers_ += std::isnan(px) ? 0 : 1;
    yNumbers_ += std::isnan(py) ? 0 : 1;
    ++n_.samples;
    const bool present = !std::isnan(px) && !std::isnan(py);
    SampleState state = SampleState::Valid;
    if (!valid) {
        state = SampleState::Invalid;
        ++n_.invalid;
    } else if (!present) {
        state = SampleState::Missing;
        ++n_.missing;
    } else {
        ++n_.valid;
        allInUnitSquare_ = allInUnitSquare_ && inUnitSquare(px, py);
    }
    if (!present) {
        px = py = kMissing;
    } else if (format_.coordinates != GazeCoordinates::Image) {
        const Point p = toImage({px, py});
        px = p.x;
        py = p.y;
    }
    if (image) {
        // The first extent given is kept for the warning's size.
        if (!image_) image_ = image;
        // Pixel centres: with a width of 1920, x from -0.5 to 1919.5 lies inside; only valid
        // samples are counted.
        if (state == SampleState::Valid &&
            (px < -0.5 || py < -0.5 || px > image->width - 0.5 || py > image->height - 0.5)) {
            ++*n_.outside;
        }
    }
    return state;
}

void SampleTally::finish(GazeSamples& s, std::string_view source) const {
    s.counts = n_;
    if (!image_) s.counts.outside.reset();
    s.xNumbers = xNumbers_;
    s.yNumbers = yNumbers_;
    const SampleCounts& n = s.counts;
    const bool normalized = format_.coordinates == GazeCoordinates::Normalized ||
                            format_.coordinates == GazeCoordinates::NormalizedYUp;
    // Only when valid samples exist and every one lay in [0, 1] while the format does not already
    // say normalized.
    if (n.valid > 0 && allInUnitSquare_ && !normalized) {
        s.warnings.push_back(
            "every position of " + (source.empty() ? std::string("the gaze data")
                                                   : std::string(source)) +
            " lies between 0 and 1: these look normalized: set coordinates = normalized");
    }
    // More than half: 6 of 10 valid samples outside warns, 5 of 10 does not.
    if (image_ && n.valid > 0 && *n.outside * 2 > n.valid) {
        s.warnings.push_back("most samples lie outside the image: " +
                             std::to_string(*n.outside) + " of " + std::to_string(n.valid) +
                             " valid samples lie outside its " + shortestNumber(image_->width) +
                             " × " + shortestNumber(image_->height) +
                             " pixels; check coordinates and the display settings");
    }
}

// Throws logic_error when positions need mapping but no map is given, and GazeDataError for an
// absent validity column, before any row is read. A row is valid when any one validity column
// passes.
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
    SampleTally tally(format);
    for (std::size_t row = 0; row < rows; ++row) {
        // Built lazily; whereIs runs only if a coordinate throws.
        const auto where = [&] { return table.whereIs(row); };
        const auto text = [](const Column& c, std::size_t r) {
            return c.isNumeric() ? std::string_view() : std::string_view(c.texts[r]);
        };
        double px = coordinateOf(fieldOf(x, row, format.decimal), x.name, text(x, row), "x",
                                 format, where);
        double py = coordinateOf(fieldOf(y, row, format.decimal), y.name, text(y, row), "y",
                                 format, where);
        bool valid = validity.empty();
        for (const Column* c : validity) {
            if (passes(format.valid, fieldOf(*c, row, format.decimal))) {
                valid = true;
                break;
            }
        }
        s.state[row] = tally.add(px, py, valid, toImage, image);
        s.x[row] = px;
        s.y[row] = py;
    }
    tally.finish(s, table.source);
    // With no rows the tally never saw the extent and finish dropped `outside`; this puts back 0
    // when an image was given.
    if (image && !s.counts.outside) s.counts.outside = 0;  // a table without rows
    return s;
}

// Header names and the wanted names are both trimmed before they are compared, and the first match
// wins. Absent x or y columns are the caller's fault (logic_error); absent validity columns are
// the data's (GazeDataError).
SampleStream::SampleStream(std::span<const std::string_view> header, std::string_view xColumn,
                           std::string_view yColumn, const GazeFormat& format, std::string source)
    : format_(format), tally_(format), source_(std::move(source)) {
    const auto indexOf = [&](std::string_view name) -> std::optional<std::size_t> {
        const std::string_view wanted = trim(name);
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (trim(header[i]) == wanted) return i;
        }
        return std::nullopt;
    };
    const auto x = indexOf(xColumn);
    const auto y = indexOf(yColumn);
    if (!x || !y) throw std::logic_error("SampleStream needs the x and y columns");
    x_ = *x;
    y_ = *y;
    xName_ = header[x_];
    yName_ = header[y_];
    for (const std::string& name : format.valid.columns) {
        const auto c = indexOf(name);
        if (!c) {
            throw GazeDataError("the gaze data has no column " + inQuotes(name) +
                                " (validColumn)");
        }
        validity_.push_back(*c);
    }
}

// Uses the column indexes found by the constructor; returns the mapped point and state together
// with the raw reads, so the caller can also write the fields as read.
StreamedSample SampleStream::read(const TableRow& row, const CoordinateMap& toImage,
                                  const std::optional<ImageExtent>& image) {
    if (format_.coordinates != GazeCoordinates::Image && !toImage)
        throw std::logic_error("positions off the image need a map");
    // Messages name the source and the row's line, not the row index.
    const auto where = [&] { return source_ + ", line " + std::to_string(row.line); };
    const std::string_view xText = row.fields[x_];
    const std::string_view yText = row.fields[y_];
    const FieldRead xRead = readField(xText, format_.decimal);
    const FieldRead yRead = readField(yText, format_.decimal);
    double px = coordinateOf(textFieldOf(xRead), xName_, xText, "x", format_, where);
    double py = coordinateOf(textFieldOf(yRead), yName_, yText, "y", format_, where);
    bool valid = validity_.empty();
    for (const std::size_t c : validity_) {
        if (passes(format_.valid, textFieldOf(row.fields[c], format_.decimal))) {
            valid = true;
            break;
        }
    }
    const SampleState state = tally_.add(px, py, valid, toImage, image);
    return {{px, py}, state, xRead, yRead};
}

// Only counts, number counts and warnings; the x, y and state vectors stay empty, since each
// sample was handed out as it was read.
GazeSamples SampleStream::finish() const {
    GazeSamples s;
    tally_.finish(s, source_);
    return s;
}

// For example: "10 samples: 7 valid, 2 invalid (by a;b), 1 missing, 0 outside the image".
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
