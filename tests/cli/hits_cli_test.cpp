// tivara-cli hits and metrics as a researcher runs them: the worked example of
// docs/metrics.md with its stimulus map, an export kept cell for cell, and
// refusals that leave no result folder behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::writeAll;

// Runs the hits and metrics subcommands of tivara-cli against the worked example whose recording
// and expected tables are code blocks in docs/metrics.md, so the documentation and the program
// must agree line for line. The document is read once into kDoc, and exampleBlock picks a block
// out of it by name. writeExample lays down the recording, two target files, a stimulus map and a
// cfg.ini naming the gaze columns, and kExampleArgs holds the options both commands share. Further
// tests check that an eye-tracker export gains new columns while its own cells stay untouched, and
// that each refusal states its reason, prints nothing on stdout and creates no output folder.
const fs::path kFixtures = fs::path(TIVARA_FIXTURES_DIR);
// The docs folder is two levels above the fixtures folder; the text is read when the test program
// starts.
const std::string kDoc = readAll(kFixtures.parent_path().parent_path() / "docs" / "metrics.md");

std::string exampleBlock(const std::string& name) {
    return test::exampleBlock(kDoc, name);
}

// Tables are compared as vectors of lines, so a mismatch is reported per line.
std::vector<std::string> lines(const std::string& text) {
    return test::textLines(text);
}

// The example's recording, target point files, stimulus map and settings.
void writeExample(const fs::path& dir) {
    writeAll(dir / "recording.csv", exampleBlock("recording.csv"));
    // Stimulus A gets two named targets and stimulus B gets one.
    writeAll(dir / "face_a.csv", "x,y,name\n100,100,LeftEye\n200,100,RightEye\n");
    writeAll(dir / "face_b.csv", "x,y,name\n150,150,Mouth\n");
    // A gets an ellipse of four space-separated numbers; B's ellipse cell is left empty.
    writeAll(dir / "stimuli.csv",
             "stimulus,targets,ellipse\nA,face_a.csv,150 100 100 60\nB,face_b.csv,\n");
    // The recording uses lowercase x and y columns, and only rows whose valid column is 1 count as
    // valid samples.
    writeAll(dir / "cfg.ini",
             "[dataSettings]\nxColumn = x\nyColumn = y\nvalidColumn = valid\nvalidValue = 1\n");
}

// Grouping by participant and stimulus lets each row pick its targets from the map through its
// stimulus column.
const std::vector<std::string> kExampleArgs = {
    "--config", "cfg.ini",     "--gaze",      "recording.csv",
    "--aois",   "stimuli.csv", "--by",        "participant,stimulus",
    "--radius", "1",           "--no-ellipse"};

TEST(HitsCli, TheWorkedExampleGivesTheTablesOfTheDocs) {
    TempDir dir;
    writeExample(dir.path());
    std::vector<std::string> args = {"metrics", "--time", "time"};
    args.insert(args.end(), kExampleArgs.begin(), kExampleArgs.end());
    // metrics prints two paths: the metrics table first, then the transitions table.
    const CommandRun run = test::runCli(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> printed = lines(run.out);
    ASSERT_EQ(printed.size(), 2u) << run.out;
    EXPECT_EQ(lines(readAll(dir.path() / printed[0])), lines(exampleBlock("metrics.csv")));
    EXPECT_EQ(lines(readAll(dir.path() / printed[1])), lines(exampleBlock("transitions.csv")));
    // Rows of a stimulus missing from the map are warned about on stderr but still do not stop the
    // run.
    EXPECT_TRUE(mentions(run.err,
                         "the stimulus \"C\" (column \"stimulus\") is not in "
                         "stimuli.csv: its 2 valid samples have no AOI"));
    // manifest.json sits two levels above the metrics table, in the time-stamped run folder.
    EXPECT_TRUE(fs::exists(dir.path() / fs::path(printed[0]).parent_path().parent_path() /
                           "manifest.json"));

    args[0] = "hits";
    // Drops "--time" and "time", the two entries after the command name, since hits is run without
    // them.
    args.erase(args.begin() + 1, args.begin() + 3);
    const CommandRun hits = test::runCli(dir.path(), args);
    ASSERT_EQ(hits.status, 0) << hits.err;
    const std::vector<std::string> rows = lines(readAll(dir.path() / test::printedPath(hits)));
    const std::vector<std::string> input = lines(exampleBlock("recording.csv"));
    // One output row per input row: invalid samples and unmapped stimuli keep their row with empty
    // added cells.
    ASSERT_EQ(rows.size(), input.size());
    EXPECT_EQ(rows[0], input[0] + ",AOI_1.0deg,AOIName_1.0deg,inEllipse");
    EXPECT_EQ(rows[1], input[1] + ",1,LeftEye,1");
    EXPECT_EQ(rows[3], input[3] + ",0,,1");         // rest of face
    EXPECT_EQ(rows[5], input[5] + ",,,");           // invalid
    EXPECT_EQ(rows[11], input[11] + ",1,Mouth,0");  // stimulus B
    EXPECT_EQ(rows[26], input[26] + ",,,");         // stimulus C is not in the map
}

TEST(HitsCli, AnExportKeepsEveryCellAsWritten) {
    TempDir dir;
    writeAll(dir.path() / "cfg.ini",
             "[settings]\nimage = " + (kFixtures / "face.png").generic_string() + "\n");
    // A tab-separated export read with --format tobii, with its own target file.
    const fs::path tsv = kFixtures / "exports" / "tobii_pro_lab.tsv";
    const CommandRun run = test::runCli(
        dir.path(),
        {"hits", "--config", "cfg.ini", "--gaze", tsv.string(), "--format", "tobii", "--targets",
         (kFixtures / "exports" / "targets.csv").string(), "--radius", "1,2,3", "--no-ellipse",
         "--display", "531.36,298.89,1920,1080", "--image-rect", "735,285,450"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The result keeps the export's tab-separated form.
    EXPECT_EQ(test::printedPath(run).filename(), "hits.tsv");
    const std::vector<std::string> written = lines(readAll(dir.path() / test::printedPath(run)));
    const std::vector<std::string> input = lines(readAll(tsv));
    ASSERT_EQ(written.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        SCOPED_TRACE(i);
        // Each written line must start with the whole input line and a tab, so every original cell
        // is kept as written.
        ASSERT_EQ(written[i].substr(0, input[i].size() + 1), input[i] + "\t");
        // Seven columns added: AOI and name per radius, inEllipse.
        const std::string added = written[i].substr(input[i].size());
        // The added part starts at that tab, so its tab count equals the number of added columns:
        // two for each of the three radii plus inEllipse.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\t'), 7);
    }
}

TEST(HitsCli, RefusalsSayWhatIsWrongAndLeaveNoFolder) {
    TempDir dir;
    writeExample(dir.path());
    // The map has targets but no stimulus column.
    writeAll(dir.path() / "nomap.csv", "name,targets\nA,face_a.csv\n");
    writeAll(dir.path() / "badellipse.csv", "stimulus,targets,ellipse\nA,face_a.csv,1 2 3\n");
    writeAll(dir.path() / "twice.csv", "stimulus,targets\nA,face_a.csv\n A ,face_b.csv\n");
    // The x cell holds a word.
    writeAll(dir.path() / "text.csv", "time,participant,stimulus,x,y,valid\n0,P1,A,near,1,1\n");
    struct Case {
        std::vector<std::string> args;
        // 2 for refused arguments, 1 for unusable input files.
        int status;
        std::string says;
    } cases[] = {
        {{"hits", "--gaze", "recording.csv"},
         2,
         "give --targets FILE, or --aois MAP.csv with --by"},
        {{"hits", "--gaze", "recording.csv", "--aois", "stimuli.csv"}, 2, "--by"},
        {{"hits", "--config", "cfg.ini", "--gaze", "recording.csv", "--aois", "nomap.csv", "--by",
          "stimulus", "--no-ellipse"},
         1,
         "needs the columns stimulus and targets"},
        {{"hits", "--config", "cfg.ini", "--gaze", "recording.csv", "--aois", "badellipse.csv",
          "--by", "stimulus"},
         1,
         "badellipse.csv, line 2: the ellipse \"1 2 3\" is not four numbers CX CY RX RY"},
        {{"hits", "--config", "cfg.ini", "--gaze", "recording.csv", "--aois", "twice.csv", "--by",
          "stimulus", "--no-ellipse"},
         1,
         "twice.csv, line 3: the stimulus \"A\" is named a second time"},
        {{"metrics", "--config", "cfg.ini", "--gaze", "recording.csv", "--targets", "face_a.csv",
          "--no-ellipse", "--time", "time", "--time-unit", "minutes"},
         2,
         "--time-unit \"minutes\" is none of s, ms, us, ns"},
        {{"metrics", "--config", "cfg.ini", "--gaze", "recording.csv", "--targets", "face_a.csv",
          "--no-ellipse", "--time", "Time"},
         1,
         "no column \"Time\" (--time)"},
        {{"hits", "--gaze", "recording.csv", "--targets", "face_a.csv", "--radius", "1,90"},
         2,
         "--radius 90 is no AOI radius: it must be above 0 and below 90 degrees"},
        {{"hits", "--config", "cfg.ini", "--gaze", "text.csv", "--targets", "face_a.csv",
          "--no-ellipse"},
         1,
         "holds \"near\" in text.csv, line 2, which is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.says);
        const CommandRun run = test::runCli(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(mentions(run.err, c.says)) << run.err;
        EXPECT_TRUE(run.out.empty());
        // No refusal may leave an output folder behind.
        EXPECT_FALSE(fs::exists(dir.path() / "output"));
    }
}

}  // namespace
}  // namespace tivara
