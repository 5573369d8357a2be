// tivara-cli aois, run as a program.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "config/settings.h"
#include "geometry/voronoi_functions.h"
#include "lrvt/voronoiLR.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::CommandRun;
using test::lineCount;
using test::readAll;
using test::runCli;
using test::writeAll;

// A complete settings file: the defaults with some values replaced.
std::string settings(const std::vector<std::pair<std::string, std::string>>& aoiValues,
                     const std::string& image = "") {
    // Starting from the defaults makes the file hold every key, so no missing-key warning appears.
    // The image is always set, and it is empty unless given.
    Config config;
    config.installDefaults();
    for (const auto& [key, value] : aoiValues) config.set("aoiSettings", key, value);
    config.set("settings", "image", image);
    return config.toIni("\n");
}

class AoisCli : public ::testing::Test {
  protected:
    // Three target points with a header row, numbered 1 to 3 by row.
    void SetUp() override { writeAll(dir / "three.csv", "X,Y\n100,100\n170,100\n135,160\n"); }

    // Collects the names of the entries directly in dir, so a test can check that a run wrote
    // nothing beyond the files it asked for.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }

    test::TempDir work;
    // Initialized from work, so it must stay declared after work.
    const fs::path dir = work.path();
};

// Every primitive of the JSON equals the drawing's, number for number.
void expectSameDrawing(const json& primitives, const Drawing& d) {
    // The JSON's primitives must match the drawing's in number and order. Each one is either a
    // line plot or a marker plot.
    ASSERT_EQ(primitives.size(), d.primitives.size());
    for (std::size_t i = 0; i < d.primitives.size(); ++i) {
        const json& p = primitives[i];
        if (const auto* l = std::get_if<LinePlot>(&d.primitives[i])) {
            EXPECT_EQ(p["kind"], "line");
            std::set<std::string> keys;
            for (const auto& [k, v] : p.items()) keys.insert(k);
            // Comparing the exact key set fails on any extra or missing key, not only on wrong
            // values.
            EXPECT_EQ(keys, (std::set<std::string>{"kind", "x", "y", "color", "width"}));
            EXPECT_EQ(p["x"].get<std::vector<double>>(), l->x) << i;
            EXPECT_EQ(p["y"].get<std::vector<double>>(), l->y) << i;
            EXPECT_EQ(p["color"], l->color);
            // A line without a width must be written as null, not left out.
            if (l->width) {
                EXPECT_EQ(p["width"].get<double>(), *l->width);
            } else {
                EXPECT_TRUE(p["width"].is_null());
            }
        } else {
            const auto& m = std::get<MarkerPlot>(d.primitives[i]);
            EXPECT_EQ(p["kind"], "markers");
            std::set<std::string> keys;
            for (const auto& [k, v] : p.items()) keys.insert(k);
            EXPECT_EQ(keys, (std::set<std::string>{"kind", "x", "y", "marker", "size", "edgeWidth",
                                                   "color"}));
            EXPECT_EQ(p["x"].get<std::vector<double>>(), m.x);
            EXPECT_EQ(p["y"].get<std::vector<double>>(), m.y);
            // The marker is checked against the literal "+", not against the MarkerPlot.
            EXPECT_EQ(p["marker"], "+");
            // size must be written as an integer, not a float.
            EXPECT_TRUE(p["size"].is_number_integer());
            EXPECT_EQ(p["size"].get<int>(), m.size);
            EXPECT_EQ(p["edgeWidth"].get<double>(), m.edgeWidth);
            EXPECT_EQ(p["color"], m.color);
        }
    }
}

TEST_F(AoisCli, HelpListsTheOptions) {
    const CommandRun r = runCli(dir, {"aois", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--targets", "--config", "--radius-px", "--json", "--svg", "--png"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST_F(AoisCli, BadArgumentsExitWithTwo) {
    // The cases are: no --targets, no output file, a negative, NaN or non-numeric --radius-px, and
    // an unknown option. Each exits with 2 and writes no out.json.
    const std::vector<std::vector<std::string>> cases{
        {"aois", "--json", "out.json"},
        {"aois", "--targets", "three.csv"},
        {"aois", "--targets", "three.csv", "--json", "out.json", "--radius-px", "-3"},
        {"aois", "--targets", "three.csv", "--json", "out.json", "--radius-px", "nan"},
        {"aois", "--targets", "three.csv", "--json", "out.json", "--radius-px", "wide"},
        {"aois", "--targets", "three.csv", "--json", "out.json", "--frobnicate"}};
    for (const auto& args : cases) {
        const CommandRun r = runCli(dir, args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
}

TEST_F(AoisCli, JsonOfOneRadiusInPixelsReadsBackExactly) {
    const CommandRun r = runCli(
        dir, {"aois", "--targets", "three.csv", "--radius-px", "57.958", "--json", "out.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json doc = json::parse(readAll(dir / "out.json"));
    ASSERT_TRUE(doc.is_object());
    // With a single radius, the document has only the primitives key.
    EXPECT_EQ(doc.size(), 1u);
    Drawing expected;
    const std::vector<Point> points{{100, 100}, {170, 100}, {135, 160}};
    // The reference drawing uses the same points and radius, with black boundaries and centres,
    // line width 1 and centre size 5. The CLI's JSON must match it number for number.
    drawLRVTfromPoints(expected, points, 57.958,
                       LrvtStyle{.boundaryColor = "#000000",
                                 .centerColor = "#000000",
                                 .lineWidth = 1.0,
                                 .centerSize = 5});
    expectSameDrawing(doc["primitives"], expected);
    // With centre size 5, the first primitive's edge width is expected to be 5/3.
    EXPECT_EQ(doc["primitives"][0]["edgeWidth"].get<double>(), 5.0 / 3.0);
    // Nothing but the asked file: no snapshot, no output folder, no settings file.
    EXPECT_EQ(files(), (std::set<std::string>{"three.csv", "out.json"}));
}

// Named target points: the JSON names each AOI after the drawing, for one
// radius and for several; unnamed ones leave the file as it was (above).
TEST_F(AoisCli, JsonNamesTheAoisOfANamedTargetFile) {
    // The file has no header row. The doubled quotes in the second name give Right "eye", and the
    // third row's empty name stays "".
    writeAll(dir / "named.csv", "100,100,LeftEye\n170,100,\"Right \"\"eye\"\"\"\n135,160,\n");
    writeAll(dir / "two.ini", settings({{"radius", "1;2"}}));
    // One run uses one radius in pixels and the other two radii from the settings file. Only the
    // key beside aois changes: primitives or radii.
    for (const bool several : {false, true}) {
        std::vector<std::string> args = {"aois", "--targets", "named.csv", "--json", "out.json"};
        if (several) {
            args.insert(args.end(), {"--config", "two.ini"});
        } else {
            args.insert(args.end(), {"--radius-px", "40"});
        }
        const CommandRun r = runCli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const json doc = json::parse(readAll(dir / "out.json"));
        EXPECT_EQ(doc.size(), 2u);
        EXPECT_TRUE(doc.contains(several ? "radii" : "primitives"));
        EXPECT_EQ(doc["aois"], json::parse(R"([
            {"aoi": 1, "name": "LeftEye", "x": 100, "y": 100},
            {"aoi": 2, "name": "Right \"eye\"", "x": 170, "y": 100},
            {"aoi": 3, "name": "", "x": 135, "y": 160}])"))
            << readAll(dir / "out.json");
    }
}

TEST_F(AoisCli, ConfiguredRadiiColoursAndSizesFromTheSettingsFile) {
    // "1; 2" has a space after the semicolon and must still give 1° and 2°.
    const std::string ini = settings({{"radius", "1; 2"},
                                      {"distanceAOI", "60"},
                                      {"color", "#ff0000"},
                                      {"colorCenterpoints", "#00ff00"},
                                      {"lineWidth", "2.5"},
                                      {"centerSize", "9"}});
    writeAll(dir / "my.ini", ini);
    const CommandRun r =
        runCli(dir, {"aois", "--targets", "three.csv", "--config", "my.ini", "--json", "out.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tivara-cli: 1° = 29.04 px (fitted curve at 60 cm)\n");
    EXPECT_EQ(readAll(dir / "my.ini"), ini);  // read, never rewritten
    const json doc = json::parse(readAll(dir / "out.json"));
    ASSERT_EQ(doc["radii"].size(), 2u);
    const std::vector<Point> points{{100, 100}, {170, 100}, {135, 160}};
    for (std::size_t i = 0; i < 2; ++i) {
        const double degrees = static_cast<double>(i + 1);
        // degToPx is given 600 for 60 cm, the same tenfold as 1310 for the default 131 cm.
        const double pixels = degToPx(degrees, 600.0);
        EXPECT_EQ(doc["radii"][i]["radiusDeg"].get<double>(), degrees);
        EXPECT_EQ(doc["radii"][i]["radiusPx"].get<double>(), pixels);
        Drawing expected;
        drawLRVTfromPoints(expected, points, pixels,
                           LrvtStyle{.boundaryColor = "#ff0000",
                                     .centerColor = "#00ff00",
                                     .lineWidth = 2.5,
                                     .centerSize = 9});
        expectSameDrawing(doc["radii"][i]["primitives"], expected);
    }
}

TEST_F(AoisCli, CfgIniInTheWorkingFolderAndMissingKeysWarnedOnce) {
    // A cfg.ini in the working folder is read without --config. It lacks distanceAOI and most
    // other keys.
    writeAll(dir / "cfg.ini", "[aoiSettings]\ncolor = #0000ff\nradius = 2\n");
    const std::string before = readAll(dir / "cfg.ini");
    const CommandRun r = runCli(dir, {"aois", "--targets", "three.csv", "--json", "out.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAll(dir / "cfg.ini"), before);
    // Stderr has two lines: one warning naming the missing keys, distanceAOI among them, and the
    // scale at the default 131 cm.
    EXPECT_EQ(lineCount(r.err), 2u) << r.err;  // the warning, and the scale used
    EXPECT_NE(r.err.find("warning"), std::string::npos);
    EXPECT_NE(r.err.find("distanceAOI"), std::string::npos);
    EXPECT_NE(r.err.find("(fitted curve at 131 cm)"), std::string::npos);
    const json doc = json::parse(readAll(dir / "out.json"));
    EXPECT_EQ(doc["primitives"][1]["color"], "#0000ff");
    // The boundary colour comes from cfg.ini, while keys it lacks, such as the line width, fall
    // back to defaults.
    EXPECT_EQ(doc["primitives"][1]["width"].get<double>(), 1.0);  // the default
}

TEST_F(AoisCli, FailuresExitWithOneAndOneLine) {
    // The second data row has a non-number in X.
    writeAll(dir / "letters.csv", "X,Y\n1,2\nthree,4\n");
    writeAll(dir / "wide.ini", settings({{"lineWidth", "wide"}}));
    writeAll(dir / "trailing.ini", settings({{"radius", "2;"}}));
    writeAll(dir / "zero.ini", settings({{"radius", "0"}}));
    writeAll(dir / "negative.ini", settings({{"lineWidth", "-2"}}));
    // In order, the cases are: a missing targets file, a non-number, a non-numeric line width, a
    // radius list ending in a semicolon, a zero radius, a negative line width, a settings file
    // that does not exist, and an output folder that does not exist.
    std::vector<std::vector<std::string>> cases{
        {"aois", "--targets", "missing.csv", "--json", "out.json"},
        {"aois", "--targets", "letters.csv", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--config", "wide.ini", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--config", "trailing.ini", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--config", "zero.ini", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--config", "negative.ini", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--config", "absent.ini", "--json", "out.json"},
        {"aois", "--targets", "three.csv", "--json", "no/such/folder/out.json"}};
    // Three whole circles: a text of several pieces, the first of which fails.
    if (fs::exists("/dev/full")) {
        // Every write to /dev/full fails, yet the error must stay one line.
        cases.push_back(
            {"aois", "--targets", "three.csv", "--json", "/dev/full", "--radius-px", "1"});
    }
    for (const auto& args : cases) {
        const CommandRun r = runCli(dir, args);
        // args[2] and args[4] identify the failing case.
        EXPECT_EQ(r.status, 1) << args[2] << " " << args[4];
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("tivara-cli: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
}

// Two groups, each with an anchor point that is not among its circle's samples.
TEST_F(AoisCli, AnchorDiagnosticGoesToStandardOutputOncePerOccurrence) {
    // Two triangles of target points, the second being the first moved 500 px to the right, so
    // each group hits the same diagnostic.
    writeAll(dir / "meet.csv", "X,Y\n144,173\n194,123\n96,109\n644,173\n694,123\n596,109\n");
    const CommandRun r =
        runCli(dir, {"aois", "--targets", "meet.csv", "--radius-px", "50", "--json", "out.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The diagnostic goes to stdout once per group and stderr stays empty. The run still succeeds
    // and writes a drawing.
    EXPECT_EQ(r.out,
              "something went wrong: anchor not found\nsomething went wrong: anchor not found\n");
    EXPECT_EQ(r.err, "");
    const json doc = json::parse(readAll(dir / "out.json"));
    EXPECT_FALSE(doc["primitives"].empty());
}

// The window's figure: without axes and heading, one figure pixel per image pixel.
TEST_F(AoisCli, FiguresOverTheImageOrAWhiteCanvas) {
    const fs::path face = fs::path(TIVARA_FIXTURES_DIR) / "face.png";
    // The settings use the face image, with no axes and no heading.
    Config bare = Config::parse(settings({}, face.generic_string()));
    bare.set("generalSettings", "axis", "0");
    bare.set("generalSettings", "title", "");
    writeAll(dir / "face.ini", bare.toIni("\n"));
    CommandRun r = runCli(dir, {"aois", "--targets", "three.csv", "--config", "face.ini", "--png",
                                "face.png", "--svg", "face.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString((dir / "face.png").string())));
    // The PNG is 450×510 because one figure pixel is one image pixel.
    EXPECT_EQ(png.width(), 450);
    EXPECT_EQ(png.height(), 510);
    // The SVG embeds the image as a base64 PNG data URI.
    EXPECT_NE(readAll(dir / "face.svg").find("data:image/png;base64,"), std::string::npos);
    // The PNG and the SVG are the only files added.
    EXPECT_EQ(files(), (std::set<std::string>{"three.csv", "face.ini", "face.png", "face.svg"}));

    // This image path does not exist. Stderr names it, and the figure is drawn on a white canvas
    // with the default axes and heading.
    writeAll(dir / "gone.ini", settings({}, "gone.png"));
    r = runCli(dir,
               {"aois", "--targets", "three.csv", "--config", "gone.ini", "--png", "white.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("gone.png"), std::string::npos);
    QImage white;
    ASSERT_TRUE(white.load(QString::fromStdString((dir / "white.png").string())));
    EXPECT_EQ(white.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_LT(white.width(), 350);  // the drawing, its axes and the heading "Title"
}

// As "OpenFace AOIs" draws them: the landmarks ticked in [aoiSettings] in their
// order, the face ellipse when ticked, and the snapshot the window writes.
class AoisOpenFaceCli : public AoisCli {
  protected:
    void SetUp() override {
        AoisCli::SetUp();
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
    }
    // The settings with the stand-in landmark program, no axes and no heading,
    // so that figure pixel (c, r) is image pixel (c, r); `aoi` replaces values
    // of [aoiSettings].
    void writeSettings(std::vector<std::pair<std::string, std::string>> aoi) {
        // Every settings file adds a blue ellipse and line width 3, so the ellipse can be found by
        // pixel colour.
        aoi.push_back({"colorEllipse", "#0000ff"});
        aoi.push_back({"lineWidth", "3"});
        Config config = Config::parse(settings(aoi));
        config.set("settings", "openFace",
                   (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());
        config.set("generalSettings", "axis", "0");
        config.set("generalSettings", "title", "");
        writeAll(dir / "lm.ini", config.toIni("\n"));
    }
    CommandRun run() {
        // Each run starts the landmark program on face.png and asks for both JSON and PNG.
        return runCli(dir, {"aois", "--openface", "face.png", "--config", "lm.ini", "--json",
                            "out.json", "--png", "out.png"});
    }
    // Whether the face ellipse passes through its left end, (98.8, 257), in blue.
    bool ellipseDrawn() const {
        QImage png;
        // A PNG that is missing or cannot be read counts as no ellipse.
        if (!png.load(QString::fromStdString((dir / "out.png").string()))) return false;
        // (99, 257) is the left end (98.8, 257) rounded to a pixel. A clearly blue pixel there
        // means the ellipse crosses it.
        const QColor c = png.pixelColor(99, 257);
        return c.blue() > 150 && c.red() < 100 && c.green() < 100;
    }
};

TEST_F(AoisOpenFaceCli, TheTickedLandmarksWithTheEllipseAndTheSnapshot) {
    // With the nose unticked, the drawing holds the left eye, the right eye and the mouth, in that
    // order.
    writeSettings({{"nose", "0"}});
    const CommandRun r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    // The snapshot's folder, printed last: the settings used and the points drawn.
    ASSERT_EQ(lineCount(r.out), 1u) << r.out;
    // Stdout's single line is the snapshot folder plus a newline, directly under output.
    const fs::path snapshot = dir / r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(snapshot.parent_path(), dir / "output");
    EXPECT_EQ(readAll(snapshot / "targetpoints.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n222.0,340.0\n");  // left eye, right eye, mouth
    const Config stored = Config::readFile(snapshot / "cfg.ini");
    EXPECT_EQ(stored.value("settings", "image"), "face.png");
    EXPECT_EQ(stored.value("aoiSettings", "nose"), "0");

    Drawing expected;
    // The expected drawing uses the default radius of 2° at 131 cm, the default black colours and
    // centre size 5, and the line width 3 from writeSettings.
    drawLRVTfromPoints(expected, std::vector<Point>{{155.5, 229.5}, {290, 234.5}, {222, 340}},
                       degToPx(2.0, 1310.0),
                       LrvtStyle{.boundaryColor = "#000000",
                                 .centerColor = "#000000",
                                 .lineWidth = 3.0,
                                 .centerSize = 5});
    expectSameDrawing(json::parse(readAll(dir / "out.json"))["primitives"], expected);
    EXPECT_TRUE(ellipseDrawn());
}

TEST_F(AoisOpenFaceCli, TheEllipseUntickedOrEveryLandmarkUnticked) {
    writeSettings({{"ellipse", "0"}});
    CommandRun r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ellipseDrawn());
    // The forehead is no AOI of "OpenFace AOIs": with it alone there is nothing to draw,
    // and the landmark program does not run.
    fs::remove_all(dir / "processed");
    fs::remove_all(dir / "output");
    fs::remove(dir / "out.json");
    writeSettings({{"leftEye", "0"}, {"rightEye", "0"}, {"nose", "0"}, {"mouth", "0"}});
    r = run();
    // With every drawable landmark unticked, the run exits with 1 and one line before the landmark
    // program runs: no processed folder, no JSON and no snapshot appear.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("nothing to draw"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "processed"));
    EXPECT_FALSE(fs::exists(dir / "out.json"));
    EXPECT_TRUE(test::folderNames(dir / "output").empty());
}

TEST_F(AoisOpenFaceCli, ALandmarkProgramThatCannotStartWritesNothing) {
    // The settings file holds only the program path, and that path does not exist.
    writeAll(dir / "lm.ini", "[settings]\nopenface = ./no-such-program\n");
    const CommandRun r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the landmark program \"./no-such-program\" could not be started"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.json"));
    EXPECT_TRUE(test::folderNames(dir / "output").empty());
}

// The figure module is loaded only when a command draws, the landmark module
// only when it runs the landmark program.
TEST_F(AoisCli, JsonNeedsNoModule) {
    // This folder holds only a copy of the CLI, with no modules beside it.
    const fs::path alone = dir / "alone";
    fs::create_directories(alone);
    fs::copy_file(TIVARA_CLI, alone / "tivara-cli");
    // Adds owner execute to whatever permissions the copy received.
    fs::permissions(alone / "tivara-cli", fs::perms::owner_exec, fs::perm_options::add);
    const std::string cli = (alone / "tivara-cli").string();
    // JSON output needs neither module and succeeds.
    CommandRun r =
        test::runProgram(dir, cli, {"aois", "--targets", "three.csv", "--json", "a.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A PNG needs the figure module, so the run fails with 1 and writes no file.
    r = test::runProgram(dir, cli, {"aois", "--targets", "three.csv", "--png", "a.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the figure module"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    writeAll(dir / "lm.ini", "[settings]\nopenface = ./no-such-program\n");
    // --openface needs the landmark module. The error names the module, not the program that could
    // not be started.
    r = test::runProgram(
        dir, cli, {"aois", "--openface", "face.png", "--config", "lm.ini", "--json", "b.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the landmark module"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "b.json"));
}

}  // namespace
}  // namespace tivara
