// The settings store: start-up load and validation with backups, saving,
// the check-box holders and "Load settings...".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "test_files.h"
#include "throws.h"

#include <fstream>
#include <functional>

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::folderNames;
using test::kDefaultCfgIni;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::withLineEnds;
using test::writeAll;

class Store : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path cfg = dir / "cfg.ini";
    fs::path bak = dir / "cfg.ini.bak";
    ConfigStore store{cfg, dir / "output"};
};

TEST_F(Store, FirstStartLeavesTheDefaultFileByteForByte) {
    const auto messages = store.startUp();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(readAll(cfg), withLineEnds(kDefaultCfgIni));
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"cfg.ini"});  // no backup, no temp
    EXPECT_EQ(store.config.sections().size(), 8u);
}

TEST_F(Store, AFileLackingOneKeyIsResetKeptAsBackupAndReported) {
    // A whole file in mixed order except radiusAnalyze, with stored paths and a
    // section of the user's own.
    std::string text = kDefaultCfgIni;
    text.replace(text.find("radiusanalyze = 2.0\n"), 20, "");
    text.replace(text.find("image = \n"), 9, "image = C:/faces/a.png\n");
    text += "[myNotes]\nLabel = kept\n";
    writeAll(cfg, text);
    writeAll(bak, "an older backup");

    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(mentions(messages[0], "radiusAnalyze"));
    EXPECT_TRUE(mentions(messages[0], "kept as " + (dir / "cfg.ini.bak.1").string()));
    EXPECT_EQ(readAll(bak), "an older backup");  // an older backup is never replaced
    EXPECT_EQ(readAll(dir / "cfg.ini.bak.1"), text);

    EXPECT_EQ(store.config.raw("settings", "image"), "");
    EXPECT_EQ(store.config.raw("analyzeSettings", "radiusAnalyze"), "2.0");
    EXPECT_EQ(readAll(cfg),
              withLineEnds(std::string(kDefaultCfgIni) + "[myNotes]\nlabel = kept\n\n"));
}

TEST_F(Store, AnUnreadableFileIsKeptAsBackupAndTheDefaultsAreUsed) {
    const std::string text = "[generalSettings]\ntitle = 100%\n";
    writeAll(cfg, text);
    const auto messages = store.loadCfgIni();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("line 2"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("cfg.ini.bak"), std::string::npos) << messages[0];
    EXPECT_EQ(readAll(bak), text);
    EXPECT_EQ(readAll(cfg), text);  // untouched until the start-up save
    EXPECT_EQ(store.config.raw("generalSettings", "title"), "Title");
    store.saveConfig();
    EXPECT_EQ(readAll(cfg), withLineEnds(kDefaultCfgIni));
}

TEST_F(Store, ACompleteFileThatTheSaveChangesIsKeptAsBackupFirst) {
    std::string text = std::string("# my settings\n") + kDefaultCfgIni;
    text.replace(text.find("xlim = \n"), 8, "xLim : 0, 450   \n");
    text.replace(text.find("title = Title"), 13, "TITLE=Faces\n  second line");
    writeAll(cfg, text);
    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(mentions(messages[0], "kept as " + bak.string())) << messages[0];
    EXPECT_EQ(readAll(bak), text);
    EXPECT_FALSE(store.savesHeld());
    EXPECT_EQ(store.get("xlim"), "0, 450");
    EXPECT_EQ(store.get("title"), "Faces\nsecond line");
    std::string expected = kDefaultCfgIni;
    expected.replace(expected.find("xlim = \n"), 8, "xlim = 0, 450\n");
    expected.replace(expected.find("title = Title"), 13, "title = Faces\n\tsecond line");
    EXPECT_EQ(readAll(cfg), withLineEnds(expected));
}

TEST_F(Store, AFileInTheWritersFormNeedsNoBackup) {
    writeAll(cfg, withLineEnds(kDefaultCfgIni));
    EXPECT_TRUE(store.startUp().empty());
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"cfg.ini"});
}

// Files of an earlier version lack landmarkTimeout: it takes its default and
// nothing else is reset; the line the save adds is a change, so the old file
// is kept first.
TEST_F(Store, ASettingAddedLaterIsFilledInWithoutAReset) {
    std::string text = withLineEnds(kDefaultCfgIni);
    const std::string line = withLineEnds("landmarktimeout = 120\n");
    text.erase(text.find(line), line.size());
    text.replace(text.find("image = "), 8, "image = mine.png");
    writeAll(cfg, text);
    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(mentions(messages[0], "reset")) << messages[0];
    EXPECT_EQ(readAll(bak), text);
    EXPECT_EQ(store.config.raw("settings", "image"), "mine.png");
    EXPECT_EQ(store.config.raw("settings", "landmarkTimeout"), "120");
}

// Files of an earlier version lack [display]: its keys are added empty at the
// end, nothing is reset and nothing else changes.
TEST_F(Store, TheDisplaySectionAddedLaterComesEmpty) {
    const std::string full = withLineEnds(kDefaultCfgIni);
    const std::size_t display = full.find("[display]");
    ASSERT_NE(display, std::string::npos);
    std::string text = full.substr(0, display);
    text.replace(text.find("distanceaoi = 131"), 17, "distanceaoi = 65");
    writeAll(cfg, text);
    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(mentions(messages[0], "reset")) << messages[0];
    EXPECT_EQ(readAll(bak), text);
    std::string expected = full;
    expected.replace(expected.find("distanceaoi = 131"), 17, "distanceaoi = 65");
    EXPECT_EQ(readAll(cfg), expected);
    EXPECT_EQ(store.config.raw("display", "screenWidthMm"), "");
}

// An older backup, and a folder of the backup's name, are never replaced; the
// newest backup is not written twice when it holds the same bytes.
TEST_F(Store, BackupsAreNumberedAndNeverReplaced) {
    fs::create_directory(bak);
    writeAll(dir / "cfg.ini.bak.1", "older");
    writeAll(cfg, "junk");
    auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(mentions(messages[0], "kept as " + (dir / "cfg.ini.bak.2").string()));
    EXPECT_EQ(readAll(dir / "cfg.ini.bak.1"), "older");
    EXPECT_EQ(readAll(dir / "cfg.ini.bak.2"), "junk");
    EXPECT_EQ(readAll(cfg), withLineEnds(kDefaultCfgIni));

    writeAll(cfg, "junk");
    ConfigStore again(cfg, dir / "output");
    messages = again.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(mentions(messages[0], "kept as " + (dir / "cfg.ini.bak.2").string()));
    EXPECT_FALSE(fs::exists(dir / "cfg.ini.bak.3"));
}

#ifndef _WIN32
// A cfg.ini that is no regular file is not read (the window would never show
// for /dev/zero, and wait for ever on a FIFO) and left where it is: no backup
// can be made, so the session runs on the defaults and never writes it.
TEST_F(Store, ASpecialFileIsLeftAloneAndTheSettingsAreHeld) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "character device"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
        {"link to a folder",
         [this](const fs::path& p) { fs::create_directory_symlink(dir.path(), p); }, "folder"},
        // It was replaced by a regular file of defaults at start.
        {"link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(cfg);
        c.make(cfg);
        const auto type = fs::symlink_status(cfg).type();
        ConfigStore held(cfg, dir / "output");
        const auto messages = held.startUp();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(mentions(messages[0], c.reason)) << messages[0];
        EXPECT_TRUE(mentions(messages[0], "not saved")) << messages[0];
        EXPECT_TRUE(held.savesHeld());
        EXPECT_EQ(held.config.raw("generalSettings", "title"), "Title");
        held.config.set("generalSettings", "title", "changed");
        held.saveConfig();
        EXPECT_EQ(fs::symlink_status(cfg).type(), type);
        EXPECT_FALSE(fs::exists(bak));
    }
}

TEST_F(Store, ALargeFileIsNotReadButKept) {
    {
        std::ofstream out(cfg, std::ios::binary);
        out << "[generalSettings]\n";
    }
    fs::resize_file(cfg, (std::uintmax_t{16} << 20) + 1);
    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(mentions(messages[0], "larger than 16 MiB")) << messages[0];
    EXPECT_EQ(fs::file_size(bak), (std::uintmax_t{16} << 20) + 1);
    EXPECT_EQ(readAll(cfg), withLineEnds(kDefaultCfgIni));
}
#endif

TEST_F(Store, ABlankFileNeedsNoBackup) {
    writeAll(cfg, "\n  \n");
    EXPECT_TRUE(store.startUp().empty());
    EXPECT_FALSE(fs::exists(bak));
    EXPECT_EQ(readAll(cfg), withLineEnds(kDefaultCfgIni));
}

TEST(StoreSave, AStartUpSaveThatCannotWriteIsReported) {
    TempDir dir;
    writeAll(dir / "blocker", "a file where a folder should be");
    ConfigStore store(dir / "blocker" / "cfg.ini", dir / "output");
    const auto messages = store.startUp();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
    EXPECT_EQ(store.config.raw("generalSettings", "title"), "Title");
    EXPECT_THROW(store.saveConfig(), FileError);
}

#ifdef __linux__
// While it lives, files cannot grow past `bytes`: writes fail as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*handler_)(int);
};

// A file size limit makes the write fail half-way, as a full disk would.
TEST_F(Store, AFailedSaveLeavesTheOldFileWhole) {
    store.startUp();
    const std::string before = readAll(cfg);
    store.config.set("generalSettings", "title", std::string(100000, 'x'));
    {
        const FileSizeLimit limit(4096);
        EXPECT_THROW(store.saveConfig(), FileError);
    }

    EXPECT_EQ(readAll(cfg), before);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"cfg.ini"});
}

// With no free block the backup moved cfg.ini aside, the new file could not be
// written and the next start wrote the defaults without a word.
TEST_F(Store, AStartUpOnAFullDiskLosesNoSettings) {
    const std::string text = "# mine\n" + withLineEnds(kDefaultCfgIni);
    writeAll(cfg, text);
    std::vector<std::string> messages;
    {
        const FileSizeLimit noBlock(0);
        messages = store.startUp();
    }

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(mentions(messages[0], "kept as " + bak.string())) << messages[0];
    EXPECT_TRUE(mentions(messages[1], "could not be saved")) << messages[1];
    EXPECT_EQ(readAll(cfg), text);
    EXPECT_EQ(readAll(bak), text);
    ConfigStore next(cfg, dir / "output");
    next.loadCfgIni();
    EXPECT_EQ(next.config.raw("settings", "landmarkTimeout"), "120");
}
#endif

TEST_F(Store, HoldersAreTheAuthorityForTheFlags) {
    writeAll(cfg, [] {
        std::string text = kDefaultCfgIni;
        // simulation's nose off, aoiSettings' mouth set to something other than 0/1
        text.replace(text.find("nose = 1\nmouth = 1\nforehead = 1\n\n[simulationSettings]"), 8,
                     "nose = 0");
        text.replace(text.find("mouth = 1\nforehead = 1\nellipse"), 9, "mouth = x");
        return text;
    }());
    store.loadCfgIni();
    EXPECT_EQ(store.simCfg.getKey("nose"), "0");
    EXPECT_EQ(store.aoiCfg.getKey("MOUTH"), "x");
    EXPECT_FALSE(store.isChecked("aoiSettings", "mouth"));
    EXPECT_TRUE(store.isChecked("aoiSettings", "ellipse"));
    EXPECT_FALSE(store.simCfg.getKey("ellipse").has_value());
    EXPECT_FALSE(store.aoiCfg.getKey("radius").has_value());

    store.check("aoiSettings", "mouth");  // anything but "1" becomes "1"
    store.check("simulation", "leftEye");
    store.check("aoiSettings", "noSuchFlag");  // changes nothing
    EXPECT_EQ(store.aoiCfg.mouth, "1");
    EXPECT_EQ(store.simCfg.lefteye, "0");
    // Only the holders changed; the configuration follows at the next save.
    EXPECT_EQ(store.config.raw("simulation", "leftEye"), "1");
    EXPECT_EQ(store.config.raw("aoiSettings", "mouth"), "x");
    EXPECT_THROW(store.check("settings", "image"), ConfigError);
    EXPECT_EQ(store.getCfg("settings"), nullptr);
    EXPECT_EQ(store.getCfg("simulation"), &store.simCfg);

    // A value stored into the configuration is overwritten by the holder at save.
    store.config.set("aoiSettings", "ellipse", "0");
    store.saveConfig();
    const Config saved = Config::readFile(cfg);
    EXPECT_EQ(saved.raw("aoiSettings", "mouth"), "1");
    EXPECT_EQ(saved.raw("aoiSettings", "ellipse"), "1");
    EXPECT_EQ(saved.raw("simulation", "leftEye"), "0");
    EXPECT_EQ(saved.raw("simulation", "nose"), "0");
    EXPECT_FALSE(saved.has("simulation", "ellipse"));
}

TEST_F(Store, LoadSettingsMergesWithoutSavingOrTouchingTheHolders) {
    store.startUp();
    store.check("aoiSettings", "nose");  // 1 -> 0, in memory only
    const std::string before = readAll(cfg);

    TempDir other;
    std::string snapshot = kDefaultCfgIni;
    snapshot.replace(snapshot.find("image = \n"), 9, "image = D:/img/face.png\n");
    snapshot.replace(snapshot.find("accuracy = 0.5"), 14, "accuracy = 0.8");
    snapshot.replace(snapshot.find("lefteye = 1"), 11, "lefteye = 0");
    snapshot += "[setupSettings]\ncolor = #ff0000\n";
    writeAll(other / "cfg.ini", snapshot);

    store.loadConfigFile(other / "cfg.ini");
    EXPECT_EQ(store.get("image"), "D:/img/face.png");
    EXPECT_EQ(store.get("accuracy"), "0.8");
    EXPECT_EQ(store.get("color"), "#ff0000");
    EXPECT_EQ(store.config.raw("aoiSettings", "leftEye"), "0");
    EXPECT_TRUE(store.isChecked("aoiSettings", "leftEye"));  // the holder stays
    EXPECT_FALSE(store.isChecked("aoiSettings", "nose"));
    EXPECT_EQ(readAll(cfg), before);  // nothing saved

    store.saveConfig();
    const Config saved = Config::readFile(cfg);
    EXPECT_EQ(saved.raw("aoiSettings", "leftEye"), "1");
    EXPECT_EQ(saved.raw("aoiSettings", "nose"), "0");
    EXPECT_EQ(saved.raw("settings", "image"), "D:/img/face.png");
    EXPECT_EQ(saved.raw("setupSettings", "color"), "#ff0000");
}

TEST_F(Store, LoadSettingsRefusesABrokenFileAndMergesNothing) {
    store.startUp();
    const std::string before = store.config.toIni("\n");
    TempDir other;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"[settings]\nimage = x.png\n[newSection]\na = 1\nbroken line\n", "line 5"},
        {"[settings]\nimage = x.png\ntitle = 5%\n", "line 3"},
        {"image = x.png\n", "line 1"},
    };
    for (const auto& [text, where] : files) {
        writeAll(other / "bad.ini", text);
        const std::string message =
            thrownMessage<ConfigError>([&] { store.loadConfigFile(other / "bad.ini"); });
        EXPECT_TRUE(mentions(message, "bad.ini"));
        EXPECT_TRUE(mentions(message, where));
        EXPECT_EQ(store.config.toIni("\n"), before);
    }
    EXPECT_THROW(store.loadConfigFile(other / "missing.ini"), FileError);
    EXPECT_THROW(store.loadConfigFile(other.path()), FileError);
}

TEST(StoreSave, WithoutPersistNothingRewritesTheFile) {
    TempDir dir;
    writeAll(dir / "cfg.ini", "[generalSettings]\ntitle = mine\n");
    ConfigStore store(dir / "cfg.ini", dir / "output", /*persist=*/false);
    store.startUp();
    store.config.set("generalSettings", "title", "changed");
    store.saveConfig();
    EXPECT_EQ(readAll(dir / "cfg.ini"), "[generalSettings]\ntitle = mine\n");
    EXPECT_FALSE(fs::exists(dir / "cfg.ini.bak"));
    EXPECT_EQ(store.config.raw("generalSettings", "title"), "changed");
}

}  // namespace
}  // namespace tivara
