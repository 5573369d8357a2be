// Whole simulations through the entry points, from the settings store: files
// and their order, the refusals, the bounds, and what stays on disk when a
// simulation ends early.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <latch>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../simulation/sim_test_util.h"
#include "actions/simulation.h"
#include "common/memory.h"
#include "common/table.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "geometry/landmarks.h"
#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {

// Readable in a failure message.
void PrintTo(const ProgressStep& step, std::ostream* os) {
    *os << "{" << step.done << " of " << step.total << (step.finished ? ", finished}" : "}");
}

namespace {

namespace fs = std::filesystem;
using simtest::readCsv;
using test::filesBelow;
using test::folderNames;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::writeAll;

// Runs whole simulations through startAccPrecTargets, startAccPrecManual, startAccPrecTargetFile
// and startAccPrecOF, each given a ConfigStore and a SimulationCall, and checks what lands on
// disk. The Simulation fixture builds a store whose output goes to a temporary folder, plus a
// RandomEngine with a fixed seed. Its call() bundles that engine with a progress callback, a first
// participant number and a run observer. A simulation writes a snapshot folder found through
// saveDir(), then a result folder named after accuracy and precision holding one vpn file per
// participant and, unless stopped, FixationPoints.csv. Failures are judged by the thrown message
// and by what is left on disk.
const std::string kFiveTargets = "X,Y\n155.5,229.5\n290,234.5\n225,300\n222,340\n222,192\n";

class Simulation : public ::testing::Test {
  protected:
    // Every test gets a fresh store under its own temporary folder, with output in the output
    // subfolder.
    void SetUp() override { store_ = makeStore(dir_.path() / "output"); }

    std::unique_ptr<ConfigStore> makeStore(const fs::path& output) {
        // The tests rely on the settings this store holds after loadCfgIni, such as 30
        // participants, 10 runs per participant and 120 samples per run.
        auto store = std::make_unique<ConfigStore>(dir_.path() / "cfg.ini", output, false);
        store->loadCfgIni();
        return store;
    }
    void setSim(const std::string& key, const std::string& value) {
        store_->config.set("simulationSettings", key, value);
    }
    // Writes the text as targets.csv and points the targetPoints setting at it, so
    // startAccPrecTargets reads it.
    fs::path writeTargets(const std::string& text) {
        const fs::path file = dir_.path() / "targets.csv";
        writeAll(file, text);
        store_->config.set("settings", "targetPoints", file.generic_string());
        return file;
    }
    // The shell's part of a simulation: this fixture's engine and the callbacks.
    SimulationCall call(ProgressCallback progress, long long vpnNrStart = 1,
                        RunObserver onRun = {}) {
        // The call holds a pointer to the fixture's engine, so it is used only while the fixture
        // lives. vpnNrStart sets the number of the first vpn file.
        SimulationCall c;
        c.rng = &rng_;
        c.progress = std::move(progress);
        c.vpnNrStart = vpnNrStart;
        c.onRun = std::move(onRun);
        return c;
    }
    // Records every step and always returns true, so the simulation never stops early.
    ProgressCallback recorder() {
        return [this](const ProgressStep& step) {
            progress_.push_back(step);
            return true;
        };
    }
    // value() throws if no snapshot folder exists yet, so this is used only by tests that got that
    // far.
    fs::path saveDir() const { return store_->saveDir().value(); }
    // The result folder name for the default accuracy 0.5 and precision 0.3.
    fs::path defaultResultDir() const { return saveDir() / "acc0.5_prec0.3"; }

    TempDir dir_;
    std::unique_ptr<ConfigStore> store_;
    RandomEngine rng_{101};
    std::vector<ProgressStep> progress_;
};

// The samples of one run at one target point, as read back from a participant file.
struct Cloud {
    std::vector<double> x, y;
};

TEST_F(Simulation, DefaultsWithFiveTargetPointsWriteEveryFileInOrder) {
    writeTargets(kFiveTargets);
    const std::vector<Point> targets = {
        {155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}, {222, 192}};
    // The accuracy and precision drawn for each (participant, run) pair, recorded through the
    // observer so the clouds can be checked against them.
    std::map<std::pair<long long, long long>, std::pair<double, double>> drawn;
    const RunObserver onRun = [&](long long vpn, long long run, double a, double p) {
        drawn[{vpn, run}] = {a, p};
    };
    // Each progress step sees the files of the participants before it, and no later ones.
    const ProgressCallback progress = [&](const ProgressStep& step) {
        progress_.push_back(step);
        const auto names = folderNames(defaultResultDir());
        // Step done = k is reported while k − 1 participant files exist. For example, step 3 sees
        // vpn1 and vpn2, and step 0 sees nothing.
        if (!step.finished) {
            EXPECT_EQ(names.size(), static_cast<std::size_t>(std::max(0LL, step.done - 1)))
                << step.done;
        } else {
            // The finished step sees 30 participant files and FixationPoints.csv: 31 names.
            EXPECT_EQ(names.size(), 31u);
            EXPECT_TRUE(fs::exists(defaultResultDir() / "FixationPoints.csv"));
        }
        return true;
    };

    const SimulationResult sim = startAccPrecTargets(*store_, call(progress, 1, onRun));
    const fs::path result = sim.resultDir;

    EXPECT_EQ(sim.snapshotDir, saveDir());
    EXPECT_EQ(result, defaultResultDir());
    // The snapshot holds the result folder next to cfg.ini, manifest.json and the copied target
    // points.
    EXPECT_EQ(folderNames(saveDir()),
              (std::vector<std::string>{"acc0.5_prec0.3", "cfg.ini", "manifest.json", "targetpoints.csv"}));
    ASSERT_EQ(sim.participantFiles.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(sim.participantFiles[i], result / ("vpn" + std::to_string(i + 1) + ".csv"));
    }
    EXPECT_EQ(sim.fixationFile, result / "FixationPoints.csv");
    EXPECT_FALSE(sim.stopped);
    EXPECT_EQ(participantFilesText(sim), "vpn1.csv to vpn30.csv");
    // A file of mixed whole and decimal numbers comes back with a point everywhere.
    EXPECT_EQ(readAll(saveDir() / "targetpoints.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n225.0,300.0\n222.0,340.0\n222.0,192.0\n");
    // 32 steps: done 0 to 30 unfinished, then one finished step with done 30.
    ASSERT_EQ(progress_.size(), 32u);
    for (long long i = 0; i <= 30; ++i) EXPECT_EQ(progress_[i], (ProgressStep{i, 30, false}));
    EXPECT_EQ(progress_.back(), (ProgressStep{30, 30, true}));

    const auto fixation = readCsv(result / "FixationPoints.csv");
    // 5 target points × 30 participants + header = 151 rows.
    ASSERT_EQ(fixation.size(), 151u);
    EXPECT_EQ(fixation[0], (std::vector<std::string>{"vpn", "X", "Y", "Original_AOI"}));

    for (long long vpn = 1; vpn <= 30; ++vpn) {
        SCOPED_TRACE("vpn " + std::to_string(vpn));
        const auto rows = readCsv(result / ("vpn" + std::to_string(vpn) + ".csv"));
        // 5 target points × 10 runs × 120 samples (120 fps for 1 s) + header = 6001 rows.
        ASSERT_EQ(rows.size(), 6001u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"vpn", "run", "X", "Y", "Original_AOI",
                                                     "Ellipse", "Found_AOI_rad_2.0"}));
        std::map<std::pair<int, int>, Cloud> clouds;  // (target, run)
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            ASSERT_EQ(row.size(), 7u);
            // Rows go target by target, 1200 rows each, and within a target run by run, 120 rows
            // each. For example, row 1321 gives 1320 / 1200 = 1, so target 2, and 1320 % 1200 /
            // 120 = 1, so run 2.
            const int target = static_cast<int>((r - 1) / 1200) + 1;
            const int run = static_cast<int>((r - 1) % 1200 / 120) + 1;
            // Every number is written with a decimal point, whole numbers too.
            ASSERT_EQ(row[0], std::to_string(vpn) + ".0");
            ASSERT_EQ(row[1], std::to_string(run) + ".0");
            ASSERT_EQ(row[4], std::to_string(target) + ".0");
            // Without landmarks, the Ellipse column stays 0.0.
            ASSERT_EQ(row[5], "0.0");
            ASSERT_TRUE(row[6] == "-1.0" || row[6] == "1.0" || row[6] == "2.0" || row[6] == "3.0" ||
                        row[6] == "4.0")
                << row[6];
            clouds[{target, run}].x.push_back(std::stod(row[2]));
            clouds[{target, run}].y.push_back(std::stod(row[3]));
        }
        // Every accepted cloud, measured again from the file, is within both tolerances.
        std::vector<double> fixX(5, 0), fixY(5, 0);
        for (const auto& [key, cloud] : clouds) {
            const auto [target, run] = key;
            const auto [a, p] = drawn.at({vpn, run});
            const double n = static_cast<double>(cloud.x.size());
            // The mean and population variance per axis. Accuracy is re-measured as the mean's
            // distance from its target, precision as the root of the summed variances, both in
            // degrees at 1310 mm.
            double mx = 0, my = 0, vx = 0, vy = 0;
            for (std::size_t s = 0; s < cloud.x.size(); ++s) mx += cloud.x[s], my += cloud.y[s];
            mx /= n;
            my /= n;
            for (std::size_t s = 0; s < cloud.x.size(); ++s) {
                vx += (cloud.x[s] - mx) * (cloud.x[s] - mx);
                vy += (cloud.y[s] - my) * (cloud.y[s] - my);
            }
            const Point t = targets[target - 1];
            // Drawn and re-measured values may differ by the 0.05 degree tolerance, plus 1e-12 for
            // rounding.
            EXPECT_LE(std::abs(pxToDeg(std::hypot(mx - t.x, my - t.y), 1310) - a), 0.05 + 1e-12);
            EXPECT_LE(std::abs(pxToDeg(std::sqrt(vx / n + vy / n), 1310) - p), 0.05 + 1e-12);
            // Dividing each run mean by 10, the default number of runs, makes the sum the mean of
            // the run means.
            fixX[target - 1] += mx / 10;
            fixY[target - 1] += my / 10;
        }
        // Fixation points: the mean of the run means, rows by target point then participant.
        for (int t = 0; t < 5; ++t) {
            // Fixation rows go by target, then participant: zero-based target t and participant
            // vpn sit at row 1 + 30t + vpn − 1.
            const auto& row = fixation[1 + t * 30 + (vpn - 1)];
            EXPECT_EQ(row[0], std::to_string(vpn) + ".0");
            EXPECT_NEAR(std::stod(row[1]), fixX[t], 1e-9);
            EXPECT_NEAR(std::stod(row[2]), fixY[t], 1e-9);
            EXPECT_EQ(row[3], std::to_string(t + 1) + ".0");
        }
    }
}

TEST_F(Simulation, NoTargetPointsStillRunThroughEveryParticipant) {
    // A header with no rows is accepted, and every participant file then holds only its header.
    writeTargets("X,Y\n");
    setSim("sampleSize", "3");
    setSim("accuracy", "1");
    store_->config.set("aoiSettings", "radius", "1;2.5");
    // vpnNrStart 5 with sampleSize 3 names the files vpn5 to vpn7, and accuracy 1 appears as 1.0
    // in the folder name.
    const fs::path result = startAccPrecTargets(*store_, call(recorder(), 5)).resultDir;
    EXPECT_EQ(result.filename(), "acc1.0_prec0.3");
    EXPECT_EQ(folderNames(result),
              (std::vector<std::string>{"FixationPoints.csv", "vpn5.csv", "vpn6.csv", "vpn7.csv"}));
    for (const char* name : {"vpn5.csv", "vpn6.csv", "vpn7.csv"}) {
        // Two radii give two Found_AOI columns, each named by its radius with one decimal.
        EXPECT_EQ(readAll(result / name),
                  "vpn,run,X,Y,Original_AOI,Ellipse,Found_AOI_rad_1.0,Found_AOI_rad_2.5\n");
    }
    EXPECT_EQ(readAll(result / "FixationPoints.csv"), "vpn,X,Y,Original_AOI\n");
    // Steps for 0 to 3 participants, plus the finished one: 5.
    EXPECT_EQ(progress_.size(), 5u);
}

TEST_F(Simulation, PrecisionZeroGivesPointCloudsAtTheInclusiveBound) {
    setSim("sampleSize", "2");
    setSim("runsPerSample", "3");
    setSim("precision", "0");
    std::vector<double> precisions;
    const RunObserver onRun = [&](long long, long long, double, double p) {
        precisions.push_back(p);
    };
    const fs::path result =
        startAccPrecManual(*store_, call(recorder(), 1, onRun), {{50, 60}}).resultDir;
    // 2 participants × 3 runs give 6 precisions, each exactly 0.
    EXPECT_EQ(precisions, std::vector<double>(6, 0.0));
    // Every sample of a run lies on its cloud centre.
    const auto rows = readCsv(result / "vpn1.csv");
    // One target point × 3 runs × 120 samples + header.
    ASSERT_EQ(rows.size(), 1u + 3 * 120);
    // Every X of run 1 must equal that of its first sample.
    for (std::size_t r = 2; r <= 120; ++r) EXPECT_EQ(rows[r][2], rows[1][2]);
}

TEST_F(Simulation, SettingsThatDoNotConvertOrCannotEndStopAfterTheSnapshot) {
    struct Case {
        std::string section, key, value, message;
    };
    const std::vector<Case> cases = {
        {"simulationSettings", "sampleSize", "1.0", "sampleSize"},
        {"simulationSettings", "runsPerSample", "ten", "runsPerSample"},
        {"simulationSettings", "accuracy", "", "accuracy"},
        {"aoiSettings", "radius", "1;", "radius"},
        {"aoiSettings", "radius", "0", "radius \"0\" is not an AOI radius"},
        {"aoiSettings", "radius", "2;-1", "radius \"-1\" is not an AOI radius"},
        {"aoiSettings", "radius", "90", "positive number of degrees below 90"},
        {"simulationSettings", "sampleSize", "0", "sampleSize must be at least 1"},
        {"simulationSettings", "runsPerSample", "-1", "runsPerSample must be at least 1"},
        {"simulationSettings", "fps", "1", "fps x durationSeconds must be at least 2"},
        {"simulationSettings", "precision", "-0.3", "precision must not be negative"},
        {"simulationSettings", "sd", "-0.25", "sd must not be negative"},
        {"simulationSettings", "distribution", "normal", "distribution must be"},
        {"simulationSettings", "distanceSim", "0", "distanceSim must be above 0"},
    };
    // Each case writes to its own output folder, so no snapshot from an earlier case shows in a
    // later one.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " = \"" + c.value + "\"");
        auto store = makeStore(dir_.path() / ("case" + std::to_string(index++)));
        store->config.set(c.section, c.key, c.value);
        // The message must name the setting, say what was written so far and stay on one line.
        const std::string what = thrownMessage<std::exception>([&] {
            startAccPrecManual(*store, call(recorder()), {{100, 100}, {200, 100}});
        });
        EXPECT_TRUE(mentions(what, c.message));
        EXPECT_TRUE(mentions(what, "written so far: the snapshot in"));
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        // The snapshot exists; the result folder does not.
        EXPECT_EQ(folderNames(store->saveDir().value()),
                  (std::vector<std::string>{"cfg.ini", "manifest.json", "targetpoints.csv"}));
    }
}

// Every product that sizes a buffer is checked before anything is written:
// fps × 8 target points once wrapped around 2^64 and overran the heap.
TEST_F(Simulation, SettingsTooLargeForMemoryWriteNothing) {
    struct Case {
        std::string key, value, message;
    };
    // runsPerSample is 1 and there are eight target points. fps 2305843009213693953 × 1 s × 8 lies
    // just above 2^64, and the message gives that product as 1.8446744073709552e+19.
    const std::vector<Case> cases = {
        {"fps", "2305843009213693953",
         "fps × durationSeconds × 8 target points = 1.8446744073709552e+19 samples per run is "
         "more than this machine can hold"},
        {"durationSeconds", "100000000000", "fps × durationSeconds × 8 target points"},
        {"runsPerSample", "1000000000000000", "runsPerSample = 1000000000000000 runs"},
        {"sampleSize", "4000000000000000000", "sampleSize × 8 target points"},
    };
    const std::vector<Point> eight = {{1, 1}, {2, 2}, {3, 3}, {4, 4},
                                      {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto store = makeStore(dir_.path() / "out");
        // runsPerSample is set to 1 first, so only the case's key makes a product too large; the
        // runsPerSample case then overrides it.
        store->config.set("simulationSettings", "runsPerSample", "1");
        store->config.set("simulationSettings", c.key, c.value);
        const std::string what = thrownMessage<MemoryError>(
            [&] { startAccPrecManual(*store, call(recorder()), eight); });
        EXPECT_TRUE(mentions(what, c.message));
        // The output folder is never made, because the check comes before the snapshot.
        EXPECT_FALSE(fs::exists(dir_.path() / "out"));
    }
    // The driver checks the same for a request made without the store.
    Settings s = simtest::defaultSettings();
    s.fps = 2305843009213693953;
    // checkMemory takes the settings, the number of target points and a limit. This fps is refused
    // even with a 2^40 limit.
    EXPECT_THROW(checkMemory(s, 8, std::uint64_t{1} << 40), MemoryError);
    s = simtest::defaultSettings();
    // Defaults give 10 runs × 120 fps × 1 s × 5 targets = 6000 samples, which passes under a 2^20
    // limit. fps 10000 gives 500000 and is refused.
    EXPECT_NO_THROW(checkMemory(s, 5, std::uint64_t{1} << 20));
    s.fps = 10000;
    EXPECT_TRUE(
        mentions(thrownMessage<MemoryError>([&] { checkMemory(s, 5, std::uint64_t{1} << 20); }),
                 "runsPerSample × fps × durationSeconds × 5 target points = 500000 samples "
                 "per participant"));
}

// precision 1e308 once ran into the bound of the participant's draws; now the
// setting itself is refused, before the snapshot.
TEST_F(Simulation, ADrawThatCannotEndNamesTheSetting) {
    // Precision of 90 degrees or more is refused with SimulationError before the snapshot, so
    // saveDir() stays empty.
    setSim("precision", "1e308");
    EXPECT_TRUE(mentions(thrownMessage<SimulationError>([&] {
                             startAccPrecManual(*store_, call(recorder()), {{100, 100}});
                         }),
                         "cannot simulate: precision must be below 90 degrees"));
    EXPECT_FALSE(store_->saveDir());  // no snapshot folder was made
}

TEST_F(Simulation, RedrawsOfNonPositiveAccuraciesAreBounded) {
    writeTargets(kFiveTargets);
    setSim("distribution", "Normal");
    // Accuracies drawn from Normal around -10 with sd 1 are never above 0 here, so the draws end
    // at 1000000 and participant 1 fails.
    setSim("accuracy", "-10");
    setSim("sd", "1");
    const std::string what =
        thrownMessage<SimulationError>([&] { startAccPrecTargets(*store_, call(recorder())); });
    EXPECT_TRUE(mentions(what,
                         "participant 1: no accuracy above 0 after 1000000 draws from the "
                         "Normal distribution"));
    // The result folder already exists when the draw fails, and the message names it as empty.
    EXPECT_TRUE(mentions(what, "and the empty folder acc-10.0_prec0.3"));
    EXPECT_TRUE(folderNames(saveDir() / "acc-10.0_prec0.3").empty());
}

TEST_F(Simulation, ACloudThatCannotPassEndsNamingParticipantRunAndTarget) {
    writeTargets(kFiveTargets);
    // Run accuracies drawn around 89 degrees pass 90, where no cloud can lie.
    setSim("accuracy", "89");
    setSim("sd", "0");
    // fps 2 for 1 s gives 2 samples per run, the fewest allowed.
    setSim("fps", "2");
    setSim("precision", "0.05");
    // Run 1 passes, and the message names the first failing participant, run and target.
    EXPECT_TRUE(mentions(
        thrownMessage<SimulationError>([&] { startAccPrecTargets(*store_, call(recorder())); }),
        "participant 1, run 2: target point 1: no gaze sample cloud"));
}

TEST_F(Simulation, DistributionIsReadAtEveryRedraw) {
    writeTargets("X,Y\n100,100\n");
    setSim("distribution", "Normal");
    setSim("accuracy", "0.01");
    setSim("sd", "1");
    setSim("sampleSize", "12");
    setSim("runsPerSample", "1");
    // As a dialog may between participants: the name becomes one that no distribution has.
    const ProgressCallback progress = [&](const ProgressStep& step) {
        // Changed at the first participant's step, so at least participant 1 is drawn with Normal.
        if (step.done == 1) store_->config.set("simulationSettings", "distribution", "Bogus");
        return true;
    };
    // As the window does: the name is read at every draw.
    SimulationCall live = call(progress);
    // liveDistribution reads the setting at each draw, so the change made by the progress callback
    // reaches the next redraw.
    live.distribution = liveDistribution(store_->config);
    const std::string what =
        thrownMessage<SimulationError>([&] { startAccPrecTargets(*store_, live); });
    std::smatch m;
    // The failing participant's number is read from the start of the message; a file must exist
    // for every participant before it.
    ASSERT_TRUE(std::regex_search(what, m, std::regex("^participant (\\d+): "))) << what;
    const int failed = std::stoi(m[1]);
    EXPECT_GE(failed, 2);
    EXPECT_TRUE(mentions(
        what, "distribution must be \"Gamma\", \"Normal\" or \"Uniform\" (it is \"Bogus\")"));
    EXPECT_TRUE(mentions(what, "vpn1.csv"));
    EXPECT_EQ(folderNames(saveDir() / "acc0.01_prec0.3").size(),
              static_cast<std::size_t>(failed - 1));
}

TEST_F(Simulation, AFailedWriteLeavesNoPartialParticipantFile) {
    writeTargets(kFiveTargets);
    setSim("sampleSize", "3");
    // While participant 2 is written, files may grow to 64 KiB only; its file needs about 270.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, the
    // write fails with an error instead, which the simulation can report.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    const ProgressCallback progress = [&](const ProgressStep& step) {
        // Lowered at step 2, once vpn1.csv is complete and before participant 2's file is written.
        if (step.done == 2) {
            struct rlimit small = saved;
            small.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        return true;
    };
    const std::string what =
        thrownMessage<SimulationError>([&] { startAccPrecTargets(*store_, call(progress)); });
    // Restored before any assertion, so a failed check does not leave the small limit on later
    // tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_NE(what.find("participant 2: "), std::string::npos) << what;
    EXPECT_NE(what.find("written so far: the snapshot in"), std::string::npos) << what;
    // Only vpn1.csv is left, complete, with no partial file for participant 2.
    EXPECT_NE(what.find("and vpn1.csv in acc0.5_prec0.3"), std::string::npos) << what;
    EXPECT_EQ(folderNames(defaultResultDir()), std::vector<std::string>{"vpn1.csv"});
    EXPECT_EQ(readCsv(defaultResultDir() / "vpn1.csv").size(), 6001u);
}

TEST_F(Simulation, TargetPointFileProblemsEndTheSimulation) {
    // Missing setting or file: nothing is written.
    EXPECT_THROW(startAccPrecTargets(*store_, call(recorder())), SimulationError);
    EXPECT_THROW(startAccPrecTargetFile(*store_, call(recorder()), ""), SimulationError);
    store_->config.set("settings", "targetPoints", (dir_.path() / "missing.csv").generic_string());
    EXPECT_THROW(startAccPrecTargets(*store_, call(recorder())), TableError);
    // None of these made anything in the output folder.
    EXPECT_TRUE(folderNames(dir_.path() / "output").empty());
    // A third column: the snapshot stops after its cfg.ini copy.
    writeTargets("X,Y,Z\n1,2,3\n");
    EXPECT_ANY_THROW(startAccPrecTargets(*store_, call(recorder())));
    EXPECT_EQ(folderNames(saveDir()), std::vector<std::string>{"cfg.ini"});
    EXPECT_TRUE(progress_.empty());
}

TEST_F(Simulation, AGivenTargetPointFileIsUsedWhateverTheSettingNames) {
    writeTargets("X,Y\n1,2\n");  // the stored file, not the one used
    const fs::path given = dir_.path() / "given.csv";
    writeAll(given, "X,Y\n10,20\n30,40\n");
    setSim("sampleSize", "1");
    setSim("runsPerSample", "1");
    const SimulationResult sim = startAccPrecTargetFile(*store_, call(recorder()), given);
    // The given file is copied as written, without the points added to whole numbers when the
    // targets come from the setting.
    EXPECT_EQ(readAll(saveDir() / "targetpoints.csv"), "X,Y\n10,20\n30,40\n");
    // Two target points × 1 run × 120 samples + header.
    EXPECT_EQ(readCsv(sim.participantFiles.at(0)).size(), 1u + 2 * 120);
}

TEST_F(Simulation, AStopLeavesTheParticipantsSoFarAndNoFixationFile) {
    // Stopping at step k: before anyone, after the first, after the last participant.
    for (long long k : {0LL, 1LL, 3LL}) {
        SCOPED_TRACE("stop at " + std::to_string(k));
        auto store = makeStore(dir_.path() / ("stop" + std::to_string(k)));
        store->config.set("simulationSettings", "sampleSize", "3");
        store->config.set("simulationSettings", "runsPerSample", "1");
        std::vector<ProgressStep> steps;
        const ProgressCallback progress = [&](const ProgressStep& step) {
            steps.push_back(step);
            // Returning false stops the simulation: at step k, once k participants are written.
            return step.done < k;
        };
        const SimulationResult sim =
            startAccPrecManual(*store, call(progress), {{100, 100}, {200, 100}});
        EXPECT_TRUE(sim.stopped);
        // A stopped simulation writes no FixationPoints.csv.
        EXPECT_FALSE(sim.fixationFile);
        std::vector<std::string> expected;
        for (long long vpn = 1; vpn <= k; ++vpn) {
            expected.push_back("vpn" + std::to_string(vpn) + ".csv");
            EXPECT_EQ(sim.participantFiles.at(vpn - 1), sim.resultDir / expected.back());
            EXPECT_EQ(readCsv(sim.resultDir / expected.back()).size(), 1u + 2 * 120);
        }
        EXPECT_EQ(sim.participantFiles.size(), static_cast<std::size_t>(k));
        EXPECT_EQ(folderNames(sim.resultDir), expected);
        // Steps 0 to k are reported, the last one unfinished, and no finished step follows.
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(k + 1));
        EXPECT_EQ(steps.back(), (ProgressStep{k, 3, false}));
    }
}

// The stand-in landmark program runs in a working folder of its own.
class LandmarkSimulation : public Simulation {
  protected:
    // Copies the face image into the temporary folder and moves the working directory there, so
    // the relative path face.png resolves. Then points openFace at the fixture landmark program.
    void SetUp() override {
        Simulation::SetUp();
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir_.path() / "face.png");
        cwd_ = std::make_unique<test::CwdGuard>(dir_.path());
        store_->config.set("settings", "image", "face.png");
        store_->config.set(
            "settings", "openFace",
            (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").generic_string());
        setSim("sampleSize", "3");
        // 3 participants, each with 4 runs of 120 samples at 5 landmarks, give the 2401 rows per
        // file checked below.
        setSim("runsPerSample", "4");
        setSim("precision", "2.5");  // wide clouds reach beyond the ellipse
    }
    // Puts the working directory back before the base fixture's temporary folder is removed.
    void TearDown() override { cwd_.reset(); }

    std::unique_ptr<test::CwdGuard> cwd_;
};

TEST_F(LandmarkSimulation, CodesZeroInsideTheEllipseMinusOneOutsideAndTheForeheadIsNoAOI) {
    // The target points come from the landmark program's output and reach the snapshot with
    // decimal points added.
    const fs::path result = startAccPrecOF(*store_, call(recorder())).resultDir;
    // The stand-in's face ellipse: horizontal and vertical semi-axis in this order.
    const FaceEllipse face{{222, 257}, std::hypot(122, 17), std::hypot(6, 195)};
    EXPECT_EQ(readAll(saveDir() / "targetpoints.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n225.0,300.0\n222.0,340.0\n222.0,192.0\n");
    // The ellipse is kept beside the snapshot, and reads back as it was used.
    EXPECT_EQ(folderNames(saveDir()),
              (std::vector<std::string>{"acc0.5_prec2.5", "cfg.ini", "faceellipse.csv",
                                        "manifest.json", "targetpoints.csv"}));
    // Compared with EXPECT_EQ, so the stored ellipse must read back exactly.
    const FaceEllipse stored = readFaceEllipse(saveDir() / "faceellipse.csv");
    EXPECT_EQ(stored.center, face.center);
    EXPECT_EQ(stored.radX, face.radX);
    EXPECT_EQ(stored.radY, face.radY);

    std::set<std::string> seen;  // "code/flag"
    std::set<std::string> forehead;
    for (int vpn = 1; vpn <= 3; ++vpn) {
        const auto rows = readCsv(result / ("vpn" + std::to_string(vpn) + ".csv"));
        ASSERT_EQ(rows.size(), 1u + 5 * 4 * 120);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            const Point p{std::stod(row[2]), std::stod(row[3])};
            // Each sample's ellipse flag is recomputed from its position.
            const bool inside = inEllipse(face.center, face.radX, face.radY, p);
            ASSERT_EQ(row[5], inside ? "1.0" : "0.0");
            // Found AOI 0 appears only inside the ellipse and -1 only outside. 5, the forehead
            // target, never appears as a found AOI.
            if (row[6] == "0.0") {
                ASSERT_TRUE(inside);
            }
            if (row[6] == "-1.0") {
                ASSERT_FALSE(inside);
            }
            ASSERT_NE(row[6], "5.0");
            // Codes other than 0 and -1 are pooled as AOI, and all four combinations with the
            // ellipse flag must occur.
            seen.insert((row[6] == "0.0" || row[6] == "-1.0" ? row[6] : "AOI") + "/" + row[5]);
            // Original_AOI 5 marks samples drawn around the forehead target.
            if (row[4] == "5.0") forehead.insert(row[6]);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"-1.0/0.0", "0.0/1.0", "AOI/0.0", "AOI/1.0"}));
    EXPECT_TRUE(forehead.count("0.0")) << "forehead samples in no AOI keep 0 inside the ellipse";
}

TEST_F(LandmarkSimulation, SwitchedOffLandmarksAreSkippedAndTheRestRenumbered) {
    // With both eyes and the mouth off, the nose and forehead remain: the third and fifth target
    // points.
    store_->simCfg.lefteye = "0";
    store_->simCfg.righteye = "0";
    store_->simCfg.mouth = "0";
    const fs::path result = startAccPrecOF(*store_, call(recorder())).resultDir;
    EXPECT_EQ(readAll(saveDir() / "targetpoints.csv"), "X,Y\n225.0,300.0\n222.0,192.0\n");
    const auto rows = readCsv(result / "vpn1.csv");
    // 2 target points × 4 runs × 120 samples + header.
    ASSERT_EQ(rows.size(), 1u + 2 * 4 * 120);
    std::set<std::string> codes;
    for (std::size_t r = 1; r < rows.size(); ++r) codes.insert(rows[r][6]);
    for (const auto& c : codes)
        EXPECT_TRUE(c == "-1.0" || c == "0.0" || c == "1.0" || c == "2.0") << c;
    EXPECT_TRUE(codes.count("2.0")) << "the forehead is AOI 2 when fewer than four come first";
}

TEST_F(LandmarkSimulation, ALandmarkProgramThatCannotStartOrFailsWritesNothing) {
    // A path to no program fails to start, with its own exception type naming the path. The -none
    // fixture program starts but ends with LandmarkError.
    const std::string missing = (dir_.path() / "no-such-program").generic_string();
    store_->config.set("settings", "openFace", missing);
    EXPECT_TRUE(mentions(thrownMessage<LandmarkProgramNotStarted>(
                             [&] { startAccPrecOF(*store_, call(recorder())); }),
                         "the landmark program \"" + missing + "\" could not be started"));
    store_->config.set(
        "settings", "openFace",
        (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg-none").generic_string());
    EXPECT_THROW(startAccPrecOF(*store_, call(recorder())), LandmarkError);
    // Neither failure wrote anything to the output folder or reported progress.
    EXPECT_TRUE(folderNames(dir_.path() / "output").empty());
    EXPECT_TRUE(progress_.empty());
}

}  // namespace
}  // namespace tivara
