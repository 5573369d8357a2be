// tivara-cli simulate, run as a program in a working folder of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "running_cli.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::filesBelow;
using test::readAll;
using test::RunningCli;
using test::TempDir;
using test::writeAll;

// Runs tivara-cli simulate as a program in a temporary working folder, through the shell or, for
// signal tests, as a RunningCli process whose output can be waited on while it runs. smallConfig
// writes settings with few participants and runs so each simulation is quick, and printedFolder
// reads the result folder the program prints on stdout, a path relative to the working folder of
// the form output/stamp/accA_precP. Tests compare whole file trees from filesBelow, minus
// manifest.json, to show that a seed fixes the results regardless of thread count. Exit status is
// 0 on success, 2 for refused arguments, 1 for failures with one prefixed last line on stderr, and
// 130 when stopped by SIGINT or SIGTERM after the current participant.
class SimulateCli : public ::testing::Test {
  protected:
    // Runs tivara-cli with shell-quoted arguments in the test's folder.
    CommandRun run(const std::string& args) {
        // Arguments go through the shell, so each test quotes its own values, as with the --points
        // lists.
        return test::runInFolder(dir_.path(), test::shellQuoted(TIVARA_CLI) + " " + args);
    }
    // A settings file with small numbers, so every run is quick.
    fs::path smallConfig(const std::string& extra = "") {
        const fs::path file = dir_.path() / "small.ini";
        // Anything in extra is appended after these lines, so it lands in simulationSettings
        // unless it opens a new section.
        writeAll(file, "[simulationSettings]\nsamplesize = 4\nrunspersample = 3\n" + extra);
        return file;
    }
    static fs::path printedFolder(const CommandRun& o) { return test::printedPath(o); }

    TempDir dir_;
};

TEST_F(SimulateCli, TheSameSeedGivesTheSameFiles) {
    smallConfig();
    // Spaces around points and commas are allowed in --points.
    const std::string common = "simulate --config small.ini --points '100,100; 250.5,120;180,260'";
    const CommandRun a = run(common + " --seed 42 --output outA");
    const CommandRun b = run(common + " --seed 42 --output outB");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;

    const fs::path resultA = printedFolder(a);
    EXPECT_EQ(resultA.filename(), "acc0.5_prec0.3");
    // The result folder sits two levels below the --output folder: outA, then the time-stamped
    // folder, then the accuracy and precision folder.
    EXPECT_EQ(resultA.parent_path().parent_path().filename(), "outA");
    ASSERT_TRUE(fs::is_directory(dir_.path() / resultA));
    EXPECT_NE(a.err.find("participant 4 of 4"), std::string::npos) << a.err;

    auto filesA = filesBelow(dir_.path() / resultA.parent_path());
    auto filesB = filesBelow(dir_.path() / printedFolder(b).parent_path());
    // The manifests differ by the command line only.
    EXPECT_NE(filesA.at("manifest.json").find("\"seed\": 42"), std::string::npos);
    filesA.erase("manifest.json");
    filesB.erase("manifest.json");
    // filesBelow keys files by their path relative to the stamped folder, as
    // "acc0.5_prec0.3/vpn1.csv" shows below.
    EXPECT_EQ(filesA.size(), 7u);  // cfg.ini, targetpoints.csv, 4 participants, fixations
    EXPECT_TRUE(filesA == filesB);
    // Participants drawn on two threads: the same files.
    const CommandRun two = run(common + " --seed 42 --jobs 2 --output outTwo");
    ASSERT_EQ(two.status, 0) << two.err;
    auto filesTwo = filesBelow(dir_.path() / printedFolder(two).parent_path());
    filesTwo.erase("manifest.json");
    EXPECT_TRUE(filesA == filesTwo);
    // Points given on the command line are written with one decimal each.
    EXPECT_EQ(filesA.at("targetpoints.csv"), "X,Y\n100.0,100.0\n250.5,120.0\n180.0,260.0\n");

    const CommandRun c = run(common + " --output outC");
    ASSERT_EQ(c.status, 0) << c.err;
    const auto filesC = filesBelow(dir_.path() / printedFolder(c).parent_path());
    // Without --seed, the same settings give different samples.
    EXPECT_NE(filesA.at("acc0.5_prec0.3/vpn1.csv"), filesC.at("acc0.5_prec0.3/vpn1.csv"));
}

TEST_F(SimulateCli, TargetFileAndDefaultsFromTheWorkingFolder) {
    writeAll(dir_.path() / "cfg.ini",
             "[simulationSettings]\nsamplesize = 2\nrunspersample = 1\naccuracy = 1\n");
    writeAll(dir_.path() / "targets.csv", "x,y\n10,20\n30,40\n");
    const CommandRun first = run("simulate --targets targets.csv --seed 1");
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path result = dir_.path() / printedFolder(first);
    EXPECT_EQ(result.filename(), "acc1.0_prec0.3");
    // Without --output the results go under the output folder in the working folder.
    EXPECT_EQ(result.parent_path().parent_path(), dir_.path() / "output");
    EXPECT_TRUE(fs::exists(result / "vpn2.csv"));
    // samplesize 2 gives exactly two participant files.
    EXPECT_FALSE(fs::exists(result / "vpn3.csv"));
    // The snapshot names the file used; the settings file itself stays as it was.
    EXPECT_NE(readAll(result.parent_path() / "cfg.ini").find("targetpoints = targets.csv"),
              std::string::npos);
    EXPECT_EQ(readAll(dir_.path() / "cfg.ini"),
              "[simulationSettings]\nsamplesize = 2\nrunspersample = 1\naccuracy = 1\n");
    // The copied targets keep their numbers as typed; only the header is written as X,Y.
    EXPECT_EQ(readAll(result.parent_path() / "targetpoints.csv"), "X,Y\n10,20\n30,40\n");

    // A second run at once gets a time-stamped folder of its own.
    const CommandRun second = run("simulate --targets targets.csv --seed 1");
    ASSERT_EQ(second.status, 0) << second.err;
    // The two runs use the same seed and output folder, so only their time-stamped folders tell
    // them apart.
    EXPECT_NE(printedFolder(second), printedFolder(first));
}

TEST_F(SimulateCli, LandmarkMode) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir_.path() / "face.png");
    const std::string program =
        (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").generic_string();
    smallConfig("\n[settings]\nimage = face.png\nopenface = " + program +
                "\n\n[simulation]\nlefteye = 0\n");
    const CommandRun o = run("simulate --config small.ini --openface --seed 3");
    ASSERT_EQ(o.status, 0) << o.err;
    const fs::path stamped = (dir_.path() / printedFolder(o)).parent_path();
    EXPECT_EQ(readAll(stamped / "targetpoints.csv"),
              "X,Y\n290.0,234.5\n225.0,300.0\n222.0,340.0\n222.0,192.0\n");
}

TEST_F(SimulateCli, ATargetFileInAFolderNamedWithAPerCentSign) {
    fs::create_directories(dir_.path() / "100%");
    writeAll(dir_.path() / "100%" / "targets.csv", "x,y\n10,20\n");
    smallConfig();
    const CommandRun o = run("simulate --config small.ini --targets 100%/targets.csv --seed 1");
    ASSERT_EQ(o.status, 0) << o.err;
    const fs::path stamped = (dir_.path() / printedFolder(o)).parent_path();
    EXPECT_EQ(readAll(stamped / "targetpoints.csv"), "X,Y\n10,20\n");
    // The snapshot writes the per-cent sign doubled, while the targets are still read from the
    // real folder with one sign.
    EXPECT_NE(readAll(stamped / "cfg.ini").find("targetpoints = 100%%/targets.csv\n"),
              std::string::npos);
}

TEST_F(SimulateCli, BadArgumentsExitWithTwo) {
    const std::vector<std::string> cases = {
        "simulate",
        "simulate --points '1,2' --targets t.csv",
        "simulate --points '1,2;x,3'",
        "simulate --points '1,2;'",
        "simulate --points '1'",
        "simulate --points '1,2' --seed abc",
        "simulate --points '1,2' --unknown",
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        const CommandRun o = run(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_FALSE(o.err.empty());
        // No refused argument may create the output folder.
        EXPECT_FALSE(fs::exists(dir_.path() / "output" / "")) << "nothing is written";
    }
    const CommandRun help = run("simulate --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--openface"), std::string::npos);
}

TEST_F(SimulateCli, FailuresExitWithOneAndOneLine) {
    struct Case {
        std::string args, message;
    };
    smallConfig("sd = -1\n");
    writeAll(dir_.path() / "whole.ini", "[simulationSettings]\nsamplesize = 4.0\n");
    const std::vector<Case> cases = {
        {"simulate --config small.ini --points '1,2'", "sd must not be negative"},
        {"simulate --config whole.ini --points '1,2'", "sampleSize"},
        {"simulate --targets missing.csv", "missing.csv"},
        {"simulate --targets ''", "no target point file chosen"},
        {"simulate --config nothere.ini --points '1,2'", "nothere.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun o = run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.empty()) << o.out;
        // rfind starts at size - 2 to skip the final newline and find the one before the last
        // line; if there is none, npos + 1 wraps to 0 and the whole text is taken.
        const std::string lastLine = o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
        EXPECT_EQ(lastLine.rfind("tivara-cli: ", 0), 0u) << o.err;
        EXPECT_NE(lastLine.find(c.message), std::string::npos) << o.err;
        // The only newline in the last line is its final character.
        EXPECT_EQ(lastLine.find('\n'), lastLine.size() - 1) << o.err;
    }
}

// Participants that take a while (about 0.3 s each here) with small files: large
// offsets and wide clouds of few samples let few clouds pass.
const char* kSlowParticipants =
    "[simulationSettings]\nsamplesize = 50\nrunspersample = 600\naccuracy = 10\nsd = 0\n"
    "precision = 4\nfps = 30\n";

// A slow simulation under out/ that has been sent Ctrl-C once, right after its
// first participant was drawn.
std::unique_ptr<RunningCli> interruptedOnce(const fs::path& dir) {
    // Writes the slow settings into the given folder, so the run uses them through --config.
    writeAll(dir / "slow.ini", kSlowParticipants);
    auto cli = std::make_unique<RunningCli>(
        dir, TIVARA_CLI,
        std::vector<std::string>{"simulate", "--config", "slow.ini", "--points", "100,100",
                                 "--seed", "5", "--output", "out"});
    EXPECT_TRUE(cli->started());
    // Waiting for the first progress line ensures at least one participant is under way before the
    // signal.
    EXPECT_TRUE(cli->waitFor("participant 1 of 50")) << cli->err;
    cli->send(SIGINT);
    return cli;
}

TEST_F(SimulateCli, CtrlCStopsAfterTheCurrentParticipantAndNamesItsFiles) {
    const auto running = interruptedOnce(dir_.path());
    RunningCli& cli = *running;
    const int status = cli.finish();

    ASSERT_TRUE(WIFEXITED(status)) << cli.err;
    // 130 is 128 plus the number of SIGINT, the usual status for a run stopped by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
    EXPECT_TRUE(cli.out.empty()) << cli.out;
    EXPECT_NE(cli.err.find("simulate: stopping after the current participant"), std::string::npos)
        << cli.err;

    const auto stamped = test::folderNames(dir_.path() / "out");
    ASSERT_EQ(stamped.size(), 1u);
    const fs::path result = dir_.path() / "out" / stamped[0] / "acc10.0_prec4.0";
    const auto names = test::folderNames(result);
    // vpn1.csv ... vpnK.csv and nothing else; K is where the signal caught up.
    const std::size_t k = names.size();
    // At least vpn1 is finished, and the stop must come before all 50.
    ASSERT_GE(k, 1u);
    ASSERT_LT(k, 50u);
    std::vector<std::string> expected;
    for (std::size_t vpn = 1; vpn <= k; ++vpn)
        expected.push_back("vpn" + std::to_string(vpn) + ".csv");
    // Sorted as strings, as vpn10 comes before vpn2, to match the order of folderNames.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // One file is named alone, more as a range from vpn1.
    const std::string files = k == 1 ? "vpn1.csv" : "vpn1.csv to vpn" + std::to_string(k) + ".csv";
    const std::string lastLine = cli.err.substr(cli.err.rfind('\n', cli.err.size() - 2) + 1);
    EXPECT_EQ(lastLine, "tivara-cli: simulate stopped by Ctrl-C: " + files + " written in out/" +
                            stamped[0] + "/acc10.0_prec4.0, no FixationPoints.csv\n");
}

// SIGTERM killed the run in the middle of a file and left its temporary file.
TEST_F(SimulateCli, SigtermStopsAsCtrlCDoes) {
    writeAll(dir_.path() / "slow.ini", kSlowParticipants);
    RunningCli cli(dir_.path(), TIVARA_CLI,
                   {"simulate", "--config", "slow.ini", "--points", "100,100", "--seed", "5",
                    "--output", "out"});
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.waitFor("participant 1 of 50")) << cli.err;
    // SIGTERM is handled as SIGINT: the same status 130 and the same final message.
    cli.send(SIGTERM);
    const int status = cli.finish();
    ASSERT_TRUE(WIFEXITED(status)) << cli.err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
    EXPECT_TRUE(test::mentions(cli.err, "simulate stopped by Ctrl-C: vpn1.csv")) << cli.err;
    // No temporary file may be left anywhere under out.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "out")) {
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

TEST_F(SimulateCli, ASecondCtrlCEndsAtOnce) {
    const auto running = interruptedOnce(dir_.path());
    RunningCli& cli = *running;
    // The second signal is sent only after the program has reported the first.
    ASSERT_TRUE(cli.waitFor("stopping after the current participant")) << cli.err;
    cli.send(SIGINT);
    const int status = cli.finish();
    // The process must die from the signal itself rather than exit, so no final message is
    // printed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status) << ": " << cli.err;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(cli.err.find("stopped by Ctrl-C"), std::string::npos) << cli.err;
}

}  // namespace
}  // namespace tivara
