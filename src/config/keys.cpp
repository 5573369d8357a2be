/*
 * Holds the table of every setting the program knows, with its section, key, default, kind and
 * whether it was added later, and builds on it: installing defaults into a Config, listing missing
 * keys and reading a key converted by its kind. Each reader finds its row through rowOf, which
 * throws logic_error for a key outside the table or one read as another kind, then takes its text
 * through textOf before converting it.
 */
#include "config/keys.h"

#include <optional>
#include <stdexcept>

#include "common/number.h"
#include "common/text.h"
#include "config/ini.h"
#include "config/values.h"

namespace tivara {

const std::vector<SettingKey>& settingKeys() {
    using enum SettingKind;
    // Built once on the first call; row order is the order in which installDefaults sets sections
    // and keys, and each section's rows stand together.
    static const std::vector<SettingKey> table = {
        {"generalSettings", "title", "Title", Text},
        {"generalSettings", "axis", "1", WholeNumber},
        {"generalSettings", "xLim", "", AxisLimits},
        {"generalSettings", "yLim", "", AxisLimits},
        {"dataSettings", "alpha", "1.0", DecimalNumber},
        {"dataSettings", "color", "#000000", Colour},
        {"dataSettings", "size", "5", DecimalNumber},
        {"dataSettings", "delimiter", ",", Delimiter},
        {"dataSettings", "xColumn", "X", Text},
        {"dataSettings", "yColumn", "Y", Text},
        {"dataSettings", "originColumn", "Original_AOI", Text},
        // How an eye tracker's export is read; all empty: as before they existed.
        {"dataSettings", "decimal", "", Choice, true},
        {"dataSettings", "coordinates", "", Choice, true},
        {"dataSettings", "validColumn", "", Text, true},
        {"dataSettings", "validValue", "", Text, true},
        {"dataSettings", "missingValues", "", Text, true},
        {"settings", "image", "", Path},
        {"settings", "saveImage", "", Path},
        {"settings", "openFace", "", Path},
        {"settings", "gazeData", "", Path},
        {"settings", "targetPoints", "", Path},
        {"settings", "landmarkTimeout", "120", DecimalNumber, true},
        {"aoiSettings", "color", "#000000", Colour},
        {"aoiSettings", "colorEllipse", "#000000", Colour},
        {"aoiSettings", "colorCenterpoints", "#000000", Colour},
        {"aoiSettings", "leftEye", "1", Flag},
        {"aoiSettings", "rightEye", "1", Flag},
        {"aoiSettings", "nose", "1", Flag},
        {"aoiSettings", "mouth", "1", Flag},
        {"aoiSettings", "forehead", "1", Flag},
        {"aoiSettings", "ellipse", "1", Flag},
        {"aoiSettings", "radius", "2", RadiusList},
        {"aoiSettings", "lineWidth", "1", DecimalNumber},
        {"aoiSettings", "centerSize", "5", WholeNumber},
        {"aoiSettings", "distanceAOI", "131", Distance},
        {"simulation", "leftEye", "1", Flag},
        {"simulation", "rightEye", "1", Flag},
        {"simulation", "nose", "1", Flag},
        {"simulation", "mouth", "1", Flag},
        {"simulation", "forehead", "1", Flag},
        {"simulationSettings", "sampleSize", "30", WholeNumber},
        {"simulationSettings", "runsPerSample", "10", WholeNumber},
        {"simulationSettings", "accuracy", "0.5", DecimalNumber},
        {"simulationSettings", "sd", "0.25", DecimalNumber},
        {"simulationSettings", "precision", "0.3", DecimalNumber},
        {"simulationSettings", "skew", "0.6", DecimalNumber},
        {"simulationSettings", "fps", "120", WholeNumber},
        {"simulationSettings", "durationSeconds", "1", WholeNumber},
        {"simulationSettings", "distribution", "Gamma", Choice},
        {"simulationSettings", "distanceSim", "131", Distance},
        {"analyzeSettings", "radiusAnalyze", "2.0", Radius},
        // The researcher's display; all empty: the fitted curve of degToPx.
        {"display", "screenWidthMm", "", OptionalNumber, true},
        {"display", "screenHeightMm", "", OptionalNumber, true},
        {"display", "screenWidthPx", "", OptionalNumber, true},
        {"display", "screenHeightPx", "", OptionalNumber, true},
        {"display", "imageX", "", OptionalNumber, true},
        {"display", "imageY", "", OptionalNumber, true},
        {"display", "imageWidth", "", OptionalNumber, true},
    };
    return table;
}

namespace {

char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameKey(std::string_view a, std::string_view b) {
    // Compares byte by byte with A to Z folded, so no lowered copy is built, e.g. "xLim" matches
    // "XLIM".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    }
    return true;
}

}  // namespace

const SettingKey* findSettingKey(std::string_view section, std::string_view key) {
    // Asked at every accuracy draw of a simulation, so nothing is allocated here.
    for (const SettingKey& s : settingKeys()) {
        // Sections match exactly and keys without regard to case; the first matching row is
        // returned.
        if (s.section == section && sameKey(s.key, key)) return &s;
    }
    return nullptr;
}

// ---- the defaults ----

void Config::installDefaults() {
    // current holds the last section seen; as a section's rows stand together, each section is
    // emptied or added once, before its keys are set.
    std::string_view current;
    for (const SettingKey& d : settingKeys()) {
        if (d.section != current) {
            current = d.section;
            if (hasSection(current)) {
                // Clearing drops keys that are not in the table too; the section keeps its place
                // among the others.
                clearSection(current);
            } else {
                addSection(current);
            }
        }
        set(d.section, d.key, std::string(d.value));
    }
}

bool Config::hasAllDefaultKeys() const {
    return missingDefaults().empty();
}

std::vector<SettingKey> Config::missingDefaults() const {
    std::vector<SettingKey> missing;
    for (const SettingKey& d : settingKeys()) {
        // Later-added keys are left out, so their absence never makes a config count as
        // incomplete.
        if (!d.addedLater && !has(d.section, d.key)) missing.push_back(d);
    }
    return missing;
}

void Config::addLaterDefaults(bool emptyOnes) {
    for (const SettingKey& d : settingKeys()) {
        // Present keys keep their values; set appends missing ones at the end of their section.
        if (!d.addedLater || has(d.section, d.key)) continue;
        // E.g. with emptyOnes false, decimal (default empty) is skipped while landmarkTimeout
        // (default "120") is added.
        if (!emptyOnes && d.value.empty()) continue;
        set(d.section, d.key, std::string(d.value));
    }
}

// ---- reading a key as its kind ----

namespace {

// The row of a key the program reads; `kind`, when given, must be the row's.
const SettingKey& rowOf(std::string_view section, std::string_view key,
                        std::optional<SettingKind> kind) {
    const SettingKey* row = findSettingKey(section, key);
    if (row == nullptr) {
        // Thrown as logic_error: the key named by the calling code is not in the table, whatever
        // the settings hold.
        throw std::logic_error("the settings table has no key " + std::string(key) + " of [" +
                               std::string(section) + "]");
    }
    // E.g. wholeSetting on lineWidth of aoiSettings throws here, as that row is DecimalNumber.
    if (kind && row->kind != *kind) {
        throw std::logic_error("the setting " + std::string(key) + " of [" + std::string(section) +
                               "] is read as another kind than its own");
    }
    return *row;
}

std::string textOf(const Config& config, const SettingKey& row) {
    // A later-added key missing from the config reads as its default; any other missing key makes
    // value throw ConfigError.
    if (row.addedLater && !config.has(row.section, row.key)) return std::string(row.value);
    // Interpolated, so "%%" and "%(key)s" are resolved before any conversion.
    return config.value(row.section, row.key);
}

}  // namespace

std::string settingText(const Config& config, std::string_view section, std::string_view key) {
    // No kind is required here, so any row of the table can be read as plain text.
    return textOf(config, rowOf(section, key, std::nullopt));
}

long long wholeSetting(const Config& config, std::string_view section, std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::WholeNumber);
    // row.key passes the table's spelling of the key, whatever case the caller used.
    return toWholeNumber(textOf(config, row), row.key);
}

double decimalSetting(const Config& config, std::string_view section, std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::DecimalNumber);
    // Only DecimalNumber rows pass rowOf here, e.g. accuracy or sd of simulationSettings.
    return toDecimalNumber(textOf(config, row), row.key);
}

std::optional<double> optionalDecimalSetting(const Config& config, std::string_view section,
                                             std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::OptionalNumber);
    const std::string text = textOf(config, row);
    // Text that is empty or only number blanks, the empty default included, gives nullopt rather
    // than a conversion.
    if (trim(text, kNumberBlanks).empty()) return std::nullopt;
    return toDecimalNumber(text, row.key);
}

double distanceSetting(const Config& config, std::string_view section, std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::Distance);
    // Distance rows are distanceAOI and distanceSim, both with the default "131" in the table.
    return toViewingDistanceMm(textOf(config, row), row.key);
}

double radiusSetting(const Config& config, std::string_view section, std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::Radius);
    // The only Radius row is radiusAnalyze of analyzeSettings, with the default "2.0".
    return toAoiRadius(textOf(config, row), row.key);
}

std::vector<double> radiiSetting(const Config& config, std::string_view section,
                                 std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::RadiusList);
    // getRadiusAOI reads radius of aoiSettings through here.
    return toAoiRadii(textOf(config, row), row.key);
}

std::array<int, 3> colourSetting(const Config& config, std::string_view section,
                                 std::string_view key) {
    const SettingKey& row = rowOf(section, key, SettingKind::Colour);
    return hex_to_rgb(textOf(config, row), row.key);
}

}  // namespace tivara
