// Simulations started from the "Generate gaze data" dialogs of the real main
// window: the progress window, Cancel, failures and a second simulation.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/dialog.h"
#include "app/progress.h"
#include "app_test_util.h"
#include "config/targetpoints.h"
#include "throws.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

class SimulationWindowTest : public MainWindowFixture {
  protected:
    // Copies the fixture target points into the test folder and sets sampleSize 3, runsPerSample 2
    // and fps 10, so every dialog opened later starts from these small values.
    void SetUp() override {
        MainWindowFixture::SetUp();
        targets = dir() / "targets.csv";
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "lrvt" / "face_targets.csv", targets);
        // Small numbers, so every simulation is quick.
        Config& c = start.store->config;
        c.set("simulationSettings", "sampleSize", "3");
        c.set("simulationSettings", "runsPerSample", "2");
        c.set("simulationSettings", "fps", "10");
        c.set("settings", "targetPoints", targets.string());
        // Saving writes the values into the stored cfg.ini, which the first test later hands to
        // the command-line program so that both runs use the same settings.
        start.store->saveConfig();
    }

    // Each settings dialog names its start button "startButton"; clicking it runs the whole
    // simulation before click() returns.
    static QPushButton* startButton(SettingsDialog* d) {
        return d->widget<QPushButton>("startButton");
    }
    // Searched by object name among the main window's children; null means that no progress window
    // is open, which the tests read as "no simulation is running".
    ProgressWindow* progressWindow() const {
        return window->findChild<ProgressWindow*>("progressWindow");
    }

    // Runs `tick` at every pass of the event loop, and so at every progress
    // update, until the end of the test.
    void everyUpdate(std::function<void()> tick) {
        // Parented to the main window, so the timer lives until the window is deleted at the end
        // of the test; an interval of 0 fires whenever the event loop is idle, which includes the
        // loop passes the simulation makes between participants.
        auto* timer = new QTimer(window.get());
        timer->setInterval(0);
        // The main window is the context object, so the connection is dropped when the window
        // goes.
        QObject::connect(timer, &QTimer::timeout, window.get(), std::move(tick));
        timer->start();
    }

    // The result folders under the output folder.
    std::vector<fs::path> resultFolders() const {
        // Walks two levels: the output folder holds one stamped folder per run, and each stamped
        // folder holds files and one result folder. Only the directories of the second level are
        // returned. directory_iterator throws if the output folder does not exist.
        std::vector<fs::path> found;
        for (const auto& stamped : fs::directory_iterator(start.store->outputDir())) {
            for (const auto& e : fs::directory_iterator(stamped.path())) {
                if (e.is_directory()) found.push_back(e.path());
            }
        }
        return found;
    }

    // The per-test copy of the target point file; one test overwrites it with unreadable content.
    fs::path targets;
};

}  // namespace

TEST_F(SimulationWindowTest, LoadTargetPointsRunsWithTheProgressWindowAndWritesWhatTheCliWrites) {
    // Seed 7 is also passed to the command line below, so both runs draw the same participants.
    session->rng.seed(7);
    SettingsDialog* d = open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
    // The pointer becomes null if the dialog is deleted, so the checks below never touch a freed
    // dialog.
    const QPointer<SettingsDialog> alive(d);
    d->widget<QLineEdit>("sampleSize")->setText("3");

    // What the progress window shows at each pass of the event loop.
    QStringList seen;
    bool otherDialogWasOpen = false;
    // Records the bar value and label at each loop pass. It also notes whether the settings dialog
    // was still visible while the progress window was up.
    everyUpdate([&] {
        ProgressWindow* w = progressWindow();
        if (!w) return;
        EXPECT_EQ(w->windowTitle(), "Progress data generation...");
        const QString shown = QString("%1 %2")
                                  .arg(w->findChild<QProgressBar*>("progressBar")->value())
                                  .arg(w->findChild<QLabel*>("progressLabel")->text());
        // Consecutive identical states are kept once, so the list holds one entry per change
        // whatever the number of loop passes.
        if (seen.isEmpty() || seen.last() != shown) seen << shown;
        otherDialogWasOpen = otherDialogWasOpen || (alive && alive->isVisible());
    });
    // The simulation runs inside this call, so every check below sees the finished run.
    startButton(d)->click();

    // The participant being drawn, then "Saving...".
    EXPECT_EQ(seen, QStringList({"0 Please wait... participant 1 of 3",
                                 "33 Please wait... participant 2 of 3",
                                 "66 Please wait... participant 3 of 3", "100 Saving..."}))
        << seen.join(" | ").toStdString();
    EXPECT_TRUE(otherDialogWasOpen);  // the dialog stays on screen while the simulation runs
    // The progress window has closed, and the settings dialog has been closed or deleted.
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_FALSE(alive && alive->isVisible());

    const std::vector<fs::path> results = resultFolders();
    ASSERT_EQ(results.size(), 1u);
    const fs::path result = results[0];
    // The result folder is named after the accuracy and precision values in use.
    EXPECT_EQ(result.filename(), "acc0.5_prec0.3");
    EXPECT_EQ(status().toStdString(),
              "Generate gaze data → Load target points...: done; 3 participant files and "
              "FixationPoints.csv in " +
                  result.string());
    // The stamped folder also keeps the config, a manifest and the target points used.
    EXPECT_EQ(folderNames(result.parent_path()),
              std::vector<std::string>({"acc0.5_prec0.3", "cfg.ini", "manifest.json", "targetpoints.csv"}));

    // The command line with the same settings, points and seed writes the same files.
    fs::create_directories(dir() / "cli");
    // Runs the command-line program in its own folder with the cfg.ini saved in SetUp. It is given
    // the same targets and seed, and writes under "out" there.
    const CommandRun cli =
        runProgram(dir() / "cli", TIVARA_CLI,
                   {"simulate", "--config", (dir() / "cfg.ini").string(), "--targets",
                    targets.string(), "--seed", "7", "--output", "out"});
    ASSERT_EQ(cli.status, 0) << cli.err;
    // The program prints the result folder path relative to its working folder; trailing CR and LF
    // are stripped before it is joined to that folder.
    std::string printed = cli.out;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r'))
        printed.pop_back();
    const fs::path cliResult = dir() / "cli" / printed;
    const std::vector<std::string> names = {"FixationPoints.csv", "vpn1.csv", "vpn2.csv",
                                            "vpn3.csv"};
    EXPECT_EQ(folderNames(result), names);
    // Byte for byte, so any difference in drawing or formatting fails the test and names the file.
    for (const std::string& name : names) {
        EXPECT_EQ(readAll(result / name), readAll(cliResult / name)) << name;
    }
    EXPECT_EQ(readAll(result.parent_path() / "targetpoints.csv"),
              readAll(cliResult.parent_path() / "targetpoints.csv"));
}

TEST_F(SimulationWindowTest, CancelOrClosingTheProgressWindowKeepsTheParticipantsWrittenSoFar) {
    // With 5 participants each one moves the bar by 20 per cent. At 40 two files are written, at
    // 20 one, and at 0 none.
    start.store->config.set("simulationSettings", "sampleSize", "5");
    // Each case gives the bar value at which to stop, whether to use the close button, and the
    // files and status text expected.
    const struct {
        int atPerCent;  // the bar when the user stops
        bool close;     // the window's close button instead of Cancel
        std::vector<std::string> files;
        QString written;
    } cases[] = {
        {40, false, {"vpn1.csv", "vpn2.csv"}, "vpn1.csv to vpn2.csv"},
        {0, true, {}, "no participant file"},
        {20, false, {"vpn1.csv"}, "vpn1.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atPerCent);
        // Clears the previous case's output so that resultFolders sees only this run.
        fs::remove_all(start.store->outputDir());
        SettingsDialog* d = open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
        bool stopped = false;
        auto* timer = new QTimer(window.get());
        timer->setInterval(0);
        // Acts once, at the first loop pass where the bar shows exactly the case's value.
        QObject::connect(timer, &QTimer::timeout, window.get(), [&] {
            ProgressWindow* w = progressWindow();
            if (stopped || !w) return;
            if (w->findChild<QProgressBar*>("progressBar")->value() != c.atPerCent) return;
            stopped = true;
            if (c.close) {
                w->close();
                // Closing is deferred: the window stays visible and shows "Stopping..." until the
                // running simulation has stopped.
                EXPECT_TRUE(w->isVisible());  // it stays until the simulation has stopped
            } else {
                w->findChild<QPushButton*>("progressCancel")->click();
            }
            EXPECT_EQ(w->findChild<QLabel*>("progressLabel")->text(), "Stopping...");
        });
        timer->start();
        startButton(d)->click();
        // The lambda holds references to this iteration's case and flag. Deleting the timer keeps
        // it from firing during the next case.
        delete timer;

        EXPECT_TRUE(stopped);
        EXPECT_EQ(progressWindow(), nullptr);
        const std::vector<fs::path> results = resultFolders();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(folderNames(results[0]), c.files);
        EXPECT_EQ(status(), "Generate gaze data → Load target points...: stopped; " + c.written +
                                " written in " + QString::fromStdString(results[0].string()) +
                                ", no FixationPoints.csv");
        // Lets pending events, such as deferred deletions, run before the next case opens a
        // dialog.
        settle();
    }
}

TEST_F(SimulationWindowTest, AFailingSimulationLeavesTheDialogOpenWithItsValuesSaved) {
    SettingsDialog* d = open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
    // A non-integer sample size makes the simulation fail before it starts. The fields are still
    // stored, as the cfg.ini check below shows.
    d->widget<QLineEdit>("sampleSize")->setText("1.5");
    bool progressShown = false;
    everyUpdate([&] { progressShown = progressShown || progressWindow(); });
    startButton(d)->click();

    EXPECT_TRUE(status().startsWith("Generate gaze data → Load target points...: "))
        << status().toStdString();
    EXPECT_TRUE(status().contains("sampleSize \"1.5\"")) << status().toStdString();
    EXPECT_TRUE(d->isVisible());
    // The stored cfg.ini writes keys in lower case.
    EXPECT_NE(cfgIni().find("samplesize = 1.5\n"), std::string::npos);
    EXPECT_FALSE(progressShown);
    EXPECT_TRUE(resultFolders().empty());

    // A target point file that cannot be read: nothing is written at all.
    writeAll(targets, "X,Y\n1,2,3\n");
    d->widget<QLineEdit>("sampleSize")->setText("2");
    startButton(d)->click();
    EXPECT_TRUE(status().contains("targets.csv")) << status().toStdString();
    EXPECT_TRUE(d->isVisible());
    // The output folder may exist with content from stored files, but no result folder is created.
    EXPECT_TRUE(fs::is_empty(start.store->outputDir()) || resultFolders().empty());
    d->close();
}

TEST_F(SimulationWindowTest, ASecondSimulationIsRefusedWhileOneRuns) {
    SettingsDialog* first = open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
    SettingsDialog* second =
        open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
    // Opening the same action twice gives two separate dialogs, each with its own start button.
    ASSERT_NE(first, second);
    second->widget<QLineEdit>("accuracy")->setText("0.75");
    QString refused, refusedManual;
    everyUpdate([&] {
        // Acts once, at the first pass where the first simulation's progress window is up.
        if (!progressWindow() || !refused.isEmpty()) return;
        startButton(second)->click();
        refused = status();
        // The manual path also refuses while a simulation runs, and reports it by throwing.
        refusedManual = QString::fromStdString(thrownMessage<std::exception>([&] {
            window->actions().completeManualTargetPoints({{10, 10}});
        }));
    });
    startButton(first)->click();

    EXPECT_TRUE(
        refused.startsWith("Generate gaze data → Load target points...: a simulation is "
                           "already running"))
        << refused.toStdString();
    EXPECT_TRUE(refusedManual.startsWith("a simulation is already running"));
    EXPECT_TRUE(second->isVisible());
    // The refused dialog stored its fields between two participants; the
    // running simulation had read its settings before.
    EXPECT_EQ(start.store->config.value("simulationSettings", "accuracy"), "0.75");
    ASSERT_EQ(resultFolders().size(), 1u);
    EXPECT_EQ(resultFolders()[0].filename(), "acc0.5_prec0.3");
    EXPECT_TRUE(status().contains(": done; 3 participant files")) << status().toStdString();
    second->close();
}

TEST_F(SimulationWindowTest, OpenFaceTargetPointsLeaveOutWhatIsUntickedEvenAfterCancel) {
    // The working folder is switched for the test and restored when the guard is destroyed.
    const CwdGuard cwd(dir());  // the landmark program writes into the working folder
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir() / "face.png");
    Config& c = start.store->config;
    c.set("settings", "image", (dir() / "face.png").string());
    c.set("settings", "openFace",
          (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());

    SettingsDialog* d = open("actionOpenFaceTargetPoints", "settingsGUIsimulation");
    // Unticks the forehead; the check below expects it stored as "0" even though the dialog is
    // then cancelled.
    d->widget<QCheckBox>("forehead")->click();
    d->widget<QPushButton>("cancelButton")->click();
    EXPECT_EQ(start.store->simCfg.forehead, "0");

    d = open("actionOpenFaceTargetPoints", "settingsGUIsimulation");
    // The reopened dialog reads the stored value.
    EXPECT_FALSE(d->widget<QCheckBox>("forehead")->isChecked());
    startButton(d)->click();
    ASSERT_EQ(resultFolders().size(), 1u) << status().toStdString();
    const fs::path stamped = resultFolders()[0].parent_path();
    // Only four points remain, and the stamped cfg.ini records forehead = 0 next to the ticked
    // parts.
    EXPECT_EQ(readAll(stamped / "targetpoints.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n225.0,300.0\n222.0,340.0\n");
    EXPECT_NE(readAll(stamped / "cfg.ini")
                  .find("[simulation]\nlefteye = 1\nrighteye = 1\nnose = "
                        "1\nmouth = 1\nforehead = 0\n"),
              std::string::npos);
}

TEST_F(SimulationWindowTest, ManualTargetPointsEntersPickingFirstAndSimulatesOnlyOnConfirmation) {
    // No image stored and the picker cancelled: picking mode is not entered,
    // the fields are still stored and the dialog closes.
    SettingsDialog* d = open("actionManualTargetPoints", "settingsGUIsimulationManual");
    QPointer<SettingsDialog> alive(d);
    d->widget<QLineEdit>("sampleSize")->setText("2");
    startButton(d)->click();
    // With no image stored the start button asks for an image file. The scripted answer cancels
    // it, so no image is shown.
    ASSERT_EQ(ask.asked().size(), 1u);
    EXPECT_EQ(ask.asked()[0].question.title, "Open image file");
    EXPECT_EQ(window->fig().image(), nullptr);
    EXPECT_NE(cfgIni().find("samplesize = 2\n"), std::string::npos);
    EXPECT_FALSE(alive && alive->isVisible());

    // With an image stored: the image is shown, the fields stored, nothing simulated yet.
    start.store->config.set("settings", "image",
                            escapePercent((fs::path(TIVARA_FIXTURES_DIR) / "face.png").string()));
    // A leftover point, so that entering picking mode can be seen clearing it.
    session->drawing.originPoints = {{1, 1}};
    d = open("actionManualTargetPoints", "settingsGUIsimulationManual");
    alive = d;
    d->widget<QLineEdit>("runsPerSample")->setText("1");
    startButton(d)->click();
    // With an image stored, no new question is asked.
    EXPECT_EQ(ask.asked().size(), 1u);
    ASSERT_NE(window->fig().image(), nullptr);
    EXPECT_TRUE(session->drawing.originPoints.empty());
    EXPECT_NE(cfgIni().find("runspersample = 1\n"), std::string::npos);
    EXPECT_FALSE(alive && alive->isVisible());
    // Nothing is simulated yet: the output folder is missing or empty.
    EXPECT_FALSE(fs::exists(start.store->outputDir()) && !fs::is_empty(start.store->outputDir()));

    // Two clicks and Enter run the simulation of the picked points with the stored values.
    const Figure& fig = window->fig();
    for (const QPointF p : {QPointF(100, 100), QPointF(250, 120)}) {
        // Converts data coordinates to canvas pixels through the figure's axes and rounds them to
        // whole pixels.
        const QPoint at(qRound(fig.xAxis()->coordToPixel(p.x())),
                        qRound(fig.yAxis()->coordToPixel(p.y())));
        QTest::mouseClick(window->canvas(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Enter confirms the picked points and starts the simulation with the stored sampleSize 2 and
    // runsPerSample 1.
    QTest::keyClick(window->canvas(), Qt::Key_Return);
    ASSERT_EQ(resultFolders().size(), 1u);
    EXPECT_EQ(folderNames(resultFolders()[0]),
              std::vector<std::string>({"FixationPoints.csv", "vpn1.csv", "vpn2.csv"}));
    const TargetPoints picked =
        readTargetPoints(resultFolders()[0].parent_path() / "targetpoints.csv");
    ASSERT_EQ(picked.rows.size(), 2u);
    // Pixel rounding lets the stored point differ from the clicked (250, 120) by up to one unit.
    EXPECT_NEAR(picked.rows[1][0], 250, 1.0);
    EXPECT_NEAR(picked.rows[1][1], 120, 1.0);
    EXPECT_TRUE(status().startsWith("Generate gaze data → Manual target points: done; 2 "));
}

TEST_F(SimulationWindowTest, TheRunningDialogMayBeClosedAndTheSimulationStillEndsWithItsLine) {
    // With 4 participants the bar moves by 25, so 50 is reached after two participants.
    start.store->config.set("simulationSettings", "sampleSize", "4");
    SettingsDialog* d = open("actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget");
    const QPointer<SettingsDialog> alive(d);
    int updates = 0;
    everyUpdate([&] {
        ProgressWindow* w = progressWindow();
        if (!w) return;
        const int value = w->findChild<QProgressBar*>("progressBar")->value();
        // At the first update the dialog's Cancel closes it while its Start handler is still on
        // the stack.
        if (value == 0 && alive && updates == 0) {
            ++updates;
            alive->widget<QPushButton>("cancelButton")->click();
            // Deleted as the event loop would, while its Start handler still runs.
            settle();
        } else if (value == 50 && updates == 1) {
            ++updates;
            // Removing the result folder makes writing the next participant fail; at() throws if
            // no folder exists yet.
            fs::remove_all(resultFolders().at(0));  // the next participant file cannot be written
        }
    });
    startButton(d)->click();

    // Both steps ran exactly once, in order.
    EXPECT_EQ(updates, 2);
    // The dialog has been deleted, and the run still reports its failure in the status line.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_TRUE(status().startsWith("Generate gaze data → Load target points...: participant 2"))
        << status().toStdString();
}
