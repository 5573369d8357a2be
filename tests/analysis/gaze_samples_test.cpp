// Which samples of an export count: the validity test, missing values, decimal
// commas, positions off the image and the warnings that go with them.

#include "analysis/gaze_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "common/table.h"
#include "throws.h"

namespace tivara {
namespace {

using test::mentions;
using test::thrownMessage;

GazeFormat format(std::string_view validColumn, std::string_view validValue,
                  std::string_view missing = "", char decimal = '.') {
    GazeFormat f;
    // The decimal mark set here also serves as the table's own decimal mark in samplesOf, so the
    // two always agree.
    f.decimal = decimal;
    // The validity test and the missing markers are parsed from the same texts a user would type,
    // so these tests also pass through the settings parsers.
    f.valid = parseValidityTest(validColumn, validValue);
    f.missingValues = parseMissingValues(missing);
    f.set = true;
    return f;
}

// Reads `text` as a headed table named gaze.csv and takes its columns X and Y; both must exist,
// since the results of find are dereferenced unchecked.
GazeSamples samplesOf(std::string_view text, const GazeFormat& f,
                      std::optional<ImageExtent> image = std::nullopt, char delimiter = ',') {
    // The test with decimal commas passes ';' as the delimiter, so the decimal comma never meets
    // the field separator.
    const Table t = parseTable(text, TableFormat{delimiter, f.decimal, true}, "gaze.csv");
    return gazeSamples(t, *t.find("X"), *t.find("Y"), f, {}, image);
}

// Copies the state vector so that a whole row of states can be compared against an expected list
// in one EXPECT_EQ.
std::vector<SampleState> states(const GazeSamples& s) {
    return s.state;
}

// One-letter names keep each case's expected states short enough to read on one line.
constexpr SampleState V = SampleState::Valid, I = SampleState::Invalid,
                      M = SampleState::Missing;

TEST(GazeSamples, EachVendorsValidityTestSortsTheRows) {
    struct Case {
        const char* name;
        const char* text;
        const char* column;
        const char* value;
        std::vector<SampleState> want;
    } cases[] = {
        // Tobii: text, either eye; letter case free.
        {"tobii", "X,Y,L,R\n1,1,Valid,Invalid\n2,2,Invalid,Invalid\n3,3,invalid,VALID\n,,Valid,Valid\n",
         "L;R", "Valid", {V, I, V, M}},
        // Pupil: a threshold, the threshold itself valid.
        {"pupil", "X,Y,confidence\n1,1,0.6\n2,2,0.59\n3,3,0.95\n4,4,\n", "confidence", ">=0.6",
         {V, I, V, I}},
        // Gazepoint FPOGV and Neon worn: 1 as a number, 1.0 alike.
        {"gazepoint", "X,Y,FPOGV\n1,1,1\n2,2,0\n3,3,1.0\n", "FPOGV", "1", {V, I, V}},
        {"not equal", "X,Y,flag\n1,1,bad\n2,2,ok\n", "flag", "!=bad", {I, V}},
    };
    // The expected counts are tallied from `want`, so counts and states cannot disagree: tobii's
    // {V, I, V, M} gives 2 valid, 1 invalid, 1 missing and 4 samples.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tobii's fourth row has both eyes valid but no position and comes out missing. Pupil's
        // fourth row has a position but an empty confidence and comes out invalid.
        const GazeSamples s = samplesOf(c.text, format(c.column, c.value));
        EXPECT_EQ(states(s), c.want);
        std::size_t valid = 0, invalid = 0, missing = 0;
        for (SampleState st : c.want) {
            valid += st == V;
            invalid += st == I;
            missing += st == M;
        }
        EXPECT_EQ(s.counts.valid, valid);
        EXPECT_EQ(s.counts.invalid, invalid);
        EXPECT_EQ(s.counts.missing, missing);
        EXPECT_EQ(s.counts.samples, c.want.size());
    }
}

TEST(GazeSamples, MissingMarkersDecimalCommasAndTheImageEdge) {
    // 2147483647 and "." as markers, "1e8" matching 100000000 as a number.
    const GazeSamples s =
        samplesOf("X;Y\n10,5;20\n2147483647;2147483647\n.;3\n100000000;1\n-1;600\n449,5;509,5\n",
                  format("", "", "2147483647;.;1e8", ','), ImageExtent{450, 510}, ';');
    // Trace: "10,5" reads as 10.5. The 2147483647 row, the "." row and 100000000 (equal to 1e8)
    // are missing. (-1, 600) is valid but off the image. (449.5, 509.5) is valid and inside the
    // 450 by 510 image.
    EXPECT_EQ(states(s), (std::vector<SampleState>{V, M, M, M, V, V}));
    EXPECT_DOUBLE_EQ(s.x[0], 10.5);
    // A missing sample keeps NaN as its position, not the marker's value.
    EXPECT_TRUE(std::isnan(s.x[1]));
    ASSERT_TRUE(s.counts.outside.has_value());
    EXPECT_EQ(*s.counts.outside, 1u);  // (-1, 600); the last pixel's edge is inside
    // With no validity test no sample can be invalid, so the line reports 0 invalid and names the
    // unset validColumn.
    EXPECT_EQ(countsText(s.counts, format("", "", "", ',')),
              "6 samples: 3 valid, 0 invalid (no validColumn), 3 missing, 1 outside the image");
}

TEST(GazeSamples, WarnsOfNormalizedLookingAndMostlyOutsidePositions) {
    // Every position here lies between 0 and 1 and no image is given; this alone raises the hint.
    GazeSamples s = samplesOf("X,Y\n0.2,0.3\n0.9,1\n", format("", ""));
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_TRUE(mentions(s.warnings[0], "these look normalized: set coordinates = normalized"));

    // Two of the three points are off the 450 by 510 image: 900 is past its width and -40 is below
    // zero.
    s = samplesOf("X,Y\n900,100\n-40,20\n100,100\n", format("", ""), ImageExtent{450, 510});
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_TRUE(mentions(s.warnings[0], "most samples lie outside the image"));

    // Pixel positions inside the image: nothing to say.
    s = samplesOf("X,Y\n90,100\n40,20\n", format("", ""), ImageExtent{450, 510});
    EXPECT_TRUE(s.warnings.empty());
}

TEST(GazeSamples, TextInAPositionIsRefusedWithAHintOnTheDecimalMark) {
    // The quoted cell keeps its comma, so with '.' as the decimal mark "1,5" is text, and the
    // message suggests the other mark.
    EXPECT_TRUE(mentions(thrownMessage<GazeDataError>([] { samplesOf("X,Y\n\"1,5\",2\n", format("", "")); }),
                         "set decimal to ,"));
    EXPECT_TRUE(mentions(thrownMessage<GazeDataError>([] { samplesOf("X,Y\nnose,2\n", format("", "")); }),
                         "\"nose\" in gaze.csv, line 2, which is not a number"));
    // A validity column that is named but absent is refused instead of treating every sample as
    // valid.
    EXPECT_TRUE(mentions(thrownMessage<GazeDataError>([] { samplesOf("X,Y\n1,2\n", format("valid", "1")); }),
                         "no column \"valid\" (validColumn)"));
}

TEST(GazeSamples, SettingsThatCannotBeReadSayWhatIsWanted) {
    struct Case {
        const char* column;
        const char* value;
        const char* says;
    } cases[] = {
        {"confidence", "", "needs validValue"},
        {"", "1", "validColumn is empty"},
        {"confidence", ">=", "compares with nothing"},
        {"Validity", ">Valid", "only = and != compare texts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each unreadable setting is refused by parseValidityTest itself, before any table is
        // read.
        EXPECT_TRUE(mentions(thrownMessage<GazeDataError>([&] { parseValidityTest(c.column, c.value); }), c.says));
    }
    // Surrounding blanks and the capitals as written are accepted, and an empty setting falls back
    // to image coordinates.
    EXPECT_EQ(parseCoordinates(" Normalized-YUp "), GazeCoordinates::NormalizedYUp);
    EXPECT_EQ(parseCoordinates(""), GazeCoordinates::Image);
    EXPECT_TRUE(mentions(thrownMessage<GazeDataError>([] { parseCoordinates("pixels"); }), "none of image"));
}

TEST(OriginFromZero, WarnsOnlyWhenTheOriginsRunFromZeroToOneBelowTheTargets) {
    struct Case {
        const char* origins;
        std::size_t targets;
        bool warns;
    } cases[] = {
        {"0\n1\n2\n2\n", 3, true},   // 0 ... 2 for targets 1 ... 3
        {"1\n2\n3\n", 3, false},     // as it should be
        {"0\n1\n2\n3\n", 3, false},  // 0 is "no AOI" here, 3 a target
        {"0\n1\n", 3, false},        // too few to tell
        {"0.5\n1\n2\n", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origins);
        // A one-column table: Target-ID with the case's origins as its rows.
        const Table t = parseTable(std::string("Target-ID\n") + c.origins, ',');
        const std::string w = originFromZeroWarning(t.columns[0], c.targets);
        // The warning is reported as a non-empty text; `w` is printed when the expectation fails.
        EXPECT_EQ(!w.empty(), c.warns) << w;
        if (c.warns) {
            EXPECT_TRUE(mentions(w, "add 1 to it")) << w;
        }
    }
}

}  // namespace
}  // namespace tivara
