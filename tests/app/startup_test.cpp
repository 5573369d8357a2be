// The real start-up: runApplication in a fresh working folder, the tivara
// binary itself, and closing the main window while other windows are open.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/Tivara.h"
#include "app/progress.h"
#include "app/simulation_run.h"
#include "app/questions.h"
#include "app/startup.h"
#include "app_test_util.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

// The main window is the top-level MainWindow whose object name is "root".
MainWindow* findRoot() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* root = qobject_cast<MainWindow*>(w); root && w->objectName() == "root")
            return root;
    }
    return nullptr;
}

// Runs the whole program on `work`, calls `inspect` with the main window once
// the event loop runs, then closes the window. Returns the loop's status.
int runAndClose(const QTemporaryDir& program, const QTemporaryDir& work,
                const std::function<void(MainWindow&)>& inspect, bool* endCalled) {
    // Runs on the shared QApplication with scripted answers, so no real question dialog can block
    // the test.
    QApplication& app = ensureApp();
    ScriptedQuestions ask;
    // A zero-delay single shot runs only once runApplication has entered the event loop, when the
    // main window exists.
    QTimer::singleShot(0, [&] {
        MainWindow* root = findRoot();
        if (root) {
            inspect(*root);
            // Closing the window is expected to call the end callback, which leaves the loop with
            // 0.
            root->close();
        } else {
            ADD_FAILURE() << "no main window";
            // Status 2 marks a start-up without a main window.
            QCoreApplication::exit(2);
        }
    });
    // After 20 seconds the loop ends with 3, so a hang fails the test instead of blocking it. The
    // timer stops when this function returns.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    watchdog.start(20000);
    // The end callback records that it ran; the loop's exit status is returned.
    return runApplication(app, ask, fsPath(program), fsPath(work), [endCalled] {
        *endCalled = true;
        QCoreApplication::exit(0);
    });
}

}  // namespace

TEST(StartUp, FirstStartInEmptyFolderShowsEmptyWindowAndLeavesDefaultCfgIni) {
    QTemporaryDir program, work;
    bool endCalled = false;
    // -1 shows that inspect never ran.
    int items = -1, plottables = -1;
    QString title, heading, status;
    bool visible = false;
    const int rc = runAndClose(
        program, work,
        [&](MainWindow& root) {
            title = root.windowTitle();
            visible = root.isVisible();
            heading = root.fig().heading();
            status = root.statusText();
            items = root.canvas()->itemCount();
            plottables = root.canvas()->plottableCount();
        },
        &endCalled);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(endCalled);
    EXPECT_EQ(title, "Tivara");
    EXPECT_TRUE(visible);
    EXPECT_EQ(heading, "");
    EXPECT_EQ(items, 0);
    EXPECT_EQ(plottables, 0);
    EXPECT_EQ(status, "");
    // The first start writes the default cfg.ini into the working folder and creates an output
    // folder in the program folder.
    EXPECT_EQ(readAll(fsPath(work) / "cfg.ini"), withLineEnds(kDefaultCfgIni));
    EXPECT_TRUE(fs::is_directory(fsPath(program) / "output"));
}

TEST(StartUp, UnreadableCfgIniIsReportedOnceTheWindowExists) {
    QTemporaryDir program, work;
    // The value holds a bare percent sign. The test expects this file to be reported as
    // unreadable.
    const std::string broken = "[generalSettings]\ntitle = 100% sure\n";
    writeAll(fsPath(work) / "cfg.ini", broken);
    bool endCalled = false;
    QString status;
    // Captures stderr so the test can check that the status message was also printed there.
    testing::internal::CaptureStderr();
    runAndClose(
        program, work, [&](MainWindow& root) { status = root.statusText(); },
        &endCalled);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(status.contains("cfg.ini")) << status.toStdString();
    // The status line holds the message on one line.
    EXPECT_FALSE(status.contains('\n'));
    EXPECT_NE(err.find(status.toStdString()), std::string::npos) << err;
    // The broken file is replaced by the defaults.
    EXPECT_EQ(readAll(fsPath(work) / "cfg.ini"), withLineEnds(kDefaultCfgIni));
}

#ifndef _WIN32
// cfg.ini linked to /dev/zero kept the window from ever showing; a FIFO hung it.
// Now the window starts on the defaults, says why, and leaves the file alone.
TEST(StartUp, ACfgIniThatIsNoRegularFileIsLeftAloneAndReported) {
    // The same checks run for a link to /dev/zero and for a FIFO.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        QTemporaryDir program, work;
        const fs::path cfg = fsPath(work) / "cfg.ini";
        if (fifo) {
            ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", cfg);
        }
        bool endCalled = false;
        QString status, title;
        testing::internal::CaptureStderr();
        const int rc = runAndClose(
            program, work,
            [&](MainWindow& root) {
                status = root.statusText();
                // The default title shows that the session started on the default settings.
                title = QString::fromStdString(root.session().store.get("title"));
            },
            &endCalled);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(status.contains(fifo ? "FIFO" : "character device")) << status.toStdString();
        EXPECT_TRUE(status.contains("not saved")) << status.toStdString();
        EXPECT_EQ(title, "Title");
        // symlink_status does not follow the link, so this checks that cfg.ini itself is
        // unchanged.
        EXPECT_EQ(fs::symlink_status(cfg).type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
}
#endif

TEST(StartUp, WindowIconComesFromTheWorkingFolderAndMayBeMissing) {
    {
        QTemporaryDir program, work;
        fs::create_directories(fsPath(work) / "ico");
        fs::copy_file(fs::path(TIVARA_SOURCE_DIR) / "ico" / "Tivara_Icon.ico",
                      fsPath(work) / "ico" / "Tivara_Icon.ico");
        bool endCalled = false;
        bool hasIcon = false;
        runAndClose(
            program, work,
            [&](MainWindow& root) { hasIcon = !root.windowIcon().availableSizes().isEmpty(); },
            &endCalled);
        EXPECT_TRUE(hasIcon);
    }
    {
        // The first block may have set an application-wide icon, and windows fall back to it.
        // Clearing it lets the second block see a window with no icon.
        QApplication::setWindowIcon(QIcon());
        QTemporaryDir program, work;
        bool endCalled = false;
        QString status;
        bool hasIcon = true;
        const int rc = runAndClose(
            program, work,
            [&](MainWindow& root) {
                hasIcon = !root.windowIcon().availableSizes().isEmpty();
                status = root.statusText();
            },
            &endCalled);
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(hasIcon);
        EXPECT_EQ(status, "");
    }
}

TEST(TivaraBinary, StartsInEmptyFolderAndWritesDefaultCfgIni) {
    QTemporaryDir work;
    QProcess process;
    process.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the binary start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(TIVARA_BIN, {});
    ASSERT_TRUE(process.waitForStarted());

    const fs::path cfg = fsPath(work) / "cfg.ini";
    const std::string expected = withLineEnds(kDefaultCfgIni);
    // Polls up to 200 times at 100 ms, about 20 seconds, until the file matches.
    for (int i = 0; i < 200 && readAll(cfg) != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(readAll(cfg), expected);
    // A running process shows that the binary did not exit after writing the file.
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::is_directory(fs::path(TIVARA_BIN).parent_path() / "output"));
    process.kill();
    process.waitForFinished();
}

TEST(TivaraBinary, BothProgramsPrintTheirVersionAndCommitWithoutADisplay) {
    for (const char* program : {TIVARA_BIN, TIVARA_CLI}) {
        QTemporaryDir work;
        QProcess process;
        process.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With every display variable removed, --version must work without a windowing platform.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(program, {"--version"});
        ASSERT_TRUE(process.waitForFinished(10000)) << program;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString name = QFileInfo(program).fileName();
        EXPECT_EQ(process.exitCode(), 0) << program;
        // Expects exactly one line: the file name, a two-part number and a commit id in
        // parentheses.
        EXPECT_TRUE(QRegularExpression("^" + name + " \\d+\\.\\d+ \\(commit [0-9a-z-]+\\)\n$")
                        .match(out)
                        .hasMatch())
            << out.toStdString();
        // Printing the version must leave the working folder untouched.
        EXPECT_TRUE(QDir(work.path()).isEmpty()) << program << " wrote into its folder";
    }
}

namespace {

// The working folder for a death test: made by the parent, passed to the child
// process through the environment, removed by the parent.
class DeathTestFolder {
  public:
    // The child process of a threadsafe death test runs this test again. The parent makes the
    // folder and passes its path in the variable, and the child finds it there and reuses it.
    DeathTestFolder() {
        if (qEnvironmentVariableIsSet(kVar)) {
            path_ = qEnvironmentVariable(kVar);
        } else {
            own_ = std::make_unique<QTemporaryDir>();
            path_ = own_->path();
            qputenv(kVar, path_.toUtf8());
        }
    }
    // Only the instance that made the folder clears the variable; the folder goes with the
    // QTemporaryDir.
    ~DeathTestFolder() {
        if (own_) qunsetenv(kVar);
    }
    // Going through UTF-16 keeps non-ASCII characters in the path.
    fs::path path() const { return fs::path(path_.toStdU16String()); }

  private:
    static constexpr const char* kVar = "TIVARA_APP_DEATH_TEST_DIR";
    std::unique_ptr<QTemporaryDir> own_;
    QString path_;
};

// Runs the program with the real close handler; `whileOpen` opens other
// windows and must not return while they are open. Any way out other than the
// close handler ends with a non-zero status.
[[noreturn]] void runUntilClosed(const fs::path& folder,
                                 const std::function<void(MainWindow&)>& whileOpen) {
    // Every way out except the close handler exits with its own code: 5 with no window, 3 when
    // whileOpen returns, 4 when runApplication returns. The test expects 0.
    QApplication& app = ensureApp();
    QtUserQuestions ask;
    QTimer::singleShot(0, [&] {
        MainWindow* root = findRoot();
        if (!root) std::_Exit(5);
        // The close is scheduled before whileOpen starts, so it fires 300 ms later inside the
        // nested loops of the windows it opens.
        QTimer::singleShot(300, root, [root] { root->close(); });
        whileOpen(*root);
        std::_Exit(3);
    });
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "work");
    runApplication(app, ask, folder / "program", folder / "work", endProgramNow);
    std::_Exit(4);
}

}  // namespace

TEST(CloseDeathTest, ClosingTheMainWindowEndsTheProgramWhileDialogsAreOpen) {
    // Re-runs the test binary for the child instead of forking, which suits a process with Qt and
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeathTestFolder folder;
    EXPECT_EXIT(runUntilClosed(folder.path(),
                               [](MainWindow& root) {
                                   root.action("actionGeneralSettings")->trigger();
                                   root.action("actionPlotGazeData")->trigger();
                                   // The modal open-file dialog runs its own event loop.
                                   root.action("actionOpenImage")->trigger();
                               }),
                testing::ExitedWithCode(0), "");
}

TEST(CloseDeathTest, ClosingTheMainWindowEndsTheProgramWhileAProgressWindowRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeathTestFolder folder;
    EXPECT_EXIT(runUntilClosed(folder.path(),
                               [](MainWindow& root) {
                                   // One hundred updates at 50 ms take about five seconds, far
                                   // beyond the close scheduled at 300 ms, so the process must end
                                   // from inside this loop.
                                   ProgressWindow progress(&root);
                                   progress.show();
                                   for (int i = 0; i < 100; ++i) {
                                       progress.updateProgress({i, 100, false});
                                       QThread::msleep(50);
                                   }
                               }),
                testing::ExitedWithCode(0), "");
}
