/*
 * Tests the classification of gaze samples against areas of interest (AOIs) around target points
 * and against a face ellipse. analyzeGazePoints takes a parsed table, target points, settings, an
 * output folder and a landmark provider that yields the ellipse. It writes a classified CSV and
 * returns the shares of correct, falsely classified and not classified samples. The helpers below
 * build default settings, target points and a counting fixed-ellipse provider, and read the
 * written table back into Outcome rows. The streamed analyzeGazeRows must write the same bytes as
 * the whole-table path, with a counted number of passes over the rows and exactly one landmark
 * lookup.
 */
#include "analysis/analyzeAccPrec_ET.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/numfmt.h"
#include "geometry/voronoi_functions.h"
#include "test_files.h"
#include "throws.h"

namespace fs = std::filesystem;
using namespace tivara;

namespace {

using tivara::test::mentions;
using tivara::test::readAll;
using tivara::test::TempDir;
using tivara::test::thrownMessage;

// Splits on newlines and drops a trailing carriage return, so comparisons hold for LF and CRLF
// output alike. A final newline adds no empty element, because getline stops at end of input.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The default settings: columns X, Y and Original_AOI, 2 degrees at 131 cm.
AnalysisSettings defaultSettings() {
    return {"X", "Y", "Original_AOI", 2.0, 1310.0, std::nullopt, {}, {}, {}};
}

// Leaves names at their default, so AOIs stay unnamed unless a test fills names afterwards.
TargetPoints targets(std::vector<std::vector<double>> rows) {
    TargetPoints t;
    t.rows = std::move(rows);
    return t;
}

// The provider returns e on every call and counts each call in *calls when a counter is given. The
// pointer is captured by value, so the counter must outlive the provider. Tests use the count to
// check that the lookup ran exactly once, or not at all.
LandmarkProvider fixedEllipse(FaceEllipse e, int* calls = nullptr) {
    return [e, calls] {
        if (calls) ++*calls;
        return e;
    };
}

// The AOI radius at the defaults: 2 degrees at 131 cm.
const double kRadius = degToPx(2.0, 1310.0);

// Target points on a line, 300 px apart, and a wide face ellipse around the middle one.
const std::vector<std::vector<double>> kTargets = {{0, 0}, {300, 0}, {600, 0}};
// The sample at (700,0) lies 400 from this centre along x and counts as in the ellipse, while the
// centre itself counts as outside, as the last edge case checks.
const FaceEllipse kEllipse{{300, 0}, 400, 200};

// Mirrors the five integer columns foundAOI, inEllipse, CC, FC and notC in that order, as
// readOutcomes fills them.
struct Outcome {
    int found, inEllipse, cc, fc, notC;
};

struct Case {
    const char* name;
    std::string csv;  // gaze data, header X,Y,Original_AOI
    std::vector<Outcome> expected;
};

// onRadius is the radius in shortest round-trip text, so the parsed sample lies exactly at
// distance kRadius from target (0,0). beyond is the next double above it, so the pair pins the
// boundary as inclusive. The cases also show the rules being tested. Origin 0 with no AOI found
// counts as correct, and -1 is not classified. 2.0 matches AOI 2. Text never matches any AOI.
std::vector<Case> edgeCases() {
    const std::string onRadius = shortestDouble(kRadius);
    const std::string beyond =
        shortestDouble(std::nextafter(kRadius, std::numeric_limits<double>::infinity()));
    return {
        {"sample exactly on the radius is inside",
         "X,Y,Original_AOI\n" + onRadius + ",0,1\n",
         {{1, 1, 1, 0, 0}}},
        {"sample just beyond the radius is in no AOI",
         "X,Y,Original_AOI\n" + beyond + ",0,1\n",
         {{0, 1, 0, 0, 1}}},
        {"source 0 in no AOI is correct, source -1 is not classified",
         "X,Y,Original_AOI\n1000,1000,0\n1000,1000,-1\n",
         {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 1}}},
        {"AOI 3 with source 2 is false, AOI 2 with source 2.0 is correct",
         "X,Y,Original_AOI\n600,10,2.0\n300,10,2.0\n",
         {{3, 1, 0, 1, 0}, {2, 1, 1, 0, 0}}},
        {"text source never equals: false in an AOI, else not classified",
         "X,Y,Original_AOI\n300,10,nose\n1000,1000,nose\n",
         {{2, 1, 0, 1, 0}, {0, 0, 0, 0, 1}}},
        {"missing x or y gives no AOI and outside the ellipse",
         "X,Y,Original_AOI\n,10,1\n300,,0\n",
         {{0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}}},
        {"ellipse centre is outside, its boundary inside",
         "X,Y,Original_AOI\n300,0,2\n700,0,2\n",
         {{2, 0, 1, 0, 0}, {0, 1, 0, 0, 1}}},
    };
}

// Parses the CSV with a comma separator and always uses kEllipse. calls optionally counts the
// lookups.
AnalysisResult analyze(const std::string& csv, const TargetPoints& points,
                       const AnalysisSettings& settings, const fs::path& out,
                       int* calls = nullptr) {
    return analyzeGazePoints(parseTable(csv, ','), points, settings, out,
                             fixedEllipse(kEllipse, calls));
}

// Reads the written table back and requires each of the five columns to exist and to be read as
// integers. On a missing column it returns an empty vector, so the caller's size assertion fails
// instead of the loop dereferencing null.
std::vector<Outcome> readOutcomes(const fs::path& file) {
    const Table table = readTable(file, ',');
    const char* names[] = {"foundAOI", "inEllipse", "CC", "FC", "notC"};
    std::vector<Outcome> out(table.rows);
    for (int c = 0; c < 5; ++c) {
        const Column* column = table.find(names[c]);
        EXPECT_NE(column, nullptr) << names[c];
        if (!column) return {};
        EXPECT_EQ(column->kind, ColumnKind::Integer) << names[c];
        for (std::size_t r = 0; r < table.rows; ++r) {
            // Picks member c of row r through this pointer table, so one loop over the columns
            // fills every field.
            int* fields[] = {&out[r].found, &out[r].inEllipse, &out[r].cc, &out[r].fc,
                             &out[r].notC};
            *fields[c] = static_cast<int>(column->integers[r]);
        }
    }
    return out;
}

}  // namespace

TEST(AnalyzeGazePoints, ClassifiesTheEdgeCases) {
    for (const Case& c : edgeCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the written tables never collide.
        TempDir dir;
        const AnalysisResult result =
            analyze(c.csv, targets(kTargets), defaultSettings(), dir.path());
        const std::vector<Outcome> got = readOutcomes(result.classifiedTable);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t r = 0; r < got.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            EXPECT_EQ(got[r].found, c.expected[r].found);
            EXPECT_EQ(got[r].inEllipse, c.expected[r].inEllipse);
            EXPECT_EQ(got[r].cc, c.expected[r].cc);
            EXPECT_EQ(got[r].fc, c.expected[r].fc);
            EXPECT_EQ(got[r].notC, c.expected[r].notC);
        }
    }
}

// Values after x and y in a target row, such as 900 and 7, must not change a single byte of the
// output.
TEST(AnalyzeGazePoints, OnlyTheFirstTwoTargetValuesCount) {
    TempDir dir;
    const std::string csv = "X,Y,Original_AOI\n300,10,2\n600,10,2\n";
    const AnalysisResult plain =
        analyze(csv, targets(kTargets), defaultSettings(), dir.path() / "a");
    const AnalysisResult extra =
        analyze(csv, targets({{0, 0, 900, 7}, {300, 0, -5, 1}, {600, 0, 0, 0}}), defaultSettings(),
                dir.path() / "b");
    EXPECT_EQ(readAll(plain.classifiedTable), readAll(extra.classifiedTable));
}

// The input puts columns in another order and adds an unrelated one. The output always starts with
// gpX, gpY, originalAOI and drops the other column. Each value keeps its column's kind. X holds
// only integers and stays integral. Y is floating, so 0.0 keeps its point. The source column is
// floating because of 1.0, so 3 is written as 3.0. A sample found in AOI 2 with a missing source
// counts as falsely classified.
TEST(AnalyzeGazePoints, WritesColumnsInOrderKeepingTheirKinds) {
    TempDir dir;
    // X integers, Y floating point with a whole number and a missing value, source as read.
    const std::string csv =
        "Y,Original_AOI,X,other\n"
        "0.0,1.0,513,a\n"
        "10.25,,300,b\n"
        ",3,600,c\n";
    const AnalysisResult result = analyze(csv, targets(kTargets), defaultSettings(), dir.path());
    EXPECT_EQ(result.classifiedTable.filename(), "classified_radius2.0.csv");
    EXPECT_EQ(lines(readAll(result.classifiedTable)),
              (std::vector<std::string>{
                  "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC",
                  "513,0.0,1.0,0,1,0,0,1",
                  "300,10.25,,2,1,0,1,0",
                  "600,,3.0,0,0,0,0,1",
              }));

    // A single 300.5 makes X floating, so 300 is written as 300.0. The source column holds text,
    // so nose and the empty value are copied as read. (300,0) is the ellipse centre, which counts
    // as outside it.
    TempDir textDir;
    const AnalysisResult text = analyze("X,Y,Original_AOI\n300.5,1e-05,nose\n300,0,\n",
                                        targets(kTargets), defaultSettings(), textDir.path());
    EXPECT_EQ(lines(readAll(text.classifiedTable)),
              (std::vector<std::string>{
                  "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC",
                  "300.5,1e-05,nose,2,1,0,1,0",
                  "300.0,0.0,,2,0,0,1,0",
              }));
}

// Named target points add originalName and foundName last: the names of the
// AOIs the origin value and the found code stand for, "AOI k" for an unnamed
// one, empty where there is none.
TEST(AnalyzeGazePoints, NamedTargetPointsNameTheAoisLast) {
    TempDir dir;
    TargetPoints named = targets(kTargets);
    named.names = {"LeftEye", "", "Mouth"};
    // Trace of the expected rows below. Row 2 finds AOI 2, whose name is empty, so it is written
    // as "AOI 2". Origin 2.5 names no AOI, and neither does found code 0, so both names stay
    // empty. A missing origin leaves originalName empty while foundName still names the found AOI.
    const std::string csv = "X,Y,Original_AOI\n0,0,1\n300,0,1\n600,5,3\n300,150,2.5\n0,0,\n";
    const AnalysisResult result = analyze(csv, named, defaultSettings(), dir.path());
    EXPECT_EQ(lines(readAll(result.classifiedTable)),
              (std::vector<std::string>{
                  "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC,originalName,foundName",
                  "0,0,1.0,1,1,1,0,0,LeftEye,LeftEye",
                  "300,0,1.0,2,0,0,1,0,LeftEye,AOI 2",
                  "600,5,3.0,3,1,1,0,0,Mouth,Mouth",
                  "300,150,2.5,0,1,0,0,1,,",
                  "0,0,,1,1,0,1,0,,LeftEye",
              }));
}

TEST(AnalyzeGazePoints, ReturnsSharesAndWritesIntoANewClassificationFolder) {
    TempDir dir;
    AnalysisSettings settings = defaultSettings();
    // The radius also sets the file name, classified_radius2.5.csv.
    settings.radiusAnalyze = 2.5;
    // correct, false, not classified, not classified
    const std::string csv = "X,Y,Original_AOI\n0,0,1\n600,0,1\n1000,0,1\n2000,0,2\n";
    // Of four samples, one is correct, one is false and two are not classified, giving shares of
    // 0.25, 0.25 and 0.5. The layout checked below is dir, then a stamped folder, then
    // Classification, then the file.
    const AnalysisResult result = analyze(csv, targets(kTargets), settings, dir.path());
    ASSERT_TRUE(result.shares);
    EXPECT_DOUBLE_EQ(result.shares->correct, 0.25);
    EXPECT_DOUBLE_EQ(result.shares->falselyClassified, 0.25);
    EXPECT_DOUBLE_EQ(result.shares->notClassified, 0.5);
    EXPECT_EQ(result.samples, 4u);
    EXPECT_TRUE(result.note.empty());

    EXPECT_EQ(result.classifiedTable.filename(), "classified_radius2.5.csv");
    EXPECT_EQ(result.classifiedTable.parent_path().filename(), "Classification");
    const fs::path stamped = result.classifiedTable.parent_path().parent_path();
    EXPECT_EQ(stamped.parent_path(), dir.path());
    // No snapshot beside it: only the Classification folder.
    std::vector<fs::path> entries{fs::directory_iterator(stamped), fs::directory_iterator()};
    EXPECT_EQ(entries, std::vector<fs::path>{stamped / "Classification"});
}

// Every value is floating, so the source is written back as 1.0. The extra columns, including
// earlier Ellipse and Found results, are ignored. Rows 3 and 4 fall in no AOI and are not
// classified, so shares are 0.25, 0.25 and 0.5.
TEST(AnalyzeGazePoints, ReadsBackASimulationParticipantFile) {
    TempDir dir;
    // A participant file as the simulation writes it: every value floating point.
    const fs::path file = dir.path() / "vpn1.csv";
    std::ofstream(file) << "vpn,run,X,Y,Original_AOI,Ellipse,Found_AOI_rad_2.0\n"
                           "1.0,1.0,412.7316470981435,301.22040917624395,1.0,1.0,1.0\n"
                           "1.0,1.0,470.99871209312215,303.1450125474932,1.0,1.0,2.0\n"
                           "1.0,2.0,20.5,20.25,2.0,0.0,-1.0\n"
                           "1.0,2.0,600.0,0.5,3.0,1.0,0.0\n";
    const AnalysisResult result = analyzeGazePoints(
        readTable(file, ','), targets({{420, 300}, {480, 300}, {450, 380}, {450, 440}}),
        defaultSettings(), dir.path() / "out", fixedEllipse({{450, 335}, 150, 225}));
    ASSERT_TRUE(result.shares);
    EXPECT_DOUBLE_EQ(result.shares->correct, 0.25);
    EXPECT_DOUBLE_EQ(result.shares->falselyClassified, 0.25);
    EXPECT_DOUBLE_EQ(result.shares->notClassified, 0.5);
    EXPECT_EQ(lines(readAll(result.classifiedTable)),
              (std::vector<std::string>{
                  "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC",
                  "412.7316470981435,301.22040917624395,1.0,1,1,1,0,0",
                  "470.99871209312215,303.1450125474932,1.0,2,1,0,1,0",
                  "20.5,20.25,2.0,0,0,0,0,1",
                  "600.0,0.5,3.0,0,0,0,0,1",
              }));
}

// With no rows, the header is still written, shares stay empty and the note says why.
TEST(AnalyzeGazePoints, EmptyGazeTableWritesTheHeaderAndNoShares) {
    TempDir dir;
    const AnalysisResult result =
        analyze("X,Y,Original_AOI\n", targets(kTargets), defaultSettings(), dir.path());
    EXPECT_FALSE(result.shares);
    EXPECT_EQ(result.samples, 0u);
    EXPECT_NE(result.note.find("no samples"), std::string::npos) << result.note;
    EXPECT_EQ(lines(readAll(result.classifiedTable)),
              std::vector<std::string>{"gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC"});
}

// An x or y column without a single number classifies nothing: said before the shares.
TEST(AnalyzeGazePoints, ACoordinateColumnWithoutNumbersIsAWarning) {
    TempDir dir;
    // A single NA beside a number raises no warning. A column holding no number at all warns, x
    // before y. A table with no rows warns about nothing. Whenever a warning is given, every
    // sample is not classified.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"X,Y,Original_AOI\n300,0,2\nNA,,2\n", {}},
        {"X,Y,Original_AOI\nNA,0,2\n,1,2\n",
         {"the x column \"X\" of text holds no number, so no sample can be classified"}},
        {"X,Y,Original_AOI\n,,2\n",
         {"the x column \"X\" of text holds no number, so no sample can be classified",
          "the y column \"Y\" of text holds no number, so no sample can be classified"}},
        {"X,Y,Original_AOI\n", {}},
    };
    for (const auto& [csv, warnings] : cases) {
        SCOPED_TRACE(csv);
        const AnalysisResult result =
            analyze(csv, targets(kTargets), defaultSettings(), dir.path());
        EXPECT_EQ(result.warnings, warnings);
        if (!warnings.empty()) {
            EXPECT_EQ(result.shares->notClassified, 1.0);
        }
    }
}

TEST(AnalyzeGazePoints, FailuresEndTheAnalysisWithNothingWritten) {
    struct Failure {
        const char* name;
        std::function<void(AnalysisSettings&)> change;  // of the settings, if any
        std::string csv;
        std::vector<std::vector<double>> targetRows;
        bool landmarksRun;    // whether the lookup is reached
        std::string message;  // part of the message
    };
    const std::string good = "X,Y,Original_AOI\n300,0,2\n";
    const std::vector<Failure> failures = {
        {"x column missing", {}, "x,Y,Original_AOI\n1,2,3\n", kTargets, false, "no column \"X\""},
        {"y column missing", [](AnalysisSettings& s) { s.yColumn = "gazeY"; }, good, kTargets,
         false, "no column \"gazeY\""},
        {"source column missing",
         {},
         "X,Y,AOI\n1,2,3\n",
         kTargets,
         false,
         "no column \"Original_AOI\""},
        {"source column not set", [](AnalysisSettings& s) { s.originColumn = ""; }, good, kTargets,
         false, "originColumn"},
        {"coordinate text",
         {},
         "X,Y,Original_AOI\n300,0,2\n3oo,0,2\n",
         kTargets,
         false,
         "\"3oo\" in text, line 3"},
        {"target point with one value", {}, good, {{0, 0}, {5}}, false, "target point 2"},
        {"target point missing a value",
         {},
         good,
         {{0, std::numeric_limits<double>::quiet_NaN()}},
         false,
         "target point 1"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        AnalysisSettings settings = defaultSettings();
        // An empty change keeps the defaults.
        if (f.change) f.change(settings);
        int calls = 0;
        EXPECT_TRUE(mentions(thrownMessage<AnalysisError>([&] {
                                 analyze(f.csv, targets(f.targetRows), settings, dir.path() / "out",
                                         &calls);
                             }),
                             f.message));
        EXPECT_EQ(calls, f.landmarksRun ? 1 : 0);
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// Exceptions from the provider come back as AnalysisError carrying their detail. An empty program
// path gives a message that mentions the openFace setting. Nothing is written either way.
TEST(AnalyzeGazePoints, LandmarkLookupFailureEndsTheAnalysisWithNothingWritten) {
    const Table gaze = parseTable("X,Y,Original_AOI\n300,0,2\n", ',');
    struct LookupCase {
        const char* name;
        LandmarkProvider provider;
        std::string message;
    };
    const std::vector<LookupCase> cases = {
        {"program could not be started",
         []() -> FaceEllipse { throw LandmarkProgramNotStarted("/opt/of/FaceLandmarkImg"); },
         "the landmark program \"/opt/of/FaceLandmarkImg\" could not be started"},
        {"no program set", []() -> FaceEllipse { throw LandmarkProgramNotStarted(""); },
         "openFace"},
        {"program ran without a usable file",
         []() -> FaceEllipse { throw LandmarkError("no column \" x_8\""); },
         "face landmarks could not be read: no column \" x_8\""},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_TRUE(mentions(thrownMessage<AnalysisError>([&] {
                                 analyzeGazePoints(gaze, targets(kTargets), defaultSettings(),
                                                   dir.path() / "out", c.provider);
                             }),
                             c.message));
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

TEST(AnalyzeGazePoints, UnwritableOutputEndsWithoutResult) {
    TempDir dir;
    const fs::path blocked = dir.path() / "output";
    // A regular file where the output folder belongs makes writing fail. The file must survive
    // unchanged as a regular file.
    std::ofstream(blocked) << "a file where the output folder should be\n";
    EXPECT_THROW(
        analyze("X,Y,Original_AOI\n300,0,2\n", targets(kTargets), defaultSettings(), blocked),
        AnalysisError);
    EXPECT_TRUE(fs::is_regular_file(blocked));
}

TEST(ShareLabel, RoundsTheExactPercentValueHalvesToEven) {
    const struct {
        double fraction;
        const char* label;
    } cases[] = {
        {0.613, "61.3%"},
        {0.9, "90.0%"},
        {0.0, "0.0%"},
        {1.0, "100.0%"},
        {1.0 / 3, "33.3%"},
        {2.0 / 3, "66.7%"},
        // 0.0125 * 100 is exactly 1.25: a true half, to the even digit.
        {0.0125, "1.2%"},
        {0.0025, "0.2%"},
        {0.0075, "0.8%"},
        // 0.0135 * 100 is 1.35000000000000008882 and 0.0175 * 100 is 1.7500000000000002.
        {0.0135, "1.4%"},
        {0.0175, "1.8%"},
        {0.99995, "100.0%"},
        {0.0005, "0.1%"},
        {0.00049999, "0.0%"},
    };
    for (const auto& c : cases) EXPECT_EQ(shareLabel(c.fraction), c.label) << c.fraction;
}

// The radius appears in shortest form but always with a fraction digit, so 2.0 is never written as
// 2.
TEST(ClassifiedTableName, RadiusInShortestFormWithAFraction) {
    EXPECT_EQ(classifiedTableName(2.0), "classified_radius2.0.csv");
    EXPECT_EQ(classifiedTableName(1.5), "classified_radius1.5.csv");
    EXPECT_EQ(classifiedTableName(0.1), "classified_radius0.1.csv");
}

// The file read row by row gives what the whole table gives, whatever the
// kinds of its columns turn out to be after their first row.
namespace {

// Collects the result of a streamed run together with its row-pass and lookup counts.
struct Streamed {
    AnalysisResult result;
    int passes = 0;        // how often the rows were read
    int lookups = 0;  // landmark lookups
};

// Writes the CSV to gaze.csv and gives analyzeGazeRows a reader that rereads the file on every
// pass, counting each one. "gaze.csv" is the name used in messages. checkBeforeLandmarks asks for
// a full check pass before the lookup.
Streamed analyzeStreamed(const std::string& csv, const TargetPoints& points,
                         const AnalysisSettings& settings, const fs::path& dir,
                         bool checkBeforeLandmarks) {
    test::writeAll(dir / "gaze.csv", csv);
    Streamed s;
    // Captures s and dir by reference, so the reader is valid only while this function runs.
    const GazeRowReader rows = [&](const TableRowSink& onHeader, const TableRowSink& onRow) {
        ++s.passes;
        readTableRows(dir / "gaze.csv", TableFormat{','}, onHeader, onRow);
    };
    s.result = analyzeGazeRows(rows, "gaze.csv", points, settings, dir / "out",
                               fixedEllipse(kEllipse, &s.lookups), /*alwaysNewFolder=*/true,
                               checkBeforeLandmarks);
    return s;
}

}  // namespace

// Each case is first run through the whole-table path and then streamed, both writing to a new
// folder. The passes field shows when one pass is enough. A second pass is needed when a later row
// changes a column's kind after earlier rows were written: an integer column meeting a missing or
// pointed value, or a numeric source meeting text, which makes row 1 no longer correct.
TEST(AnalyzeGazeRows, WritesWhatTheWholeTableGives) {
    TargetPoints named = targets(kTargets);
    named.names = {"LeftEye", "", "Mouth"};
    AnalysisSettings withValid = defaultSettings();
    // The validity settings apply only to the last case, and that case needs two passes.
    withValid.format.set = true;
    withValid.format.valid = parseValidityTest("valid", "1");
    struct StreamCase {
        const char* name;
        std::string csv;
        int passes;  // without checking first
        TargetPoints points = targets(kTargets);
        AnalysisSettings settings = defaultSettings();
    };
    std::vector<StreamCase> cases = {
        {"floating point throughout", "X,Y,Original_AOI\n0.0,0.5,1.0\n600.0,0.0,2.0\n", 1},
        {"integers, then a source missing", "X,Y,Original_AOI\n0,0,1\n300,0,\n", 2},
        {"integers throughout", "X,Y,Original_AOI\n0,0,1\n300,0,2\n", 1},
        {"x integers, then one with a point", "X,Y,Original_AOI\n0,0,1\n300.5,0,2\n", 2},
        {"x missing first, then integers", "X,Y,Original_AOI\n,0,1\n300,0,2\n", 1},
        {"source numbers, then text: the first row is no longer correct",
         "X,Y,Original_AOI\n0,0,1\n300,0,nose\n", 2},
        {"source text first", "X,Y,Original_AOI\n300,0,nose\n0,0,1\n", 1},
        {"quoted fields, blanks and a blank line", "X,Y,Original_AOI\n\"0\",0,1\n\n 300 ,0,\"2\"\n", 1},
        {"no rows", "X,Y,Original_AOI\n", 1},
        {"origin counted from 0", "X,Y,Original_AOI\n0,0,0\n300,0,2\n", 1},
        {"named target points", "X,Y,Original_AOI\n0,0,1\n600,5,3\n300,150,2.5\n", 2, named},
        {"a validity column", "X,Y,Original_AOI,valid\n0,0,1,1\n300,0,2,0\n,,1,1\n", 2,
         targets(kTargets), withValid},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir whole;
        const AnalysisResult expected =
            analyzeGazePoints(parseTable(c.csv, ','), c.points, c.settings, whole.path(),
                              fixedEllipse(kEllipse), /*alwaysNewFolder=*/true);
        // Checking first must always take two passes. Both modes must still match the whole table
        // exactly and look up landmarks once.
        for (const bool checkFirst : {false, true}) {
            SCOPED_TRACE(checkFirst ? "checked before the lookup" : "one pass where it can");
            TempDir dir;
            const Streamed s = analyzeStreamed(c.csv, c.points, c.settings, dir.path(), checkFirst);
            EXPECT_EQ(readAll(s.result.classifiedTable), readAll(expected.classifiedTable));
            EXPECT_EQ(s.result.classifiedTable.filename(), expected.classifiedTable.filename());
            EXPECT_EQ(s.result.shares.has_value(), expected.shares.has_value());
            if (s.result.shares && expected.shares) {
                EXPECT_EQ(s.result.shares->correct, expected.shares->correct);
                EXPECT_EQ(s.result.shares->falselyClassified, expected.shares->falselyClassified);
                EXPECT_EQ(s.result.shares->notClassified, expected.shares->notClassified);
            }
            EXPECT_EQ(s.result.samples, expected.samples);
            EXPECT_EQ(s.result.countsLine, expected.countsLine);
            EXPECT_EQ(s.result.warnings.size(), expected.warnings.size());
            EXPECT_EQ(s.passes, checkFirst ? 2 : c.passes);
            EXPECT_EQ(s.lookups, 1);
            // One time-stamped folder, even after a second pass.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"),
                                    fs::directory_iterator()),
                      1);
        }
    }
}

TEST(AnalyzeGazeRows, ABadRowFoundLateLeavesNothingOnDisk) {
    const std::string badLast = "X,Y,Original_AOI\n300,0,2\n0,0,1\n3oo,0,2\n";
    for (const bool checkFirst : {false, true}) {
        SCOPED_TRACE(checkFirst);
        TempDir dir;
        EXPECT_TRUE(mentions(thrownMessage<AnalysisError>([&] {
                                 analyzeStreamed(badLast, targets(kTargets), defaultSettings(),
                                                 dir.path(), checkFirst);
                             }),
                             "\"3oo\" in gaze.csv, line 4"));
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
    // Checked first, the landmark program is not run for a file that fails.
    TempDir dir;
    int lookups = 0;
    test::writeAll(dir.path() / "gaze.csv", badLast);
    // Reads without counting. Only the lookup count matters here.
    const GazeRowReader rows = [&](const TableRowSink& onHeader, const TableRowSink& onRow) {
        readTableRows(dir.path() / "gaze.csv", TableFormat{','}, onHeader, onRow);
    };
    // The trailing true, true are alwaysNewFolder and checkBeforeLandmarks, in the order
    // analyzeStreamed passes them.
    EXPECT_THROW(analyzeGazeRows(rows, "gaze.csv", targets(kTargets), defaultSettings(),
                                 dir.path() / "out", fixedEllipse(kEllipse, &lookups), true, true),
                 AnalysisError);
    EXPECT_EQ(lookups, 0);
    // A missing column is found before the lookup either way.
    EXPECT_THROW(analyzeGazeRows(
                     [&](const TableRowSink& onHeader, const TableRowSink& onRow) {
                         // Rewrites the file with a lowercase x header on each pass. The header
                         // check then fails with checking first turned off, still before any
                         // lookup.
                         test::writeAll(dir.path() / "gaze.csv", "x,Y,Original_AOI\n1,2,3\n");
                         readTableRows(dir.path() / "gaze.csv", TableFormat{','}, onHeader, onRow);
                     },
                     "gaze.csv", targets(kTargets), defaultSettings(), dir.path() / "out",
                     fixedEllipse(kEllipse, &lookups), true, false),
                 AnalysisError);
    EXPECT_EQ(lookups, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
}
