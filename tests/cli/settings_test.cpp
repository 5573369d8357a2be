// The settings of every tivara-cli subcommand.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "cli/common.h"
#include "cli_test_util.h"
#include "config/targetpoints.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CwdGuard;
using test::lineCount;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::writeAll;

// Standard error while a call runs.
class CaptureStderr {
  public:
    // Tests cli::loadSettings, which takes the settings file named on the command line, else
    // cfg.ini in the working folder, else the defaults. Keys that are missing are filled from the
    // defaults with one warning line on stderr, and the given file is never rewritten. The output
    // folder is created only when saveSession makes the first time-stamped snapshot. CaptureStderr
    // hands std::cerr a string stream's buffer in its constructor and gives the old buffer back in
    // its destructor, so a warning can be read only while the capture is alive. Unusable files and
    // an output path that is a plain file must fail with an exception.
    CaptureStderr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CaptureStderr() { std::cerr.rdbuf(old_); }
    std::string text() const { return text_.str(); }

  private:
    // Declared before old_, so it exists when the constructor passes its buffer to std::cerr.
    std::ostringstream text_;
    std::streambuf* old_;
};

TEST(CliSettings, AGivenFileFillsMissingKeysWithOneWarningAndIsNeverRewritten) {
    TempDir dir;
    const std::string text =
        "[simulationSettings]\nsampleSize = 3\nfps = 60\n\n[simulation]\nnose = 0\n\n"
        "[extra]\nkey = kept\n";
    writeAll(dir / "my.ini", text);

    std::string warning;
    std::unique_ptr<ConfigStore> store;
    {
        CaptureStderr capture;
        store = cli::loadSettings(dir / "my.ini", dir / "results" / "deep");
        warning = capture.text();
    }
    EXPECT_EQ(lineCount(warning), 1u) << warning;
    EXPECT_NE(warning.find("warning"), std::string::npos) << warning;
    EXPECT_NE(warning.find("my.ini"), std::string::npos) << warning;
    EXPECT_NE(warning.find("radiusAnalyze"), std::string::npos) << warning;
    EXPECT_NE(warning.find("runsPerSample"), std::string::npos) << warning;
    // The file gives sampleSize, so the warning names only keys that were filled in.
    EXPECT_EQ(warning.find("sampleSize"), std::string::npos) << warning;

    EXPECT_EQ(store->get("sampleSize"), "3");
    EXPECT_EQ(store->get("runsPerSample"), "10");
    // A section the defaults do not know is kept as read.
    EXPECT_EQ(store->config.raw("extra", "key"), "kept");
    EXPECT_TRUE(store->config.hasAllDefaultKeys());
    // The file sets nose to 0, overriding whatever the default is.
    EXPECT_FALSE(store->isChecked("simulation", "nose"));
    EXPECT_TRUE(store->isChecked("aoiSettings", "ellipse"));
    // Made with the first time-stamped folder, so a run failing before it leaves none.
    EXPECT_FALSE(fs::exists(dir / "results"));
    EXPECT_EQ(store->outputDir(), dir / "results" / "deep");
    EXPECT_FALSE(store->persists());

    // With persists() false, saveConfig leaves my.ini unchanged, as the check two lines below
    // shows.
    store->saveConfig();
    const fs::path folder = saveSession(*store, TargetPoints::fromPoints({{1, 2}}));
    EXPECT_EQ(readAll(dir / "my.ini"), text);
    // The snapshot's cfg.ini holds the settings as loaded, fps 60 from the file included.
    EXPECT_EQ(Config::readFile(folder / "cfg.ini").raw("simulationSettings", "fps"), "60");
    // Two snapshots of the command line never share a folder.
    EXPECT_NE(saveSession(*store, TargetPoints::fromPoints({{1, 2}})), folder);
}

TEST(CliSettings, ACompleteFileGivesNoWarning) {
    TempDir dir;
    ConfigStore defaults(dir / "cfg.ini", dir / "out");
    // startUp writes the complete defaults to cfg.ini, which the load below needs, since a missing
    // file makes loading throw.
    defaults.startUp();
    CaptureStderr capture;
    const auto store = cli::loadSettings(dir / "cfg.ini", dir / "out");
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(store->config.toIni("\n"), defaults.config.toIni("\n"));
}

TEST(CliSettings, TheWorkingFolderFileOrTheDefaults) {
    TempDir dir;
    CwdGuard cwd(dir.path());
    {
        CaptureStderr capture;
        const auto store = cli::loadSettings(std::nullopt, "out");
        EXPECT_EQ(capture.text(), "");
        EXPECT_EQ(store->get("title"), "Title");
        EXPECT_TRUE(store->config.hasAllDefaultKeys());
    }
    // Loading the defaults creates no cfg.ini in the working folder.
    EXPECT_FALSE(fs::exists(dir / "cfg.ini"));

    writeAll(dir / "cfg.ini", "[generalSettings]\ntitle = From the folder\n");
    CaptureStderr capture;
    const auto store = cli::loadSettings(std::nullopt, "out");
    EXPECT_EQ(store->get("title"), "From the folder");
    // The folder's file lacks most keys, so the one warning line is printed.
    EXPECT_EQ(lineCount(capture.text()), 1u);
}

TEST(CliSettings, UnusableSettingsFail) {
    TempDir dir;
    writeAll(dir / "bad.ini", "[s]\nkey = 1\nkey = 2\n");
    writeAll(dir / "blocker", "");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir / "missing.ini", "does not exist"},
        {dir.path(), "folder"},
        {dir / "bad.ini", "line 3"},
    };
    for (const auto& [file, why] : cases) {
        EXPECT_TRUE(mentions(thrownMessage<std::exception>(
                                 [&, &file = file] { (void)cli::loadSettings(file, dir / "out"); }),
                             why));
    }
    CwdGuard cwd(dir.path());
    // "blocker" is an existing plain file, so it cannot become the output folder.
    EXPECT_TRUE(mentions(thrownMessage<cli::CommandFailed>(
                             [] { (void)cli::loadSettings(std::nullopt, "blocker"); }),
                         "it is not a folder"));
}

}  // namespace
}  // namespace tivara
