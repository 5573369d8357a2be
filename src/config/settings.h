#pragma once
// The configuration store: cfg.ini in the working directory, its backups, the
// two check-box flag holders, the output folder and the last time-stamped
// folder. The settings text, the key table, the flag holders and the value
// conversions have headers of their own; this one brings them all.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/flags.h"
#include "config/ini.h"
#include "config/keys.h"
#include "config/manifest.h"
#include "config/values.h"

namespace tivara {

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

    // What the shell and the action under way record in the manifest of the
    // folders they make (saveSession writes it with the snapshot).
    Provenance provenance;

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
