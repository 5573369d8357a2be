// tivara-cli with the display settings: through --config, or --display and
// --image-rect for one run; what each subcommand prints and records.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/display.h"
#include "cli_test_util.h"
#include "config/settings.h"
#include "geometry/voronoi_functions.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::CommandRun;
using test::folderNames;
using test::lineCount;
using test::mentions;
using test::printedPath;
using test::readAll;
using test::runCli;
using test::writeAll;

// A 24-inch 16:9 monitor at 65 cm showing the 450 pixels wide face at its own size.
const std::vector<std::string> kMonitor = {"--display", "531.4,298.9,1920,1080", "--image-rect",
                                           "735,285,450"};
// The one line every run with kMonitor's values must print on standard error; 40.99 is the radius
// of 1° below, 40.994310 px, rounded to two decimals.
const std::string kMonitorLine =
    "tivara-cli: 1° = 40.99 px (display 531.4×298.9 mm, 1920×1080 px, image 450 px wide shown "
    "450 px wide, 65 cm)\n";

// Takes `a` by value and appends `b` to that copy, so neither argument changes; this is how
// kMonitor and extra options are tacked onto a subcommand's arguments.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a fresh TempDir holding the face image, three target points and plain.ini, which
// has no display settings.
class DisplayCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings name the image as the bare "face.png", and the program runs in `dir`, so
        // the copy must sit there.
        fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
        // Three targets in image pixels: (100,100), (250,100) and (175,230).
        writeAll(dir / "three.csv", "X,Y\n100,100\n250,100\n175,230\n");
        // An empty `display` leaves [display] as installDefaults left it; with plain.ini the scale
        // comes from the fitted curve.
        writeSettings("plain.ini", {});
    }

    // The defaults with the face image, both viewing distances at 65 cm, and `display`.
    void writeSettings(const char* name, const std::vector<std::string>& display) {
        Config config;
        // installDefaults comes first so that the set calls below only override single keys.
        config.installDefaults();
        config.set("settings", "image", "face.png");
        config.set("aoiSettings", "distanceAOI", "65");
        // Two radii, so the JSON of aois holds radii[0] for 1° and radii[1] for 2°.
        config.set("aoiSettings", "radius", "1; 2");
        config.set("simulationSettings", "distanceSim", "65");
        config.set("simulationSettings", "sampleSize", "2");
        config.set("simulationSettings", "runsPerSample", "1");
        // The k-th value goes to the k-th key of kDisplayKeys, and "" writes an empty value;
        // partly.ini passes "" at positions 2 and 6, which the refusal expects as screenWidthPx
        // and imageWidth.
        for (std::size_t k = 0; k < display.size(); ++k) {
            config.set("display", kDisplayKeys[k], display[k]);
        }
        writeAll(dir / name, config.toIni("\n"));
    }

    // Writes out.json in `dir`; `more` comes after the fixed arguments, so a test can add
    // --display, --image-rect or both.
    CommandRun aois(const char* config, const std::vector<std::string>& more = {}) {
        return runCli(dir, std::vector<std::string>{"aois", "--targets", "three.csv", "--config",
                                                    config, "--json", "out.json"} +
                               more);
    }

    // The radius in pixels of the AOIs of `index` in the JSON of aois.
    static double radiusPx(const std::string& text, std::size_t index) {
        return json::parse(text)["radii"][index]["radiusPx"].get<double>();
    }

    // `work` is declared before `dir` because members initialise in declaration order, and `dir`
    // is read from work.path().
    test::TempDir work;
    const fs::path dir = work.path();
};

TEST_F(DisplayCli, TheOptionsAndTheSettingsFileGiveTheSameAoisAndSayTheScaleOnce) {
    // The display given only by options, on top of settings without one.
    const CommandRun options = aois("plain.ini", kMonitor);
    ASSERT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(options.err, kMonitorLine);
    const std::string byOptions = readAll(dir / "out.json");
    // By hand: 650 mm × tan 1° (and 2°) over the pitch 0.2767650 mm.
    EXPECT_NEAR(radiusPx(byOptions, 0), 40.994310, 1e-5);
    EXPECT_NEAR(radiusPx(byOptions, 1), 82.013609, 1e-5);

    // The same seven numbers as kMonitor, in kDisplayKeys order.
    writeSettings("monitor.ini", {"531.4", "298.9", "1920", "1080", "735", "285", "450"});
    const CommandRun settings = aois("monitor.ini");
    ASSERT_EQ(settings.status, 0) << settings.err;
    EXPECT_EQ(settings.err, kMonitorLine);
    // out.json is rewritten by the second run and must equal the first byte for byte.
    EXPECT_EQ(readAll(dir / "out.json"), byOptions);

    // The image shown twice as wide: half the image pixels per degree.
    const CommandRun doubled = aois("monitor.ini", {"--image-rect", "0,0,900"});
    ASSERT_EQ(doubled.status, 0) << doubled.err;
    EXPECT_TRUE(mentions(doubled.err, "1° = 20.50 px (")) << doubled.err;
    EXPECT_NEAR(radiusPx(readAll(dir / "out.json"), 1), 82.013609 / 2, 1e-5);

    // No display anywhere: the scale falls back to the fitted curve.
    const CommandRun fitted = aois("plain.ini");
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_EQ(fitted.err, "tivara-cli: 1° = 29.03 px (fitted curve at 65 cm)\n");
    // Compared exactly, not within a tolerance, to degToPx at 650 mm, that is 65 cm.
    EXPECT_EQ(radiusPx(readAll(dir / "out.json"), 1), degToPx(2.0, 650.0));
}

TEST_F(DisplayCli, PartlySetOrNotASizeIsRefusedNamingWhatIsWrong) {
    // Complete, but the first size is negative.
    writeSettings("negative.ini", {"-531.4", "298.9", "1920", "1080", "735", "285", "450"});
    writeSettings("partly.ini", {"531.4", "298.9", "", "1080", "735", "285", ""});
    writeSettings("noimage.ini", {"531.4", "298.9", "1920", "1080", "735", "285", "450"});
    // The immediately called lambda reads the file before writeAll overwrites it; the 16
    // characters of "image = face.png" become "image = ", leaving no image while the display stays
    // complete.
    writeAll(dir / "noimage.ini",
             [&] {
                 std::string text = readAll(dir / "noimage.ini");
                 text.replace(text.find("image = face.png"), 16, "image = ");
                 return text;
             }());
    // In this table settings problems end with status 1 and malformed options with status 2.
    const struct {
        const char* config;
        std::vector<std::string> options;
        int status;
        const char* says;
    } cases[] = {
        {"plain.ini", {"--display", "531.4,298.9,1920,1080"}, 1,
         "only partly set: imageX, imageY and imageWidth are empty in [display]"},
        {"plain.ini", {"--image-rect", "0,0,450"}, 1,
         "screenWidthMm, screenHeightMm, screenWidthPx and screenHeightPx are empty"},
        {"partly.ini", {}, 1, "screenWidthPx and imageWidth are empty"},
        {"negative.ini", {}, 1, "screenWidthMm \"-531.4\" is not a size"},
        {"noimage.ini", {}, 1, "no image is set (image in [settings])"},
        {"plain.ini", {"--display", "0,298.9,1920,1080", "--image-rect", "0,0,450"}, 2,
         "--display needs four numbers above 0: W_MM,H_MM,W_PX,H_PX, not \"0\""},
        {"plain.ini", {"--display", "531.4,298.9,1920,1080", "--image-rect", "0,top,450"}, 2,
         "--image-rect needs X,Y,W"},
    };
    // No run in this loop succeeds, so out.json must never appear; one successful case would leave
    // the file and fail every later check of it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const CommandRun r = aois(c.config, c.options);
        EXPECT_EQ(r.status, c.status);
        // Each refusal is exactly one line on standard error.
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_TRUE(mentions(r.err, c.says));
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
    // Only two numbers for --image-rect; only a nonzero status is required.
    EXPECT_NE(aois("plain.ini", {"--image-rect", "0,0"}).status, 0);
}

// The snapshot records the settings and the scale used; summarize reads the
// image's width from that record, not from an image that may have changed.
TEST_F(DisplayCli, SnapshotsAndSummariesRecordThePixelsPerDegree) {
    // With no --output, this snapshot lands in the folder that summarize later reads as "output".
    const CommandRun sim = runCli(dir, std::vector<std::string>{"simulate", "--config",
                                                                "plain.ini", "--points",
                                                                "100,100;250,100", "--seed", "1"} +
                                           kMonitor);
    ASSERT_EQ(sim.status, 0) << sim.err;
    EXPECT_TRUE(mentions(sim.err, kMonitorLine));
    // printedPath is taken relative to `dir`; its parent folder is the snapshot.
    const fs::path snapshot = (dir / printedPath(sim)).parent_path();
    // The snapshot's cfg.ini writes the [display] keys in lower case, in kDisplayKeys order.
    EXPECT_TRUE(mentions(readAll(snapshot / "cfg.ini"),
                         "[display]\nscreenwidthmm = 531.4\nscreenheightmm = 298.9\n"
                         "screenwidthpx = 1920\nscreenheightpx = 1080\nimagex = 735\n"
                         "imagey = 285\nimagewidth = 450\n"));
    const std::string record = readAll(snapshot / "display.csv");
    EXPECT_EQ(record.substr(0, record.find('\n')),
              "pxPerDegree,distanceCm,screenWidthMm,screenHeightMm,screenWidthPx,"
              "screenHeightPx,imageX,imageY,imageWidth,imageWidthPx");
    // The row after pxPerDegree: 65 cm, the seven settings written as decimals, and 450 for the
    // image's width in pixels.
    EXPECT_TRUE(mentions(record, ",65.0,531.4,298.9,1920.0,1080.0,735.0,285.0,450.0,450.0\n"))
        << record;

    // Without the display settings the snapshot holds no record.
    const CommandRun fitted = runCli(
        dir, {"simulate", "--config", "plain.ini", "--points", "100,100;250,100", "--seed", "1",
              "--output", "fitted"});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const fs::path plain = (dir / printedPath(fitted)).parent_path();
    // Exactly these four entries, with no display.csv.
    EXPECT_EQ(folderNames(plain),
              (std::vector<std::string>{"acc0.5_prec0.3", "cfg.ini", "manifest.json",
                                        "targetpoints.csv"}));

    // With face.png gone, summarize can only take the image's width from display.csv.
    fs::remove(dir / "face.png");
    // Simulations on different displays do not pool.
    const CommandRun mixed = runCli(dir, {"summarize", "output", "fitted", "--output", "sums"});
    EXPECT_NE(mixed.status, 0);
    EXPECT_TRUE(mentions(mixed.err, "display")) << mixed.err;

    const CommandRun sum = runCli(dir, {"summarize", "output", "--output", "sums"});
    ASSERT_EQ(sum.status, 0) << sum.err;
    EXPECT_TRUE(mentions(sum.err, kMonitorLine));
    // The printed folder may be absolute or relative to `dir`.
    const std::string table = readAll(printedPath(sum).is_absolute()
                                          ? printedPath(sum) / "display.csv"
                                          : dir / printedPath(sum) / "display.csv");
    // A header and one row, one for each simulation summarised.
    EXPECT_EQ(lineCount(table), 2u) << table;
    EXPECT_TRUE(mentions(table, "simulation,pxPerDegree,distanceCm,"));

    const CommandRun curve = runCli(dir, {"summarize", "fitted", "--output", "sums"});
    ASSERT_EQ(curve.status, 0) << curve.err;
    EXPECT_TRUE(mentions(curve.err, "tivara-cli: 1° = 29.03 px (fitted curve at 65 cm)\n"));
}

TEST_F(DisplayCli, AnalyzeClassifiesWithTheDisplaysRadiusAndSaysItOnStandardError) {
    // 2° is 58 px by the curve at 65 cm and 82 px on the monitor: the second
    // sample, 70 px from target 1, lies in its AOI only on the monitor.
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI\n100,100,1\n100,170,1\n10,400,1\n");
    const std::vector<std::string> analyze = {"analyze", "--config", "plain.ini", "--gaze",
                                              "gaze.csv", "--targets", "three.csv", "--no-ellipse"};
    const auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };
    const CommandRun fitted = runCli(dir, analyze);
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_EQ(fitted.err, "tivara-cli: 1° = 29.03 px (fitted curve at 65 cm)\n");
    const CommandRun monitor = runCli(dir, analyze + kMonitor);
    ASSERT_EQ(monitor.status, 0) << monitor.err;
    EXPECT_EQ(monitor.err, kMonitorLine);
    // Standard output as before: the shares and the table's path.
    EXPECT_EQ(lineCount(monitor.out), 4u) << monitor.out;
    EXPECT_TRUE(mentions(firstLine(fitted.out), "correct 33.3")) << fitted.out;
    EXPECT_TRUE(mentions(firstLine(monitor.out), "correct 66.7")) << monitor.out;
}

}  // namespace
}  // namespace tivara
