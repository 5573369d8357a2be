#include "config/settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>

#include "common/number.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"
#include "config/paths.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";
constexpr int kMaxInterpolationDepth = 10;
// A value read through its references stays a value: a few per-cent references
// nested ten times over must not build gigabytes.
constexpr std::size_t kMaxExpandedBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxReferences = std::size_t{1} << 20;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view strip(std::string_view text) {
    return trim(text, kBlanks);
}

std::string_view rstrip(std::string_view text) {
    const auto last = text.find_last_not_of(kBlanks);
    if (last == std::string_view::npos) return {};
    return text.substr(0, last + 1);
}

// Length of "%(name)s" at the start of `text`, or 0 when it is not one.
std::size_t referenceLength(std::string_view text) {
    if (text.size() < 4 || text[0] != '%' || text[1] != '(') return 0;
    const auto close = text.find(')', 2);
    if (close == std::string_view::npos || close == 2) return 0;
    if (close + 1 >= text.size() || text[close + 1] != 's') return 0;
    return close + 2;
}

// The position of the first "%" that is neither "%%" nor part of "%(name)s".
std::optional<std::size_t> lonePercent(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') continue;
        if (i + 1 < value.size() && value[i + 1] == '%') {
            ++i;
        } else if (const auto n = referenceLength(value.substr(i))) {
            i += n - 1;
        } else {
            return i;
        }
    }
    return std::nullopt;
}

// Splits at "\r\n", "\r" and "\n".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void checkSectionName(std::string_view section) {
    if (section.empty() || section.find_first_of("\r\n") != std::string_view::npos) {
        throw ConfigError("section name " + inQuotes(section) + " cannot be stored");
    }
}

void checkKeyName(std::string_view key) {
    if (key.empty() || key.find_first_of("=:\r\n") != std::string_view::npos || strip(key) != key ||
        key.front() == '#' || key.front() == ';' || key.front() == '[') {
        throw ConfigError("key name " + inQuotes(key) + " cannot be stored");
    }
}

}  // namespace

const std::vector<DefaultSetting>& defaultSettings() {
    static const std::vector<DefaultSetting> table = {
        {"generalSettings", "title", "Title"},
        {"generalSettings", "axis", "1"},
        {"generalSettings", "xLim", ""},
        {"generalSettings", "yLim", ""},
        {"dataSettings", "alpha", "1.0"},
        {"dataSettings", "color", "#000000"},
        {"dataSettings", "size", "5"},
        {"dataSettings", "delimiter", ","},
        {"dataSettings", "xColumn", "X"},
        {"dataSettings", "yColumn", "Y"},
        {"dataSettings", "originColumn", "Original_AOI"},
        {"settings", "image", ""},
        {"settings", "saveImage", ""},
        {"settings", "openFace", ""},
        {"settings", "gazeData", ""},
        {"settings", "targetPoints", ""},
        {"settings", "landmarkTimeout", "120"},
        {"aoiSettings", "color", "#000000"},
        {"aoiSettings", "colorEllipse", "#000000"},
        {"aoiSettings", "colorCenterpoints", "#000000"},
        {"aoiSettings", "leftEye", "1"},
        {"aoiSettings", "rightEye", "1"},
        {"aoiSettings", "nose", "1"},
        {"aoiSettings", "mouth", "1"},
        {"aoiSettings", "forehead", "1"},
        {"aoiSettings", "ellipse", "1"},
        {"aoiSettings", "radius", "2"},
        {"aoiSettings", "lineWidth", "1"},
        {"aoiSettings", "centerSize", "5"},
        {"aoiSettings", "distanceAOI", "131"},
        {"simulation", "leftEye", "1"},
        {"simulation", "rightEye", "1"},
        {"simulation", "nose", "1"},
        {"simulation", "mouth", "1"},
        {"simulation", "forehead", "1"},
        {"simulationSettings", "sampleSize", "30"},
        {"simulationSettings", "runsPerSample", "10"},
        {"simulationSettings", "accuracy", "0.5"},
        {"simulationSettings", "sd", "0.25"},
        {"simulationSettings", "precision", "0.3"},
        {"simulationSettings", "skew", "0.6"},
        {"simulationSettings", "fps", "120"},
        {"simulationSettings", "durationSeconds", "1"},
        {"simulationSettings", "distribution", "Gamma"},
        {"simulationSettings", "distanceSim", "131"},
        {"analyzeSettings", "radiusAnalyze", "2.0"},
    };
    return table;
}

// ---- Config ----

std::size_t Config::sectionIndex(std::string_view section) const {
    const auto it = sectionIndex_.find(std::string(section));
    return it == sectionIndex_.end() ? kNone : it->second;
}

Config::Section* Config::findSection(std::string_view section) {
    const std::size_t i = sectionIndex(section);
    return i == kNone ? nullptr : &sections_[i];
}

const Config::Section* Config::findSection(std::string_view section) const {
    const std::size_t i = sectionIndex(section);
    return i == kNone ? nullptr : &sections_[i];
}

const std::string* Config::find(std::string_view section, const std::string& lowerKey) const {
    const std::size_t i = sectionIndex(section);
    if (i == kNone) return nullptr;
    const auto it = keyIndex_[i].find(lowerKey);
    return it == keyIndex_[i].end() ? nullptr : &sections_[i].entries[it->second].second;
}

void Config::put(std::size_t section, std::string lowerKey, std::string value) {
    auto& keys = keyIndex_[section];
    auto& entries = sections_[section].entries;
    const auto [it, added] = keys.try_emplace(lowerKey, entries.size());
    if (added) {
        entries.emplace_back(std::move(lowerKey), std::move(value));
    } else {
        entries[it->second].second = std::move(value);
    }
}

std::size_t Config::appendSection(std::string_view section) {
    const std::size_t i = sectionIndex(section);
    if (i != kNone) return i;
    checkSectionName(section);
    sectionIndex_.emplace(std::string(section), sections_.size());
    sections_.push_back(Section{std::string(section), {}});
    keyIndex_.emplace_back();
    return sections_.size() - 1;
}

bool Config::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool Config::has(std::string_view section, std::string_view key) const {
    return find(section, lower(key)) != nullptr;
}

std::string Config::raw(std::string_view section, std::string_view key) const {
    if (!hasSection(section))
        throw ConfigError("there is no section [" + std::string(section) + "]");
    const std::string k = lower(key);
    if (const std::string* value = find(section, k)) return *value;
    throw ConfigError("section [" + std::string(section) + "] has no key " + inQuotes(k));
}

std::string Config::value(std::string_view section, std::string_view key) const {
    const std::string start = raw(section, key);
    const std::string k = lower(key);
    const std::string where = inQuotes(k) + " in section [" + std::string(section) + "]";
    std::string out;
    std::size_t references = 0;

    auto append = [&](std::string_view text) {
        if (text.size() > kMaxExpandedBytes - out.size()) {
            throw ConfigError("the value of " + where + " grows beyond " +
                              std::to_string(kMaxExpandedBytes >> 20) +
                              " MiB through its \"%(key)s\" references");
        }
        out += text;
    };
    // Follows "%(name)s" into the values of the same section, as far as depth allows.
    auto expand = [&](auto& self, std::string_view rest, int depth) -> void {
        if (depth > kMaxInterpolationDepth) {
            throw ConfigError("the value of " + where +
                              " refers to other keys too deeply (a loop?)");
        }
        while (!rest.empty()) {
            const auto p = rest.find('%');
            if (p == std::string_view::npos) {
                append(rest);
                return;
            }
            append(rest.substr(0, p));
            rest.remove_prefix(p);
            if (rest.size() > 1 && rest[1] == '%') {
                append("%");
                rest.remove_prefix(2);
                continue;
            }
            const auto n = referenceLength(rest);
            if (n == 0) throw ConfigError("the value of " + where + " has a lone \"%\"");
            // References to empty values add nothing, yet each costs a lookup.
            if (++references > kMaxReferences) {
                throw ConfigError("the value of " + where + " follows more than " +
                                  std::to_string(kMaxReferences) + " \"%(key)s\" references");
            }
            const std::string ref = lower(rest.substr(2, n - 4));
            rest.remove_prefix(n);
            const std::string* referenced = find(section, ref);
            if (!referenced) {
                throw ConfigError("the value of " + where + " refers to " + inQuotes(ref) +
                                  ", which that section lacks");
            }
            if (referenced->find('%') == std::string::npos) {
                append(*referenced);
            } else {
                self(self, *referenced, depth + 1);
            }
        }
    };
    expand(expand, start, 1);
    return out;
}

void Config::set(std::string_view section, std::string_view key, std::string value) {
    checkSectionName(section);
    checkKeyName(key);
    if (const auto pos = lonePercent(value)) {
        throw ConfigError(std::string(key) + " " + inQuotes(value) +
                          " has a lone \"%\" at position " + std::to_string(*pos + 1) +
                          ": write \"%%\" for a per-cent sign");
    }
    put(appendSection(section), lower(key), std::move(value));
}

void Config::addSection(std::string_view section) {
    appendSection(section);
}

void Config::clearSection(std::string_view section) {
    const std::size_t i = sectionIndex(section);
    if (i == kNone) return;
    sections_[i].entries.clear();
    keyIndex_[i].clear();
}

std::string Config::get(std::string_view key) const {
    static constexpr std::string_view order[] = {
        "generalSettings", "setupSettings", "dataSettings",    "simulationSettings",
        "settings",        "aoiSettings",   "analyzeSettings",
    };
    for (std::string_view section : order) {
        if (has(section, key)) return value(section, key);
    }
    return {};
}

std::vector<double> Config::getRadiusAOI() const {
    const std::string text = value("aoiSettings", "radius");
    std::vector<double> radii;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(';', start);
        const std::string_view piece =
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        if (strip(piece).empty()) {
            throw ConfigError("radius " + inQuotes(text) + " has an empty piece (radius " +
                              std::to_string(radii.size() + 1) +
                              "); write the radii in degrees separated by \";\"");
        }
        const double radius = toDecimalNumber(piece, "radius");
        checkAoiRadius(radius, strip(piece), "radius");
        radii.push_back(radius);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return radii;
}

void Config::installDefaults() {
    std::string_view current;
    for (const auto& d : defaultSettings()) {
        if (d.section != current) {
            current = d.section;
            if (hasSection(current)) {
                clearSection(current);
            } else {
                addSection(current);
            }
        }
        set(d.section, d.key, std::string(d.value));
    }
}

bool isAddedLater(const DefaultSetting& setting) {
    return setting.section == "settings" && setting.key == "landmarkTimeout";
}

bool Config::hasAllDefaultKeys() const {
    return missingDefaults().empty();
}

std::vector<DefaultSetting> Config::missingDefaults() const {
    std::vector<DefaultSetting> missing;
    for (const auto& d : defaultSettings()) {
        if (!isAddedLater(d) && !has(d.section, d.key)) missing.push_back(d);
    }
    return missing;
}

void Config::addLaterDefaults() {
    for (const auto& d : defaultSettings()) {
        if (isAddedLater(d) && !has(d.section, d.key)) set(d.section, d.key, std::string(d.value));
    }
}

void Config::merge(const Config& other) {
    for (const auto& section : other.sections_) {
        const std::size_t mine = appendSection(section.name);
        for (const auto& entry : section.entries) put(mine, entry.first, entry.second);
    }
}

std::string Config::toIni(std::string_view lineEnd) const {
    std::string out;
    for (const auto& section : sections_) {
        out += '[';
        out += section.name;
        out += ']';
        out += lineEnd;
        for (const auto& [key, value] : section.entries) {
            out += key;
            out += " = ";
            const auto lines = splitLines(value);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) {
                    out += lineEnd;
                    out += '\t';
                }
                out += lines[i];
            }
            out += lineEnd;
        }
        out += lineEnd;
    }
    return out;
}

Config Config::parse(std::string_view text, std::string_view sourceName) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    struct Pending {
        std::string section;
        std::string key;
        std::vector<std::string> lines;
        std::size_t lineNo;
    };
    Config config;
    std::optional<std::string> section;
    std::optional<Pending> pending;
    std::size_t indentLevel = 0;

    auto fail = [&](std::size_t lineNo, const std::string& why) {
        throw ConfigError(std::string(sourceName) + ", line " + std::to_string(lineNo) + ": " +
                          why);
    };
    auto finish = [&] {
        if (!pending) return;
        std::string joined;
        for (std::size_t i = 0; i < pending->lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += pending->lines[i];
        }
        joined = std::string(rstrip(joined));
        if (lonePercent(joined)) {
            fail(pending->lineNo, "the value of " + inQuotes(pending->key) +
                                      " has a lone \"%\" (a per-cent sign is written \"%%\")");
        }
        config.put(config.sectionIndex(pending->section), std::move(pending->key),
                   std::move(joined));
        pending.reset();
    };

    const auto lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        const std::string_view line = lines[i];
        const std::string_view content = strip(line);
        if (!content.empty() && (content.front() == '#' || content.front() == ';')) continue;
        if (content.empty()) {
            if (pending) pending->lines.emplace_back();
            continue;
        }
        const std::size_t indent = line.find_first_not_of(kBlanks);
        if (pending && indent > indentLevel) {
            pending->lines.emplace_back(content);
            continue;
        }
        finish();
        indentLevel = indent;
        const auto close = content.rfind(']');
        if (content.front() == '[' && close != std::string_view::npos && close > 1) {
            std::string name(content.substr(1, close - 1));
            if (config.hasSection(name)) {
                fail(lineNo, "section [" + name + "] appears a second time");
            }
            config.addSection(name);
            section = std::move(name);
            continue;
        }
        if (!section) fail(lineNo, "a key line comes before the first [section] line");
        const auto sep = content.find_first_of("=:");
        if (sep == std::string_view::npos) {
            fail(lineNo, "the line " + inQuotes(content) + " has no \"=\" or \":\" after its key");
        }
        const std::string key = lower(rstrip(content.substr(0, sep)));
        if (key.empty()) fail(lineNo, "the line " + inQuotes(content) + " has no key");
        if (config.find(*section, key)) {
            fail(lineNo,
                 "key " + inQuotes(key) + " appears a second time in section [" + *section + "]");
        }
        pending = Pending{*section, key, {std::string(strip(content.substr(sep + 1)))}, lineNo};
    }
    finish();
    return config;
}

namespace {

// Settings files are small; anything larger is not one.
constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t{16} << 20;

std::string readText(const fs::path& file) {
    return readRegularFile(file, kMaxSettingsFileBytes, "the settings file");
}

}  // namespace

Config Config::readFile(const fs::path& file) {
    return parse(readText(file), pathText(file));
}

// ---- vCfg ----

namespace {

template <typename Holder>
auto* flagOf(Holder& holder, std::string_view key) {
    const std::string k = lower(key);
    if (k == "lefteye") return &holder.lefteye;
    if (k == "righteye") return &holder.righteye;
    if (k == "nose") return &holder.nose;
    if (k == "mouth") return &holder.mouth;
    if (k == "forehead") return &holder.forehead;
    if (k == "ellipse" && holder.hasEllipse) return &holder.ellipse;
    return static_cast<decltype(&holder.lefteye)>(nullptr);
}

}  // namespace

std::optional<std::string> vCfg::getKey(std::string_view key) const {
    if (const std::string* flag = flagOf(*this, key)) return *flag;
    return std::nullopt;
}

void vCfg::setKey(std::string_view key, std::string val) {
    if (std::string* flag = flagOf(*this, key)) *flag = std::move(val);
}

std::string escapePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// ---- number conversions ----

long long toWholeNumber(std::string_view text, std::string_view what) {
    const Number n = readNumber(text);
    if (n.kind == NumberKind::Integer) return n.integer;
    throw ConfigError(std::string(what) + " " + inQuotes(text) + " is " +
                      (n.whole ? "out of range for a whole number" : "not a whole number"));
}

double toDecimalNumber(std::string_view text, std::string_view what) {
    const Number n = readNumber(text);
    if (n.isNumber() && std::isfinite(n.value) && !n.outOfRange) return n.value;
    std::string_view word = trim(text, kNumberBlanks);
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    const char* why = n.outOfRange                           ? "out of range for a decimal number"
                      : n.isNumber() || lower(word) == "nan" ? "not a finite decimal number"
                                                             : "not a decimal number";
    throw ConfigError(std::string(what) + " " + inQuotes(text) + " is " + why);
}

double landmarkTimeout(const Config& config) {
    std::string text = "120";
    for (const auto& d : defaultSettings()) {
        if (d.key == "landmarkTimeout") text = d.value;
    }
    if (config.has("settings", "landmarkTimeout"))
        text = config.value("settings", "landmarkTimeout");
    const double seconds = toDecimalNumber(text, "landmarkTimeout");
    if (!(seconds > 0)) {
        throw ConfigError("landmarkTimeout " + inQuotes(text) +
                          " is not a time limit: it must be a number of seconds above 0");
    }
    return seconds;
}

void checkAoiRadius(double degrees, std::string_view text, std::string_view what) {
    // Squared on its way to a distance, a negative radius would pass for a positive one.
    if (!(degrees > 0.0 && degrees < 180.0)) {
        throw ConfigError(std::string(what) + " " + inQuotes(text) +
                          " is not an AOI radius: it must be a positive number of degrees below "
                          "180");
    }
}

// ---- ConfigStore ----

namespace {

// Messages name files with their full path, so the user can find them.
std::string shownPath(const fs::path& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    return pathText(ec ? path : full);
}

}  // namespace

ConfigStore::ConfigStore(fs::path cfgFile, fs::path outputDir, bool persist)
    : cfgFile_(std::move(cfgFile)), outputDir_(std::move(outputDir)), persist_(persist) {
    aoiCfg.hasEllipse = true;
}

namespace {

bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const auto sizeA = fs::file_size(a, ec);
    if (ec) return false;
    const auto sizeB = fs::file_size(b, ec);
    if (ec || sizeA != sizeB) return false;
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    if (!inA || !inB) return false;
    return std::equal(std::istreambuf_iterator<char>(inA), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(inB), std::istreambuf_iterator<char>());
}

bool takenName(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Which settings a file lacks, in words: "the setting radiusAnalyze of [analyzeSettings]".
std::string lackedText(const std::vector<DefaultSetting>& missing) {
    if (missing.size() == 1) {
        return "the setting " + std::string(missing[0].key) + " of [" +
               std::string(missing[0].section) + "]";
    }
    std::string what = std::to_string(missing.size()) + " settings (";
    const std::size_t shown = std::min<std::size_t>(missing.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) what += ", ";
        what += std::string(missing[i].key) + " of [" + std::string(missing[i].section) + "]";
    }
    if (missing.size() > shown) what += " and " + std::to_string(missing.size() - shown) + " more";
    return what + ")";
}

}  // namespace

std::optional<fs::path> ConfigStore::keepBackup(std::string& whyNot) {
    std::error_code ec;
    const fs::file_status status = fs::status(cfgFile_, ec);
    if (!fs::is_regular_file(status)) {
        whyNot = "it is not a regular file";
        return std::nullopt;
    }
    // cfg.ini.bak, then cfg.ini.bak.1, .2, ...: an older backup is never replaced,
    // and the newest one is not written twice.
    fs::path last;
    for (int n = 0; n <= kMaxBackups; ++n) {
        fs::path backup = cfgFile_;
        backup += n == 0 ? std::string(".bak") : ".bak." + std::to_string(n);
        if (takenName(backup)) {
            last = std::move(backup);
            continue;
        }
        if (!last.empty() && sameBytes(cfgFile_, last)) return last;
        fs::copy_file(cfgFile_, backup, fs::copy_options::none, ec);
        if (!ec) return backup;
        std::error_code ignored;
        fs::remove(backup, ignored);
        // Moved aside, a file that cannot be read is kept all the same.
        if (!fs::is_symlink(fs::symlink_status(cfgFile_, ignored))) {
            std::error_code moved;
            fs::rename(cfgFile_, backup, moved);
            if (!moved) return backup;
        }
        whyNot = "cannot write " + shownPath(backup) + ": " + ec.message();
        return std::nullopt;
    }
    whyNot = "there are " + std::to_string(kMaxBackups + 1) + " backups already";
    return std::nullopt;
}

std::string ConfigStore::keepOrHold(const std::string& problem, const std::string& why) {
    const std::string because = why.empty() ? "" : " (" + why + ")";
    if (!persist_) return problem + "; the file itself is left as it was" + because;
    std::string whyNot;
    if (const auto backup = keepBackup(whyNot)) {
        return problem + "; the old file is kept as " + shownPath(*backup) + because;
    }
    held_ = true;
    return problem + because + "; it could not be kept as a backup (" + whyNot +
           "), so it is left as it is and the settings of this session are not saved to it";
}

std::vector<std::string> ConfigStore::loadCfgIni() {
    std::vector<std::string> messages;
    config = Config{};
    held_ = false;
    backedUp_ = false;
    readBytes_.reset();
    std::error_code ec;
    const bool exists = fs::exists(fs::status(cfgFile_, ec));
    bool blank = true;
    std::optional<std::string> unreadable;
    if (exists) {
        try {
            std::string text = readText(cfgFile_);
            blank = strip(text).empty();
            config = Config::parse(text, pathText(cfgFile_));
            readBytes_ = std::move(text);
        } catch (const FileError& e) {
            unreadable = e.what();
        } catch (const ConfigError& e) {
            unreadable = e.what();
        }
    }
    // A file that could not be read left the configuration empty.
    const auto missing = config.missingDefaults();
    if (unreadable) {
        // The outcome first: the status bar shows one line and may cut its end.
        messages.push_back(
            keepOrHold(shownPath(cfgFile_) + " could not be read, so the default settings are used",
                       *unreadable));
        backedUp_ = true;
    } else if (exists && !blank && !missing.empty()) {
        messages.push_back(keepOrHold(shownPath(cfgFile_) + " was reset to the default settings",
                                      "it lacked " + lackedText(missing)));
        backedUp_ = true;
    }
    if (!missing.empty()) config.installDefaults();
    config.addLaterDefaults();
    makeHolders();
    return messages;
}

std::vector<std::string> ConfigStore::startUp() {
    std::vector<std::string> messages = loadCfgIni();
    // What the start-up save would change (comments, letter case, order, a new
    // setting) is kept first, as any other loss is.
    if (persist_ && !held_ && !backedUp_ && readBytes_ && !strip(*readBytes_).empty()) {
        copyHolders();
        if (config.toIni(platformLineEnd()) != *readBytes_) {
            messages.push_back(keepOrHold(shownPath(cfgFile_) +
                                              " is rewritten in the program's own form (its "
                                              "comments, letter case, order or new settings)",
                                          ""));
        }
    }
    try {
        saveConfig();
    } catch (const FileError& e) {
        messages.push_back(std::string("the settings could not be saved: ") + e.what());
    }
    return messages;
}

void ConfigStore::makeHolders() {
    auto fill = [&](vCfg& holder, std::string_view section) {
        for (const auto& d : defaultSettings()) {
            if (d.section != section) continue;
            holder.setKey(d.key, config.has(section, d.key) ? config.raw(section, d.key)
                                                            : std::string(d.value));
        }
    };
    simCfg = vCfg{};
    aoiCfg = vCfg{};
    aoiCfg.hasEllipse = true;
    fill(simCfg, "simulation");
    fill(aoiCfg, "aoiSettings");
}

void ConfigStore::copyHolders() {
    static constexpr std::string_view aoiFlags[] = {"leftEye", "rightEye", "nose",
                                                    "mouth",   "forehead", "ellipse"};
    for (std::string_view key : aoiFlags) config.set("aoiSettings", key, *aoiCfg.getKey(key));
    for (std::string_view key : std::span(aoiFlags).first(5)) {
        config.set("simulation", key, *simCfg.getKey(key));
    }
}

void ConfigStore::saveConfig() {
    copyHolders();
    if (persist_ && !held_) replaceFile(cfgFile_, config.toIni(platformLineEnd()));
}

vCfg* ConfigStore::getCfg(std::string_view section) {
    if (section == "aoiSettings") return &aoiCfg;
    if (section == "simulation") return &simCfg;
    return nullptr;
}

void ConfigStore::check(std::string_view section, std::string_view key) {
    vCfg* holder = getCfg(section);
    if (!holder) throw ConfigError("section [" + std::string(section) + "] has no check boxes");
    holder->setKey(key, holder->getKey(key) == "1" ? "0" : "1");
}

bool ConfigStore::isChecked(std::string_view section, std::string_view key) const {
    const vCfg* holder = section == "aoiSettings"  ? &aoiCfg
                         : section == "simulation" ? &simCfg
                                                   : nullptr;
    return holder && holder->getKey(key) == "1";
}

void ConfigStore::loadConfigFile(const fs::path& file) {
    config.merge(Config::readFile(file));
}

fs::path ConfigStore::setSaveDir(bool alwaysNewFolder) {
    saveDir_ = makeTimeStampedFolder(outputDir_, alwaysNewFolder, folderTag_);
    return *saveDir_;
}

}  // namespace tivara
