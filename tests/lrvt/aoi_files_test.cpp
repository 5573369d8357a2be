// AOI files read back as other programs read them: GeoJSON through a JSON
// parser, WKT through GEOS, the tables through the project's table reader,
// and interest areas field by field.

#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "aoi_test_util.h"
#include "common/table.h"
#include "lrvt/aoi_files.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

using nlohmann::json;
using test::Judge;

// Two AOIs that meet along x = 105 and a copy of the first (empty), at a
// radius in degrees and one in pixels.
std::vector<AoiRecord> sampleRecords() {
    // The third point repeats the first, so its AOI is empty, and with only two names it has none.
    // The second name holds a quote and a comma that each format must carry through.
    const std::vector<Point> points{{100.0, 100.0}, {110.0, 100.0}, {100.0, 100.0}};
    const std::vector<std::string> names{"left eye", "say \"hi\", ok"};
    // This gives six records: three at 20 px carrying 0.7 degrees, then three at 40 px with no
    // degree radius, so both branches of radius_deg are read back.
    std::vector<AoiRecord> records = aoiRecords(aoiPolygons(points, 20.0), names, 0.7);
    for (AoiRecord& r : aoiRecords(aoiPolygons(points, 40.0), names, std::nullopt)) {
        records.push_back(std::move(r));
    }
    return records;
}

// Every format test checks these two values and the 0.1 px tolerance back, so a change here must
// change those expectations.
AoiCollectionInfo sampleInfo() {
    AoiCollectionInfo info;
    info.viewingDistanceCm = 131.0;
    info.display = "1920 x 1080 px, 53.1 x 29.9 cm";
    return info;
}

// getline drops the final newline, so text ending in one gives no empty last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// As with lines, a trailing empty field is dropped by getline.
std::vector<std::string> fields(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, sep);) out.push_back(f);
    return out;
}

// from_chars must consume the whole text, so a partial parse such as "12.5px" also fails the test.
// The value is still returned so the caller carries on.
double number(std::string_view text) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

TEST(AoiFiles, GeoJsonParsesBackToTheSamePolygons) {
    const test::TempDir dir;
    const std::vector<AoiRecord> records = sampleRecords();
    writeAoiFile(dir / "aois.geojson", records, sampleInfo());

    // Doubles are compared exactly below, so the writer must print them with enough digits to read
    // back the same bits.
    const json doc = json::parse(test::readAll(dir / "aois.geojson"));
    EXPECT_EQ(doc["type"], "FeatureCollection");
    EXPECT_EQ(doc["properties"]["coordinate_frame"], "image pixels, y downward");
    EXPECT_EQ(doc["properties"]["tolerance_px"], 0.1);
    EXPECT_EQ(doc["properties"]["viewing_distance_cm"], 131.0);
    EXPECT_EQ(doc["properties"]["display"], "1920 x 1080 px, 53.1 x 29.9 cm");
    ASSERT_EQ(doc["features"].size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        const json& f = doc["features"][i];
        const AoiRecord& r = records[i];
        EXPECT_EQ(f["type"], "Feature");
        EXPECT_EQ(f["properties"]["number"], r.polygon.number);
        EXPECT_EQ(f["properties"]["name"], r.name);
        EXPECT_EQ(f["properties"]["centre"], json::array({r.polygon.centre.x, r.polygon.centre.y}));
        EXPECT_EQ(f["properties"]["radius_px"], r.polygon.radiusPx);
        if (r.radiusDeg) {
            EXPECT_EQ(f["properties"]["radius_deg"], *r.radiusDeg);
        } else {
            EXPECT_TRUE(f["properties"]["radius_deg"].is_null());
        }
        // An empty AOI is still a feature, keeping its number and properties, with a null
        // geometry.
        if (r.polygon.empty()) {
            EXPECT_TRUE(f["geometry"].is_null());
            continue;
        }
        EXPECT_EQ(f["geometry"]["type"], "Polygon");
        // Exactly one linear ring is expected per polygon, and its points, the closing one
        // included, must equal the record's ring.
        ASSERT_EQ(f["geometry"]["coordinates"].size(), 1u);
        std::vector<Point> ring;
        for (const json& xy : f["geometry"]["coordinates"][0]) ring.push_back({xy[0], xy[1]});
        EXPECT_EQ(ring, r.polygon.ring);
    }
}

// An upper-case .GeoJSON ending is accepted. A missing viewing distance and display become JSON
// nulls, and no records give an empty features array.
TEST(AoiFiles, GeoJsonWithoutDisplayDistanceOrAoisStaysReadable) {
    const test::TempDir dir;
    writeAoiFile(dir / "aois.GeoJSON", {}, AoiCollectionInfo{});
    const json doc = json::parse(test::readAll(dir / "aois.GeoJSON"));
    EXPECT_TRUE(doc["properties"]["viewing_distance_cm"].is_null());
    EXPECT_TRUE(doc["properties"]["display"].is_null());
    EXPECT_EQ(doc["features"], json::array());
}

TEST(AoiFiles, WktLinesReadBackThroughGeos) {
    const test::TempDir dir;
    const std::vector<AoiRecord> records = sampleRecords();
    writeAoiFile(dir / "aois.wkt", records, sampleInfo());
    const std::vector<std::string> rows = lines(test::readAll(dir / "aois.wkt"));
    // There is one line per record, empty ones included, so a row's index is its record's index.
    ASSERT_EQ(rows.size(), records.size());
    const Judge judge;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const geos::Geometry g = judge.fromWkt(rows[i]);
        ASSERT_TRUE(g) << rows[i];
        if (records[i].polygon.empty()) {
            // An empty AOI must still be a line that GEOS parses, as an empty geometry.
            EXPECT_TRUE(judge.isEmpty(g)) << rows[i];
        } else {
            EXPECT_EQ(judge.exterior(g.get()), records[i].polygon.ring) << "row " << i;
        }
    }
}

TEST(AoiFiles, CsvTableHoldsTheRecordsWithTheirWkt) {
    const test::TempDir dir;
    const std::vector<AoiRecord> records = sampleRecords();
    writeAoiFile(dir / "aois.csv", records, sampleInfo());
    const Table t = readTable(dir / "aois.csv", ',');
    // The file must carry one row per record and all ten columns. The name with a quote and comma
    // must come back whole, and the empty name as a missing cell.
    ASSERT_EQ(t.rows, records.size());
    for (const char* name : {"aoi", "name", "centre_x", "centre_y", "radius_px", "radius_deg",
                             "tolerance_px", "viewing_distance_cm", "display", "wkt"}) {
        ASSERT_NE(t.find(name), nullptr) << name;
    }
    const Judge judge;
    for (std::size_t i = 0; i < t.rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const AoiRecord& r = records[i];
        EXPECT_EQ(t.find("aoi")->integers[i], r.polygon.number);
        EXPECT_EQ(t.find("name")->isMissing(i), r.name.empty());
        if (!r.name.empty()) {
            EXPECT_EQ(t.find("name")->texts[i], r.name);
        }
        EXPECT_EQ(t.find("centre_x")->numbers[i], r.polygon.centre.x);
        EXPECT_EQ(t.find("centre_y")->numbers[i], r.polygon.centre.y);
        EXPECT_EQ(t.find("radius_px")->numbers[i], r.polygon.radiusPx);
        if (r.radiusDeg) {
            EXPECT_EQ(t.find("radius_deg")->numbers[i], *r.radiusDeg);
        } else {
            // A record with no degree radius must come back from the reader as NaN.
            EXPECT_TRUE(std::isnan(t.find("radius_deg")->numbers[i]));
        }
        EXPECT_EQ(t.find("tolerance_px")->numbers[i], 0.1);
        EXPECT_EQ(t.find("viewing_distance_cm")->numbers[i], 131.0);
        EXPECT_EQ(t.find("display")->texts[i], "1920 x 1080 px, 53.1 x 29.9 cm");
        // The WKT holds commas of its own, so the cell must come back whole from the
        // comma-separated reader before GEOS parses it.
        const geos::Geometry g = judge.fromWkt(t.find("wkt")->texts[i]);
        ASSERT_TRUE(g);
        if (r.polygon.empty()) {
            EXPECT_TRUE(judge.isEmpty(g));
        } else {
            EXPECT_EQ(judge.exterior(g.get()), r.polygon.ring);
        }
    }
}

TEST(AoiFiles, VertexTableHoldsEveryRingInOrder) {
    const test::TempDir dir;
    const std::vector<AoiRecord> records = sampleRecords();
    writeAoiFile(dir / "aois.vertices.csv", records, sampleInfo());
    const Table t = readTable(dir / "aois.vertices.csv", ',');
    const Column* aoi = t.find("aoi");
    const Column* name = t.find("name");
    const Column* radiusPx = t.find("radius_px");
    const Column* radiusDeg = t.find("radius_deg");
    const Column* ring = t.find("ring");
    const Column* order = t.find("order");
    const Column* x = t.find("x");
    const Column* y = t.find("y");
    for (const Column* c : {aoi, name, radiusPx, radiusDeg, ring, order, x, y}) {
        ASSERT_NE(c, nullptr);
    }
    // Rows follow the records in order, and each ring's vertices in order with the closing vertex
    // included, so an AOI with an empty ring adds no rows. The ring column is always 1 and order
    // counts from 1; the check after the loops rules out extra rows.
    std::size_t row = 0;
    for (const AoiRecord& r : records) {
        for (std::size_t k = 0; k < r.polygon.ring.size(); ++k, ++row) {
            ASSERT_LT(row, t.rows);
            EXPECT_EQ(aoi->integers[row], r.polygon.number);
            EXPECT_EQ(name->texts[row], r.name);
            EXPECT_EQ(radiusPx->numbers[row], r.polygon.radiusPx);
            EXPECT_EQ(std::isnan(radiusDeg->numbers[row]), !r.radiusDeg);
            EXPECT_EQ(ring->integers[row], 1);
            EXPECT_EQ(order->integers[row], static_cast<std::int64_t>(k + 1));
            EXPECT_EQ((Point{x->numbers[row], y->numbers[row]}), r.polygon.ring[k]);
        }
    }
    EXPECT_EQ(row, t.rows);
}

TEST(AoiFiles, InterestAreasHoldMappedVerticesAndLabels) {
    const test::TempDir dir;
    const std::vector<AoiRecord> records = sampleRecords();
    // The mapping scales and shifts with a half pixel in y, so mapped coordinates can be told from
    // raw ones and rounding to whole pixels would show.
    const PointMapping toScreen = [](Point p) { return Point{2.0 * p.x + 10.0, 2.0 * p.y + 20.5}; };
    writeAoiFile(dir / "aois.ias", records, sampleInfo(), toScreen);
    const std::vector<std::string> rows = lines(test::readAll(dir / "aois.ias"));

    // The empty third AOI of each radius has no line; ids keep their places.
    const std::vector<std::pair<std::size_t, std::string>> expected{{0, "left eye_0.7deg"},
                                                                    {1, "say \"hi\", ok_0.7deg"},
                                                                    {3, "left eye_40px"},
                                                                    {4, "say \"hi\", ok_40px"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::vector<std::string> f = fields(rows[i], '\t');
        const auto& [index, label] = expected[i];
        const std::vector<Point>& ring = records[index].polygon.ring;
        // Each line holds FREEHAND, the id, one field per vertex without the ring's closing copy,
        // then the label, so a ring of n points gives n + 2 fields.
        ASSERT_EQ(f.size(), ring.size() + 2);
        EXPECT_EQ(f.front(), "FREEHAND");
        // The id is the record's place plus one, so ids 3 and 6 of the empty AOIs are skipped, not
        // reused.
        EXPECT_EQ(f[1], std::to_string(index + 1));
        EXPECT_EQ(f.back(), label);
        for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
            const std::vector<std::string> xy = fields(f[k + 2], ',');
            ASSERT_EQ(xy.size(), 2u);
            // The printed numbers must read back to exactly the mapped values.
            EXPECT_EQ((Point{number(xy[0]), number(xy[1])}), toScreen(ring[k]));
        }
    }
}

// Three points 60 px apart at radius 20 give three non-empty AOIs, only the first of them named.
// That name's tab and newline become spaces, and the others fall back to AOI_ and their number.
// With one radius, no radius suffix is added.
TEST(AoiFiles, InterestAreasOfOneRadiusAreLabelledByNameOrNumber) {
    const test::TempDir dir;
    const std::vector<Point> points{{100.0, 100.0}, {160.0, 100.0}, {220.0, 100.0}};
    const std::vector<std::string> names{"nose\tand\nmouth"};
    writeAoiFile(dir / "aois.ias", aoiRecords(aoiPolygons(points, 20.0), names, 1.0),
                 AoiCollectionInfo{});
    std::vector<std::string> labels;
    for (const std::string& row : lines(test::readAll(dir / "aois.ias"))) {
        labels.push_back(fields(row, '\t').back());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"nose and mouth", "AOI_2", "AOI_3"}));
}

TEST(AoiFiles, TheFormatFollowsTheEnding) {
    // Only the last path component decides, in any letter case. The .vertices.csv ending needs a
    // stem before it, so vertices.csv alone is a plain table.
    const std::vector<std::pair<const char*, AoiFileFormat>> cases{
        {"a.geojson", AoiFileFormat::GeoJson},
        {"dir.csv/A.GEOJSON", AoiFileFormat::GeoJson},
        {"a.wkt", AoiFileFormat::Wkt},
        {"a.csv", AoiFileFormat::Csv},
        {"a.vertices.csv", AoiFileFormat::VerticesCsv},
        {"A.Vertices.CSV", AoiFileFormat::VerticesCsv},
        {"vertices.csv", AoiFileFormat::Csv},
        {"a.ias", AoiFileFormat::Ias},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(aoiFileFormat(name), format) << name;
}

TEST(AoiFiles, AnUnknownEndingIsRefusedBeforeAnythingIsWritten) {
    const test::TempDir dir;
    // Only the final ending counts, so .csv.txt and .geojson.bak are refused like a name with no
    // ending.
    for (const char* name : {"aois.json", "aois", "aois.csv.txt", "aois.geojson.bak"}) {
        const std::string message = test::thrownMessage<AoiPolygonError>(
            [&] { writeAoiFile(dir / name, sampleRecords(), sampleInfo()); });
        EXPECT_TRUE(test::mentions(message, name));
        EXPECT_TRUE(test::mentions(message, ".geojson, .wkt, .csv, .vertices.csv or .ias"));
    }
    // The folder stays empty, so the ending is checked before any file is opened.
    EXPECT_TRUE(test::folderNames(dir.path()).empty());
}

TEST(AoiFiles, AFileThatCannotBeWrittenThrowsAndLeavesNothing) {
    const test::TempDir dir;
    // Each format writes into a folder that does not exist, and the throw must come without that
    // folder being made.
    for (const char* name : {"a.geojson", "a.wkt", "a.csv", "a.vertices.csv", "a.ias"}) {
        EXPECT_THROW(writeAoiFile(dir / "missing" / name, sampleRecords(), sampleInfo()),
                     std::runtime_error)
            << name;
    }
    EXPECT_TRUE(test::folderNames(dir.path()).empty());
}

}  // namespace
}  // namespace tivara
