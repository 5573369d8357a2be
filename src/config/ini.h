#pragma once
// The settings text: ordered sections of text values, read from and written
// to the on-disk form of cfg.ini.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/keys.h"

namespace tivara {

// A settings text that breaks the reading rules, a value refused when stored
// (a lone "%"), a key that is missing or a value that does not convert. The
// message names the file and line, or the section and key.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Ordered sections of ordered key/value pairs, all text. Section names are
// case-sensitive; keys are folded to lower case when stored or looked up.
//
// What the file form can hold: a value is read with the blanks around each of
// its lines dropped, trailing empty lines dropped, and "\r\n" or "\r" read as
// "\n"; a value line that starts with "#" or ";" after its blanks reads as a
// comment. Every value that was read from a file writes back unchanged.
class Config {
  public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;  // lower-case key, raw value
    };

    const std::vector<Section>& sections() const { return sections_; }
    bool hasSection(std::string_view section) const;
    bool has(std::string_view section, std::string_view key) const;

    // The value as read: "%%" gives "%", "%(key)s" the value of that key in the
    // same section. Throws ConfigError when the section or key is missing or the
    // value cannot be interpolated (a reference to a missing key, nested more
    // than 10 deep, more than 1 MiB or 2^20 references in all).
    std::string value(std::string_view section, std::string_view key) const;
    // The value exactly as stored. Throws ConfigError when missing.
    std::string raw(std::string_view section, std::string_view key) const;

    // Stores a value; adds the section and key when missing, keeps the place of
    // an existing key. Throws ConfigError naming the key for a lone "%" (one
    // that is neither "%%" nor part of "%(name)s"), and for a section or key
    // name that the file form cannot hold (empty, a line break; for keys also
    // "=", ":", blanks around or a leading "#", ";", "[").
    void set(std::string_view section, std::string_view key, std::string value);
    void addSection(std::string_view section);  // appended when missing
    void clearSection(std::string_view section);

    // The value (interpolated) of the key in the first of generalSettings,
    // setupSettings, dataSettings, simulationSettings, settings, aoiSettings,
    // analyzeSettings that has it; empty text when none has it. Throws
    // ConfigError when the value found cannot be interpolated.
    std::string get(std::string_view key) const;

    // The AOI radii in degrees from `radius` of aoiSettings (toAoiRadii).
    std::vector<double> getRadiusAOI() const;

    // The defaults of the key table (config/keys.cpp):
    // Installs them: each section of the table emptied (or appended) and
    // refilled with its keys and defaults, in table order.
    void installDefaults();
    // True when every key of the table is present but those added later.
    bool hasAllDefaultKeys() const;
    // The keys of the table whose section or key is missing here, in table
    // order; those added later are not counted.
    std::vector<SettingKey> missingDefaults() const;
    // The keys added later that are missing, with their defaults, each after
    // the keys of its section; without `emptyOnes`, only those whose default
    // is not empty.
    void addLaterDefaults(bool emptyOnes = true);

    // Every section and key of `other` added or replaced here; nothing else changes.
    void merge(const Config& other);

    // The on-disk form: "[section]", "key = value" lines, an empty line after
    // each section; values with line breaks as continuation lines starting
    // with a tab.
    std::string toIni(std::string_view lineEnd) const;
    // Reads the on-disk form (":" or "=", comments, continuation lines). Throws
    // ConfigError naming `sourceName` and the line for an unreadable text: a key
    // or section given twice, a key line before the first section or without a
    // separator, a value with a lone "%".
    static Config parse(std::string_view text, std::string_view sourceName = "settings");
    // Throws FileError for a file that cannot be read, is not a regular file
    // (links followed) or holds more than 16 MiB; ConfigError as parse.
    static Config readFile(const std::filesystem::path& file);

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t sectionIndex(std::string_view section) const;  // kNone when missing
    Section* findSection(std::string_view section);
    const Section* findSection(std::string_view section) const;
    const std::string* find(std::string_view section, const std::string& lowerKey) const;
    std::size_t appendSection(std::string_view section);  // its index; added when missing
    void put(std::size_t section, std::string lowerKey, std::string value);

    std::vector<Section> sections_;
    // Sections by name and, per section, entries by key: reading stays linear
    // in the size of the file.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    std::vector<std::unordered_map<std::string, std::size_t>> keyIndex_;
};

// `text` written so that the store reads it back unchanged: every "%" doubled.
// Paths are stored this way, so a folder named "100%" can be used.
std::string escapePercent(std::string_view text);

// Settings files are small; anything larger is not one (16 MiB).
std::string readSettingsText(const std::filesystem::path& file);

}  // namespace tivara
