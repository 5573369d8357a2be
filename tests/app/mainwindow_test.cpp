// The main window with scripted answers: menus, toolbar, the image frame and
// the File menu's actions.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QClipboard>
#include <cmath>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "app/Tivara.h"
#include "app/questions.h"
#include "app/startup.h"
#include "app_test_util.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

// Exercises the main window through a fixture whose scripted question object answers or cancels
// each file dialog in the order queued, so actions triggered by object name run without user
// input. Each test then checks what a user would see and what was kept: the status line, the value
// the settings store holds for a key, the text of cfg.ini, files written to the test folder, axis
// ranges, and pixels grabbed from the canvas. A helper flattens action lists into strings, with
// separators as "|", so menus and toolbars compare as plain lists. Google Test builds a fresh
// fixture for each test, so no test depends on another.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QString("|") : a->text());
    return out;
}

// Empty subclass that gives these tests their own suite name while reusing everything
// MainWindowFixture sets up.
class MainWindowTest : public MainWindowFixture {};

}  // namespace

TEST_F(MainWindowTest, MenuBarToolbarAndStatusBarAreAsTheUserSeesThem) {
    EXPECT_EQ(window->windowTitle(), "Tivara");
    EXPECT_EQ(texts(window->menuBar()->actions()),
              QStringList({"File", "Generate gaze data", "Plot AOIs", "Plot gaze data",
                           "Analyze classification"}));
    // Each row names a menu by object name and lists its entries in order; the two menu bar
    // commands have no menu and are checked separately below.
    const struct {
        const char* menu;
        QStringList entries;
    } menus[] = {
        {"menuFile",
         {"Open Image...", "Save", "Save as...", "Save AOIs...", "Load settings...",
          "General settings", "Display..."}},
        {"menuGenerateGazeData",
         {"Manual target points", "OpenFace target points", "Load target points..."}},
        {"menuPlotAOIs", {"Manual AOIs", "OpenFace AOIs", "Load target points..."}},
    };
    for (const auto& m : menus) {
        // The loop body is shared, so the trace labels any failure with the menu's object name.
        SCOPED_TRACE(m.menu);
        QMenu* menu = window->menu(m.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(texts(menu->actions()), m.entries);
        EXPECT_FALSE(menu->isTearOffEnabled());
    }
    // The last two are commands on the menu bar itself.
    for (const char* name : {"actionPlotGazeData", "actionAnalyzeClassification"}) {
        QAction* a = window->action(name);
        ASSERT_NE(a, nullptr) << name;
        // A null menu() is what separates a direct command from a submenu title on the menu bar.
        EXPECT_EQ(a->menu(), nullptr);
        EXPECT_TRUE(window->menuBar()->actions().contains(a));
    }

    auto* toolbar = window->findChild<QToolBar*>("navigationToolbar");
    ASSERT_NE(toolbar, nullptr);
    // Separators count as entries here, so adding or moving a toolbar action changes this expected
    // list.
    EXPECT_EQ(texts(toolbar->actions()), QStringList({"|", "Home", "|", "Zoom", "|"}));
    EXPECT_EQ(window->action("actionHome")->toolTip(), "Reset original view");
    EXPECT_EQ(window->action("actionZoom")->toolTip(), "Zoom to rectangle");
    EXPECT_EQ(window->toolBarArea(toolbar), Qt::BottomToolBarArea);
    EXPECT_EQ(window->centralWidget(), window->canvas());
    EXPECT_NE(window->findChild<QStatusBar*>("statusBar"), nullptr);
}

TEST_F(MainWindowTest, SaveWithNothingStoredAsksSaveAs) {
    const std::string before = cfgIni();
    // Queue a cancel so the Save as question, raised because no saveImage path is stored, is
    // dismissed; nothing should then be stored, written or reported.
    ask.cancelNext();
    trigger("actionSave");

    // Exactly one question shows that Save fell through to Save as.
    ASSERT_EQ(ask.asked().size(), 1u);
    const FileQuestion& q = ask.asked()[0].question;
    EXPECT_EQ(ask.asked()[0].kind, ScriptedQuestions::Kind::SaveFile);
    EXPECT_EQ(q.title, "Save as");
    EXPECT_EQ(filterString(q.filters),
              "Portable Network Graphics (*.png);;Joint Photographic Experts Group (*.jpg);;"
              "Portable Document Format (*.pdf);;Tagged Image File Format (*.tiff)");
    // PNG is both the first filter and the default suffix, which is why the answer "figure" in the
    // next test is written as figure.png.
    EXPECT_EQ(q.defaultSuffix, "png");
    EXPECT_EQ(stored("saveImage"), "");
    EXPECT_EQ(cfgIni(), before);
    EXPECT_EQ(status(), "");
}

TEST_F(MainWindowTest, SaveAsWritesTheFormatTheExtensionNamesAndStoresThePath) {
    // An image is shown and drawn first so the saved figures have content; the canvas size then
    // decides the raster size checked after the loop.
    window->fig().showImage(QImage(QString(TIVARA_FIXTURES_DIR) + "/face.png"));
    window->fig().draw();
    // Each case gives the name answered, the file expected on disk and its leading bytes;
    // "photo.JPG" shows that an upper-case extension still picks JPEG and the name is kept as
    // typed.
    const struct {
        QString answer;
        QString written;
        std::string magic;
    } cases[] = {
        {"figure", "figure.png", "\x89PNG"},
        {"figure.pdf", "figure.pdf", "%PDF"},
        {"photo.JPG", "photo.JPG", "\xFF\xD8\xFF"},
        {"scan.tiff", "scan.tiff", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        ask.answerFile(qdir() + "/" + c.answer);
        trigger("actionSaveAs");
        EXPECT_EQ(status(), "Save as...: saved " + qdir() + "/" + c.written);
        const std::string bytes = readAll(dir() / c.written.toStdString());
        if (c.magic.empty()) {
            // TIFF may start in either byte order, so both headers are accepted; the four-argument
            // string keeps the embedded NUL that a plain literal would cut off, and rfind at
            // position 0 is a starts-with test.
            EXPECT_TRUE(bytes.rfind(std::string("II*\0", 4), 0) == 0 ||
                        bytes.rfind(std::string("MM\0*", 4), 0) == 0);
        } else {
            EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
        }
        const std::string path = (qdir() + "/" + c.written).toStdString();
        // Each successful save replaces the stored path and writes it to cfg.ini at once, where
        // the key appears in lower case.
        EXPECT_EQ(stored("saveImage"), path);
        EXPECT_NE(cfgIni().find("saveimage = " + path), std::string::npos);
    }
    // The raster image has the figure's size on screen; no temporary file is left.
    EXPECT_EQ(QImage(qdir() + "/figure.png").size(), window->canvas()->size());
    EXPECT_EQ(QDir(qdir()).entryList(QDir::Files).size(), 5);  // four figures and cfg.ini
}

TEST_F(MainWindowTest, SaveAsRefusesUnknownFormatsAndMissingFoldersWithAMessage) {
    // BMP and .xyz are not among the four formats offered, and the missing subfolder cannot be
    // written to; all three must fail the same way.
    for (const QString name : {"figure.bmp", "figure.xyz", "missing/figure.png"}) {
        SCOPED_TRACE(name.toStdString());
        ask.answerFile(qdir() + "/" + name);
        // Standard error is captured around the trigger so the check below can find the status
        // text repeated there.
        testing::internal::CaptureStderr();
        trigger("actionSaveAs");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(status().startsWith("Save as...: cannot save")) << status().toStdString();
        EXPECT_NE(err.find(status().toStdString()), std::string::npos);
        EXPECT_EQ(stored("saveImage"), "");
        // Only cfg.ini in the folder means a failed save leaves no partial file behind.
        EXPECT_EQ(QDir(qdir()).entryList(QDir::Files), QStringList({"cfg.ini"}));
    }
    // After three failures cfg.ini still holds the key with an empty value.
    EXPECT_NE(readAll(dir() / "cfg.ini").find("saveimage = \n"), std::string::npos);
}

TEST_F(MainWindowTest, SaveWritesToTheStoredPathWithoutAsking) {
    ask.answerFile(qdir() + "/figure.png");
    trigger("actionSaveAs");
    // The file is removed so that its reappearance proves the following Save wrote it.
    fs::remove(dir() / "figure.png");
    trigger("actionSave");
    // Still one question: Save used the stored path instead of asking.
    EXPECT_EQ(ask.asked().size(), 1u);
    EXPECT_TRUE(fs::exists(dir() / "figure.png"));
    EXPECT_EQ(status(), "Save: saved " + qdir() + "/figure.png");

    // A stored path naming no format (brought by a settings file) fails with a message.
    start.store->config.set("settings", "saveImage", (qdir() + "/figure.bmp").toStdString());
    // Writing the key straight into the store's config skips Save as, so Save itself must reject
    // the .bmp extension.
    trigger("actionSave");
    EXPECT_TRUE(status().startsWith("Save: cannot save")) << status().toStdString();
    EXPECT_FALSE(fs::exists(dir() / "figure.bmp"));
}

TEST_F(MainWindowTest, OpenImageShowsItInTheImageFrameAndStoresItsPath) {
    const QString face = QString(TIVARA_FIXTURES_DIR) + "/face.png";
    ask.answerFile(face);
    trigger("actionOpenImage");

    ASSERT_EQ(ask.asked().size(), 1u);
    const FileQuestion& q = ask.asked()[0].question;
    EXPECT_EQ(q.title, "Open image file");
    // With no image stored, the first question starts with an empty folder; the end of this test
    // shows it starting in the image's folder afterwards.
    EXPECT_EQ(q.initialDir, "");
    EXPECT_EQ(filterString(q.filters), "Image files (*.jpg *.png);;All files (*)");
    // The status gives width × height, which is 450 × 510 for face.png.
    EXPECT_EQ(status(), "Open Image...: showing " + face + " (450 × 510 pixels)");
    EXPECT_EQ(stored("image"), face.toStdString());
    EXPECT_NE(cfgIni().find("image = " + face.toStdString()), std::string::npos);

    ImageItem* image = window->fig().image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image().size(), QSize(450, 510));
    QCPAxis* x = window->fig().xAxis();
    QCPAxis* y = window->fig().yAxis();
    // Each pixel spans one unit centred on its index, so 450 columns run from -0.5 to 449.5 and
    // 510 rows from -0.5 to 509.5.
    EXPECT_EQ(x->range(), QCPRange(-0.5, 449.5));
    EXPECT_EQ(y->range(), QCPRange(-0.5, 509.5));
    EXPECT_TRUE(y->rangeReversed());
    // Row 0 at the top; square pixels.
    EXPECT_LT(y->coordToPixel(0), y->coordToPixel(509));
    // On-screen length per image pixel must agree on both axes to within 0.01, which is what
    // square pixels means here.
    const double unitX = x->coordToPixel(449.5) - x->coordToPixel(-0.5);
    const double unitY = y->coordToPixel(509.5) - y->coordToPixel(-0.5);
    EXPECT_NEAR(unitX / 450.0, unitY / 510.0, 0.01);

    // The next question starts in the image's folder.
    ask.cancelNext();
    trigger("actionOpenImage");
    ASSERT_EQ(ask.asked().size(), 2u);
    EXPECT_EQ(ask.asked()[1].question.initialDir, QDir(TIVARA_FIXTURES_DIR).absolutePath());
}

TEST_F(MainWindowTest, OpenImageOfANonImageOrCancelledKeepsPathAndDrawing) {
    const QString face = QString(TIVARA_FIXTURES_DIR) + "/face.png";
    ask.answerFile(face);
    trigger("actionOpenImage");
    ASSERT_NE(window->fig().image(), nullptr);
    // Snapshot taken after a good open, so later failures can be compared against it.
    const std::string before = cfgIni();

    // A text file named .png passes the filter but cannot be decoded as an image.
    writeAll(dir() / "notes.png", "these are notes, not pixels\n");
    ask.answerFile(qdir() + "/notes.png");
    trigger("actionOpenImage");
    EXPECT_TRUE(status().startsWith("Open Image...: cannot read")) << status().toStdString();
    // A read failure leaves the earlier path, cfg.ini and the drawn image as they were.
    EXPECT_EQ(stored("image"), face.toStdString());
    EXPECT_EQ(cfgIni(), before);
    EXPECT_NE(window->fig().image(), nullptr);

    ask.cancelNext();
    trigger("actionOpenImage");
    // A cancelled question reports nothing and changes nothing.
    EXPECT_EQ(status(), "");
    EXPECT_EQ(stored("image"), face.toStdString());
    EXPECT_NE(window->fig().image(), nullptr);

}

TEST_F(MainWindowTest, PathsWithAPerCentSignAreStoredSoThatTheyReadBackAsPicked) {
    fs::create_directories(dir() / "100%");
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir() / "100%" / "face.png");
    const QString face = qdir() + "/100%/face.png";
    ask.answerFile(face);
    trigger("actionOpenImage");
    EXPECT_EQ(status(), "Open Image...: showing " + face + " (450 × 510 pixels)");
    ASSERT_NE(window->fig().image(), nullptr);
    EXPECT_EQ(stored("image"), face.toStdString());
    // In cfg.ini the % appears doubled as 100%%, while the store returns the single % that was
    // picked.
    EXPECT_NE(cfgIni().find("image = " + (qdir() + "/100%%/face.png").toStdString()),
              std::string::npos);

    // Read back through the store: the image reset finds the stored file.
    window->fig().clearAx();
    ASSERT_TRUE(window->actions().imageReset());
    EXPECT_EQ(window->fig().image()->image().size(), QSize(450, 510));
    EXPECT_EQ(ask.asked().size(), 1u);

    ask.answerFile(qdir() + "/100%/figure.png");
    trigger("actionSaveAs");
    EXPECT_TRUE(fs::exists(dir() / "100%" / "figure.png"));
    EXPECT_EQ(stored("saveImage"), (qdir() + "/100%/figure.png").toStdString());
}

TEST_F(MainWindowTest, GreyImagesShowGreyAsReadColourImagesAsTheyAre) {
    // Left half dark, right half light, of 8 and 16 bits; and a colour image.
    for (const QImage::Format format :
         {QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGB32}) {
        SCOPED_TRACE(format);
        // A 40×20 image: columns 0 to 19 keep the fill, and columns 20 to 39 are set to light grey
        // 190.
        QImage image(40, 20, format);
        image.fill(format == QImage::Format_RGB32 ? QColor(200, 40, 30) : QColor(60, 60, 60));
        for (int r = 0; r < 20; ++r) {
            for (int c = 20; c < 40; ++c) image.setPixelColor(c, r, QColor(190, 190, 190));
        }
        ASSERT_TRUE(image.save(qdir() + "/picture.png"));
        // Checks that PNG kept the format, so each pass really opens an 8-bit grey, 16-bit grey or
        // colour file.
        ASSERT_EQ(QImage(qdir() + "/picture.png").format(), format);
        ask.answerFile(qdir() + "/picture.png");
        trigger("actionOpenImage");
        ASSERT_NE(window->fig().image(), nullptr) << status().toStdString();

        // What the canvas shows at a pixel of each half.
        const QImage shown = window->canvas()->toPixmap().toImage();
        // Maps image coordinates through the axes to canvas pixels and rounds them, so at(5, 10)
        // samples the left half and at(35, 10) the right half.
        const auto at = [&](double x, double y) {
            return shown.pixelColor(
                static_cast<int>(std::lround(window->fig().xAxis()->coordToPixel(x))),
                static_cast<int>(std::lround(window->fig().yAxis()->coordToPixel(y))));
        };
        if (format == QImage::Format_RGB32) {
            EXPECT_EQ(at(5, 10), QColor(200, 40, 30));
        } else {
            EXPECT_EQ(at(5, 10), QColor(60, 60, 60));
        }
        EXPECT_EQ(at(35, 10), QColor(190, 190, 190));
    }
}

TEST_F(MainWindowTest, ZoomToRectangleAndHomeReturnsToTheImage) {
    ask.answerFile(QString(TIVARA_FIXTURES_DIR) + "/face.png");
    trigger("actionOpenImage");
    QCustomPlot* canvas = window->canvas();
    // Replot first so the axis rectangle used below for mouse positions has its on-screen
    // geometry.
    canvas->replot();
    // The Zoom action switches the canvas to rectangle-zoom mode; the second trigger at the end
    // switches it off again.
    window->action("actionZoom")->trigger();
    ASSERT_EQ(canvas->selectionRectMode(), QCP::srmZoom);

    const QRect box = window->ax()->rect();
    // An 80×80 pixel drag around the centre of the plot area, with a move in between, selects a
    // box far smaller than the image.
    const QPoint from = box.center() - QPoint(40, 40);
    const QPoint to = box.center() + QPoint(40, 40);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas, box.center());
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    const QCPRange zoomed = window->fig().xAxis()->range();
    // The full width is 450 units, so any size under 449 shows that the zoom took effect.
    EXPECT_LT(zoomed.size(), 449.0);
    // Zooming must keep row 0 at the top.
    EXPECT_TRUE(window->fig().yAxis()->rangeReversed());

    // Home restores the exact image ranges, not just any enclosing range.
    window->action("actionHome")->trigger();
    EXPECT_EQ(window->fig().xAxis()->range(), QCPRange(-0.5, 449.5));
    EXPECT_EQ(window->fig().yAxis()->range(), QCPRange(-0.5, 509.5));

    window->action("actionZoom")->trigger();
    EXPECT_EQ(canvas->selectionRectMode(), QCP::srmNone);
}

TEST_F(MainWindowTest, FirstImageRowIsDrawnAtTheTopUnlessTheAxisIsTurned) {
    // A 2×2 image whose top row (row 0) is red and bottom row is blue.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    Figure& fig = window->fig();
    fig.showImage(image);
    fig.draw();
    auto colourNear = [&](double x, double y) {
        const QImage shot = window->canvas()->toPixmap().toImage();
        return QColor(
            shot.pixel(qRound(fig.xAxis()->coordToPixel(x)), qRound(fig.yAxis()->coordToPixel(y))));
    };
    // Samples 3 pixels below the top edge of the plot area at its centre, to see which row is
    // drawn at the top.
    auto topOfBox = [&] {
        const QRect box = window->ax()->rect();
        const QImage shot = window->canvas()->toPixmap().toImage();
        return QColor(shot.pixel(box.center().x(), box.top() + 3));
    };
    EXPECT_EQ(colourNear(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(colourNear(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(topOfBox(), QColor(255, 0, 0));

    // Limits with the start below the end show the image upside down.
    fig.yAxis()->setRangeReversed(false);
    window->canvas()->replot();
    EXPECT_EQ(colourNear(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(topOfBox(), QColor(0, 0, 255));

    fig.xAxis()->setRangeReversed(true);
    // clearAx restores the default orientation, y reversed and x not, whatever was set before.
    fig.clearAx();
    EXPECT_TRUE(fig.yAxis()->rangeReversed());
    EXPECT_FALSE(fig.xAxis()->rangeReversed());
}

TEST_F(MainWindowTest, ClearingThePlotAreaKeepsTheHeading) {
    Figure& fig = window->fig();
    fig.setHeading("Participant 7");
    fig.setAxTitle("Left-click ...");
    fig.showImage(QImage(QString(TIVARA_FIXTURES_DIR) + "/face.png"));
    fig.clearAx();
    // Only the heading survives clearAx; the plot title, image, items and equal aspect are reset,
    // and x returns to 0..1.
    EXPECT_EQ(fig.heading(), "Participant 7");
    EXPECT_EQ(fig.axTitle(), "");
    EXPECT_EQ(fig.image(), nullptr);
    EXPECT_EQ(window->canvas()->itemCount(), 0);
    EXPECT_FALSE(window->ax()->equalAspect());
    EXPECT_EQ(fig.xAxis()->range(), QCPRange(0, 1));
}

TEST_F(MainWindowTest, LoadSettingsMergesAChosenFileAndSavesNothing) {
    const std::string before = cfgIni();
    // broken.ini holds a lone % in a value; after picking it, the title keeps its old value.
    writeAll(dir() / "broken.ini", "[generalSettings]\ntitle = 100% sure\n");
    writeAll(dir() / "snapshot.ini",
             "[generalSettings]\ntitle = Loaded\n[settings]\nimage = C:/faces/a.png\n");
    // Two answers are queued, and each trigger consumes the next one in order.
    ask.answerFile(qdir() + "/broken.ini");
    ask.answerFile(qdir() + "/snapshot.ini");

    trigger("actionLoadSettings");
    ASSERT_EQ(ask.asked().size(), 1u);
    const FileQuestion& q = ask.asked()[0].question;
    EXPECT_EQ(q.title, "Open settings file");
    // The first question starts in the store's output folder.
    EXPECT_EQ(fs::path(q.initialDir.toStdU16String()), start.store->outputDir());
    EXPECT_EQ(filterString(q.filters), "Text file (*.ini *.txt);;All files (*)");
    EXPECT_TRUE(status().startsWith("Load settings...: ")) << status().toStdString();
    EXPECT_EQ(start.store->get("title"), "Title");

    trigger("actionLoadSettings");
    // A good file is merged into the store at once, but cfg.ini stays byte for byte the same until
    // its next save.
    EXPECT_EQ(status(), "Load settings...: using the settings of " + qdir() +
                            "/snapshot.ini (cfg.ini takes them at its next save)");
    EXPECT_EQ(start.store->get("title"), "Loaded");
    EXPECT_EQ(stored("image"), "C:/faces/a.png");
    EXPECT_EQ(cfgIni(), before);
}

TEST_F(MainWindowTest, AFailingHandlerLeavesOneLineInTheStatusBarAndOnStandardError) {
    testing::internal::CaptureStderr();
    // The newline in the exception text is folded into a space, and the action name is prefixed;
    // standard error gets the same single line plus a newline.
    window->guard("Plot AOIs",
                  [] { throw std::runtime_error("radius \"2;\"\nhas an empty piece"); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status(), "Plot AOIs: radius \"2;\" has an empty piece");
    EXPECT_EQ(err, "Plot AOIs: radius \"2;\" has an empty piece\n");

    // A guarded handler that succeeds clears the earlier failure from the status line.
    window->guard("Save", [] {});
    EXPECT_EQ(status(), "");
}

TEST_F(MainWindowTest, TheLastMessageStaysAndMessagesListsTheSessionWithTimes) {
    testing::internal::CaptureStderr();
    // Forty repeats make a line far wider than the window.
    const QString longLine = "Plot gaze data: " + QString("the rest of a long reason ").repeated(40);
    window->report("Save: cannot save \"a.pdf\"");
    window->report(longLine);
    window->guard("Plot AOIs", [] { throw std::runtime_error("radius is empty"); });
    testing::internal::GetCapturedStderr();

    auto* line = window->findChild<QLabel*>("statusLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(status(), "Plot AOIs: radius is empty");
    // A passing text of the status bar (a menu entry's tip) leaves it.
    window->statusBar()->showMessage("hovered");
    window->statusBar()->clearMessage();
    QStatusTipEvent tip("");
    QCoreApplication::sendEvent(window.get(), &tip);
    EXPECT_EQ(status(), "Plot AOIs: radius is empty");
    EXPECT_TRUE(line->isVisible());

    // A long line neither widens the window nor is lost: the tip holds it all.
    window->report(longLine);
    QCoreApplication::processEvents();
    // The long report must not widen the window beyond its 640 pixels.
    EXPECT_EQ(window->width(), 640);
    // simplified() collapses runs of whitespace, including the repeat's trailing space, so the
    // tooltip holds the whole line trimmed.
    EXPECT_EQ(line->toolTip(), longLine.simplified());

    auto* button = window->findChild<QToolButton*>("messagesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Messages");
    button->click();
    auto* shown = window->findChild<MessagesWindow*>("messagesWindow");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "Messages");
    const QStringList lines = shown->text().split('\n');
    // Four lines: the two reports, the guard failure and the repeated long line.
    ASSERT_EQ(lines.size(), 4);
    // Each line begins with an hh:mm:ss time and two spaces, 10 characters in all, which is why
    // mid(10) yields the message.
    const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d  ");
    for (const QString& l : lines) EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[0].endsWith("  Save: cannot save \"a.pdf\""));
    EXPECT_TRUE(lines[2].endsWith("  Plot AOIs: radius is empty"));
    EXPECT_EQ(lines[3].mid(10), longLine.simplified());

    // Later messages join the open window; "Copy all" copies every line.
    testing::internal::CaptureStderr();
    // A message reported while the window is open is appended to it without reopening.
    window->report("Open Image...: showed face.png");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown->text().endsWith("  Open Image...: showed face.png"));
    shown->findChild<QPushButton*>("copyMessages")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown->text());
    // One window: the button raises it again.
    button->click();
    EXPECT_EQ(window->findChildren<MessagesWindow*>().size(), 1);
    shown->close();
}

