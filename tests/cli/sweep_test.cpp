// tivara-cli sweep, summarize and --tag, run as the built program in a working
// folder of their own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "running_cli.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::folderNames;
using test::readAll;
using test::TempDir;
using test::writeAll;

class SweepCli : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "lrvt" / "face_targets.csv",
                      dir_ / "targets.csv");
        writeAll(dir_ / "small.ini",
                 "[simulationSettings]\nsamplesize = 3\nrunspersample = 2\nfps = 30\n");
    }
    CommandRun run(const std::string& args) {
        return test::runInFolder(dir_.path(), test::shellQuoted(TIVARA_CLI) + " " + args);
    }
    fs::path printed(const CommandRun& o) const { return dir_ / test::printedPath(o).string(); }

    TempDir dir_;
};

const std::string kSmallSweep =
    "sweep --config small.ini --targets targets.csv --accuracy 0.5,1.5 --precision 0.3,0.6 "
    "--radius 1:2:0.5";

TEST_F(SweepCli, TheSameSeedGivesTheSameFoldersWhateverTheJobs) {
    const CommandRun one = run(kSmallSweep + " --seed 7 --jobs 1 --output one");
    const CommandRun two = run(kSmallSweep + " --seed 7 --jobs 2 --output two");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    const fs::path summary = printed(one);
    EXPECT_EQ(summary.filename(), "Summary");
    EXPECT_EQ(summary.parent_path().parent_path().filename(), "one");
    EXPECT_TRUE(test::mentions(one.err, "participant 12 of 12, 4 of 4 simulations done"));

    EXPECT_EQ(folderNames(summary.parent_path()),
              (std::vector<std::string>{"Summary", "simulation_acc0.5_prec0.3",
                                        "simulation_acc0.5_prec0.6", "simulation_acc1.5_prec0.3",
                                        "simulation_acc1.5_prec0.6"}));
    const auto filesOne = test::filesBelow(summary.parent_path());
    const auto filesTwo = test::filesBelow(printed(two).parent_path());
    EXPECT_TRUE(filesOne == filesTwo);
    // Each simulation folder as simulate leaves it, with the sweep's values.
    EXPECT_EQ(filesOne.count("simulation_acc1.5_prec0.6/acc1.5_prec0.6/vpn3.csv"), 1u);
    const std::string cfg = filesOne.at("simulation_acc1.5_prec0.6/cfg.ini");
    EXPECT_TRUE(test::mentions(cfg, "accuracy = 1.5\n"));
    EXPECT_TRUE(test::mentions(cfg, "radius = 1.0;1.5;2.0\n"));
    // Figures: one heatmap per accuracy, precision and radius (two precisions: named).
    const auto names = folderNames(summary);
    EXPECT_EQ(names.size(), 3u + 4 * 3);
    for (const char* name :
         {"shares.png", "shares.csv", "confusion.csv", "confusion_acc0.5_prec0.3_rad1.0.png",
          "confusion_acc1.5_prec0.6_rad2.0.png"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // Header, then 4 simulations × 3 radii × 2 units.
    const std::string shares = filesOne.at("Summary/shares.csv");
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 1 + 4 * 3 * 2);
    EXPECT_TRUE(test::mentions(shares, "\n1.5,0.6,2.0,fixations,3,15,"));

    // Each simulation has its own seed.
    EXPECT_NE(filesOne.at("simulation_acc0.5_prec0.3/acc0.5_prec0.3/vpn1.csv"),
              filesOne.at("simulation_acc0.5_prec0.6/acc0.5_prec0.6/vpn1.csv"));
    const CommandRun other = run(kSmallSweep + " --seed 8 --output other");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(filesOne.at("Summary/confusion.csv"), readAll(printed(other) / "confusion.csv"));
}

TEST_F(SweepCli, LandmarkModeKeepsTheFaceEllipseOfEverySimulation) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir_ / "face.png");
    writeAll(
        dir_ / "of.ini",
        readAll(dir_ / "small.ini") + "[settings]\nopenface = " +
            (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").generic_string() +
            "\n");
    fs::create_directories(dir_ / "100%");
    fs::copy_file(dir_ / "face.png", dir_ / "100%" / "face.png");
    const CommandRun o = run(
        "sweep --config of.ini --openface 100%/face.png --accuracy 1,2 --radius 1 --precision 2");
    ASSERT_EQ(o.status, 0) << o.err;
    const fs::path sweep = printed(o).parent_path();
    for (const char* sim : {"simulation_acc1.0_prec2.0", "simulation_acc2.0_prec2.0"}) {
        EXPECT_EQ(readAll(sweep / sim / "faceellipse.csv"),
                  "centerX,centerY,rMin,rMax\n222.0,257.0,123.17873193047572,195.0922858546693\n");
        EXPECT_TRUE(test::mentions(readAll(sweep / sim / "cfg.ini"), "image = 100%%/face.png\n"));
    }
}

TEST_F(SweepCli, BadArgumentsExitWithTwoWritingNothing) {
    const std::string base = "sweep --targets targets.csv --accuracy 1 ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sweep --targets targets.csv --radius 1", "--accuracy is required"},
        {"sweep --accuracy 1 --radius 1", "[--targets,--openface]"},
        {base + "--radius 1 --openface face.png", "[--targets,--openface]"},
        {base + "--radius 0.5:3", "is not start:stop:step"},
        {base + "--radius 0.5:3:0", "has a step of 0"},
        {base + "--radius 0,1", "every AOI radius must be above 0"},
        {"sweep --targets targets.csv --accuracy 1,x --radius 1", "not a number"},
        {base + "--radius 1 --precision 0.3,0.3", "names 0.3 twice"},
        {base + "--radius 1 --jobs 0", "--jobs"},
        {base + "--radius 1 --tag 'a b'", "a tag holds only letters"},
        {base + "--radius 1 --seed x", "--seed"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const CommandRun o = run(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_TRUE(test::mentions(o.err, message));
        EXPECT_FALSE(fs::exists(dir_ / "output"));
    }
}

TEST_F(SweepCli, SettingsASimulationRefusesEndItBeforeAnyFolder) {
    writeAll(dir_ / "huge.ini", "[simulationSettings]\nfps = 1000000000\nrunspersample = 1\n");
    const struct {
        std::string args, message;
    } cases[] = {
        {"--accuracy 1 --precision -1", "tivara-cli: cannot simulate: precision must not be negative"},
        // Five target points in each of two simulations at once.
        {"--config huge.ini --accuracy 1,2 --jobs 2",
         "fps × durationSeconds × 5 target points = 5000000000 samples per run is more than this "
         "machine can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun o =
            run("sweep --targets targets.csv --radius 1 " + c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(test::mentions(o.err, c.message)) << o.err;
        EXPECT_TRUE(folderNames(dir_ / "output").empty());
        EXPECT_TRUE(o.out.empty());
    }
}

TEST_F(SweepCli, SummarizePoolsSimulationsAndRefusesFoldersWithoutOne) {
    const CommandRun a = run("simulate --config small.ini --targets targets.csv --seed 1 --tag a");
    const CommandRun b = run("simulate --config small.ini --targets targets.csv --seed 2 --tag b");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(printed(a).parent_path().filename().string().substr(19), "_a");

    const CommandRun o = run("summarize output --output sums --svg");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folderNames(printed(o)),
              (std::vector<std::string>{"confusion.csv", "confusion_acc0.5_rad2.0.svg",
                                        "shares.csv", "shares.svg"}));
    EXPECT_EQ(printed(o).parent_path().parent_path().filename(), "sums");
    const std::string shares = readAll(printed(o) / "shares.csv");
    // Six participants in one group: 3 of each folder.
    EXPECT_TRUE(test::mentions(shares, "\n0.5,0.3,2.0,samples,6,"));
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 3);

    fs::create_directories(dir_ / "empty");
    const CommandRun bad = run("summarize empty --output sums");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "tivara-cli: cannot summarize empty: it holds no simulation (no cfg.ini "
              "in it or its folders)\n");
    EXPECT_EQ(folderNames(dir_ / "sums").size(), 1u) << "no folder for a failed summary";
    EXPECT_EQ(run("summarize").status, 2);
    EXPECT_EQ(run("summarize output --png --pdf").status, 2);
}

TEST_F(SweepCli, TwoProcessesInOneSecondWithoutATagGetTwoFolders) {
    const std::string simulate = test::shellQuoted(TIVARA_CLI) +
                                 " simulate --config small.ini --points 100,100 --output out";
    const CommandRun o =
        test::runInFolder(dir_.path(), "{ " + simulate + " & " + simulate + " & wait; }");
    const auto folders = folderNames(dir_ / "out");
    ASSERT_EQ(folders.size(), 2u) << o.err;
    for (const std::string& name : folders) {
        EXPECT_EQ(folderNames(dir_ / "out" / name),
                  (std::vector<std::string>{"acc0.5_prec0.3", "cfg.ini", "targetpoints.csv"}));
        EXPECT_EQ(folderNames(dir_ / "out" / name / "acc0.5_prec0.3").size(), 4u);
    }
}

TEST_F(SweepCli, CtrlCStopsEverySimulationAndWritesNoSummary) {
    // Slow participants: large offsets and wide clouds of few samples pass rarely.
    writeAll(dir_ / "slow.ini",
             "[simulationSettings]\nsamplesize = 50\nrunspersample = 600\nsd = 0\nfps = 30\n");
    test::RunningCli cli(
        dir_.path(), TIVARA_CLI,
        {"sweep", "--config", "slow.ini", "--targets", "targets.csv", "--accuracy", "10,11",
         "--precision", "4", "--radius", "1", "--jobs", "2", "--output", "out", "--tag", "slow"});
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.waitFor("participant 1 of 100")) << cli.err;
    cli.send(SIGINT);
    const int status = cli.finish();
    ASSERT_TRUE(WIFEXITED(status)) << cli.err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
    EXPECT_TRUE(
        test::mentions(cli.err, "sweep: stopping every simulation after its current participant"));
    const auto stamped = folderNames(dir_ / "out");
    ASSERT_EQ(stamped.size(), 1u);
    const std::string lastLine = cli.err.substr(cli.err.rfind('\n', cli.err.size() - 2) + 1);
    EXPECT_EQ(lastLine, "tivara-cli: sweep stopped by Ctrl-C: 0 of 2 simulations finished in out/" +
                            stamped[0] + "; no summary was written\n");
    EXPECT_FALSE(fs::exists(dir_ / "out" / stamped[0] / "Summary"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / stamped[0] / "simulation_acc10.0_prec4.0" /
                            "acc10.0_prec4.0" / "FixationPoints.csv"));
}

}  // namespace
}  // namespace tivara
