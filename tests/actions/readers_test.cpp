// The typed readers of the actions: what each action reads of the settings,
// and how each conversion and each rule reads a value.

#include "actions/readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

using test::mentions;
using test::thrownMessage;

// Checks the typed readers that turn a Config's text settings into values for the actions: view
// limits, AOI radii and style, gaze, simulation and analysis settings, viewing distances, display
// geometry and degree scale, gaze coordinate mapping and landmark flags. Each check starts from a
// Config with defaults installed, sets only the keys under test, and compares the values read or
// the ConfigError text. Several checks run the simulation, AOI and analysis readers on one config
// to show that they share a rule. withMonitor() supplies a complete display section, from which
// the degree scale and the screen-to-image mapping are worked out.
Config defaults() {
    Config config;
    config.installDefaults();
    return config;
}

// Empty limits read as no limit. Spaces around numbers are dropped, a reversed pair is kept as
// given and a leading plus sign is accepted. In these cases axis 1 and 2 show the axes, while 0
// and -1 hide them.
TEST(ViewSettings, LimitsAxesAndHeading) {
    const struct {
        const char* xLim;
        const char* yLim;
        const char* axis;
        std::optional<AxisLimits> x, y;
        bool shown;
    } cases[] = {
        {"", "", "1", std::nullopt, std::nullopt, true},
        {"100,400", " 500 , 0 ", "2", AxisLimits{100, 400}, AxisLimits{500, 0}, true},
        {"400,100", "0,500", "0", AxisLimits{400, 100}, AxisLimits{0, 500}, false},
        {"-5,+5", "", "-1", AxisLimits{-5, 5}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xLim) + " | " + c.yLim + " | " + c.axis);
        Config config = defaults();
        config.set("generalSettings", "title", "Participant 7");
        config.set("generalSettings", "xLim", c.xLim);
        config.set("generalSettings", "yLim", c.yLim);
        config.set("generalSettings", "axis", c.axis);
        const ViewSettings view = readViewSettings(config);
        EXPECT_EQ(view.title, "Participant 7");
        EXPECT_EQ(view.xLim, c.x);
        EXPECT_EQ(view.yLim, c.y);
        EXPECT_EQ(view.axesShown, c.shown);
    }
}

TEST(ViewSettings, RefusesWhatIsNotTwoDifferentWholeNumbers) {
    const struct {
        const char* key;
        const char* value;
        const char* says;
    } cases[] = {
        {"xLim", "100", "two whole numbers"},
        {"xLim", "1,2,3", "two whole numbers"},
        {"yLim", "1.5,400", "yLim"},
        {"yLim", "a,b", "not a whole number"},
        {"xLim", "100,100", "same start and end"},
        {"axis", "on", "axis"},
        {"axis", "1.0", "axis"},
    };
    // Each value goes into a fresh default config. The message must name the key or the broken
    // rule: one number, three numbers, a decimal, letters, equal ends, or an axis that is not a
    // plain whole number.
    for (const auto& c : cases) {
        Config config = defaults();
        config.set("generalSettings", c.key, c.value);
        EXPECT_TRUE(test::mentions(
            test::thrownMessage<ConfigError>([&] { readViewSettings(config); }), c.says))
            << c.key << " = " << c.value;
    }
}

TEST(AoiSettings, RadiiInPixelsAndTheDrawingStyle) {
    Config config = defaults();
    // Radii are a semicolon-separated list in degrees, each converted to pixels at the default AOI
    // distance.
    config.set("aoiSettings", "radius", "1;2");
    const AoiDrawingSettings read = readAoiDrawingSettings(config);
    const std::vector<AoiRadius>& radii = read.radii;
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_EQ(radii[0].degrees, 1.0);
    EXPECT_NEAR(radii[1].pixels, 57.96, 0.01);  // 2 degrees at 131 cm
    // One degree gives 28.97 px, the same figure degreeScaleText prints for the fitted curve at
    // 131 cm further down.
    EXPECT_NEAR(radii[0].pixels, 28.97, 0.01);

    config.set("aoiSettings", "lineWidth", "2.5");
    config.set("aoiSettings", "centerSize", "9");
    config.set("aoiSettings", "color", "#ff0000");
    const LrvtStyle style = readAoiDrawingSettings(config).style;
    EXPECT_EQ(style.lineWidth, 2.5);
    EXPECT_EQ(style.centerSize, 9);
    EXPECT_EQ(style.boundaryColor, "#ff0000");
    // The centre colour was not set, so it keeps its default black.
    EXPECT_EQ(style.centerColor, "#000000");

    // lineWidth 1000 is accepted in the gaze check below, so 1000.5 is above the largest allowed.
    // centerSize must be whole and not negative in these cases: 5.5 and -2 are refused.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"lineWidth", "-1"},
                                                          {"lineWidth", "wide"},
                                                          {"lineWidth", "1000.5"},  // 1e6: minutes
                                                          {"centerSize", "5.5"},
                                                          {"centerSize", "-2"}}) {
        Config bad = defaults();
        bad.set("aoiSettings", key, value);
        EXPECT_THROW(readAoiDrawingSettings(bad), ConfigError) << key << " = " << value;
    }
    // A radius of zero degrees is refused.
    config.set("aoiSettings", "radius", "0");
    EXPECT_THROW(readAoiDrawingSettings(config), ConfigError);
    // A radius in pixels takes the place of the radii and the distance, which are not read.
    config.set("aoiSettings", "distanceAOI", "far");
    // With a pixel radius passed in, the single radius has no degrees. The unreadable distance set
    // just above therefore raises nothing.
    const AoiDrawingSettings given = readAoiDrawingSettings(config, 40.0);
    ASSERT_EQ(given.radii.size(), 1u);
    EXPECT_FALSE(given.radii[0].degrees);
    EXPECT_EQ(given.radii[0].pixels, 40.0);
    EXPECT_EQ(given.ellipseColor, "#000000");
}

TEST(GazeSettings, NumbersAndColourAreCheckedFirst) {
    // Defaults: comma delimiter, alpha 1, area 5, black, and Original_AOI as the origin column.
    const GazeSettings s = readGazeSettings(defaults());
    EXPECT_EQ(s.delimiter, ',');
    EXPECT_EQ(s.alpha, 1.0);
    EXPECT_EQ(s.area, 5.0);
    Config largest = defaults();
    // 10000 for size and 1000 for lineWidth are the largest values accepted; 10001 and 1000.5 are
    // refused.
    largest.set("dataSettings", "size", "10000");
    largest.set("aoiSettings", "lineWidth", "1000");
    EXPECT_EQ(readGazeSettings(largest).area, 10000.0);
    EXPECT_EQ(readAoiDrawingSettings(largest).style.lineWidth, 1000.0);
    EXPECT_EQ(s.color, (Rgb{0, 0, 0}));
    EXPECT_EQ(s.originColumn, "Original_AOI");
    // Refused: alpha outside 0 to 1; size when negative, above 10000 or huge; a colour given by
    // name; a delimiter of two characters.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"alpha", "half"},
                                                          {"alpha", "1.5"},
                                                          {"alpha", "-0.1"},
                                                          {"size", "big"},
                                                          {"size", "-4"},
                                                          {"size", "10001"},  // 1e8: 3 GB
                                                          {"size", "1e308"},
                                                          {"color", "blue"},
                                                          {"delimiter", ";;"}}) {
        Config bad = defaults();
        bad.set("dataSettings", key, value);
        EXPECT_THROW(readGazeSettings(bad), ConfigError) << key << " = " << value;
    }
}

TEST(GazeSettings, TheTextBackslashTIsATabDelimiter) {
    Config config = defaults();
    EXPECT_EQ(gazeDelimiter(config), ',');
    // The two characters backslash and t become a tab. An empty delimiter is refused rather than
    // falling back to a comma.
    config.set("dataSettings", "delimiter", "\\t");
    EXPECT_EQ(gazeDelimiter(config), '\t');
    config.set("dataSettings", "delimiter", "");
    EXPECT_THROW(gazeDelimiter(config), ConfigError);
}

TEST(SimulationSettings, WholeAndDecimalNumbersRadiiAndTheDistanceInMillimetres) {
    Config config = defaults();
    // 65.5 cm becomes 655 mm in Settings.distance. Every other value checked here is a default.
    config.set("simulationSettings", "distanceSim", "65.5");
    config.set("simulationSettings", "distribution", "Uniform");
    // The space after the semicolon is dropped when the radii are read.
    config.set("aoiSettings", "radius", "1; 2.5");
    const SimulationSettings read = readSimulationSettings(config);
    const Settings& s = read.settings;
    EXPECT_EQ(s.size, 30);
    EXPECT_EQ(s.runs, 10);
    EXPECT_EQ(s.accuracy, 0.5);
    EXPECT_EQ(s.precision, 0.3);
    EXPECT_EQ(s.fps, 120);
    EXPECT_EQ(s.duration, 1);
    EXPECT_EQ(s.distance, 655.0);
    EXPECT_EQ(s.skew, 0.6);
    EXPECT_EQ(s.sd, 0.25);
    EXPECT_EQ(s.LRVTrad, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(read.distribution, "Uniform");

    // The distribution as stored when asked, not when the settings were read.
    const DistributionProvider live = liveDistribution(config);
    // Changed after live was made; the call below must still see the new name.
    config.set("simulationSettings", "distribution", "Normal");
    EXPECT_EQ(live(), "Normal");
}

// One viewing distance rule for the simulation, the AOI drawing and the analysis.
TEST(ViewingDistances, AreCentimetresAboveZero) {
    const struct {
        const char* text;
        const char* says;  // empty: read
    } cases[] = {
        {" 131 ", ""},
        {"0.5", ""},
        {"0", "must be above 0 centimetres (it is \"0\")"},
        {"-60", "must be above 0 centimetres"},
        {"131cm", "\"131cm\" is not a decimal number"},
        {"1e308", "is too large for a viewing distance"},
    };
    // Each text goes into both distanceSim and distanceAOI. The three readers take their distance
    // from different keys, so all of them see it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Config config = defaults();
        config.set("simulationSettings", "distanceSim", c.text);
        config.set("aoiSettings", "distanceAOI", c.text);
        const auto readers = {
            std::function<void()>([&] { (void)readSimulationSettings(config); }),
            std::function<void()>([&] { (void)readAoiDrawingSettings(config); }),
            std::function<void()>([&] { (void)readAnalysisSettings(config); }),
        };
        for (const auto& read : readers) {
            // An empty expected message means the text must be read without an exception.
            if (*c.says == '\0') {
                EXPECT_NO_THROW(read());
            } else {
                EXPECT_TRUE(mentions(thrownMessage<ConfigError>(read), c.says));
            }
        }
    }
    // The analysis takes distanceAOI, so 60 cm gives 600 mm. The simulation keeps the default
    // distanceSim of 131 cm, which is 1310 mm.
    Config config = defaults();
    config.set("aoiSettings", "distanceAOI", "60");
    EXPECT_EQ(readAnalysisSettings(config).distance, 600.0);
    EXPECT_EQ(readSimulationSettings(config).settings.distance, 1310.0);
}

TEST(AnalysisSettings, ColumnsRadiusAndDistance) {
    Config config = defaults();
    config.set("dataSettings", "originColumn", "Source");
    config.set("analyzeSettings", "radiusAnalyze", "1.5");
    const AnalysisSettings s = readAnalysisSettings(config);
    // X and Y are the default gaze columns, and the distance is the default 131 cm in millimetres.
    EXPECT_EQ(s.xColumn, "X");
    EXPECT_EQ(s.yColumn, "Y");
    EXPECT_EQ(s.originColumn, "Source");
    EXPECT_EQ(s.radiusAnalyze, 1.5);
    EXPECT_EQ(s.distance, 1310.0);
}

// The display of the checks: a 24-inch 16:9 monitor, 1920 × 1080 pixels and
// 531.4 × 298.9 mm, at 65 cm, showing the 450 pixels wide sample face at its
// own size.
Config withMonitor() {
    Config config = defaults();
    // Both distances are 65 cm, so the AOI and simulation readers work from one scale.
    config.set("aoiSettings", "distanceAOI", "65");
    config.set("simulationSettings", "distanceSim", "65");
    // The image is read for its width in pixels. That width is 450, the same as the shown width
    // set below, so it appears at its own size.
    config.set("settings", "image", std::string(TIVARA_FIXTURES_DIR) + "/face.png");
    // The values pair with kDisplayKeys by position and must follow its order: screen size in mm,
    // screen size in pixels, the image's top-left corner on screen, and its shown width.
    const char* values[] = {"531.4", "298.9", "1920", "1080", "735", "285", "450"};
    for (std::size_t k = 0; k < kDisplayKeys.size(); ++k) {
        config.set("display", kDisplayKeys[k], values[k]);
    }
    return config;
}

// All empty, or left out as in a file of an earlier version: the fitted curve, bit for bit.
TEST(DisplaySettings, EmptyOrMissingGiveTheFittedCurveExactly) {
    Config empty = defaults();
    Config missing = defaults();
    // clearSection removes the display section altogether. Both this and an all-empty section must
    // give the fitted curve.
    missing.clearSection("display");
    for (const Config* config : {&empty, &missing}) {
        EXPECT_EQ(readDisplayGeometry(*config), std::nullopt);
        const DegreeScale scale = aoiDegreeScale(*config);
        EXPECT_EQ(scale.viewing.pxPerMm, std::nullopt);
        // Without a display, the scale must be exactly degToPx of one degree at 1310 mm, compared
        // with EXPECT_EQ rather than within a tolerance.
        EXPECT_EQ(scale.pixelsPerDegree(), degToPx(1.0, 1310.0));
        EXPECT_EQ(readAoiDrawingSettings(*config).radii[0].pixels, degToPx(2.0, 1310.0));
        EXPECT_EQ(readAnalysisSettings(*config).pxPerMm, std::nullopt);
        EXPECT_EQ(readSimulationSettings(*config).settings.pxPerMm, std::nullopt);
        EXPECT_EQ(degreeScaleText(scale), "1° = 28.97 px (fitted curve at 131 cm)");
    }
}

TEST(DisplaySettings, TheMonitorAt65CmGivesAbout41PixelsPerDegree) {
    const Config config = withMonitor();
    const DegreeScale scale = aoiDegreeScale(config);
    ASSERT_TRUE(scale.display);
    EXPECT_EQ(scale.imageWidthPx, 450.0);
    // By hand: 650 mm × tan 1° = 11.34579 mm over a pitch of (531.4 / 1920 +
    // 298.9 / 1080) / 2 = 0.2767650 mm.
    EXPECT_NEAR(scale.pixelsPerDegree(), 40.99431, 1e-5);
    EXPECT_EQ(degreeScaleText(scale),
              "1° = 40.99 px (display 531.4×298.9 mm, 1920×1080 px, image 450 px wide shown "
              "450 px wide, 65 cm)");
    // degToPx and pxToDeg with the display's viewing must undo each other, within
    // EXPECT_DOUBLE_EQ's few ulps, from small angles to 10 degrees.
    for (const double degrees : {0.1, 1.0, 1.5, 2.0, 10.0}) {
        EXPECT_DOUBLE_EQ(pxToDeg(degToPx(degrees, scale.viewing), scale.viewing), degrees);
    }
    // Every reader converts the same way: the AOI radius, the analysis and the simulation.
    EXPECT_EQ(readAoiDrawingSettings(config).radii[0].pixels, degToPx(2.0, scale.viewing));
    EXPECT_EQ(readAnalysisSettings(config).pxPerMm, scale.viewing.pxPerMm);
    EXPECT_EQ(readSimulationSettings(config).settings.pxPerMm, scale.viewing.pxPerMm);

    // The image shown twice as wide: each image pixel covers two screen pixels.
    Config doubled = config;
    doubled.set("display", "imageWidth", "900");
    EXPECT_NEAR(aoiDegreeScale(doubled).pixelsPerDegree(), 40.99431 / 2, 1e-5);
    // The place on the screen does not change the scale.
    doubled.set("display", "imageX", "-40");
    doubled.set("display", "imageY", "0");
    EXPECT_NEAR(aoiDegreeScale(doubled).pixelsPerDegree(), 40.99431 / 2, 1e-5);
}

TEST(DisplaySettings, PartlySetOrNotAPositiveSizeIsRefusedNamingTheKeys) {
    const struct {
        std::vector<std::pair<const char*, const char*>> values;  // over the monitor's
        const char* says;
    } cases[] = {
        {{{"imageWidth", ""}}, "only partly set: imageWidth is empty in [display]"},
        {{{"imageX", ""}, {"imageY", " "}, {"imageWidth", ""}},
         "imageX, imageY and imageWidth are empty"},
        {{{"screenWidthMm", ""}, {"screenHeightPx", ""}}, "screenWidthMm and screenHeightPx are"},
        {{{"screenWidthMm", "0"}}, "screenWidthMm \"0\" is not a size: it must be a number above 0"},
        {{{"screenHeightPx", "-1080"}}, "screenHeightPx \"-1080\" is not a size"},
        {{{"imageWidth", "wide"}}, "imageWidth"},
        {{{"screenHeightMm", "29,9"}}, "screenHeightMm"},
        {{{"imageX", "left"}}, "imageX"},
    };
    // Each case overrides keys of the full monitor config. All three readers must refuse it with a
    // message naming the keys, joined with commas and "and". The imageY case shows that a single
    // space counts as empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Config config = withMonitor();
        for (const auto& [key, value] : c.values) config.set("display", key, value);
        const auto readers = {
            std::function<void()>([&] { (void)readSimulationSettings(config); }),
            std::function<void()>([&] { (void)readAoiDrawingSettings(config); }),
            std::function<void()>([&] { (void)readAnalysisSettings(config); }),
        };
        for (const auto& read : readers) {
            EXPECT_TRUE(mentions(thrownMessage<ConfigError>(read), c.says));
        }
    }
}

// The scale needs the image's width in pixels: from the configured image, or given.
TEST(DisplaySettings, WithoutAnImageTheWidthIsAskedFor) {
    Config config = withMonitor();
    // Even with the display complete, the scale needs the image's width, so aoiDegreeScale refuses
    // an empty image setting or a missing file.
    config.set("settings", "image", "");
    EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] { (void)aoiDegreeScale(config); }),
                         "need the face image's width in pixels, and no image is set"));
    config.set("settings", "image", "no-such-face.png");
    EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] { (void)aoiDegreeScale(config); }),
                         "no-such-face.png\" does not exist"));
    // Passing the width, 450, replaces reading the image and gives the same 40.99 px per degree as
    // withMonitor.
    const SimulationSettings given = readSimulationSettings(config, 450.0);
    EXPECT_NEAR(given.scale.pixelsPerDegree(), 40.99431, 1e-5);
    // A radius given in pixels needs no conversion, so neither the image nor the display.
    EXPECT_NO_THROW((void)readAoiDrawingSettings(config, 40.0));
}

// Screen and normalized positions reach image pixels through the display: the
// face (450 × 510) at its own size with its top-left corner at (735, 285).
TEST(GazeGeometry, ScreenAndNormalizedPositionsMapToImagePixels) {
    const struct {
        const char* coordinates;
        Point given, image;
    } cases[] = {
        {"screen", {735.5, 285.5}, {0.0, 0.0}},
        {"screen", {735.0, 285.0}, {-0.5, -0.5}},
        {"screen", {960.0, 540.0}, {224.5, 254.5}},
        {"screen", {100.0, 50.0}, {-635.5, -235.5}},
        {"normalized", {0.5, 0.5}, {224.5, 254.5}},
        {"normalized", {0.0, 0.0}, {-735.5, -285.5}},
        {"normalized-yup", {0.5, 0.25}, {224.5, 524.5}},
        {"normalized-yup", {0.0, 1.0}, {-735.5, -285.5}},
    };
    // The corner is at (735, 285). Screen (960, 540) lies 225 and 255 pixels past it, and the
    // expected image point is half a pixel less: (224.5, 254.5). Normalized 0.5, 0.5 scales by
    // 1920 × 1080 to that same screen point. With normalized-yup, y counts from the bottom: 0.25
    // becomes 1080 × 0.75 = 810, and 810 − 285 − 0.5 = 524.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.coordinates) + " " + std::to_string(c.given.x) + "," +
                     std::to_string(c.given.y));
        Config config = withMonitor();
        config.set("dataSettings", "coordinates", c.coordinates);
        // The coordinate kind is read from dataSettings first and passed in separately.
        const GazeGeometry geometry =
            readGazeGeometry(config, readGazeFormat(config).coordinates);
        ASSERT_TRUE(geometry.toImage);
        const Point p = geometry.toImage(c.given);
        EXPECT_NEAR(p.x, c.image.x, 1e-9);
        EXPECT_NEAR(p.y, c.image.y, 1e-9);
        ASSERT_TRUE(geometry.image);
        EXPECT_EQ(geometry.image->width, 450.0);
        // The height, 510, is known only from the image file named in settings.
        EXPECT_EQ(geometry.image->height, 510.0);
    }
}

// The image the window shows stands in for the configured one.
TEST(GazeGeometry, TheShownImageGivesTheWidth) {
    Config config = withMonitor();
    config.set("settings", "image", "");
    const GazeGeometry geometry =
        readGazeGeometry(config, GazeCoordinates::Screen, ImageExtent{900.0, 1020.0});
    ASSERT_TRUE(geometry.toImage);
    // Shown 450 screen pixels wide, each image pixel covers half a screen pixel.
    const Point p = geometry.toImage({960.0, 540.0});
    // (960, 540) is 225 and 255 screen pixels past the corner, which is 450 and 510 image pixels.
    // The expected point sits half a pixel short of that.
    EXPECT_NEAR(p.x, 449.5, 1e-9);
    EXPECT_NEAR(p.y, 509.5, 1e-9);
    EXPECT_EQ(geometry.image->width, 900.0);
}

TEST(GazeGeometry, ImagePositionsNeedNeitherDisplayNorImage) {
    Config config = defaults();
    // Image coordinates need no mapping, so toImage is empty. With no image set, there is no
    // extent either.
    const GazeGeometry none = readGazeGeometry(config, GazeCoordinates::Image);
    EXPECT_FALSE(none.toImage);
    EXPECT_FALSE(none.image);
    // A configured image that cannot be read only leaves "outside" unchecked.
    config.set("settings", "image", "no-such-face.png");
    EXPECT_FALSE(readGazeGeometry(config, GazeCoordinates::Image).image);
    config.set("settings", "image", std::string(TIVARA_FIXTURES_DIR) + "/face.png");
    // With the fixture image readable, its width is known even though no mapping is made.
    const GazeGeometry face = readGazeGeometry(config, GazeCoordinates::Image);
    EXPECT_FALSE(face.toImage);
    ASSERT_TRUE(face.image);
    EXPECT_EQ(face.image->width, 450.0);
}

TEST(GazeGeometry, WhatTheMappingMissesIsNamed) {
    const struct {
        const char* coordinates;
        bool display;
        const char* image;
        const char* says;
    } cases[] = {
        {"screen", false, "face.png", "coordinates \"screen\" needs the display settings"},
        {"normalized", false, "face.png", "coordinates \"normalized\" needs the display settings"},
        {"normalized-yup", true, "", "needs the face image's width in pixels, and no image is set"},
        {"screen", true, "no-such-face.png", "no-such-face.png\" does not exist"},
    };
    // Without the display, screen and normalized coordinates name the missing section. With the
    // display, an unset or missing image is named instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Config config = c.display ? withMonitor() : defaults();
        config.set("dataSettings", "coordinates", c.coordinates);
        const std::string image = c.image;
        // The case text "face.png" is replaced by the fixture image's full path; any other text is
        // set as written.
        config.set("settings", "image",
                   image == "face.png" ? std::string(TIVARA_FIXTURES_DIR) + "/face.png" : image);
        const GazeCoordinates coordinates = readGazeFormat(config).coordinates;
        EXPECT_TRUE(mentions(thrownMessage<ConfigError>(
                                 [&] { (void)readGazeGeometry(config, coordinates); }),
                             c.says));
    }
}

TEST(LandmarkSettings, ProgramImageAndAPositiveTimeLimit) {
    // As in each landmark check here, makeHolders runs after the defaults are installed and before
    // any reading.
    ConfigStore store("cfg.ini", "output", false);
    store.config.installDefaults();
    store.makeHolders();
    store.config.set("settings", "openFace", "/opt/of/FaceLandmarkImg");
    store.config.set("settings", "image", "faces/100%%.png");
    LandmarkSettings s = readLandmarkSettings(store);
    EXPECT_EQ(s.program.openFace, "/opt/of/FaceLandmarkImg");
    // The doubled percent sign in the stored text reads back as a single one.
    EXPECT_EQ(s.program.image, "faces/100%.png");
    // Without a value set, the time limit is 120 seconds; spaces around a number are dropped.
    EXPECT_EQ(s.program.timeoutSeconds, 120.0);
    store.config.set("settings", "landmarkTimeout", " 2.5 ");
    EXPECT_EQ(readLandmarkSettings(store).program.timeoutSeconds, 2.5);
    // Zero, negative, non-numeric, empty and infinite limits are all refused, each with a message
    // naming landmarkTimeout.
    for (const char* bad : {"0", "-1", "soon", "", "inf"}) {
        store.config.set("settings", "landmarkTimeout", bad);
        EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] { readLandmarkSettings(store); }),
                             "landmarkTimeout"))
            << bad;
    }

    // A file from before the setting: its default.
    ConfigStore old("cfg.ini", "output", false);
    // A config text without a landmarkTimeout key still reads, with the 120 second default.
    old.config = Config::parse("[settings]\nopenface = x\nimage = y\n");
    old.makeHolders();
    EXPECT_EQ(readLandmarkSettings(old).program.timeoutSeconds, 120.0);
}

// The tick boxes of "OpenFace AOIs" drop a landmark only for "0"; those of the
// simulation keep one only for "1". Texts other than the two tell them apart.
TEST(LandmarkSettings, EachHolderReadsItsFlagsItsOwnWay) {
    const struct {
        const char* flag;
        bool aoi, simulation;
    } cases[] = {
        {"1", true, true}, {"0", false, false}, {"yes", true, false},
        {"", true, false}, {" 1", true, false},
    };
    // Each text goes into both holders. "yes", the empty text and " 1" with its leading space keep
    // the AOI landmark but drop the simulation one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("flag \"") + c.flag + "\"");
        ConfigStore store("cfg.ini", "output", false);
        store.config.installDefaults();
        store.makeHolders();
        store.aoiCfg.nose = c.flag;
        store.aoiCfg.ellipse = c.flag;
        store.simCfg.nose = c.flag;
        store.simCfg.forehead = c.flag;
        const LandmarkSettings s = readLandmarkSettings(store);
        EXPECT_EQ(s.aoiLandmarks.nose, c.aoi);
        // aoiEllipse follows its flag the same way as the AOI landmarks.
        EXPECT_EQ(s.aoiEllipse, c.aoi);
        EXPECT_EQ(s.simulationLandmarks.nose, c.simulation);
        EXPECT_EQ(s.simulationLandmarks.forehead, c.simulation);
        // The others stay ticked; the AOIs never take the forehead.
        EXPECT_TRUE(s.aoiLandmarks.leftEye && s.aoiLandmarks.rightEye && s.aoiLandmarks.mouth);
        EXPECT_FALSE(s.aoiLandmarks.forehead);
        EXPECT_TRUE(s.simulationLandmarks.leftEye && s.simulationLandmarks.mouth);
    }
}

}  // namespace
}  // namespace tivara
