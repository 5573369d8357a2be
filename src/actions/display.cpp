/*
 * Reads the seven [display] settings into a DisplayGeometry. From them and a viewing distance it
 * builds the DegreeScale that turns degrees into image pixels, and it writes or reads back the
 * display.csv record of such a scale. readDegreeScale uses readDisplayGeometry and, when a display
 * is set, takes the image width from the caller or from the configured image file. The record's
 * columns and member() both follow the order of kDisplayKeys.
 */
#include "actions/display.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/file.h"
#include "common/image_size.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/keys.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDisplay = "display";

// Index k of kDisplayKeys maps to the member at the same position here, so this list and
// kDisplayKeys must keep one order, and key must be below seven.
double& member(DisplayGeometry& display, std::size_t key) {
    double* members[] = {&display.screenWidthMm, &display.screenHeightMm,
                         &display.screenWidthPx, &display.screenHeightPx,
                         &display.imageX,        &display.imageY,
                         &display.imageWidth};
    return *members[key];
}

std::string joined(const std::vector<std::string_view>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Joins the keys with commas and puts " and " before the last, so {a, b, c} gives "a, b
        // and c"; a single key stands alone.
        if (i > 0) text += i + 1 == keys.size() ? " and " : ", ";
        text += keys[i];
    }
    return text;
}

std::string twoDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace

std::optional<DisplayGeometry> readDisplayGeometry(const Config& config) {
    std::array<std::optional<double>, kDisplayKeys.size()> values;
    std::vector<std::string_view> empty;
    // Every key is read first, so the error can name all the empty keys at once rather than only
    // the first.
    for (std::size_t k = 0; k < kDisplayKeys.size(); ++k) {
        values[k] = optionalDecimalSetting(config, kDisplay, kDisplayKeys[k]);
        if (!values[k]) empty.push_back(kDisplayKeys[k]);
    }
    if (empty.size() == kDisplayKeys.size()) return std::nullopt;
    if (!empty.empty()) {
        throw ConfigError("the display settings are only partly set: " + joined(empty) +
                          (empty.size() == 1 ? " is" : " are") +
                          " empty in [display]; set all seven or none (none: the fitted curve)");
    }
    DisplayGeometry display;
    for (std::size_t k = 0; k < kDisplayKeys.size(); ++k) {
        const double value = *values[k];
        const bool position = kDisplayKeys[k] == "imageX" || kDisplayKeys[k] == "imageY";
        // The negated comparison also refuses NaN, since NaN > 0.0 is false.
        if (!position && !(value > 0.0)) {
            throw ConfigError(std::string(kDisplayKeys[k]) + " " +
                              inQuotes(settingText(config, kDisplay, kDisplayKeys[k])) +
                              " is not a size: it must be a number above 0");
        }
        member(display, k) = value;
    }
    return display;
}

double configuredImageWidth(const Config& config) {
    const std::string image = settingText(config, "settings", "image");
    if (image.empty()) {
        throw ConfigError(
            "the display settings need the face image's width in pixels, and no image is set "
            "(image in [settings]); open the image, or empty [display] for the fitted curve");
    }
    try {
        // A FileError from reading the image is rethrown as ConfigError, so settings problems
        // reach the caller as one kind of error.
        return static_cast<double>(readImageSize(fs::path(image)).width);
    } catch (const FileError& e) {
        throw ConfigError("the display settings need the face image's width in pixels: " +
                          std::string(e.what()));
    }
}

DegreeScale readDegreeScale(const Config& config, std::string_view section,
                            std::string_view distanceKey, std::optional<double> imageWidthPx) {
    DegreeScale scale;
    scale.viewing.distance = distanceSetting(config, section, distanceKey);
    scale.display = readDisplayGeometry(config);
    if (scale.display) {
        // A width from the caller means the image file is not read.
        scale.imageWidthPx = imageWidthPx ? *imageWidthPx : configuredImageWidth(config);
        const double pxPerMm = displayPxPerMm(*scale.display, scale.imageWidthPx);
        // Refuses a factor that is zero, negative, infinite or NaN; NaN fails both tests.
        if (!std::isfinite(pxPerMm) || !(pxPerMm > 0.0)) {
            throw ConfigError("the display settings give no image pixels per millimetre (" +
                              shortestDouble(pxPerMm) + "); check their sizes");
        }
        scale.viewing.pxPerMm = pxPerMm;
    }
    return scale;
}

std::string degreeScaleText(const DegreeScale& scale) {
    std::string text = "1° = " + twoDecimals(scale.pixelsPerDegree()) + " px (";
    const std::string cm = shortestNumber(scale.viewing.distance / 10.0) + " cm";
    if (!scale.display) return text + "fitted curve at " + cm + ")";
    const DisplayGeometry& d = *scale.display;
    return text + "display " + shortestNumber(d.screenWidthMm) + "×" +
           shortestNumber(d.screenHeightMm) + " mm, " + shortestNumber(d.screenWidthPx) + "×" +
           shortestNumber(d.screenHeightPx) + " px, image " + shortestNumber(scale.imageWidthPx) +
           " px wide shown " + shortestNumber(d.imageWidth) + " px wide, " + cm + ")";
}

namespace {

std::vector<std::string> recordColumns() {
    std::vector<std::string> names = {"pxPerDegree", "distanceCm"};
    names.insert(names.end(), kDisplayKeys.begin(), kDisplayKeys.end());
    names.emplace_back("imageWidthPx");
    return names;
}

void writeRecordFields(TableWriter& writer, const DegreeScale& scale) {
    writer.number(scale.pixelsPerDegree());
    writer.number(scale.viewing.distance / 10.0);
    if (!scale.display) {
        // The loop runs to seven inclusive and writes eight empty fields: the seven display keys
        // plus imageWidthPx. This keeps each row at the header's ten columns.
        for (std::size_t k = 0; k <= kDisplayKeys.size(); ++k) writer.missing();
        return;
    }
    // A copy is taken because member() needs a non-const reference.
    DisplayGeometry display = *scale.display;
    for (std::size_t k = 0; k < kDisplayKeys.size(); ++k) writer.number(member(display, k));
    writer.number(scale.imageWidthPx);
}

}  // namespace

void writeDisplayRecord(const fs::path& dir, const DegreeScale& scale) {
    if (!scale.display) return;
    TableWriter writer(dir / kDisplayRecordFile);
    writer.header(recordColumns());
    writeRecordFields(writer, scale);
    writer.endRow();
    writer.commit();
}

void writeDisplayTable(const fs::path& file,
                       const std::vector<std::pair<std::string, DegreeScale>>& simulations) {
    bool anyDisplay = false;
    // One simulation with a display is enough to write the table; the fitted-curve rows then get
    // empty display fields.
    for (const auto& s : simulations) anyDisplay = anyDisplay || s.second.display.has_value();
    if (!anyDisplay) return;
    TableWriter writer(file);
    std::vector<std::string> names = {"simulation"};
    const std::vector<std::string> record = recordColumns();
    names.insert(names.end(), record.begin(), record.end());
    writer.header(names);
    for (const auto& [name, scale] : simulations) {
        writer.text(name);
        writeRecordFields(writer, scale);
        writer.endRow();
    }
    writer.commit();
}

std::optional<double> recordedImageWidth(const fs::path& dir) {
    const fs::path file = dir / kDisplayRecordFile;
    std::error_code ec;
    // With the error_code form, a failure of exists counts as no record instead of throwing.
    if (!fs::exists(file, ec)) return std::nullopt;
    const Table table = readTable(file, ',');
    const Column* width = table.find("imageWidthPx");
    // numbers[0] is read only after the row count is checked, because || stops at the first true
    // test; a record with zero rows throws before indexing.
    if (width == nullptr || !width->isNumeric() || table.rows != 1 ||
        !(width->numbers[0] > 0.0) || !std::isfinite(width->numbers[0])) {
        throw TableError(pathText(file) +
                         " is not a display record: it needs one row with an imageWidthPx above 0");
    }
    return width->numbers[0];
}

}  // namespace tivara
