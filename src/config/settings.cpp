/*
 * Loads, checks, backs up and saves cfg.ini for a ConfigStore. loadCfgIni reads the file into
 * config. When the file cannot be read or lacks settings, keepOrHold first keeps it as a numbered
 * backup; if that fails it sets held_, and no later save touches the file. Defaults then fill the
 * gaps, and makeHolders copies the [simulation] and [aoiSettings] keys into the vCfg holders. The
 * holders carry the check boxes' state, and copyHolders writes their flags back into config before
 * each save. startUp keeps a backup when the start-up save would change the file's text, then
 * saves.
 */
#include "config/settings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "common/file.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"
#include "config/paths.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Only this set of characters decides whether a cfg.ini is blank, and a blank file is never
// reported as lacking settings.
constexpr std::string_view kBlanks = " \t\n\r\f\v";

std::string_view strip(std::string_view text) {
    return trim(text, kBlanks);
}

}  // namespace

namespace {

// Messages name files with their full path, so the user can find them.
std::string shownPath(const fs::path& path) {
    std::error_code ec;
    // absolute can fail, for example without a current folder; the path is then shown as given.
    const fs::path full = fs::absolute(path, ec);
    return pathText(ec ? path : full);
}

}  // namespace

ConfigStore::ConfigStore(fs::path cfgFile, fs::path outputDir, bool persist)
    : cfgFile_(std::move(cfgFile)), outputDir_(std::move(outputDir)), persist_(persist) {
    // The AOI holder is the one with an ellipse flag; makeHolders sets hasEllipse again because it
    // replaces the holder.
    aoiCfg.hasEllipse = true;
}

namespace {

// Sizes are compared first, so files of different length are never read. Any error counts as
// different, which leads to a new backup rather than reusing an old one.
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
    // symlink_status makes a link, even a dangling one, count as taken. An error gives a status
    // that exists() reads as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

// Which settings a file lacks, in words: "the setting radiusAnalyze of [analyzeSettings]".
std::string lackedText(const std::vector<SettingKey>& missing) {
    // With five missing keys the text is "5 settings (a of [s], b of [s], c of [s] and 2 more)".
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
    // fs::status follows links, so a link to a regular file passes; when the status cannot be
    // read, it is not regular and the same reason is given.
    if (!fs::is_regular_file(status)) {
        whyNot = "it is not a regular file";
        return std::nullopt;
    }
    // cfg.ini.bak, then cfg.ini.bak.1, .2, ...: an older backup is never replaced,
    // and the newest one is not written twice.
    fs::path last;
    // With .bak and .bak.1 taken, n = 2 is free. If cfg.ini equals .bak.1, that backup is returned
    // and nothing is written; otherwise cfg.ini is copied to .bak.2.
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
        // Removes any partial copy, so the hard link below can take the same name.
        fs::remove(backup, ignored);
        // A file that cannot be read, or a disk too full for a copy: a hard
        // link keeps it without a block of its own, and cfg.ini stays in place
        // until a complete new file replaces it.
        if (!fs::is_symlink(fs::symlink_status(cfgFile_, ignored))) {
            std::error_code linked;
            fs::create_hard_link(cfgFile_, backup, linked);
            if (!linked) return backup;
        }
        // ec still holds the copy's error, which is the reason reported even when a link was also
        // tried.
        whyNot = "cannot write " + shownPath(backup) + ": " + ec.message();
        return std::nullopt;
    }
    // Every name from .bak to .bak.<kMaxBackups> is taken.
    whyNot = "there are " + std::to_string(kMaxBackups + 1) + " backups already";
    return std::nullopt;
}

std::string ConfigStore::keepOrHold(const std::string& problem, const std::string& why) {
    const std::string because = why.empty() ? "" : " (" + why + ")";
    // A store that never persists never writes cfg.ini, so nothing needs a backup.
    if (!persist_) return problem + "; the file itself is left as it was" + because;
    std::string whyNot;
    if (const auto backup = keepBackup(whyNot)) {
        return problem + "; the old file is kept as " + shownPath(*backup) + because;
    }
    // held_ makes saveConfig skip the file for the rest of the session, until the next loadCfgIni
    // clears it.
    held_ = true;
    return problem + because + "; it could not be kept as a backup (" + whyNot +
           "), so it is left as it is and the settings of this session are not saved to it";
}

std::vector<std::string> ConfigStore::loadCfgIni() {
    std::vector<std::string> messages;
    // All per-load state is reset, so a reload never carries a hold, backup or old text from
    // before.
    config = Config{};
    held_ = false;
    backedUp_ = false;
    readBytes_.reset();
    std::error_code ec;
    const fs::file_status status = fs::status(cfgFile_, ec);
    bool blank = true;
    std::optional<std::string> unreadable;
    // A link that leads to itself or a folder that may not be searched is
    // reported and left as it is, never taken for a missing file.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        unreadable = ec.message();
    }
    // An unreadable status counts as existing, so it is reported and kept rather than replaced by
    // a fresh file.
    const bool exists = fs::exists(status) || unreadable;
    if (exists && !unreadable) {
        try {
            std::string text = readSettingsText(cfgFile_);
            // blank is taken from the raw text before parsing, so a file of only blanks gets
            // defaults without any message.
            blank = strip(text).empty();
            config = Config::parse(text, pathText(cfgFile_));
            // Only text that parsed is kept; startUp compares the would-be save against these
            // exact bytes.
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
        // Set even when the backup failed, so startUp adds no second message about the same file.
        backedUp_ = true;
    } else if (exists && !blank && !missing.empty()) {
        messages.push_back(keepOrHold(shownPath(cfgFile_) + " was reset to the default settings",
                                      "it lacked " + lackedText(missing)));
        backedUp_ = true;
    }
    // installDefaults runs only when something is missing; addLaterDefaults runs on every load.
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
        // The holders go into config first, so the comparison uses exactly the text saveConfig
        // will write.
        copyHolders();
        if (config.toIni(platformLineEnd()) != *readBytes_) {
            messages.push_back(keepOrHold(shownPath(cfgFile_) +
                                              " is rewritten in the program's own form (its "
                                              "comments, letter case, order or new settings)",
                                          ""));
        }
    }
    try {
        // Runs in every case: it writes a fresh file when none existed, and when held it only
        // copies the holders.
        saveConfig();
    } catch (const FileError& e) {
        messages.push_back(std::string("the settings could not be saved: ") + e.what());
    }
    return messages;
}

void ConfigStore::makeHolders() {
    // Every table key of the section is given to the holder, not only the check boxes: its value
    // in config if present, otherwise the table default.
    auto fill = [&](vCfg& holder, std::string_view section) {
        for (const SettingKey& d : settingKeys()) {
            if (d.section != section) continue;
            holder.setKey(d.key, config.has(section, d.key) ? config.raw(section, d.key)
                                                            : std::string(d.value));
        }
    };
    simCfg = vCfg{};
    aoiCfg = vCfg{};
    // Assigning vCfg{} cleared hasEllipse, so it is set again.
    aoiCfg.hasEllipse = true;
    fill(simCfg, "simulation");
    fill(aoiCfg, "aoiSettings");
}

void ConfigStore::copyHolders() {
    // aoiSettings has six flags including ellipse, while simulation takes the first five.
    // makeHolders must have run first, since each getKey result is dereferenced.
    static constexpr std::string_view aoiFlags[] = {"leftEye", "rightEye", "nose",
                                                    "mouth",   "forehead", "ellipse"};
    for (std::string_view key : aoiFlags) config.set("aoiSettings", key, *aoiCfg.getKey(key));
    for (std::string_view key : std::span(aoiFlags).first(5)) {
        config.set("simulation", key, *simCfg.getKey(key));
    }
}

void ConfigStore::saveConfig() {
    copyHolders();
    // replaceFile writes the whole new file or leaves the old one.
    if (persist_ && !held_) replaceFile(cfgFile_, config.toIni(platformLineEnd()));
}

// Only these two sections have holders; callers get nullptr for any other.
vCfg* ConfigStore::getCfg(std::string_view section) {
    if (section == "aoiSettings") return &aoiCfg;
    if (section == "simulation") return &simCfg;
    return nullptr;
}

void ConfigStore::check(std::string_view section, std::string_view key) {
    vCfg* holder = getCfg(section);
    if (!holder) throw ConfigError("section [" + std::string(section) + "] has no check boxes");
    // A value read as set becomes "0"; anything else, including a missing or unrecognised value,
    // becomes "1".
    holder->setKey(key,
                   flagSet(holder->getKey(key).value_or(""), FlagReading::SetWhenOne) ? "0" : "1");
}

// An unknown section reads as unchecked instead of throwing as check does.
bool ConfigStore::isChecked(std::string_view section, std::string_view key) const {
    const vCfg* holder = section == "aoiSettings"  ? &aoiCfg
                         : section == "simulation" ? &simCfg
                                                   : nullptr;
    return holder && flagSet(holder->getKey(key).value_or(""), FlagReading::SetWhenOne);
}

void ConfigStore::loadConfigFile(const fs::path& file) {
    // The holders are not rebuilt here, so at the next save copyHolders writes the current check
    // boxes over any merged flag values.
    config.merge(Config::readFile(file));
}

fs::path ConfigStore::setSaveDir(bool alwaysNewFolder) {
    // The folder is remembered in saveDir_ and named with the current folderTag_.
    saveDir_ = makeTimeStampedFolder(outputDir_, alwaysNewFolder, folderTag_);
    return *saveDir_;
}

}  // namespace tivara
