/*
 * Holds settings as ordered sections of ordered key/value text, with hash indexes from section
 * name to position and, per section, from lower-case key to entry position; sections_ and
 * keyIndex_ grow together and share positions. parse reads the file form line by line, gathering a
 * key's continuation lines until a line at the key's indent or less, then stores the joined value.
 * set checks names and per-cent signs before storing, while value expands "%%" and "%(key)s" on
 * reading. toIni writes the form back so that parse reads the same values.
 */
#include "config/ini.h"

#include <optional>

#include "common/file.h"
#include "common/text.h"
#include "config/values.h"

namespace tivara {

namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";
// Expansion starts at depth 1, so at most ten levels of nested references are followed.
constexpr int kMaxInterpolationDepth = 10;
// A value read through its references stays a value: a few per-cent references
// nested ten times over must not build gigabytes.
constexpr std::size_t kMaxExpandedBytes = std::size_t{1} << 20;
// Counted over all nesting levels of one value() call.
constexpr std::size_t kMaxReferences = std::size_t{1} << 20;

std::string_view strip(std::string_view text) {
    return trim(text, kBlanks);
}

// Only the end is stripped: since "\n" is among kBlanks, a joined value loses its trailing blank
// lines but keeps its start.
std::string_view rstrip(std::string_view text) {
    const auto last = text.find_last_not_of(kBlanks);
    if (last == std::string_view::npos) return {};
    return text.substr(0, last + 1);
}

// Length of "%(name)s" at the start of `text`, or 0 when it is not one.
std::size_t referenceLength(std::string_view text) {
    // E.g. "%(ab)s/x": the ')' is at 4 and the 's' at 5, so the length is 6; an empty name "%()s"
    // gives 0.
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
            // Skips the second "%" of a pair, so "50%%" has no lone sign while "a%b" gives
            // position 1.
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
            // A "\r\n" pair ends one line, not two, and a final line break adds no empty line:
            // "a\r\nb\n" gives a and b.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void checkSectionName(std::string_view section) {
    // A line break in the name would split the "[section]" line that toIni writes.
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
    // keyIndex_ shares positions with sections_, so the same i picks that section's key map.
    return it == keyIndex_[i].end() ? nullptr : &sections_[i].entries[it->second].second;
}

void Config::put(std::size_t section, std::string lowerKey, std::string value) {
    auto& keys = keyIndex_[section];
    auto& entries = sections_[section].entries;
    // try_emplace records the next entry position only when the key is new, so the map and the
    // entries stay in step.
    const auto [it, added] = keys.try_emplace(lowerKey, entries.size());
    if (added) {
        entries.emplace_back(std::move(lowerKey), std::move(value));
    } else {
        entries[it->second].second = std::move(value);
    }
}

std::size_t Config::appendSection(std::string_view section) {
    const std::size_t i = sectionIndex(section);
    // An existing section is returned before the name check, so only new names are checked.
    if (i != kNone) return i;
    checkSectionName(section);
    sectionIndex_.emplace(std::string(section), sections_.size());
    sections_.push_back(Section{std::string(section), {}});
    // keyIndex_ gets its empty map at once, keeping one map per section.
    keyIndex_.emplace_back();
    return sections_.size() - 1;
}

bool Config::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool Config::has(std::string_view section, std::string_view key) const {
    return find(section, asciiLower(key)) != nullptr;
}

std::string Config::raw(std::string_view section, std::string_view key) const {
    if (!hasSection(section))
        throw ConfigError("there is no section [" + std::string(section) + "]");
    const std::string k = asciiLower(key);
    if (const std::string* value = find(section, k)) return *value;
    throw ConfigError("section [" + std::string(section) + "] has no key " + inQuotes(k));
}

std::string Config::value(std::string_view section, std::string_view key) const {
    // raw throws first for a missing section or key, so expansion always starts from a stored
    // value.
    const std::string start = raw(section, key);
    const std::string k = asciiLower(key);
    const std::string where = inQuotes(k) + " in section [" + std::string(section) + "]";
    std::string out;
    std::size_t references = 0;

    auto append = [&](std::string_view text) {
        // Written as a subtraction so the size check cannot overflow; out.size() never passes the
        // cap.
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
            // "%%" adds one "%" and is no reference.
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
            // n - 4 drops "%(" and ")s", e.g. "%(ab)s" gives "ab", looked up lower-cased like
            // every key.
            const std::string ref = asciiLower(rest.substr(2, n - 4));
            rest.remove_prefix(n);
            const std::string* referenced = find(section, ref);
            if (!referenced) {
                throw ConfigError("the value of " + where + " refers to " + inQuotes(ref) +
                                  ", which that section lacks");
            }
            // A referenced value without "%" is copied as is; otherwise it is expanded one level
            // deeper, e.g. b = "100%%" referenced from a gives "100%".
            if (referenced->find('%') == std::string::npos) {
                append(*referenced);
            } else {
                self(self, *referenced, depth + 1);
            }
        }
    };
    // The generic lambda takes itself as a parameter so that it can recurse.
    expand(expand, start, 1);
    return out;
}

void Config::set(std::string_view section, std::string_view key, std::string value) {
    checkSectionName(section);
    checkKeyName(key);
    // Reported from 1: in "a%b" the lone "%" is at position 2.
    if (const auto pos = lonePercent(value)) {
        throw ConfigError(std::string(key) + " " + inQuotes(value) +
                          " has a lone \"%\" at position " + std::to_string(*pos + 1) +
                          ": write \"%%\" for a per-cent sign");
    }
    // Keys are stored lower-cased, so "XLim" and "xlim" name one entry.
    put(appendSection(section), asciiLower(key), std::move(value));
}

void Config::addSection(std::string_view section) {
    appendSection(section);
}

void Config::clearSection(std::string_view section) {
    const std::size_t i = sectionIndex(section);
    if (i == kNone) return;
    sections_[i].entries.clear();
    // The section keeps its place, only emptied, and its key map is cleared with it.
    keyIndex_[i].clear();
}

std::string Config::get(std::string_view key) const {
    static constexpr std::string_view order[] = {
        "generalSettings", "setupSettings", "dataSettings",    "simulationSettings",
        "settings",        "aoiSettings",   "analyzeSettings",
    };
    for (std::string_view section : order) {
        // The first section holding the key wins, even when its value there is empty.
        if (has(section, key)) return value(section, key);
    }
    return {};
}

std::vector<double> Config::getRadiusAOI() const {
    return radiiSetting(*this, "aoiSettings", "radius");
}

void Config::merge(const Config& other) {
    for (const auto& section : other.sections_) {
        const std::size_t mine = appendSection(section.name);
        // put is used directly, since the other config's keys are already lower-case.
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
                    // Each further line of a value starts with a tab, so parse reads it as a
                    // continuation; an empty inner line becomes a lone tab, which parse keeps as
                    // an empty line.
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
    // A leading UTF-8 byte-order mark is dropped so it does not become part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    struct Pending {
        std::string section;
        std::string key;
        std::vector<std::string> lines;
        // lineNo is that of the key line, so an error in a multi-line value names the line where
        // it begins.
        std::size_t lineNo;
    };
    Config config;
    std::optional<std::string> section;
    std::optional<Pending> pending;
    // The indent of the last key or section line; only lines indented deeper continue a value.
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
        // rstrip drops trailing blanks and blank lines while inner empty lines stay, e.g. lines a,
        // "", b give "a\n\nb".
        joined = std::string(rstrip(joined));
        if (lonePercent(joined)) {
            fail(pending->lineNo, "the value of " + inQuotes(pending->key) +
                                      " has a lone \"%\" (a per-cent sign is written \"%%\")");
        }
        // The pending section was added when its header line was read, so sectionIndex finds it.
        config.put(config.sectionIndex(pending->section), std::move(pending->key),
                   std::move(joined));
        pending.reset();
    };

    const auto lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        const std::string_view line = lines[i];
        const std::string_view content = strip(line);
        // Comment lines are skipped even inside a value's continuation, without ending it.
        if (!content.empty() && (content.front() == '#' || content.front() == ';')) continue;
        if (content.empty()) {
            // A blank line inside a value is kept as an empty line; trailing ones are dropped in
            // finish.
            if (pending) pending->lines.emplace_back();
            continue;
        }
        const std::size_t indent = line.find_first_not_of(kBlanks);
        // E.g. "key = a" at indent 0, then "  b" at indent 2, gives the value "a\nb".
        if (pending && indent > indentLevel) {
            pending->lines.emplace_back(content);
            continue;
        }
        // Any other line first stores the pending value, so its key is already present when
        // duplicates are checked below.
        finish();
        indentLevel = indent;
        const auto close = content.rfind(']');
        // close > 1 needs a non-empty name, so "[]" is read as a key line; the name runs up to the
        // last ']'.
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
        // The first "=" or ":" separates, so later ones belong to the value, e.g. "a = b:c" gives
        // key a and value b:c.
        const auto sep = content.find_first_of("=:");
        if (sep == std::string_view::npos) {
            fail(lineNo, "the line " + inQuotes(content) + " has no \"=\" or \":\" after its key");
        }
        const std::string key = asciiLower(rstrip(content.substr(0, sep)));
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

// Settings files are small; anything larger is not one.
constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t{16} << 20;

std::string readSettingsText(const std::filesystem::path& file) {
    return readRegularFile(file, kMaxSettingsFileBytes, "the settings file");
}

Config Config::readFile(const std::filesystem::path& file) {
    return parse(readSettingsText(file), pathText(file));
}

std::string escapePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        // E.g. "100%" becomes "100%%", which value reads back as "100%".
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace tivara
