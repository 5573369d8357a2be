// What figures read from the settings, the colours of the gaze data plot and
// the gaze data layer made from a table.

#include "plot/plot_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

// Each test and each loop case calls this to get a Config with installDefaults applied, so a case
// changes only the keys it sets and no earlier set leaks into it.
Config defaults() {
    Config config;
    config.installDefaults();
    return config;
}

// The size check is an ASSERT so the loop never indexes past the shorter vector; channels are
// compared with a 1e-12 tolerance because palette values are computed in floating point.
void expectColors(const std::vector<Rgb>& got, const std::vector<Rgb>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].r, want[i].r, 1e-12) << "colour " << i;
        EXPECT_NEAR(got[i].g, want[i].g, 1e-12) << "colour " << i;
        EXPECT_NEAR(got[i].b, want[i].b, 1e-12) << "colour " << i;
    }
}

// The six characters after the first are read as three hex pairs, with upper and lower case both
// accepted ("Cc" gives 204); "x0a0B0c" shows the first character is not checked. Empty text, a
// colour name, too few or too many digits, a non-hex digit or a space all throw ConfigError.
TEST(HexToRgb, PairsOfDigitsAfterTheFirstCharacter) {
    EXPECT_EQ(hex_to_rgb("#ff0000"), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(hex_to_rgb("#3366Cc"), (std::array<int, 3>{51, 102, 204}));
    EXPECT_EQ(hex_to_rgb("x0a0B0c"), (std::array<int, 3>{10, 11, 12}));  // first not looked at
    for (const char* bad : {"", "red", "#fff", "#12345g", "#1234567", "#ff 000"}) {
        EXPECT_THROW(hex_to_rgb(bad), ConfigError) << bad;
    }
}

TEST(HueSteps, StepThroughTheHueCircleFromTheBaseColour) {
    // With n steps the hue turns 360/n degrees each time: from red with 4 steps the hues are 0,
    // 90, 180 and 270, giving {0.5,1,0} at 90. With 3 steps from {0.2,0.4,0.8} each 120-degree
    // turn rotates the channels, and 0 steps gives an empty vector.
    expectColors(hueSteps({1, 0, 0}, 4), {{1, 0, 0}, {0.5, 1, 0}, {0, 1, 1}, {0.5, 0, 1}});
    expectColors(hueSteps({0.2, 0.4, 0.8}, 3), {{0.2, 0.4, 0.8}, {0.8, 0.2, 0.4}, {0.4, 0.8, 0.2}});
    // A grey base has no saturation: every value gets the base colour.
    expectColors(hueSteps({0, 0, 0}, 3), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    expectColors(hueSteps({0.5, 0.5, 0.5}, 2), {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}});
    EXPECT_TRUE(hueSteps({1, 0, 0}, 0).empty());
}

// Empty limits give nullopt, and two numbers are kept in the given order, so "500 , 0" stays
// reversed; spaces and a leading '+' are accepted. Axis "1" and "2" show the axes, while "0" and
// "-1" hide them.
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
        // The trace joins the three inputs so a failure names its case; the title is set in every
        // case to check that it is read along with the limits.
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

// Only a fragment of the message is checked: one or three numbers, a fraction, non-digits or equal
// start and end in a limit, and an axis that is not a plain integer must each name the fault or
// the key.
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
    for (const auto& c : cases) {
        Config config = defaults();
        // Only the key under test is changed, on a fresh default Config, so the message can only
        // come from that key.
        config.set("generalSettings", c.key, c.value);
        EXPECT_TRUE(test::mentions(
            test::thrownMessage<ConfigError>([&] { readViewSettings(config); }), c.says))
            << c.key << " = " << c.value;
    }
}

TEST(AoiSettings, RadiiInPixelsAndTheDrawingStyle) {
    Config config = defaults();
    // Radii are semicolon-separated degrees, and each is kept along with its pixel size.
    config.set("aoiSettings", "radius", "1;2");
    const std::vector<AoiRadius> radii = readAoiRadii(config);
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_EQ(radii[0].degrees, 1.0);
    // The expected pixel sizes are checked to 0.01, for the 131 cm distance the comment names.
    EXPECT_NEAR(radii[1].pixels, 57.96, 0.01);  // 2 degrees at 131 cm
    EXPECT_NEAR(radii[0].pixels, 28.97, 0.01);

    config.set("aoiSettings", "lineWidth", "2.5");
    config.set("aoiSettings", "centerSize", "9");
    config.set("aoiSettings", "color", "#ff0000");
    // centerColor is not set here, so "#000000" is its default; boundaryColor is kept as the hex
    // text rather than turned into numbers.
    const LrvtStyle style = readLrvtStyle(config);
    EXPECT_EQ(style.lineWidth, 2.5);
    EXPECT_EQ(style.centerSize, 9);
    EXPECT_EQ(style.boundaryColor, "#ff0000");
    EXPECT_EQ(style.centerColor, "#000000");

    // A negative or non-numeric lineWidth, and a fractional or negative centerSize, must each
    // throw; each case starts from fresh defaults so the valid style above does not mask it.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"lineWidth", "-1"},
                                                          {"lineWidth", "wide"},
                                                          {"centerSize", "5.5"},
                                                          {"centerSize", "-2"}}) {
        Config bad = defaults();
        bad.set("aoiSettings", key, value);
        EXPECT_THROW(readLrvtStyle(bad), ConfigError) << key << " = " << value;
    }
    // A radius of 0 degrees is refused, even though config already holds the valid style keys.
    config.set("aoiSettings", "radius", "0");
    EXPECT_THROW(readAoiRadii(config), ConfigError);
}

TEST(GazeSettings, NumbersAndColourAreCheckedFirst) {
    // The defaults give a comma delimiter, alpha 1, area 5, black and the origin column
    // "Original_AOI".
    const GazeSettings s = readGazeSettings(defaults());
    EXPECT_EQ(s.delimiter, ',');
    EXPECT_EQ(s.alpha, 1.0);
    EXPECT_EQ(s.area, 5.0);
    EXPECT_EQ(s.color, (Rgb{0, 0, 0}));
    EXPECT_EQ(s.originColumn, "Original_AOI");
    // An alpha outside 0..1 or not numeric, a negative or non-numeric size, a colour name and a
    // two-character delimiter must each make readGazeSettings throw.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"alpha", "half"},
                                                          {"alpha", "1.5"},
                                                          {"alpha", "-0.1"},
                                                          {"size", "big"},
                                                          {"size", "-4"},
                                                          {"color", "blue"},
                                                          {"delimiter", ";;"}}) {
        Config bad = defaults();
        bad.set("dataSettings", key, value);
        EXPECT_THROW(readGazeSettings(bad), ConfigError) << key << " = " << value;
    }
}

// The settings go through readGazeSettings, so colours are parsed as the program parses them:
// "#ff0000" becomes {1,0,0} and "#3366cc" becomes {0.2,0.4,0.8}, since 51/255 = 0.2. An empty
// origin turns off colouring by source.
GazeSettings gazeSettings(const char* color, const char* origin) {
    Config config = defaults();
    config.set("dataSettings", "color", color);
    config.set("dataSettings", "originColumn", origin);
    return readGazeSettings(config);
}

// The origin values 3,1,3,2 and an empty cell become indices 0,1,0,2,3: each new value takes the
// next index, and the empty cell counts as one more value. The palette is hueSteps of the base
// colour with one step for each of the 4 distinct values.
TEST(GazeLayer, SourceValuesNumberedByFirstAppearance) {
    const Table table = parseTable(
        "X,Y,Original_AOI,Extra\n1,2,3,a\n3,4,1,b\n5,6,3,c\n7,8,2,d\n"
        "9,10,,e\n",
        ',');
    const GazeLayerData layer =
        gazeLayerFromTable(table, gazeSettings("#ff0000", "Original_AOI"), "gaze.csv");
    EXPECT_EQ(layer.x, (std::vector<double>{1, 3, 5, 7, 9}));
    EXPECT_EQ(layer.y, (std::vector<double>{2, 4, 6, 8, 10}));
    // 3 first, then 1, then 2, then the missing value.
    EXPECT_EQ(layer.colorIndex, (std::vector<std::uint32_t>{0, 1, 0, 2, 3}));
    expectColors(layer.palette, hueSteps({1, 0, 0}, 4));

    // Without an origin column: one colour, whatever the other columns hold.
    const GazeLayerData plain = gazeLayerFromTable(table, gazeSettings("#3366cc", ""), "gaze.csv");
    EXPECT_TRUE(plain.colorIndex.empty());
    expectColors(plain.palette, {{0.2, 0.4, 0.8}});

    // Text source values are told apart as text.
    const Table named = parseTable("X,Y,Original_AOI\n1,1,eye\n2,2,nose\n3,3,eye\n", ',');
    const GazeLayerData byName =
        gazeLayerFromTable(named, gazeSettings("#ff0000", "Original_AOI"), "named.csv");
    EXPECT_EQ(byName.colorIndex, (std::vector<std::uint32_t>{0, 1, 0}));
}

// Each case must throw TableError naming the column: a missing X column, a missing origin column,
// and a text column used for Y. The last message also names the file given as the third argument.
TEST(GazeLayer, MissingOrTextColumnsAreNamed) {
    const Table table = parseTable("X,Y,Label\n1,2,a\n", ',');
    const struct {
        const char* x;
        const char* y;
        const char* origin;
        const char* says;
    } cases[] = {
        {"Gx", "Y", "", "no column \"Gx\""},
        {"X", "Y", "Original_AOI", "no column \"Original_AOI\""},
        {"X", "Label", "", "\"Label\" of gaze.csv holds text"},
    };
    for (const auto& c : cases) {
        Config config = defaults();
        config.set("dataSettings", "xColumn", c.x);
        config.set("dataSettings", "yColumn", c.y);
        config.set("dataSettings", "originColumn", c.origin);
        EXPECT_TRUE(test::mentions(test::thrownMessage<TableError>([&] {
                                       gazeLayerFromTable(table, readGazeSettings(config),
                                                          "gaze.csv");
                                   }),
                                   c.says));
    }
}

// With ';' the value 1.5 parses, and sources 1 and 2 become indices 0 and 1. The same file read
// with ',' has no comma in its header and must throw TableError.
TEST(GazeLayer, ASemicolonFileReadsWithTheSemicolonDelimiter) {
    const test::TempDir dir;
    test::writeAll(dir / "gaze.csv", "X;Y;Original_AOI\n1.5;2;1\n3;4;2\n");
    Config config = defaults();
    config.set("dataSettings", "delimiter", ";");
    const GazeLayerData layer = readGazeLayer(dir / "gaze.csv", readGazeSettings(config));
    EXPECT_EQ(layer.x, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(layer.colorIndex, (std::vector<std::uint32_t>{0, 1}));

    config.set("dataSettings", "delimiter", ",");
    EXPECT_THROW(readGazeLayer(dir / "gaze.csv", readGazeSettings(config)), TableError);
}

// The default is a comma. The two characters backslash and t become one tab character, and an
// empty delimiter throws ConfigError.
TEST(GazeDataFiles, TheTextBackslashTIsATabDelimiter) {
    Config config = defaults();
    EXPECT_EQ(gazeDelimiter(config), ',');
    config.set("dataSettings", "delimiter", "\\t");
    EXPECT_EQ(gazeDelimiter(config), '\t');
    config.set("dataSettings", "delimiter", "");
    EXPECT_THROW(gazeDelimiter(config), ConfigError);
}

// When the header lacks the chosen delimiter but splits on a tab, ';' or ',', the message names
// the one it looks separated by and the setting to use. One column, or a delimiter only inside a
// quoted name, gives no hint, and one data row is read.
TEST(GazeDataFiles, AHeaderWithoutTheDelimiterSaysWhichOneItLooksSeparatedBy) {
    const test::TempDir dir;
    const struct {
        const char* text;
        char delimiter;
        const char* says;  // empty: read
    } cases[] = {
        {"X\tY\tAOI\n1\t2\t3\n", ',',
         "gaze.csv has no \",\" in its header line; it looks tab-separated: set delimiter to \\t"},
        {"X;Y;AOI\n1;2;3\n", ',',
         "gaze.csv has no \",\" in its header line; it looks \";\"-separated: set delimiter to ;"},
        {"X,Y,AOI\n1,2,3\n", ';',
         "gaze.csv has no \";\" in its header line; it looks comma-separated: set delimiter to ,"},
        {"X;Y;AOI\n1;2;3\n", '\t',
         "gaze.csv has no tab in its header line; it looks \";\"-separated: set delimiter to ;"},
        {"X\tY\tAOI\n1\t2\t3\n", '\t', ""},
        {"X;Y;AOI\n1;2;3\n", ';', ""},
        // One column: nothing to hint at; a quoted name holding the delimiter is no hint either.
        {"X\n1\n", ',', ""},
        {"\"X,Y;Z\"\n1\n", ',', ""},
    };
    for (const auto& c : cases) {
        test::writeAll(dir / "gaze.csv", c.text);
        SCOPED_TRACE(c.text);
        // A case that reads must have an empty message, and a case that throws must match its
        // message exactly, so a throw from a readable case fails on the comparison.
        try {
            const Table table = readGazeTable(dir / "gaze.csv", c.delimiter);
            EXPECT_EQ(std::string(c.says), "");
            EXPECT_EQ(table.rows, 1u);
        } catch (const TableError& e) {
            EXPECT_EQ(std::string(e.what()), c.says);
        }
    }
}

}  // namespace
}  // namespace tivara
