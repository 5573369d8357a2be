// The window's drawing actions on a real window offscreen: picking target
// points, AOI plots from a file, from the landmarks and from picked points,
// and the gaze data plot.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "actions/readers.h"
#include "app/plots.h"
#include "app_test_util.h"
#include "plot/qtpath.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

// Drives the main window offscreen through its plot actions and checks what ends up on the canvas,
// in the drawing state, in the output folder and in the status bar. Each test starts from a
// fixture window whose image setting points at a copy of face.png in the test folder, already
// drawn at a fixed size. Mouse and key input is sent to the canvas at image coordinates mapped to
// canvas pixels. Tests count plottables by type to see what a drawing left behind. Completed
// pickings are collected through one shared callback, and questions are answered by the fixture's
// scripted answers.
class PlotsTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The image is copied into the test folder so that tests which move the working directory
        // there can name it just face.png.
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir() / "face.png");
        set("settings", "image", (dir() / "face.png").string());
        // The window is resized before the first draw, so the tests click into a canvas laid out
        // at this size.
        window->resize(640, 700);
        window->fig().draw();
    }

    void set(const char* section, const char* key, const std::string& value) {
        // Writes into the store's config in memory, so the next action that reads settings sees
        // the new value.
        start.store->config.set(section, key, value);
    }
    Figure& fig() { return window->fig(); }
    QCustomPlot* canvas() { return window->canvas(); }
    DrawingState& drawing() { return session->drawing; }

    // The canvas position of an image pixel.
    QPoint at(double x, double y) {
        // Maps through the figure's current axis ranges, so after a zoom the same image point
        // lands at another canvas position. Rounding to whole pixels is why position checks allow
        // a tolerance of 1.
        return QPoint(static_cast<int>(std::lround(fig().xAxis()->coordToPixel(x))),
                      static_cast<int>(std::lround(fig().yAxis()->coordToPixel(y))));
    }
    void click(Qt::MouseButton button, QPoint where) {
        QTest::mouseClick(canvas(), button, Qt::NoModifier, where);
    }
    void key(Qt::Key k) { QTest::keyClick(canvas(), k); }

    template <typename T>
    int count() {
        int n = 0;
        // Counts plottables whose dynamic type is T or derives from it. Each comparison adds 0 or
        // 1.
        for (int i = 0; i < canvas()->plottableCount(); ++i)
            n += dynamic_cast<T*>(canvas()->plottable(i)) != nullptr;
        return n;
    }
    // Each snapshot is a folder under the output directory, so the number of names is the number
    // of snapshots written.
    std::vector<std::string> snapshots() { return folderNames(start.store->outputDir()); }

    // Passed where an action may ask for a target point file. If it is called, the test records a
    // non-fatal failure, and no file is returned.
    static std::optional<QString> noTargets() {
        ADD_FAILURE() << "asked for target points";
        return std::nullopt;
    }

    std::vector<std::vector<Point>> completed;
    // Each completed picking appends its points. completed.size() therefore counts completions,
    // and a picking that never ended leaves no entry.
    Picking::Completion record = [this](const std::vector<Point>& p) { completed.push_back(p); };
};

TEST_F(PlotsTest, PickingThreeClicksAndARightClickLeaveTwoPoints) {
    ASSERT_TRUE(manualTargetPoints(*window, record));
    Picking& picking = window->picking();
    EXPECT_TRUE(picking.active());
    EXPECT_EQ(fig().axTitle(), pickingPrompt());
    EXPECT_EQ(pickingPrompt().split('\n'),
              QStringList({"Left-click at the corresponding position to define AOI center point.",
                           "Right-click to remove point.", "Enter to confirm selection."}));
    EXPECT_EQ(fig().heading(), "");

    // The right click lands far from all three points, yet the second remaining point is (300,
    // 210). So it removed the last point added, (220, 400), not the nearest one.
    click(Qt::LeftButton, at(100, 200));
    click(Qt::LeftButton, at(300, 210));
    click(Qt::LeftButton, at(220, 400));
    click(Qt::RightButton, at(10, 10));
    ASSERT_EQ(drawing().originPoints.size(), 2u);
    EXPECT_NEAR(drawing().originPoints[1].x, 300, 1.0);
    EXPECT_NEAR(drawing().originPoints[1].y, 210, 1.0);
    // One marker layer showing exactly the points.
    ASSERT_EQ(count<DrawingPlottable>(), 1);
    EXPECT_EQ(picking.marks()->layer()->name(), "marks");
    bool found = false;
    // The key range runs from x 100 to 300, the two remaining points, which shows the marker
    // plottable holds exactly those two.
    EXPECT_EQ(picking.marks()->getKeyRange(found),
              QCPRange(drawing().originPoints[0].x, drawing().originPoints[1].x));

    // Outside the plot area, the middle button and Escape change nothing.
    const QRect box = window->ax()->box();
    // Five pixels left of the plot box, at its vertical middle.
    click(Qt::LeftButton, QPoint(box.left() - 5, box.center().y()));
    click(Qt::MiddleButton, at(200, 200));
    // Escape neither confirms nor cancels the picking.
    key(Qt::Key_Escape);
    EXPECT_EQ(drawing().originPoints.size(), 2u);
    EXPECT_TRUE(picking.active());
    EXPECT_TRUE(completed.empty());

    // Return confirms: the callback runs once with the same points the drawing state keeps. The
    // marks, their plottable and the prompt title are removed.
    key(Qt::Key_Return);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], drawing().originPoints);
    EXPECT_EQ(drawing().pickState, PickState::Completed);
    EXPECT_EQ(picking.marks(), nullptr);
    EXPECT_EQ(count<DrawingPlottable>(), 0);
    EXPECT_EQ(fig().axTitle(), "");
    // Connections are gone: clicks and keys do nothing now.
    click(Qt::LeftButton, at(50, 50));
    // Space confirms an active picking (as a later test shows), so its having no effect here shows
    // the key handling ended with the picking.
    key(Qt::Key_Space);
    EXPECT_EQ(drawing().originPoints.size(), 2u);
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(PlotsTest, WithZoomOnADragZoomsWithoutAPointAndAPlainClickStillPicks) {
    ASSERT_TRUE(manualTargetPoints(*window, record));
    // Zoom mode is switched on while the picking is active, so drags and clicks must be told
    // apart.
    window->action("actionZoom")->trigger();
    ASSERT_TRUE(fig().zoomMode());
    const QCPRange before = fig().xAxis()->range();

    // A zoom rectangle dragged over the image, as the mouse does it.
    const QPoint from = at(100, 100);
    const QPoint to = at(300, 300);
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas(), (from + to) / 2);
    QTest::mouseMove(canvas(), to);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, to);
    // The drag zoomed: the x range is now under two thirds of its earlier width. The drag added no
    // point and no marks.
    EXPECT_LT(fig().xAxis()->range().size(), before.size() / 1.5);
    EXPECT_TRUE(drawing().originPoints.empty());
    EXPECT_EQ(window->picking().marks(), nullptr);

    // Clicks in the zoomed view: a point where it was clicked, and a right
    // click takes one away; a press that wanders off a little is still a click.
    click(Qt::LeftButton, at(200, 200));
    ASSERT_EQ(drawing().originPoints.size(), 1u);
    EXPECT_NEAR(drawing().originPoints[0].x, 200, 1.0);
    EXPECT_NEAR(drawing().originPoints[0].y, 200, 1.0);
    // Press and release are one pixel apart. A move that small still counts as a click and adds a
    // point, unlike the drag above.
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, at(250, 220));
    QTest::mouseMove(canvas(), at(250, 220) + QPoint(1, 1));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, at(250, 220) + QPoint(1, 1));
    EXPECT_EQ(drawing().originPoints.size(), 2u);
    // The right click removes one point, leaving one for Return to hand over.
    click(Qt::RightButton, at(210, 210));
    EXPECT_EQ(drawing().originPoints.size(), 1u);

    key(Qt::Key_Return);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].size(), 1u);
}

TEST_F(PlotsTest, ANewStartReplacesAnEarlierPickingAndOtherClearingsEndIt) {
    std::vector<std::vector<Point>> first;
    ASSERT_TRUE(manualTargetPoints(*window, [&](const auto& p) { first.push_back(p); }));
    click(Qt::LeftButton, at(100, 100));
    // Starting again while the first picking is active drops its point and its callback. first is
    // never called, not even by the Space below.
    ASSERT_TRUE(manualTargetPoints(*window, record));
    EXPECT_TRUE(drawing().originPoints.empty());
    click(Qt::LeftButton, at(150, 150));
    EXPECT_EQ(drawing().originPoints.size(), 1u);
    // Space confirms, as Return does.
    key(Qt::Key_Space);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].size(), 1u);

    // An action that clears the plot area ends an active picking with its points.
    ASSERT_TRUE(manualTargetPoints(*window, record));
    click(Qt::LeftButton, at(100, 100));
    // imageReset clears the plot area and ends the active picking with it. Its point is discarded
    // and record is not called.
    ASSERT_TRUE(imageReset(*window));
    EXPECT_FALSE(window->picking().active());
    EXPECT_TRUE(drawing().originPoints.empty());
    // The click and Return after the reset reach no picking, so completed keeps its single earlier
    // entry.
    click(Qt::LeftButton, at(120, 100));
    key(Qt::Key_Return);
    EXPECT_TRUE(drawing().originPoints.empty());
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(PlotsTest, CompletingWithNoPointDrawsNothingAndNoImageNoPicking) {
    // completeManualAOIs is the completion, so it receives an empty list when Enter comes before
    // any click.
    ASSERT_TRUE(
        manualTargetPoints(*window, [&](const auto& p) { completeManualAOIs(*window, p); }));
    // The keypad Enter key confirms as Return does.
    key(Qt::Key_Enter);
    EXPECT_EQ(drawing().pickState, PickState::Completed);
    EXPECT_EQ(fig().axTitle(), "");
    EXPECT_EQ(count<DrawingPlottable>(), 0);
    // With no points there is no AOI plottable and no snapshot folder.
    EXPECT_TRUE(snapshots().empty());

    set("settings", "image", (dir() / "gone.png").string());
    ask.cancelNext();
    EXPECT_FALSE(manualTargetPoints(*window, record));
    EXPECT_FALSE(window->picking().active());
}

TEST_F(PlotsTest, ManualAoisOfPickedPointsWithOneSnapshot) {
    ASSERT_TRUE(
        manualTargetPoints(*window, [&](const auto& p) { completeManualAOIs(*window, p); }));
    click(Qt::LeftButton, at(150, 230));
    click(Qt::LeftButton, at(290, 235));
    key(Qt::Key_Return);
    // Completing with points draws the AOIs as one plottable and sets the heading to Title.
    EXPECT_EQ(count<DrawingPlottable>(), 1);
    EXPECT_EQ(fig().heading(), "Title");
    ASSERT_EQ(snapshots().size(), 1u);
    const std::string points =
        readAll(start.store->outputDir() / snapshots()[0] / "targetpoints.csv");
    // Three line ends: the X,Y header line and one line for each picked point.
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 3) << points;
}

TEST_F(PlotsTest, TwoRadiiDrawTwoSetsOverOneImageWithOneSnapshot) {
    writeAll(dir() / "targets.csv", "X,Y\n155.5,229.5\n290,234.5\n225,300\n222,340\n");
    set("aoiSettings", "radius", "1;2");
    set("generalSettings", "xLim", "100, 400");
    set("generalSettings", "yLim", "500,0");
    set("generalSettings", "axis", "0");
    const QString file = QString::fromStdString((dir() / "targets.csv").string());
    targetAOIs(*window, [&] { return std::optional<QString>(file); });
    // The radius list 1;2 gives one AOI plottable per radius, two in all. The image stays the
    // canvas's only item.
    EXPECT_EQ(count<DrawingPlottable>(), 2);
    EXPECT_EQ(canvas()->itemCount(), 1);  // the one image
    ASSERT_EQ(snapshots().size(), 1u);
    EXPECT_EQ(folderNames(start.store->outputDir() / snapshots()[0]),
              (std::vector<std::string>{"cfg.ini", "manifest.json", "targetpoints.csv"}));
    // xLim sets the x range. yLim given high to low, 500 then 0, reverses the y axis, and axis 0
    // hides every axis.
    EXPECT_EQ(fig().xAxis()->range(), QCPRange(100, 400));
    EXPECT_FALSE(fig().xAxis()->rangeReversed());
    EXPECT_TRUE(fig().yAxis()->rangeReversed());  // 500 at the bottom: upright
    for (QCPAxis* a : window->ax()->axes()) EXPECT_FALSE(a->visible());

    // A cancelled file question ends the action after the image reset.
    targetAOIs(*window, [] { return std::optional<QString>(); });
    EXPECT_EQ(count<DrawingPlottable>(), 0);
    EXPECT_NE(fig().image(), nullptr);
}

TEST_F(PlotsTest, ABadSettingEndsTheDrawingAfterTheSnapshotWithAMessage) {
    writeAll(dir() / "targets.csv", "X,Y\n155.5,229.5\n290,234.5\n");
    set("aoiSettings", "lineWidth", "wide");
    // lineWidth "wide" is not a number. The error comes after the snapshot is written, so one
    // snapshot exists but nothing is drawn.
    const QString file = QString::fromStdString((dir() / "targets.csv").string());
    testing::internal::CaptureStderr();
    // guard catches the error and writes it to the status bar, prefixed with the action name. Its
    // copy on standard error is captured and dropped.
    window->guard("Plot AOIs", [&] { targetAOIs(*window, [&] { return std::optional(file); }); });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window->statusText().startsWith("Plot AOIs: lineWidth"))
        << window->statusText().toStdString();
    EXPECT_EQ(count<DrawingPlottable>(), 0);
    EXPECT_EQ(snapshots().size(), 1u);
}

TEST_F(PlotsTest, AnAoiRadiusOutsideItsRangeIsReportedNamingSettingAndValue) {
    writeAll(dir() / "targets.csv", "X,Y\n155.5,229.5\n290,234.5\n");
    const QString file = QString::fromStdString((dir() / "targets.csv").string());
    // -1 and 0 are rejected. 2;180 is rejected because of its second radius, although 2 alone is
    // accepted. Each status names the radius setting and quotes the value.
    for (const char* radius : {"-1", "0", "2;180"}) {
        SCOPED_TRACE(radius);
        set("aoiSettings", "radius", radius);
        testing::internal::CaptureStderr();
        window->guard("Plot AOIs",
                      [&] { targetAOIs(*window, [&] { return std::optional(file); }); });
        testing::internal::GetCapturedStderr();
        const QString status = window->statusText();
        EXPECT_TRUE(status.startsWith("Plot AOIs: radius \""));
        EXPECT_TRUE(status.contains("is not an AOI radius")) << status.toStdString();
        EXPECT_EQ(count<DrawingPlottable>(), 0);
    }
}

// Several faces in the landmark file: the first is drawn and the window says so.
TEST_F(PlotsTest, SeveralFacesAreAWarningInTheStatusBar) {
    set("settings", "openFace",
        (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg-three-faces").string());
    CwdGuard cwd(dir());
    testing::internal::CaptureStderr();
    window->guard("OpenFace AOIs", [&] { ofAOIs(*window, [] { return QString(); }); });
    // The warning goes to standard error as well as the status bar, so the captured text must
    // contain the status line.
    const std::string err = testing::internal::GetCapturedStderr();
    const QString status = window->statusText();
    EXPECT_TRUE(status.startsWith("OpenFace AOIs: 3 faces in ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("the first (confidence 0.875) is used")) << status.toStdString();
    EXPECT_NE(err.find(status.toStdString()), std::string::npos);
    // Only the first face is used, so a single AOI plottable results.
    EXPECT_EQ(count<DrawingPlottable>(), 1);
}

// The landmark program runs while the window goes on; Cancel in the status bar stops it.
TEST_F(PlotsTest, TheLandmarkProgramRunsWithoutBlockingTheWindowAndCancelStopsIt) {
    setUpAnalysis(*start.store, dir());
    set("settings", "openFace",
        (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg-hang").string());
    CwdGuard cwd(dir());
    // The cancel button exists from the start but is shown only while the program runs.
    auto* cancel = window->findChild<QToolButton*>("cancelLandmarkProgram");
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    QString duringStatus;
    bool cancelShown = false, busy = false, eventsRan = false;
    // A zero-delay timer fires only if events are processed. eventsRan therefore shows that ofAOIs
    // keeps the event loop turning while it waits.
    QTimer::singleShot(0, window.get(), [&] { eventsRan = true; });
    // At 300 ms the hanging program is still running. The timer records the status text, the
    // cancel button's visibility and the cursor, tries a second landmark action, then presses
    // Cancel.
    QTimer::singleShot(300, window.get(), [&] {
        duringStatus = window->statusText();
        cancelShown = cancel->isVisible();
        busy = QApplication::overrideCursor() &&
               QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        // A second landmark run meanwhile is refused.
        window->guard("Analyze classification", [&] { window->actions().plotStackedBar(); });
        cancel->click();
    });
    QElapsedTimer clock;
    clock.start();
    testing::internal::CaptureStderr();
    window->guard("OpenFace AOIs", [&] { ofAOIs(*window, [] { return QString(); }); });
    testing::internal::GetCapturedStderr();
    // The bound fails the test if the call waited far longer than the cancel at 300 ms.
    EXPECT_LT(clock.elapsed(), 30'000);
    EXPECT_TRUE(eventsRan);
    EXPECT_EQ(duringStatus, "running the landmark program… (Cancel)");
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(busy);
    // After the stop the status reports it, the cancel button is hidden, the override cursor is
    // gone and no run counts as going on. Nothing is drawn and no snapshot is written.
    EXPECT_EQ(window->statusText(), "OpenFace AOIs: the landmark program was stopped");
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window->landmarkRunning());
    QStringList lines;
    for (const Message& m : window->messages()) lines << m.text;
    EXPECT_TRUE(lines.contains("Analyze classification: the landmark program of another action is "
                               "still running: wait for it, or press Cancel in the status bar"))
        << lines.join("\n").toStdString();
    EXPECT_EQ(count<DrawingPlottable>(), 0);
    EXPECT_TRUE(snapshots().empty());
}

TEST_F(PlotsTest, AnchorWarningsGoToStandardOutputOncePerOccurrence) {
    ASSERT_TRUE(imageReset(*window));
    testing::internal::CaptureStdout();
    const Config& config = start.store->config;
    // Three points are drawn directly, with the view and AOI style read from the config. Standard
    // output is captured around this call only.
    showAOIs(*window, std::vector<Point>{{144, 173}, {194, 123}, {96, 109}}, 50.0,
             readViewSettings(config), readAoiDrawingSettings(config).style, std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    // Exact equality: one warning line, and nothing else on standard output.
    EXPECT_EQ(out, "something went wrong: anchor not found\n");
}

TEST_F(PlotsTest, OpenFaceAoisKeepTheTickedLandmarksInOrderWithTheEllipse) {
    // CwdGuard over dir() lets the bare image name face.png below refer to the copy made in SetUp.
    const CwdGuard cwd(dir());
    set("settings", "image", "face.png");
    set("settings", "openFace",
        (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());
    // The nose is unticked. Left eye, right eye, mouth and ellipse stay ticked.
    start.store->aoiCfg.nose = "0";
    ofAOIs(*window, [] { return QString(); });
    ASSERT_TRUE(drawing().faceEllipse.has_value());
    EXPECT_EQ(drawing().faceEllipse->center, (Point{222, 257}));
    EXPECT_EQ(count<EllipsePlottable>(), 1);
    ASSERT_EQ(snapshots().size(), 1u);
    // Left eye 1, right eye 2, mouth 3.
    EXPECT_EQ(readAll(start.store->outputDir() / snapshots()[0] / "targetpoints.csv"),
              withLineEnds("X,Y\n155.5,229.5\n290.0,234.5\n222.0,340.0\n"));

    // Ellipse unticked: no ellipse whatever the landmarks.
    start.store->aoiCfg.ellipse = "0";
    ofAOIs(*window, [] { return QString(); });
    EXPECT_EQ(count<EllipsePlottable>(), 0);
    // The three landmark AOIs are still drawn as a single plottable.
    EXPECT_EQ(count<DrawingPlottable>(), 1);

    // All four unticked: nothing drawn, and the status bar says so.
    start.store->aoiCfg.lefteye = start.store->aoiCfg.righteye = start.store->aoiCfg.mouth = "0";
    testing::internal::CaptureStderr();
    // With none of the four ticked, the action fails through guard with a status containing
    // "nothing to draw", and no AOI plottable remains.
    window->guard("OpenFace AOIs", [&] { ofAOIs(*window, [] { return QString(); }); });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window->statusText().contains("nothing to draw"));
    EXPECT_EQ(count<DrawingPlottable>(), 0);
}

TEST_F(PlotsTest, OpenFaceAsksForTheProgramOnlyWhenThePathNamesNone) {
    const CwdGuard cwd(dir());
    set("settings", "image", "face.png");
    int asked = 0;
    const auto pick = [&] {
        ++asked;
        return QString::fromStdString(
            (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());
    };
    set("settings", "openFace", "");
    // An empty program path asks once through pick and uses its answer.
    ofAOIs(*window, pick);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count<DrawingPlottable>(), 1);

    set("settings", "openFace", "C:/OpenFace/FaceLandmarkImg.exe");  // names no file here
    // A path that names no file throws without calling pick, so asked stays 1.
    EXPECT_THROW(ofAOIs(*window, pick), std::exception);
    EXPECT_EQ(asked, 1);
}

// The stored gaze data file is read once: the table read while it was checked
// is the one plotted, as long as the delimiter is the same.
TEST_F(PlotsTest, TheStoredGazeFileIsReadOnceForThePlot) {
    writeAll(dir() / "gaze.csv", "X,Y,Original_AOI\n100,100,1\n200,200,2\n");
    set("settings", "gazeData", (dir() / "gaze.csv").string());
    // getDataFile checks the stored gaze file and returns it together with the table it read.
    std::optional<GazeFile> file = getDataFile(*window, window.get());
    ASSERT_TRUE(file && file->table);
    fs::remove(dir() / "gaze.csv");  // plotted all the same: it is not read again
    ASSERT_TRUE(imageReset(*window));
    // plotData gets that same GazeFile. noTargets fails the test if a target file is asked for.
    plotData(*window, [&] { return file; }, noTargets);
    ASSERT_EQ(count<GazeLayer>(), 1);
    bool found = false;
    // The key range 100 to 200 holds the X values of the two rows. They come from the kept table,
    // since the file is gone.
    EXPECT_EQ(drawing().fileGazeData->getKeyRange(found), QCPRange(100, 200));

    // Read with another delimiter, the table is not the one to use: read again, it is gone.
    set("dataSettings", "delimiter", ";");
    // The delimiter now differs from the one the table was read with, so plotData reads the file
    // again. The file no longer exists, hence TableError.
    EXPECT_THROW(plotData(*window, [&] { return file; }, noTargets), TableError);
}

TEST_F(PlotsTest, GazeDataPlottedTwiceLeavesOneLayerColouredBySource) {
    writeAll(dir() / "gaze.csv", "X;Y;Original_AOI\n100;100;3\n200;200;1\n300;300;3\n");
    set("dataSettings", "delimiter", ";");
    set("dataSettings", "color", "#ff0000");
    const QString path = QString::fromStdString((dir() / "gaze.csv").string());
    // Each call passes only a path and no table, so every plotData reads the file itself.
    const auto file = [&path] { return std::optional(GazeFile{path, std::nullopt, ','}); };
    ASSERT_TRUE(imageReset(*window));
    // Plotting twice replaces the layer instead of adding a second one.
    for (int i = 0; i < 2; ++i) plotData(*window, file, noTargets);
    ASSERT_EQ(count<GazeLayer>(), 1);
    auto* layer = dynamic_cast<GazeLayer*>(drawing().fileGazeData.data());
    ASSERT_NE(layer, nullptr);
    // Samples 0 and 2 have source 3 and take the configured red. Sample 1, with source 1, is drawn
    // in (0, 255, 255).
    EXPECT_EQ(layer->colorOf(0), QColor(255, 0, 0));
    EXPECT_EQ(layer->colorOf(1), QColor(0, 255, 255));
    EXPECT_EQ(layer->colorOf(2), QColor(255, 0, 0));
    EXPECT_EQ(layer->layer()->name(), "gaze");

    // A bad colour changes nothing; a missing column draws no new layer.
    set("dataSettings", "color", "red");
    // "red" is not accepted as a colour, so plotData throws ConfigError.
    EXPECT_THROW(plotData(*window, file, noTargets), ConfigError);
    set("dataSettings", "color", "#000000");
    set("dataSettings", "originColumn", "Source");
    // Source is not a column of the file, so plotData throws TableError. The drawing state still
    // holds the same layer pointer, so neither failed call replaced it.
    EXPECT_THROW(plotData(*window, file, noTargets), TableError);
    EXPECT_EQ(drawing().fileGazeData.data(), layer);

    // The next image reset takes the layer away.
    ASSERT_TRUE(imageReset(*window));
    EXPECT_EQ(count<GazeLayer>(), 0);
    EXPECT_EQ(drawing().fileGazeData, nullptr);
}

// Through the window: with the targeted AOI column left empty, "Plot gaze
// data" colours each sample by the AOI it falls in at radiusAnalyze, names the
// AOIs in a legend and gives each one's share in the status bar.
TEST_F(PlotsTest, WithoutATargetedColumnTheSamplesTakeTheColourOfTheirAoi) {
    // The third target has an empty name, so it appears as AOI 3.
    writeAll(dir() / "targets.csv", "100,100,LeftEye\n300,100,RightEye\n200,400,\n");
    // Ten samples: 5 at AOI 1, 3 at AOI 2 and 2 in none. That gives 50% and 30%, 0% for AOI 3 and
    // 20% for no AOI.
    writeGazeFile(dir() / "gaze.csv", 5, 3, 2);  // at AOI 1, at AOI 2, in none
    set("settings", "gazeData", (dir() / "gaze.csv").string());
    set("settings", "targetPoints", (dir() / "targets.csv").string());
    set("dataSettings", "color", "#000000");
    ASSERT_TRUE(imageReset(*window));
    // Opens the dialog through its action unless one is already visible. It then sets the targeted
    // column, presses start and returns what went to standard error.
    const auto plot = [&](const char* originColumn) {
        SettingsDialog* d = window->findChild<SettingsDialog*>("settingsGUIplotData");
        if (!d || !d->isVisible()) {
            trigger("actionPlotGazeData");
            // last() takes the most recently added dialog of that name.
            d = window->findChildren<SettingsDialog*>("settingsGUIplotData").last();
        }
        d->widget<QLineEdit>("originColumn")->setText(originColumn);
        testing::internal::CaptureStderr();
        d->widget<QPushButton>("startButton")->click();
        return testing::internal::GetCapturedStderr();
    };
    const std::string said = plot("");
    const QString line =
        "Plot gaze data: AOIs of targets.csv at 2.0°: LeftEye 50.0%, RightEye 30.0%, AOI 3 0.0%, "
        "no AOI 20.0% of 10 valid samples";
    EXPECT_EQ(status(), line);
    // The same line goes to standard error, exactly once.
    EXPECT_EQ(said, line.toStdString() + "\n");
    auto* layer = dynamic_cast<GazeLayer*>(drawing().fileGazeData.data());
    ASSERT_NE(layer, nullptr);
    const auto rgb = [](const Rgb& c) {
        return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                                static_cast<float>(c.b));
    };
    const std::vector<Rgb> cycle = aoiColors(3);
    // Sample 0 is among the five at AOI 1 and sample 5 among the three at AOI 2, so they take the
    // first two aoiColors entries. Sample 9 is in none and keeps the configured black.
    EXPECT_EQ(layer->colorOf(0).rgb(), rgb(cycle[0]).rgb());
    EXPECT_EQ(layer->colorOf(5).rgb(), rgb(cycle[1]).rgb());
    EXPECT_EQ(layer->colorOf(9).rgb(), QColor(0, 0, 0).rgb());
    QCPLegend* legend = layer->legend();
    ASSERT_NE(legend, nullptr);
    QStringList texts;
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* item = dynamic_cast<GazeLegendItem*>(legend->item(i));
        ASSERT_NE(item, nullptr);
        texts << item->text();
        // The first three legend items carry the AOI colours in order; the fourth carries the
        // no-AOI colour of sample 9.
        const QColor want = i < 3 ? rgb(cycle[static_cast<std::size_t>(i)]) : layer->colorOf(9);
        EXPECT_EQ(item->color().rgb(), want.rgb()) << i;
    }
    EXPECT_EQ(texts, QStringList({"LeftEye", "RightEye", "AOI 3", "no AOI"}));
    // In the upper left corner of the plot area, off its edges, also after
    // the window draws again.
    canvas()->replot();
    // Two replots check that the placement holds after the window draws again, not only after the
    // first layout.
    canvas()->replot();
    const QRect box = window->ax()->box();
    const QRect shown = legend->outerRect();
    EXPECT_TRUE(box.contains(shown)) << "legend outside the plot area";
    EXPECT_GT(shown.left(), box.left());
    EXPECT_GT(shown.top(), box.top());
    // The legend is set in from the top-left corner by less than a quarter of the plot box each
    // way.
    EXPECT_LT(shown.left() - box.left(), box.width() / 4);
    EXPECT_LT(shown.top() - box.top(), box.height() / 4);

    // Named again, the targeted column colours; the legend went with the old layer.
    plot("Original_AOI");
    auto* bySource = dynamic_cast<GazeLayer*>(drawing().fileGazeData.data());
    ASSERT_NE(bySource, nullptr);
    EXPECT_EQ(bySource->legend(), nullptr);
    EXPECT_EQ(window->ax()->insetLayout()->elementCount(), 0);
    EXPECT_EQ(bySource->colorOf(0), bySource->colorOf(9));
}

// Without a target point file set the samples keep one colour and nothing is asked.
TEST_F(PlotsTest, WithoutTargetPointsAnEmptyTargetedColumnKeepsOneColour) {
    writeGazeFile(dir() / "gaze.csv", 2, 1, 1);
    set("dataSettings", "originColumn", "");
    const QString path = QString::fromStdString((dir() / "gaze.csv").string());
    ASSERT_TRUE(imageReset(*window));
    // No target point file is set, so with an empty column plotData colours nothing by AOI and
    // never asks. noTargets would fail the test if it did ask.
    plotData(*window, [&] { return std::optional(GazeFile{path, std::nullopt, ','}); },
             noTargets);
    auto* layer = dynamic_cast<GazeLayer*>(drawing().fileGazeData.data());
    ASSERT_NE(layer, nullptr);
    // An empty colour index means every sample has the one colour. There is no legend and no
    // status line.
    EXPECT_TRUE(layer->data().colorIndex.empty());
    EXPECT_EQ(layer->legend(), nullptr);
    EXPECT_EQ(status(), "");
}

// "Save AOIs..." writes the AOIs of the last AOI plot through the save question.
TEST_F(PlotsTest, SaveAoisWritesTheLastAoiPlotAsPolygons) {
    // Standard error is captured for the whole test and dropped at its end.
    testing::internal::CaptureStderr();
    // No AOI plot yet: nothing is asked, and the status bar says why.
    trigger("actionSaveAOIs");
    EXPECT_TRUE(status().startsWith("Save AOIs...: there are no AOIs to save"))
        << status().toStdString();
    EXPECT_TRUE(ask.asked().empty());

    writeAll(dir() / "targets.csv", "155.5,229.5,LeftEye\n290,234.5,RightEye\n225,300,Nose\n");
    set("aoiSettings", "radius", "1;2");
    const QString file = QString::fromStdString((dir() / "targets.csv").string());
    // Three named points at radii 1 and 2 give six AOIs and one snapshot folder.
    targetAOIs(*window, [&] { return std::optional<QString>(file); });
    ASSERT_EQ(snapshots().size(), 1u);

    // A name without an ending gets ".geojson".
    ask.answerFile(qdir() + "/aois");
    trigger("actionSaveAOIs");
    ASSERT_EQ(ask.asked().size(), 1u);
    const FileQuestion& q = ask.asked().back().question;
    EXPECT_EQ(ask.asked().back().kind, ScriptedQuestions::Kind::SaveFile);
    EXPECT_EQ(q.title, "Save AOIs");
    EXPECT_EQ(filterString(q.filters),
              "GeoJSON (*.geojson);;WKT (*.wkt);;CSV (*.csv);;Vertices CSV (*.vertices.csv);;"
              "EyeLink interest areas (*.ias)");
    // The save question opens in the snapshot folder of the last AOI plot.
    EXPECT_EQ(toPath(q.initialDir), start.store->outputDir() / snapshots()[0]);
    EXPECT_EQ(status(), "Save AOIs...: 6 AOIs (3 target points at 2 radii) written to \"" + qdir() +
                            "/aois.geojson\"");
    const std::string geojson = readAll(dir() / "aois.geojson");
    // One line per AOI, 3 points times 2 radii, plus four more.
    EXPECT_EQ(std::count(geojson.begin(), geojson.end(), '\n'), 6 + 4);  // and head and tail
    for (const char* name :
         {"\"LeftEye\"", "\"RightEye\"", "\"Nose\"", "\"viewing_distance_cm\": 131.0"}) {
        EXPECT_NE(geojson.find(name), std::string::npos) << name;
    }

    // An ending that names no format: nothing is written.
    ask.answerFile(qdir() + "/aois.txt");
    // .txt names no format. The status points to .geojson, and no file is created.
    trigger("actionSaveAOIs");
    EXPECT_TRUE(status().contains(".geojson")) << status().toStdString();
    EXPECT_FALSE(fs::exists(dir() / "aois.txt"));
    // Cancelled: nothing happens.
    ask.cancelNext();
    // With the question cancelled, the status stays empty.
    trigger("actionSaveAOIs");
    EXPECT_EQ(status(), "");

    // The landmarks of "OpenFace AOIs" from a landmark CSV, named by their place.
    {
        const CwdGuard cwd(dir());
        set("settings", "image", "face.png");
        set("settings", "openFace",
            (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "image.csv").string());
        set("aoiSettings", "radius", "2");
        start.store->aoiCfg.nose = "0";
        // From a landmark CSV at radius 2 with the nose unticked: three AOIs.
        ofAOIs(*window, [] { return QString(); });
    }
    ask.answerFile(qdir() + "/face.ias");
    trigger("actionSaveAOIs");
    const std::string ias = readAll(dir() / "face.ias");
    // Three lines, one per AOI, each ending in its tab-separated place name.
    EXPECT_EQ(std::count(ias.begin(), ias.end(), '\n'), 3) << ias;
    for (const char* label : {"\tLeftEye\n", "\tRightEye\n", "\tMouth\n"}) {
        EXPECT_NE(ias.find(label), std::string::npos) << label;
    }

    // Cleared by the next drawing's image reset: the AOIs go with it.
    set("settings", "image", (dir() / "face.png").string());
    // The image setting is set back to the absolute path before this reset, because the
    // working-directory block above has ended.
    ASSERT_TRUE(imageReset(*window));
    trigger("actionSaveAOIs");
    EXPECT_TRUE(status().contains("there are no AOIs to save")) << status().toStdString();
    // No scripted answer is left over, so no save question was asked after the reset.
    EXPECT_TRUE(ask.allAnswered());
    testing::internal::GetCapturedStderr();
}

}  // namespace
