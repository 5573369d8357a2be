#pragma once
// The configuration store, its file cfg.ini and the check-box flag holders.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tivara {

// A settings text that breaks the reading rules, a value refused when stored
// (a lone "%"), a key that is missing or a value that does not convert. The
// message names the file and line, or the section and key.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One of the 46 settings that a fresh cfg.ini holds, in file order. The key is
// written as the program names it (`xLim`); the file holds it in lower case.
struct DefaultSetting {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};
const std::vector<DefaultSetting>& defaultSettings();
// A setting that files written before it existed lack (landmarkTimeout): it
// takes its default without the file counting as incomplete.
bool isAddedLater(const DefaultSetting& setting);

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

    // The AOI radii in degrees from `radius` of aoiSettings, split at ";".
    // Throws ConfigError for an empty or non-numeric piece, or a radius that
    // checkAoiRadius refuses.
    std::vector<double> getRadiusAOI() const;

    // Installs the defaults: each of the seven default sections emptied (or
    // appended) and refilled with its keys and defaults, in table order.
    void installDefaults();
    // True when every default key is present but those added later.
    bool hasAllDefaultKeys() const;
    // The default settings whose section or key is missing here, in table
    // order; those added later are not counted.
    std::vector<DefaultSetting> missingDefaults() const;
    // The settings added later that are missing, with their defaults, each
    // after the keys of its section.
    void addLaterDefaults();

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

// The check-box flags of one section, as text ("1" on, anything else off).
class vCfg {
  public:
    std::string lefteye, righteye, nose, mouth, forehead, ellipse;
    bool hasEllipse = false;  // only the holder of aoiSettings keeps `ellipse`

    // The flag named like `key`, compared without regard to case; nullopt for others.
    std::optional<std::string> getKey(std::string_view key) const;
    void setKey(std::string_view key, std::string val);
};

// An Integer of common/number.h ("1.0" is refused), and a finite number of it
// within the doubles' range ("nan", "inf", "1e999" refused); throws ConfigError
// naming `what`, e.g. `sampleSize "1.5" is not a whole number`.
long long toWholeNumber(std::string_view text, std::string_view what);
double toDecimalNumber(std::string_view text, std::string_view what);

// landmarkTimeout of section settings: the seconds the landmark program may
// run, a number above 0 (its default when the key is missing). Throws
// ConfigError naming the setting.
double landmarkTimeout(const Config& config);

// An AOI radius must be a number of degrees above 0 and below 180; throws
// ConfigError naming `what` and the `text` it came from otherwise.
void checkAoiRadius(double degrees, std::string_view text, std::string_view what);

// `text` written so that the store reads it back unchanged: every "%" doubled.
// Paths are stored this way, so a folder named "100%" can be used.
std::string escapePercent(std::string_view text);

// The program's settings: the configuration, its file, the two flag holders,
// the output folder and the last time-stamped folder. One per program run;
// tests make their own.
class ConfigStore {
  public:
    // cfgFile: cfg.ini in the working directory. persist false (the command
    // line) reads the file but never rewrites it; snapshots still copy it.
    ConfigStore(std::filesystem::path cfgFile, std::filesystem::path outputDir,
                bool persist = true);

    Config config;
    vCfg simCfg;
    vCfg aoiCfg;

    // Start-up load and validation of cfg.ini: the defaults installed when a
    // default key is missing, a setting added later filled in, then the
    // holders made. Returns messages for the status bar (an unreadable or
    // replaced cfg.ini kept as cfg.ini.bak, .bak.1, ...); never throws for a
    // bad file. cfg.ini is read only when it is a regular file of at most 16 MiB.
    std::vector<std::string> loadCfgIni();
    // loadCfgIni followed by the start-up save. A file whose bytes the save
    // would change is kept as a backup first; when no backup can be made the
    // file is left alone (savesHeld). A save that fails adds its message
    // instead of throwing.
    std::vector<std::string> startUp();
    // Copies the holders into the configuration and rewrites cfg.ini (when
    // persisting and not held), whole or not at all. Throws FileError when the
    // file cannot be written.
    void saveConfig();
    // Makes the holders from the configuration (the last step of loadCfgIni).
    void makeHolders();

    std::string get(std::string_view key) const { return config.get(key); }
    std::vector<double> getRadiusAOI() const { return config.getRadiusAOI(); }

    vCfg* getCfg(std::string_view section);  // "aoiSettings" or "simulation", else nullptr
    // Toggles the flag; throws ConfigError for a section without holder.
    void check(std::string_view section, std::string_view key);
    bool isChecked(std::string_view section, std::string_view key) const;  // what setCheckbox shows

    // "Load settings...": merges the file into the configuration; nothing is
    // validated or saved and the holders stay. Throws, merging nothing,
    // FileError for a file that cannot be read and ConfigError for one that
    // breaks the reading rules.
    void loadConfigFile(const std::filesystem::path& file);

    const std::filesystem::path& cfgFile() const { return cfgFile_; }
    const std::filesystem::path& outputDir() const { return outputDir_; }
    const std::optional<std::filesystem::path>& saveDir() const { return saveDir_; }
    bool persists() const { return persist_; }

    // Takes a time stamp, makes outputDir/<stamp> if missing, keeps it as saveDir.
    // With alwaysNewFolder (the command line) a folder that already exists is
    // never used: the name gets the first free suffix "_2", "_3", ... The folder
    // tag, when set, ends the folder's name. Throws FileError.
    std::filesystem::path setSaveDir(bool alwaysNewFolder = false);
    // Whether snapshots (saveSession) always make a new folder; the command
    // line's store does.
    void setAlwaysNewFolder(bool always) { alwaysNewFolder_ = always; }
    bool alwaysNewFolder() const { return alwaysNewFolder_; }
    // Appended as "_<tag>" to the time-stamped folders' names (the command
    // line's --tag); checked with folderTagProblem by the caller.
    void setFolderTag(std::string tag) { folderTag_ = std::move(tag); }

    // True when cfg.ini could not be kept as a backup before the start-up save
    // would have replaced it: it is left as it is, and saves in this session
    // leave it alone (snapshots still write their copies).
    bool savesHeld() const { return held_; }

  private:
    static constexpr int kMaxBackups = 999;

    void copyHolders();
    // Copies cfg.ini to the first free name of cfg.ini.bak, cfg.ini.bak.1, ...
    // (or names the newest backup when it holds the same bytes); nullopt, with
    // the reason in `whyNot`, when no backup can be made.
    std::optional<std::filesystem::path> keepBackup(std::string& whyNot);
    // `problem` and where the old file is kept; without a backup, the saves are
    // held and the message says so. A store that does not persist leaves the
    // file as it was.
    std::string keepOrHold(const std::string& problem, const std::string& why);

    std::filesystem::path cfgFile_;
    std::filesystem::path outputDir_;
    bool persist_;
    bool alwaysNewFolder_ = false;
    std::string folderTag_;
    std::optional<std::filesystem::path> saveDir_;
    std::optional<std::string> readBytes_;  // cfg.ini as read at start-up
    bool held_ = false;
    bool backedUp_ = false;  // already kept, or nothing worth keeping
};

}  // namespace tivara
