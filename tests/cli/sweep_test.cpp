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

// Each test gets a fresh fixture object and so its own empty TempDir; every command runs inside
// it, so relative paths such as targets.csv, small.ini and the default output folder all land
// there.
class SweepCli : public ::testing::Test {
  protected:
    // In small.ini, samplesize 3 is the participant count of each simulation: the sweep of four
    // simulations later reports 12 participants. The targets fixture is copied in as targets.csv.
    void SetUp() override {
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "lrvt" / "face_targets.csv",
                      dir_ / "targets.csv");
        writeAll(dir_ / "small.ini",
                 "[simulationSettings]\nsamplesize = 3\nrunspersample = 2\nfps = 30\n");
    }
    // Only the program path is shell-quoted; args go to the shell as written, so quoting inside
    // them, such as --tag 'a b', reaches the program as one argument.
    CommandRun run(const std::string& args) {
        return test::runInFolder(dir_.path(), test::shellQuoted(TIVARA_CLI) + " " + args);
    }
    // Resolves the path the run printed against dir_, since commands run there; for a sweep it is
    // the Summary folder.
    fs::path printed(const CommandRun& o) const { return dir_ / test::printedPath(o).string(); }

    TempDir dir_;
};

// The files without the manifests, which name the command line that wrote them.
std::map<std::string, std::string> withoutManifests(std::map<std::string, std::string> files) {
    // The test matches anywhere in the relative path, so it drops the top manifest.json and each
    // simulation's own manifest.json.
    std::erase_if(files, [](const auto& file) { return test::mentions(file.first, "manifest.json"); });
    return files;
}

// Two accuracies × two precisions give 4 simulations; radius 1:2:0.5 includes its stop and gives
// 1.0, 1.5 and 2.0, so 3 radii.
const std::string kSmallSweep =
    "sweep --config small.ini --targets targets.csv --accuracy 0.5,1.5 --precision 0.3,0.6 "
    "--radius 1:2:0.5";

// Both runs share seed 7 and differ only in --jobs and output folder, so every file except the
// manifests must match byte for byte.
TEST_F(SweepCli, TheSameSeedGivesTheSameFoldersWhateverTheJobs) {
    const CommandRun one = run(kSmallSweep + " --seed 7 --jobs 1 --output one");
    const CommandRun two = run(kSmallSweep + " --seed 7 --jobs 2 --output two");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    // The printed path is output/<stamped folder>/Summary, so its grandparent is the --output
    // folder.
    const fs::path summary = printed(one);
    EXPECT_EQ(summary.filename(), "Summary");
    EXPECT_EQ(summary.parent_path().parent_path().filename(), "one");
    // 12 is 4 simulations × 3 participants each.
    EXPECT_TRUE(test::mentions(one.err, "participant 12 of 12, 4 of 4 simulations done"));

    EXPECT_EQ(folderNames(summary.parent_path()),
              (std::vector<std::string>{"Summary", "manifest.json", "simulation_acc0.5_prec0.3",
                                        "simulation_acc0.5_prec0.6", "simulation_acc1.5_prec0.3",
                                        "simulation_acc1.5_prec0.6"}));
    // Keys are paths relative to the sweep folder, which is why simulation files are looked up as
    // "simulation_…/…".
    const auto filesOne = withoutManifests(test::filesBelow(summary.parent_path()));
    const auto filesTwo = withoutManifests(test::filesBelow(printed(two).parent_path()));
    // The maps compare both paths and contents, so a missing file or one changed byte fails.
    EXPECT_TRUE(filesOne == filesTwo);
    // Each simulation folder as simulate leaves it, with the sweep's values.
    EXPECT_EQ(filesOne.count("simulation_acc1.5_prec0.6/acc1.5_prec0.6/vpn3.csv"), 1u);
    // Each simulation's cfg.ini holds its single accuracy and the whole radius list, written with
    // one decimal and separated by semicolons.
    const std::string cfg = filesOne.at("simulation_acc1.5_prec0.6/cfg.ini");
    EXPECT_TRUE(test::mentions(cfg, "accuracy = 1.5\n"));
    EXPECT_TRUE(test::mentions(cfg, "radius = 1.0;1.5;2.0\n"));
    // Figures: one heatmap per accuracy, precision and radius (two precisions: named).
    const auto names = folderNames(summary);
    // 5 fixed entries plus one confusion heatmap for each of 4 simulations × 3 radii: 17 names in
    // all.
    EXPECT_EQ(names.size(), 5u + 4 * 3);
    for (const char* name :
         {"shares.png", "shares.csv", "confusion.csv", "confusion_acc0.5_prec0.3_rad1.0.png",
          "confusion_acc1.5_prec0.6_rad2.0.png"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // Header, then 4 simulations × 3 radii × 2 units.
    const std::string shares = filesOne.at("Summary/shares.csv");
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 1 + 4 * 3 * 2);
    // The row reads accuracy 1.5, precision 0.6, radius 2.0, unit fixations, then 3, the
    // participants of that simulation.
    EXPECT_TRUE(test::mentions(shares, "\n1.5,0.6,2.0,fixations,3,15,"));

    // Each simulation has its own seed.
    EXPECT_NE(filesOne.at("simulation_acc0.5_prec0.3/acc0.5_prec0.3/vpn1.csv"),
              filesOne.at("simulation_acc0.5_prec0.6/acc0.5_prec0.6/vpn1.csv"));
    // Only the seed differs from run one, so a changed confusion table shows the seed reaches the
    // results.
    const CommandRun other = run(kSmallSweep + " --seed 8 --output other");
    ASSERT_EQ(other.status, 0) << other.err;
    // printed(other) is already the Summary folder, so confusion.csv is read directly inside it.
    EXPECT_NE(filesOne.at("Summary/confusion.csv"), readAll(printed(other) / "confusion.csv"));
}

// The openface setting points at a landmark fixture program, and --openface stands in for
// --targets.
TEST_F(SweepCli, LandmarkModeKeepsTheFaceEllipseOfEverySimulation) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir_ / "face.png");
    writeAll(
        dir_ / "of.ini",
        readAll(dir_ / "small.ini") + "[settings]\nopenface = " +
            (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").generic_string() +
            "\n");
    // A folder named with a percent sign checks how the image path is stored: cfg.ini carries it
    // as 100%%.
    fs::create_directories(dir_ / "100%");
    fs::copy_file(dir_ / "face.png", dir_ / "100%" / "face.png");
    // Accuracies 1 and 2 with one precision and one radius give two simulations, named with one
    // decimal each.
    const CommandRun o = run(
        "sweep --config of.ini --openface 100%/face.png --accuracy 1,2 --radius 1 --precision 2");
    ASSERT_EQ(o.status, 0) << o.err;
    const fs::path sweep = printed(o).parent_path();
    for (const char* sim : {"simulation_acc1.0_prec2.0", "simulation_acc2.0_prec2.0"}) {
        // Both simulations must hold the same face ellipse, down to every printed digit.
        EXPECT_EQ(readAll(sweep / sim / "faceellipse.csv"),
                  "centerX,centerY,rMin,rMax\n222.0,257.0,123.17873193047572,195.0922858546693\n");
        EXPECT_TRUE(test::mentions(readAll(sweep / sim / "cfg.ini"), "image = 100%%/face.png\n"));
    }
}

TEST_F(SweepCli, BadArgumentsExitWithTwoWritingNothing) {
    // base has no --radius, so each case adds its own radius or other faulty option.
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
        // Exit status 2 marks a bad command line, unlike 1 for settings refused later in the tests
        // below.
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_TRUE(test::mentions(o.err, message));
        // "output" is the folder used when --output is absent, so a refused command line must not
        // create it.
        EXPECT_FALSE(fs::exists(dir_ / "output"));
    }
}

TEST_F(SweepCli, SettingsASimulationRefusesEndItBeforeAnyFolder) {
    // With fps 1000000000 the check multiplies 1000000000 × 1 × 5 target points = 5000000000
    // samples per run, which the memory check refuses.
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
        // Status 1, not 2: the arguments parse, and the simulation itself refuses them.
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(test::mentions(o.err, c.message)) << o.err;
        // The refusal comes before any stamped folder is made in output.
        EXPECT_TRUE(folderNames(dir_ / "output").empty());
        // Nothing goes to stdout, so no result path is announced.
        EXPECT_TRUE(o.out.empty());
    }
}

TEST_F(SweepCli, SummarizePoolsSimulationsAndRefusesFoldersWithoutOne) {
    // Both simulate runs write into the default output folder, so the summarize below pools them.
    const CommandRun a = run("simulate --config small.ini --targets targets.csv --seed 1 --tag a");
    const CommandRun b = run("simulate --config small.ini --targets targets.csv --seed 2 --tag b");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // The stamped folder name has 19 characters before the tag, then "_a".
    EXPECT_EQ(printed(a).parent_path().filename().string().substr(19), "_a");

    const CommandRun o = run("summarize output --output sums --svg");
    ASSERT_EQ(o.status, 0) << o.err;
    // One accuracy, one precision and the default radius give a single heatmap, named without a
    // precision, and --svg draws the figures as SVG.
    EXPECT_EQ(folderNames(printed(o)),
              (std::vector<std::string>{"agreement.csv", "confusion.csv",
                                        "confusion_acc0.5_rad2.0.svg", "recommendation.csv",
                                        "shares.csv", "shares.svg"}));
    EXPECT_TRUE(fs::exists(printed(o).parent_path() / "manifest.json"));
    EXPECT_EQ(printed(o).parent_path().parent_path().filename(), "sums");
    const std::string shares = readAll(printed(o) / "shares.csv");
    // Six participants in one group: 3 of each folder.
    EXPECT_TRUE(test::mentions(shares, "\n0.5,0.3,2.0,samples,6,"));
    // A header plus one row for each of the two units of the single group: 3 newlines.
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 3);

    fs::create_directories(dir_ / "empty");
    // An empty folder holds no cfg.ini, so summarize refuses it with status 1.
    const CommandRun bad = run("summarize empty --output sums");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "tivara-cli: cannot summarize empty: it holds no simulation (no cfg.ini "
              "in it or its folders)\n");
    // The only folder in sums is the one from the successful summarize above.
    EXPECT_EQ(folderNames(dir_ / "sums").size(), 1u) << "no folder for a failed summary";
    EXPECT_EQ(run("summarize").status, 2);
    // --png and --pdf together count as a bad command line.
    EXPECT_EQ(run("summarize output --png --pdf").status, 2);
}

TEST_F(SweepCli, TwoProcessesInOneSecondWithoutATagGetTwoFolders) {
    const std::string simulate = test::shellQuoted(TIVARA_CLI) +
                                 " simulate --config small.ini --points 100,100 --output out";
    // The shell starts both simulations in the background and waits for both, so they likely start
    // within the same second; o.err collects the stderr of both.
    const CommandRun o =
        test::runInFolder(dir_.path(), "{ " + simulate + " & " + simulate + " & wait; }");
    const auto folders = folderNames(dir_ / "out");
    // Two folders: the names must not collide even though no --tag tells them apart.
    ASSERT_EQ(folders.size(), 2u) << o.err;
    for (const std::string& name : folders) {
        EXPECT_EQ(folderNames(dir_ / "out" / name),
                  (std::vector<std::string>{"acc0.5_prec0.3", "cfg.ini", "manifest.json", "targetpoints.csv"}));
        EXPECT_EQ(folderNames(dir_ / "out" / name / "acc0.5_prec0.3").size(), 4u);
    }
}

TEST_F(SweepCli, CtrlCStopsEverySimulationAndWritesNoSummary) {
    // Slow participants: large offsets and wide clouds of few samples pass rarely.
    writeAll(dir_ / "slow.ini",
             "[simulationSettings]\nsamplesize = 50\nrunspersample = 600\nsd = 0\nfps = 30\n");
    // RunningCli passes each argument on its own, so no shell quoting is involved.
    test::RunningCli cli(
        dir_.path(), TIVARA_CLI,
        {"sweep", "--config", "slow.ini", "--targets", "targets.csv", "--accuracy", "10,11",
         "--precision", "4", "--radius", "1", "--jobs", "2", "--output", "out", "--tag", "slow"});
    ASSERT_TRUE(cli.started());
    // 100 is 2 simulations × samplesize 50; the signal goes out once the first participant is
    // under way.
    ASSERT_TRUE(cli.waitFor("participant 1 of 100")) << cli.err;
    cli.send(SIGINT);
    const int status = cli.finish();
    ASSERT_TRUE(WIFEXITED(status)) << cli.err;
    // 130 is 128 + SIGINT's number 2, the usual exit status after Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
    EXPECT_TRUE(
        test::mentions(cli.err, "sweep: stopping after the participants under way"));
    const auto stamped = folderNames(dir_ / "out");
    ASSERT_EQ(stamped.size(), 1u);
    // Searching back from size − 2 skips the final newline and finds the one before it, so
    // lastLine is the whole last line, newline included.
    const std::string lastLine = cli.err.substr(cli.err.rfind('\n', cli.err.size() - 2) + 1);
    EXPECT_EQ(lastLine, "tivara-cli: sweep stopped by Ctrl-C: 0 of 2 simulations finished in out/" +
                            stamped[0] + "; no summary was written (--resume out/" + stamped[0] +
                            " with the same options finishes it)\n");
    EXPECT_FALSE(fs::exists(dir_ / "out" / stamped[0] / "Summary"));
    // No FixationPoints.csv, so the first simulation was left unfinished.
    EXPECT_FALSE(fs::exists(dir_ / "out" / stamped[0] / "simulation_acc10.0_prec4.0" /
                            "acc10.0_prec4.0" / "FixationPoints.csv"));
}

// Ctrl-C while the summary was drawn was announced and then ignored.
TEST_F(SweepCli, CtrlCWhileTheSummaryIsDrawnEndsIt) {
    // Radius 0.5:5:0.01 gives (5 − 0.5) / 0.01 + 1 = 451 radii, enough figures to interrupt.
    test::RunningCli cli(dir_.path(), TIVARA_CLI,
                         {"sweep", "--config", "small.ini", "--targets", "targets.csv",
                          "--accuracy", "0.5", "--radius", "0.5:5:0.01", "--seed", "1",
                          "--output", "out"});
    ASSERT_TRUE(cli.started());
    // The recommendation is printed after the tables, before the figures.
    ASSERT_TRUE(cli.waitFor("recommended AOI radius")) << cli.err;
    cli.send(SIGINT);
    const int status = cli.finish();
    ASSERT_TRUE(WIFEXITED(status)) << cli.err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
    // A stopped summary prints no result path.
    EXPECT_TRUE(cli.out.empty()) << cli.out;
    EXPECT_TRUE(test::mentions(cli.err, "summary stopped by Ctrl-C")) << cli.err;
    const auto stamped = folderNames(dir_ / "out");
    ASSERT_EQ(stamped.size(), 1u);
    const fs::path summary = dir_ / "out" / stamped[0] / "Summary";
    std::size_t heatmaps = 0;
    // No half-written .tmp or .saving file may be left in Summary.
    for (const auto& e : fs::directory_iterator(summary)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_EQ(name.find(".saving"), std::string::npos) << name;
        if (name.starts_with("confusion_acc")) ++heatmaps;
    }
    // Fewer than 451 heatmaps shows the drawing stopped.
    EXPECT_LT(heatmaps, 451u);  // one per radius when it runs to its end
}

TEST_F(SweepCli, KeepSummaryGivesTheTablesOfKeepAllAndItsSummary) {
    // --participants 4 overrides samplesize 3 from small.ini.
    const std::string sweep = kSmallSweep + " --seed 5 --participants 4";
    const CommandRun all = run(sweep + " --output all --jobs 1");
    const CommandRun lean = run(sweep + " --output lean --keep summary --no-figures --jobs 2");
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(lean.status, 0) << lean.err;
    // Summarizing the kept-all folder again must give the same tables as the sweep's own summary.
    const CommandRun again = run("summarize " +
                                 test::shellQuoted(printed(all).parent_path().string()) +
                                 " --output again --no-figures");
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char* table : {"shares.csv", "confusion.csv", "agreement.csv",
                              "recommendation.csv"}) {
        SCOPED_TRACE(table);
        const std::string kept = readAll(printed(all) / table);
        // Dropping participant files and figures and using two jobs must not change any table.
        EXPECT_EQ(readAll(printed(lean) / table), kept);
        EXPECT_EQ(readAll(printed(again) / table), kept);
    }
    EXPECT_TRUE(test::mentions(readAll(printed(all) / "shares.csv"), "\n0.5,0.3,1.0,samples,4,"));
    // No participant files and no figures; the snapshot and fixation points stay.
    const auto files = test::filesBelow(printed(lean).parent_path());
    for (const auto& [name, text] : files) {
        // "/vpn" marks participant files, which --keep summary removes.
        EXPECT_FALSE(test::mentions(name, "/vpn")) << name;
        EXPECT_FALSE(test::mentions(name, ".png")) << name;
    }
    EXPECT_EQ(files.count("simulation_acc1.5_prec0.6/acc1.5_prec0.6/FixationPoints.csv"), 1u);
    EXPECT_EQ(files.count("simulation_acc1.5_prec0.6/manifest.json"), 1u);
    EXPECT_TRUE(test::mentions(files.at("simulation_acc1.5_prec0.6/manifest.json"),
                               "\"role\": \"target points\""));
    // The top manifest records the seed, which --resume later checks.
    EXPECT_TRUE(test::mentions(files.at("manifest.json"), "\"seed\": 5"));
    EXPECT_TRUE(test::mentions(lean.err, "recommended AOI radius"));
}

TEST_F(SweepCli, RangesGiveTheAccuraciesAndPrecisionsOfTheirLists) {
    // Ranges include their stop: 0.5:1.5:0.5 gives 0.5, 1.0, 1.5 and 0.3:0.6:0.3 gives 0.3, 0.6,
    // so 6 simulations.
    const CommandRun o = run("sweep --config small.ini --targets targets.csv --accuracy 0.5:1.5:0.5 "
                             "--precision 0.3:0.6:0.3 --radius 1 --no-figures --seed 2");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folderNames(printed(o).parent_path()),
              (std::vector<std::string>{
                  "Summary", "manifest.json", "simulation_acc0.5_prec0.3",
                  "simulation_acc0.5_prec0.6", "simulation_acc1.0_prec0.3",
                  "simulation_acc1.0_prec0.6", "simulation_acc1.5_prec0.3",
                  "simulation_acc1.5_prec0.6"}));
}

TEST_F(SweepCli, ResumeFinishesAStoppedSweepWithTheSameFiles) {
    const std::string sweep = kSmallSweep + " --seed 9 --no-figures";
    const CommandRun whole = run(sweep + " --output whole");
    // cut starts identical to whole and is then trimmed, so the resumed result can be compared
    // with whole.
    const CommandRun cut = run(sweep + " --output cut");
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(cut.status, 0) << cut.err;
    const fs::path sweepDir = printed(cut).parent_path();
    // As a stop leaves it: one simulation half done, one not started, no summary.
    fs::remove_all(sweepDir / "Summary");
    fs::remove(sweepDir / "simulation_acc1.5_prec0.3" / "acc1.5_prec0.3" / "FixationPoints.csv");
    fs::remove(sweepDir / "simulation_acc1.5_prec0.3" / "acc1.5_prec0.3" / "vpn3.csv");
    fs::remove_all(sweepDir / "simulation_acc1.5_prec0.6");
    // Relative to dir_, where every command runs.
    const std::string relative = "cut/" + sweepDir.filename().string();

    // A resume with another seed is refused with status 1, naming the recorded seed.
    const CommandRun other = run(kSmallSweep + " --seed 10 --no-figures --resume " + relative);
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(test::mentions(other.err, "it was run with --seed 9")) << other.err;
    // A single radius 1 differs from the recorded radius list and is refused.
    const CommandRun fewer = run("sweep --config small.ini --targets targets.csv --accuracy 0.5,1.5 "
                                 "--precision 0.3,0.6 --radius 1 --no-figures --resume " +
                                 relative);
    EXPECT_TRUE(test::mentions(fewer.err, "it was run with radius \"1.0,1.5,2.0\", not \"1.0\""))
        << fewer.err;

    // No --seed is given, yet the result matches whole, so the resume runs with the recorded seed
    // 9.
    const CommandRun resumed = run(kSmallSweep + " --no-figures --resume " + relative);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The two acc0.5 simulations were untouched; the half-done one is not counted as finished.
    EXPECT_TRUE(test::mentions(resumed.err, "sweep: 2 finished simulations kept"));
    // The resume writes its summary into the stopped sweep folder, not a new stamped one.
    EXPECT_EQ(printed(resumed), sweepDir / "Summary");
    EXPECT_TRUE(withoutManifests(test::filesBelow(printed(whole).parent_path())) ==
                withoutManifests(test::filesBelow(sweepDir)));
}

}  // namespace
}  // namespace tivara
