// The colours of the gaze data plot and the gaze data layer made from a table.

#include "plot/gaze_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

// The Plot data settings as their reader gives the defaults, with a colour
// and an origin column.
GazeSettings gazeSettings(Rgb color, const char* origin, char delimiter = ',') {
    return {delimiter, 1.0, 5.0, color, std::string("X"), std::string("Y"), std::string(origin),
            {}, {}, {}, {}};
}

void expectColors(const std::vector<Rgb>& got, const std::vector<Rgb>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].r, want[i].r, 1e-12) << "colour " << i;
        EXPECT_NEAR(got[i].g, want[i].g, 1e-12) << "colour " << i;
        EXPECT_NEAR(got[i].b, want[i].b, 1e-12) << "colour " << i;
    }
}

TEST(HueSteps, StepThroughTheHueCircleFromTheBaseColour) {
    expectColors(hueSteps({1, 0, 0}, 4), {{1, 0, 0}, {0.5, 1, 0}, {0, 1, 1}, {0.5, 0, 1}});
    expectColors(hueSteps({0.2, 0.4, 0.8}, 3), {{0.2, 0.4, 0.8}, {0.8, 0.2, 0.4}, {0.4, 0.8, 0.2}});
    // A grey base has no saturation: every value gets the base colour.
    expectColors(hueSteps({0, 0, 0}, 3), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    expectColors(hueSteps({0.5, 0.5, 0.5}, 2), {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}});
    EXPECT_TRUE(hueSteps({1, 0, 0}, 0).empty());
}

TEST(GazeLayer, SourceValuesNumberedByFirstAppearance) {
    const Table table = parseTable(
        "X,Y,Original_AOI,Extra\n1,2,3,a\n3,4,1,b\n5,6,3,c\n7,8,2,d\n"
        "9,10,,e\n",
        ',');
    const GazeLayerData layer =
        gazeLayerFromTable(table, gazeSettings({1, 0, 0}, "Original_AOI"), "gaze.csv");
    EXPECT_EQ(layer.x, (std::vector<double>{1, 3, 5, 7, 9}));
    EXPECT_EQ(layer.y, (std::vector<double>{2, 4, 6, 8, 10}));
    // 3 first, then 1, then 2, then the missing value.
    EXPECT_EQ(layer.colorIndex, (std::vector<std::uint32_t>{0, 1, 0, 2, 3}));
    expectColors(layer.palette, hueSteps({1, 0, 0}, 4));

    // Without an origin column: one colour, whatever the other columns hold.
    const GazeLayerData plain =
        gazeLayerFromTable(table, gazeSettings({0.2, 0.4, 0.8}, ""), "gaze.csv");
    EXPECT_TRUE(plain.colorIndex.empty());
    expectColors(plain.palette, {{0.2, 0.4, 0.8}});

    // Text source values are told apart as text.
    const Table named = parseTable("X,Y,Original_AOI\n1,1,eye\n2,2,nose\n3,3,eye\n", ',');
    const GazeLayerData byName =
        gazeLayerFromTable(named, gazeSettings({1, 0, 0}, "Original_AOI"), "named.csv");
    EXPECT_EQ(byName.colorIndex, (std::vector<std::uint32_t>{0, 1, 0}));
}

// Without an origin column the samples take the colour of the AOI they fall
// in: AOI k the k-th colour of the cycle, no AOI the data colour; a sample
// without a position counts nowhere.
TEST(GazeLayer, ColouredByTheAoiEachSampleFallsIn) {
    const Table table = parseTable(
        "X,Y,Original_AOI\n"
        "100,100,2\n"   // AOI 1
        "290,100,2\n"   // AOI 2, 10 px from its point
        "200,100,1\n"   // as near to 1 as to 2: the first
        "500,500,1\n"   // no AOI
        ",100,1\n"      // no position
        "100,130,1\n",  // AOI 1
        ',');
    GazeSettings settings = gazeSettings({0, 0, 0}, "");
    settings.byFoundAoi = FoundAoiColoring{{{100, 100}, {300, 100}, {200, 400}},
                                           {"LeftEye", "AOI 2", "Mouth"}, 100.0};
    FoundAoiCounts found;
    const GazeLayerData layer = gazeLayerFromTable(table, settings, "gaze.csv", nullptr, &found);
    EXPECT_EQ(layer.colorIndex, (std::vector<std::uint32_t>{0, 1, 0, 3, 3, 0}));
    std::vector<Rgb> palette = aoiColors(3);
    palette.push_back({0, 0, 0});
    expectColors(layer.palette, palette);
    expectColors({palette[0], palette[1]}, {{0x1f / 255.0, 0x77 / 255.0, 0xb4 / 255.0},
                                            {0xff / 255.0, 0x7f / 255.0, 0x0e / 255.0}});
    EXPECT_EQ(layer.legend, (std::vector<std::string>{"LeftEye", "AOI 2", "Mouth", "no AOI"}));
    EXPECT_EQ(found.inAoi, (std::vector<std::uint64_t>{3, 1, 0}));
    EXPECT_EQ(found.noAoi, 1u);
    EXPECT_EQ(foundAoiText(found),
              "LeftEye 60.0%, AOI 2 20.0%, Mouth 0.0%, no AOI 20.0% of 5 valid samples");

    // An origin column, when set, colours instead, and no legend is drawn.
    settings.originColumn = "Original_AOI";
    const GazeLayerData bySource = gazeLayerFromTable(table, settings, "gaze.csv");
    EXPECT_EQ(bySource.colorIndex, (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(bySource.legend.empty());
}

// With a gaze format only the valid samples are drawn and counted.
TEST(GazeLayer, OnlyValidSamplesCountForTheAois) {
    const Table table = parseTable("X,Y,V\n100,100,0\n100,100,4\n300,100,0\n", ',');
    GazeSettings settings = gazeSettings({0, 0, 0}, "");
    settings.format.set = true;
    settings.format.valid = ValidityTest{{"V"}, ValidityTest::Compare::Equal, "0", 0.0};
    settings.byFoundAoi = FoundAoiColoring{{{100, 100}, {300, 100}}, {"A", "B"}, 50.0};
    FoundAoiCounts found;
    gazeLayerFromTable(table, settings, "gaze.csv", nullptr, &found);
    EXPECT_EQ(found.inAoi, (std::vector<std::uint64_t>{1, 1}));
    EXPECT_EQ(found.noAoi, 0u);
    EXPECT_EQ(foundAoiText(FoundAoiCounts{{"A"}, {0}, 0}), "A -, no AOI - of 0 valid samples");
}

TEST(AoiColors, TenFromTheCycleThenHueSteps) {
    EXPECT_EQ(aoiColors(10).size(), 10u);
    EXPECT_NE(aoiColors(10)[7], aoiColors(10)[9]);
    expectColors(aoiColors(12), hueSteps(aoiColors(1)[0], 12));
    EXPECT_TRUE(aoiColors(0).empty());
}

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
        GazeSettings settings = gazeSettings({0, 0, 0}, c.origin);
        settings.xColumn = c.x;
        settings.yColumn = c.y;
        EXPECT_TRUE(test::mentions(test::thrownMessage<TableError>(
                                       [&] { gazeLayerFromTable(table, settings, "gaze.csv"); }),
                                   c.says));
    }
}

TEST(GazeLayer, ASemicolonFileReadsWithTheSemicolonDelimiter) {
    const test::TempDir dir;
    test::writeAll(dir / "gaze.csv", "X;Y;Original_AOI\n1.5;2;1\n3;4;2\n");
    const GazeLayerData layer =
        readGazeLayer(dir / "gaze.csv", gazeSettings({0, 0, 0}, "Original_AOI", ';'));
    EXPECT_EQ(layer.x, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(layer.colorIndex, (std::vector<std::uint32_t>{0, 1}));

    EXPECT_THROW(readGazeLayer(dir / "gaze.csv", gazeSettings({0, 0, 0}, "Original_AOI", ',')),
                 TableError);
}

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
