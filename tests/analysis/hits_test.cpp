// Hits and metrics of a recording: every input row kept byte for byte, the
// samples read row by row as the analysis reads them, and the worked example
// of docs/metrics.md computed by hand.

#include "analysis/hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analyzeAccPrec_ET.h"
#include "analysis/metrics.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::exampleBlock;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::writeAll;

StimulusAois stimulus(std::string name, std::vector<Point> targets, std::vector<std::string> names,
                      std::optional<FaceEllipse> ellipse, std::vector<double> radiiPx) {
    StimulusAois s;
    s.stimulus = std::move(name);
    s.targets = std::move(targets);
    s.names = std::move(names);
    s.ellipse = ellipse;
    s.radiiPx = std::move(radiiPx);
    return s;
}

// A sample is valid when `column` equals 1, and -1 in a position marks it missing; the decimal
// mark stays at its default.
GazeFormat validByColumn(std::string_view column) {
    GazeFormat f;
    f.valid = parseValidityTest(column, "1");
    f.missingValues = parseMissingValues("-1");
    f.set = true;
    return f;
}

TEST(Hits, KeepEveryRowAndCellAsWrittenAndAddTheAoiPerRadius) {
    TempDir dir;
    // Quotes, a delimiter and a line break inside a quoted cell, numbers in
    // forms the writer would not give back, NA, a comment line, a BOM and CRLF.
    const std::string rows[] = {
        "\"note, quoted\";x;y;ok;\"t\"",
        "\"a \"\"b\"\"\";100.50;1e2;1;007",
        "NA;  199.0 ;100;1;\"two\nlines\"",
        "plain;;100;1;x",
        "last;100;100;0;y",
        "out;-1;100;1;z",
        "far;400;400;1;+5",
    };
    // A BOM before the header, CRLF line ends and a comment line after the header; the expected
    // output has none of these.
    std::string text = "\xEF\xBB\xBF" + rows[0] + "\r\n# a comment\r\n";
    for (std::size_t i = 1; i < std::size(rows); ++i) text += rows[i] + "\r\n";
    writeAll(dir.path() / "gaze.csv", text);

    HitsRequest r;
    r.gaze = dir.path() / "gaze.csv";
    r.table = {';', '.', true};
    r.xColumn = "x";
    r.yColumn = "y";
    r.format = validByColumn("ok");
    // Each radius adds its own AOI and AOIName column pair, in this order, and a single inEllipse
    // column follows them.
    r.radiiDegrees = {1.0, 2.5};
    r.stimuli.push_back(stimulus("", {{100, 100}, {200, 100}}, {"Left; eye", ""},
                                 FaceEllipse{{150, 100}, 100, 50}, {10.0, 60.0}));
    const HitsSummary summary = writeHits(r, dir.path() / "hits.csv");

    const std::string written = readAll(dir.path() / "hits.csv");
    const std::string added[] = {
        ";AOI_1.0deg;AOIName_1.0deg;AOI_2.5deg;AOIName_2.5deg;inEllipse",
        ";1;\"Left; eye\";1;\"Left; eye\";1",
        ";2;;2;;1",  // 199 is 1 px from AOI 2
        ";;;;;",     // x missing
        ";;;;;",     // invalid
        ";;;;;",     // -1 is a missing value
        ";0;;0;;0",
    };
    std::string expected;
    // Every input row comes back unchanged with its added cells appended, ending in "\n".
    for (std::size_t i = 0; i < std::size(rows); ++i) expected += rows[i] + added[i] + "\n";
    EXPECT_EQ(written, expected);
    // Rows 1, 2 and 6 are valid, row 4 has ok=0, and rows 3 and 5 are missing: 3 + 1 + 2 = 6.
    EXPECT_EQ(summary.countsLine,
              "6 samples: 3 valid, 1 invalid (by ok), 2 missing, outside the image not checked "
              "(no image)");
}

TEST(Hits, RowsReadOneByOneMatchTheAnalysisOfTheWholeTable) {
    TempDir dir;
    // Trace: (1.5, 2.5) valid, "." missing, 4;5 with v=0 invalid, (0.25, 0.75) valid, an empty
    // position missing, and 2147483647 missing.
    const std::string text = "X;Y;v\n1,5;2,5;1\n.;3;1\n4;5;0\n0,25;0,75;1\n;;1\n2147483647;1;1\n";
    writeAll(dir.path() / "g.csv", text);
    GazeFormat f = validByColumn("v");
    f.decimal = ',';
    f.missingValues = parseMissingValues(".;2147483647");
    const TableFormat tf{';', ',', true};
    const Table table = parseTable(text, tf, "g.csv");
    const GazeSamples whole =
        gazeSamples(table, *table.find("X"), *table.find("Y"), f, {}, ImageExtent{2, 2});

    // The stream can only be built once the header names the columns, so it is emplaced in the
    // header callback and read from in the row callback.
    std::optional<SampleStream> stream;
    std::vector<StreamedSample> rows;
    readTableRows(
        dir.path() / "g.csv", tf,
        [&](const TableRow& h) { stream.emplace(h.fields, "X", "Y", f, "g.csv"); },
        [&](const TableRow& row) {
            rows.push_back(stream->read(row, {}, ImageExtent{2, 2}));
        });
    ASSERT_EQ(rows.size(), whole.state.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].state, whole.state[i]);
        // NaN never compares equal, so NaN-ness is matched first and values are compared only
        // where a number exists.
        EXPECT_EQ(std::isnan(rows[i].image.x), std::isnan(whole.x[i]));
        if (!std::isnan(whole.x[i])) {
            EXPECT_EQ(rows[i].image.x, whole.x[i]);
        }
    }
    // Counts and warnings come only from finish, after every row has been read.
    const GazeSamples streamed = stream->finish();
    EXPECT_EQ(countsText(streamed.counts, f), countsText(whole.counts, f));
    EXPECT_EQ(streamed.warnings, whole.warnings);

    // A position that is text stops both with the same message.
    writeAll(dir.path() / "bad.csv", "X;Y;v\n1;2;1\n1.5;2;1\n");
    const Table bad = parseTable(readAll(dir.path() / "bad.csv"), tf, "bad.csv");
    const std::string wholeMessage = thrownMessage<GazeDataError>(
        [&] { gazeSamples(bad, *bad.find("X"), *bad.find("Y"), f, {}, std::nullopt); });
    const std::string rowMessage = thrownMessage<GazeDataError>([&] {
        readTableRows(
            dir.path() / "bad.csv", tf,
            [&](const TableRow& h) { stream.emplace(h.fields, "X", "Y", f, "bad.csv"); },
            [&](const TableRow& row) { stream->read(row, {}, std::nullopt); });
    });
    EXPECT_EQ(rowMessage, wholeMessage);
    EXPECT_TRUE(mentions(rowMessage, "bad.csv, line 3"));
}

TEST(Hits, RefuseMissingColumnsNamingThem) {
    TempDir dir;
    writeAll(dir.path() / "g.csv", "x,y,who\n1,2,a\n");
    HitsRequest r;
    r.gaze = dir.path() / "g.csv";
    r.xColumn = "x";
    r.yColumn = "y";
    r.radiiDegrees = {1.0};
    r.stimuli.push_back(stimulus("", {{1, 2}}, {}, std::nullopt, {5.0}));
    r.by = {"participant"};
    // The message names the missing column together with the columns the file does have, such as
    // "who".
    const std::string message =
        thrownMessage<AnalysisError>([&] { writeHits(r, dir.path() / "hits.csv"); });
    EXPECT_TRUE(mentions(message, "no column \"participant\" (--by)"));
    EXPECT_TRUE(mentions(message, "\"who\""));
    // The refusal happens before hits.csv is opened, so no partial file is left behind.
    EXPECT_FALSE(fs::exists(dir.path() / "hits.csv"));
}

TEST(Metrics, TheWorkedExampleOfTheDocsComputedByHand) {
    // The expected output is read from the worked example in docs/metrics.md, found two levels
    // above the fixtures folder, so the docs and the code cannot drift apart.
    const std::string doc =
        readAll(fs::path(TIVARA_FIXTURES_DIR).parent_path().parent_path() / "docs" / "metrics.md");
    TempDir dir;
    const std::string recording = exampleBlock(doc, "recording.csv");
    ASSERT_FALSE(recording.empty());
    writeAll(dir.path() / "recording.csv", recording);

    MetricsRequest m;
    HitsRequest& r = m.hits;
    r.gaze = dir.path() / "recording.csv";
    r.xColumn = "x";
    r.yColumn = "y";
    r.format = validByColumn("valid");
    // radiiPx {30.0} below pairs with this single radius.
    r.radiiDegrees = {1.0};  // 30 image pixels in the example
    r.by = {"participant", "stimulus"};
    r.perStimulus = true;
    r.mapName = "stimuli.csv";
    r.stimuli.push_back(stimulus("A", {{100, 100}, {200, 100}}, {"LeftEye", "RightEye"},
                                 FaceEllipse{{150, 100}, 100, 60}, {30.0}));
    r.stimuli.push_back(stimulus("B", {{150, 150}}, {"Mouth"}, std::nullopt, {30.0}));
    m.timeColumn = "time";
    m.toMs = 1.0;
    m.maxGapMs = 100.0;
    const MetricsResult result = writeMetrics(m, dir.path());

    EXPECT_EQ(readAll(result.metrics), exampleBlock(doc, "metrics.csv"));
    EXPECT_EQ(readAll(result.transitions), exampleBlock(doc, "transitions.csv"));
    ASSERT_EQ(result.summary.warnings.size(), 1u);
    // The recording also holds stimulus C, which has no entry in the map; its valid samples are
    // counted but get no AOI.
    EXPECT_EQ(result.summary.warnings[0],
              "the stimulus \"C\" (column \"stimulus\") is not in stimuli.csv: its 2 valid "
              "samples have no AOI");

    // The same rows in seconds, with another participant's rows between them,
    // give the same numbers: groups keep their own state.
    std::vector<std::string> rows = test::textLines(recording);
    // The header stays first. Each row's leading time in ms is rewritten in seconds, and rows are
    // split by whether they contain ",P1,".
    std::string interleaved = rows[0] + "\n";
    std::vector<std::string> p1, p2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string row = rows[i];
        const std::size_t comma = row.find(',');
        const double ms = std::stod(row.substr(0, comma));
        std::ostringstream seconds;
        // 17 significant digits let the seconds value read back as the same double, so toMs = 1000
        // restores the original times.
        seconds.precision(17);
        seconds << ms / 1000.0;
        row = seconds.str() + row.substr(comma);
        (row.find(",P1,") != std::string::npos ? p1 : p2).push_back(row);
    }
    // P1 and P2 rows alternate, so each group's rows arrive between the other group's rows.
    for (std::size_t i = 0; i < std::max(p1.size(), p2.size()); ++i) {
        if (i < p1.size()) interleaved += p1[i] + "\n";
        if (i < p2.size()) interleaved += p2[i] + "\n";
    }
    writeAll(dir.path() / "recording.csv", interleaved);
    // A separate folder keeps the first run's files readable for the comparison.
    fs::create_directory(dir.path() / "s");
    m.toMs = 1000.0;
    const MetricsResult again = writeMetrics(m, dir.path() / "s");
    // Data rows are stably reordered by their first five characters, with the header kept in
    // place. Output grouped in a different order can then be compared line by line, and rows with
    // the same key keep their order.
    const auto groupOrder = [](std::vector<std::string> v) {
        std::stable_sort(v.begin() + 1, v.end(), [](const std::string& a, const std::string& b) {
            return a.substr(0, 5) < b.substr(0, 5);
        });
        return v;
    };
    EXPECT_EQ(groupOrder(test::textLines(readAll(again.metrics))),
              test::textLines(readAll(result.metrics)));
    EXPECT_EQ(groupOrder(test::textLines(readAll(again.transitions))),
              test::textLines(readAll(result.transitions)));
}

TEST(Metrics, RowsWithoutATimeAreLeftOutAndCounted) {
    TempDir dir;
    writeAll(dir.path() / "g.csv", "t,x,y\n0,1,1\n,1,1\nsoon,1,1\n10,50,50\n");
    MetricsRequest m;
    m.hits.gaze = dir.path() / "g.csv";
    m.hits.xColumn = "x";
    m.hits.yColumn = "y";
    m.hits.radiiDegrees = {1.0};
    m.hits.stimuli.push_back(stimulus("", {{1, 1}}, {}, std::nullopt, {5.0}));
    m.timeColumn = "t";
    const MetricsResult result = writeMetrics(m, dir.path());
    ASSERT_EQ(result.summary.warnings.size(), 1u);
    EXPECT_EQ(result.summary.warnings[0],
              "2 rows have no time in the column \"t\" (the first on line 3): left out of the "
              "metrics");
    // The two remaining samples are both valid, since no validity column is set. (1, 1) hits AOI 1
    // and (50, 50) lands elsewhere, so each gets 1 of 2 valid samples, a share of 0.5.
    EXPECT_EQ(readAll(result.metrics),
              "radius,aoi,aoiName,samples,validSamples,share,dwellMs,firstEntryMs,firstVisitMs,"
              "visits,meanVisitMs\n"
              "1.0,1,,1,2,0.5,10.0,0.0,10.0,1,10.0\n"
              "1.0,,elsewhere,1,2,0.5,10.0,10.0,10.0,1,10.0\n");
    m.timeColumn = "time";
    // The time column is checked against the header and named with its option.
    EXPECT_TRUE(mentions(thrownMessage<AnalysisError>([&] { writeMetrics(m, dir.path()); }),
                         "no column \"time\" (--time)"));
}

}  // namespace
}  // namespace tivara
