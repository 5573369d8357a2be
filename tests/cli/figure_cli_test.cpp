// tivara-cli figure, run as a program; its files read back.

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "config/settings.h"
#include "geometry/voronoi_functions.h"
#include "running_cli.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::lineCount;
using test::readAll;
using test::runCli;
using test::writeAll;

// Runs the figure subcommand of tivara-cli as a separate program in a temporary working folder and
// checks what it writes, loading images back or reading SVG text. The fixture writes cfg.ini with
// the sample face as image, no title and no axes, so figure pixels line up with image pixels and
// tests can probe exact coordinates. A test that needs other settings calls config.set and then
// writeConfig before its run, because the program sees only the file. load converts every image to
// RGB32, so pixel colours compare as plain QColor values whatever format the file was saved in.
QImage load(const fs::path& file) {
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

class FigureCli : public ::testing::Test {
  protected:
    // installDefaults runs first so every key exists before the overrides below; the colours red
    // for AOI circles and blue for centre marks are what the pixel checks look for, and one.csv
    // holds a single target at the image point (225,255).
    void SetUp() override {
        // The sample face, no heading, no axes: figure pixels are image pixels.
        config.installDefaults();
        config.set("settings", "image", (fs::path(TIVARA_FIXTURES_DIR) / "face.png").string());
        config.set("generalSettings", "title", "");
        config.set("generalSettings", "axis", "0");
        config.set("aoiSettings", "color", "#ff0000");
        config.set("aoiSettings", "colorCenterpoints", "#0000ff");
        config.set("aoiSettings", "lineWidth", "3");
        config.set("aoiSettings", "centerSize", "15");
        writeConfig();
        writeAll(dir / "one.csv", "X,Y\n225,255\n");
    }
    // Rewrites the whole file from the in-memory config with "\n" line ends; any later config.set
    // has no effect on a run until this is called again.
    void writeConfig() { writeAll(dir / "cfg.ini", config.toIni("\n")); }

    // Owns the temporary folder that every run uses as its working folder.
    test::TempDir work;
    // Initialised from work, so it must stay declared after work: members are built in declaration
    // order.
    const fs::path dir = work.path();
    Config config;
};

// The first check is the one line on stderr, giving the pixels per degree that the program derived
// for 131 cm.
TEST_F(FigureCli, AoisOverTheImageAtOneFigurePixelPerImagePixel) {
    const CommandRun r = runCli(dir, {"figure", "--targets", "one.csv", "--out", "aois.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tivara-cli: 1° = 28.97 px (fitted curve at 131 cm)\n");
    const QImage shot = load(dir / "aois.png");
    // Same size as face.png, since with no heading and no axes nothing is added around the image.
    ASSERT_EQ(shot.size(), QSize(450, 510));
    // The circle of 2 degrees at 131 cm passes right of its centre; the "+" sits on it.
    const int right = static_cast<int>(std::lround(225 + degToPx(2.0, 1310.0)));
    EXPECT_EQ(shot.pixelColor(right, 255), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(225, 255), QColor(0, 0, 255));
    // 40 px above the centre lies inside the 58 px circle but off its line, so it must not be red:
    // the circle is drawn as a ring, not filled.
    EXPECT_NE(shot.pixelColor(225, 255 - 40), QColor(255, 0, 0));

    // Twice the size, the drawing with it.
    ASSERT_EQ(
        runCli(dir, {"figure", "--targets", "one.csv", "--out", "big.png", "--scale", "2"}).status,
        0);
    const QImage big = load(dir / "big.png");
    ASSERT_EQ(big.size(), QSize(900, 1020));
    // Scale 2 doubles both the output size and the ring position, so the red pixel moves to
    // (566,510).
    EXPECT_EQ(big.pixelColor(2 * right, 2 * 255), QColor(255, 0, 0));
}

TEST_F(FigureCli, EveryRadiusTheEllipseAndTheHeading) {
    // Two radii separated by ";" ask for a circle at each.
    config.set("aoiSettings", "radius", "1;2");
    config.set("aoiSettings", "colorEllipse", "#00ff00");
    config.set("generalSettings", "title", "Participant 7");
    config.set("generalSettings", "axis", "1");
    writeConfig();
    // The ellipse is given as four comma-separated numbers centred on the single target.
    const CommandRun r = runCli(dir, {"figure", "--targets", "one.csv", "--ellipse",
                                      "225,255,100,150", "--out", "both.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readAll(dir / "both.svg");
    // The SVG is checked as text: the heading appears as written and the ellipse colour appears as
    // its hex code.
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Participant 7"), std::string::npos);
    EXPECT_NE(svg.find("#00ff00"), std::string::npos);

    ASSERT_EQ(runCli(dir, {"figure", "--targets", "one.csv", "--ellipse", "225,255,100,150",
                           "--out", "both.png"})
                  .status,
              0);
    const QImage shot = load(dir / "both.png");
    // With axis 1 and a title, space is added around the 450 px image, so the PNG gets wider.
    EXPECT_GT(shot.width(), 450);  // axes and heading around the image
}

TEST_F(FigureCli, GazeSamplesColouredBySourceValue) {
    config.set("dataSettings", "size", "100");  // 10 points: 13 pixels wide
    config.set("dataSettings", "color", "#ff0000");
    // With ";" as delimiter the gaze file below must use ";" between its columns.
    config.set("dataSettings", "delimiter", ";");
    writeConfig();
    // Two samples target AOI 2 and one targets AOI 1, so the colours are assigned in order of
    // first appearance, not by AOI number.
    writeAll(dir / "gaze.csv", "X;Y;Original_AOI\n100;100;2\n300;100;1\n100;400;2\n");
    const CommandRun r = runCli(dir, {"figure", "--gaze", "gaze.csv", "--out", "gaze.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage shot = load(dir / "gaze.png");
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(255, 0, 0));  // the first value: the base
    // 4 px right of the sample centre still lies inside the 13 px wide dot.
    EXPECT_EQ(shot.pixelColor(104, 400), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(300, 100), QColor(0, 255, 255));  // the second: half the circle on
    // 9 px right of the centre is beyond half of the 13 px width, so the cyan dot must have ended.
    EXPECT_NE(shot.pixelColor(300 + 9, 100), QColor(0, 255, 255));
}

// --by-found-aoi: each sample in the colour of the AOI it falls in at
// radiusAnalyze (2° = 58 px), whatever its targeted AOI; no AOI in the data
// colour; a legend of the names in the upper left corner; the shares printed.
TEST_F(FigureCli, GazeSamplesColouredByTheAoiTheyFallIn) {
    config.set("dataSettings", "size", "100");
    config.set("dataSettings", "color", "#ff00ff");
    writeConfig();
    // Targets with a name column and lowercase headers; LeftEye is listed first and so takes the
    // first AOI colour.
    writeAll(dir / "named.csv", "x,y,name\n150,250,LeftEye\n300,250,RightEye\n");
    // Traced at 58 px: (150,250) and (155,240) fall in LeftEye, (320,260) is about 22 px from
    // RightEye, and (300,450) is 200 px from both, which gives 2, 1 and 1 of 4 samples, the shares
    // below.
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI\n150,250,2\n320,260,2\n300,450,1\n155,240,1\n");
    const CommandRun r = runCli(dir, {"figure", "--targets", "named.csv", "--gaze", "gaze.csv",
                                      "--by-found-aoi", "--out", "found.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "AOIs of named.csv at 2.0°: LeftEye 50.0%, RightEye 25.0%, no AOI 25.0% of 4 "
              "valid samples\n");
    const QImage shot = load(dir / "found.png");
    // The sample targeted AOI 1 but falls in LeftEye, so it takes LeftEye's colour.
    EXPECT_EQ(shot.pixelColor(155, 240), QColor(0x1f, 0x77, 0xb4));
    EXPECT_EQ(shot.pixelColor(320, 260), QColor(0xff, 0x7f, 0x0e));
    // The sample in no AOI keeps the data colour set above.
    EXPECT_EQ(shot.pixelColor(300, 450), QColor(255, 0, 255));
    // The legend: a white box near the corner holding the two AOI colours.
    const QImage face = load(fs::path(TIVARA_FIXTURES_DIR) / "face.png");
    // Scans the 120 by 80 corner, 9600 pixels, comparing against the bare face.
    int changed = 0, blue = 0, orange = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            changed += shot.pixelColor(x, y) != face.pixelColor(x, y);
            blue += shot.pixelColor(x, y) == QColor(0x1f, 0x77, 0xb4);
            orange += shot.pixelColor(x, y) == QColor(0xff, 0x7f, 0x0e);
        }
    }
    // More than 2000 changed pixels means a box covers a large part of the corner, not just a few
    // dots.
    EXPECT_GT(changed, 2000);
    EXPECT_GT(blue, 10);
    EXPECT_GT(orange, 10);

    // Without the flag the targeted AOI colours, as before: no legend.
    ASSERT_EQ(runCli(dir, {"figure", "--gaze", "gaze.csv", "--out", "source.png"}).status, 0);
    const QImage bySource = load(dir / "source.png");
    EXPECT_EQ(bySource.pixelColor(10, 10), face.pixelColor(10, 10));
}

TEST_F(FigureCli, TheChartOfTheSameAnalysisBesideTheImage) {
    // 5 samples in AOI 1 aimed at it, 3 in AOI 2 and 2 in none: 50%, 30%, 20%.
    writeAll(dir / "targets.csv", "X,Y\n100,100\n300,100\n");
    std::string gaze = "X,Y,Original_AOI\n";
    for (const char* row : {"100,100", "100,100", "100,100", "100,100", "100,100", "300,100",
                            "300,100", "300,100", "10,500", "10,500"}) {
        // Every sample claims AOI 1, so the samples at the second target count as false and those
        // at (10,500), near no target, as not classified.
        gaze += std::string(row) + ",1\n";
    }
    writeAll(dir / "gaze.csv", gaze);
    const CommandRun r =
        runCli(dir, {"figure", "--targets", "targets.csv", "--gaze", "gaze.csv", "--chart",
                     "--no-ellipse", "--output", "results", "--out", "chart.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The words of analyze, and its classified table.
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    // stdout is split into lines so each printed share and the table path can be checked on its
    // own.
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0], "correct 50.0%");
    EXPECT_EQ(out[1], "false 30.0%");
    EXPECT_EQ(out[2], "not classified 20.0%");
    // The fourth line is the classified table's path, relative to the working folder.
    EXPECT_EQ(fs::path(out[3]).filename(), "classified_radius2.0.csv");
    EXPECT_TRUE(fs::is_regular_file(dir / out[3]));
    // Its first path component is the folder given by --output.
    EXPECT_EQ(fs::path(out[3]).begin()->string(), "results");

    // The image keeps its pixels; the inset, 0.5 of its width from 0.7 on, gets
    // 90 pixels and its frame's one more beside it.
    const QImage shot = load(dir / "chart.png");
    // 450 + 91 = 541 wide; the height stays 510.
    ASSERT_EQ(shot.size(), QSize(541, 510));
    const QImage face = load(fs::path(TIVARA_FIXTURES_DIR) / "face.png");
    // A point below and left of the inset still shows the face unchanged.
    EXPECT_EQ(shot.pixelColor(200, 450), face.pixelColor(200, 450));
    // The correct segment: 0.23 across the inset, 25 of its 105 up from its bottom.
    const double left = 0.7 * 450, top = 0.02 * 510, height = 0.23 * 510;
    const int barX = static_cast<int>(left + 0.23 * 225);
    // barX = int(315 + 51.75) = 366 and correctY = int(10.2 + 117.3 * 80/105) = int(99.57) = 99.
    const int correctY = static_cast<int>(top + height * (1.0 - 25.0 / 105.0));
    EXPECT_EQ(shot.pixelColor(barX, correctY), QColor("#005900"));
    // The higher point, int(10.2 + 117.3 * 40/105) = 54, must be in the second segment colour.
    EXPECT_EQ(shot.pixelColor(barX, static_cast<int>(top + height * (1.0 - 65.0 / 105.0))),
              QColor("#fe5d00"));
}

// Four runs onto one --out failed: they shared the temporary file o.png.saving.
TEST_F(FigureCli, RunsOntoOneFileAtOnceEachSucceed) {
    // All four processes are started before any is waited on, so they run at the same time against
    // the same o.png.
    std::vector<std::unique_ptr<test::RunningCli>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(std::make_unique<test::RunningCli>(
            dir, TIVARA_CLI,
            std::vector<std::string>{"figure", "--targets", "one.csv", "--out", "o.png"}));
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->started());
        const int status = run->finish();
        // Each run must exit normally with status 0; err carries its stderr for the failure
        // message.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run->err;
    }
    // The last writer's file must be a complete image of the expected size.
    EXPECT_EQ(load(dir / "o.png").size(), QSize(450, 510));
    // Only the three names remain, so no run left a temporary file next to o.png.
    EXPECT_EQ(test::folderNames(dir), (std::vector<std::string>{"cfg.ini", "o.png", "one.csv"}));
}

// PDF and SVG were refused by the raster limit that --scale does not touch.
TEST_F(FigureCli, ThePixelLimitIsForRasterFiguresOnly) {
    // At --scale 3 this image would be 36000 px wide as a raster, above the 20000 px limit named
    // in the message.
    QImage wide(12000, 8, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(QString::fromStdString((dir / "wide.png").string())));
    const CommandRun png =
        runCli(dir, {"figure", "--image", "wide.png", "--scale", "3", "--out", "w.png"});
    EXPECT_EQ(png.status, 1);
    EXPECT_TRUE(test::mentions(png.err, "choose a scale that keeps it within 20000")) << png.err;
    // A refused PNG leaves no partial file.
    EXPECT_FALSE(fs::exists(dir / "w.png"));
    // The same width at the same scale is accepted for the vector formats, each writing a
    // non-empty file.
    for (const char* out : {"w.pdf", "w.svg"}) {
        SCOPED_TRACE(out);
        const CommandRun r =
            runCli(dir, {"figure", "--image", "wide.png", "--scale", "3", "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(dir / out), 0u);
    }
}

// Status 2 means the arguments are refused, before any input is read: gaze.csv is never written in
// this test, yet those cases must still exit with 2, not 1.
TEST_F(FigureCli, BadArgumentsExitWithTwoAndFailuresWithOneLine) {
    // The second row holds a word where a number is expected.
    writeAll(dir / "letters.csv", "X,Y\n1,2\nthree,4\n");
    // Has neither an X nor a Y column.
    writeAll(dir / "nocol.csv", "A,B\n1,2\n");
    const std::vector<std::vector<std::string>> bad{
        {"figure"},
        {"figure", "--out", "f.bmp"},
        {"figure", "--out", "f.png", "--scale", "0"},
        {"figure", "--out", "f.png", "--scale", "much"},
        {"figure", "--out", "f.png", "--ellipse", "1,2,3,4"},
        {"figure", "--out", "f.png", "--targets", "one.csv", "--ellipse", "1,2,3"},
        {"figure", "--out", "f.png", "--targets", "one.csv", "--chart"},
        {"figure", "--out", "f.png", "--gaze", "gaze.csv", "--chart"},
        {"figure", "--out", "f.png", "--targets", "one.csv", "--no-ellipse"},
        {"figure", "--out", "f.png", "--output", "results"},
        {"figure", "--out", "f.png", "--gaze", "gaze.csv", "--by-found-aoi"},
        {"figure", "--out", "f.png", "--targets", "one.csv", "--by-found-aoi"},
        {"figure", "--out", "f.png", "--targets", "one.csv", "--gaze", "gaze.csv", "--chart",
         "--by-found-aoi"},
    };
    for (const auto& args : bad) {
        const CommandRun r = runCli(dir, args);
        // args.back() names the case in the failure output.
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    }
    // These arguments are accepted, but reading an input or writing the output fails, so each must
    // exit with 1.
    const std::vector<std::vector<std::string>> failing{
        {"figure", "--out", "f.png", "--image", "missing.png"},
        {"figure", "--out", "f.png", "--targets", "letters.csv"},
        {"figure", "--out", "f.png", "--gaze", "nocol.csv"},
        {"figure", "--out", "f.png", "--gaze", "missing.csv"},
        {"figure", "--out", "no/such/folder/f.png"},
    };
    for (const auto& args : failing) {
        const CommandRun r = runCli(dir, args);
        EXPECT_EQ(r.status, 1) << args.back();
        // Exactly one line on stderr, and it starts with the program prefix; rfind at position 0
        // is a starts-with check.
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("tivara-cli: ", 0), 0u) << r.err;
    }
    // An empty image setting with no --image option leaves the figure without a picture: status 1,
    // a message pointing to --image, and no output file.
    config.set("settings", "image", "");
    writeConfig();
    const CommandRun none = runCli(dir, {"figure", "--out", "f.png"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("--image"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "f.png"));
}

}  // namespace
}  // namespace tivara
