// tivara-cli aois --polygons and the landmark CSVs read in place of the landmark program.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "common/numfmt.h"
#include "config/settings.h"
#include "geometry/display.h"
#include "geometry/voronoi_functions.h"
#include "lrvt/aoi_polygons.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::CommandRun;
using test::readAll;
using test::runCli;
using test::writeAll;

// The landmark CSVs are read with --openface-csv and --csv: video.csv holds several frames and
// faces, while image.csv and image-compact.csv hold one image in two layouts.
const fs::path kLandmarkCsvs = fs::path(TIVARA_FIXTURES_DIR) / "landmarks";

class AoiFilesCli : public ::testing::Test {
  protected:
    // SetUp runs before each test. dir is usable here because work is declared before it, and
    // members are initialized in declaration order.
    void SetUp() override {
        // The sample face's target points, named, without a header row.
        writeAll(dir / "named.csv",
                 "155.5,229.5,LeftEye\n290,234.5,RightEye\n225,300,Nose\n222,340,Mouth\n");
        // Starting from the defaults makes the written file hold every key. Only the radius list
        // "1;2" (two radii, in degrees) and the landmark program differ from the defaults.
        Config config;
        config.installDefaults();
        config.set("aoiSettings", "radius", "1;2");
        config.set("settings", "openFace",
                   (fs::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());
        writeAll(dir / "radii.ini", config.toIni("\n"));
    }

    // Parses a file from the working folder as JSON.
    json geojson(const char* name) const { return json::parse(readAll(dir / name)); }

    test::TempDir work;
    // Initialized from work, so it must stay declared after work.
    const fs::path dir = work.path();
};

TEST_F(AoiFilesCli, EveryRadiusAndAoiWithNamesCentreRadiiAndTheSettingsUsed) {
    const CommandRun r = runCli(dir, {"aois", "--config", "radii.ini", "--targets", "named.csv",
                                      "--polygons", "aois.geojson"});
    ASSERT_EQ(r.status, 0) << r.err;
    // --polygons writes only the file and prints nothing on stdout.
    EXPECT_EQ(r.out, "");
    const json doc = geojson("aois.geojson");
    EXPECT_EQ(doc["type"], "FeatureCollection");
    EXPECT_EQ(doc["properties"]["coordinate_frame"], "image pixels, y downward");
    EXPECT_EQ(doc["properties"]["tolerance_px"], 0.1);
    // The default viewing distance is 131 cm. No display is given, so display stays null.
    EXPECT_EQ(doc["properties"]["viewing_distance_cm"], 131.0);
    EXPECT_TRUE(doc["properties"]["display"].is_null());

    // Radius after radius, each in AOI order.
    const json& features = doc["features"];
    // Two radii times four named points give eight features.
    ASSERT_EQ(features.size(), 8u);
    const std::vector<std::string> names = {"LeftEye", "RightEye", "Nose", "Mouth"};
    for (std::size_t i = 0; i < features.size(); ++i) {
        SCOPED_TRACE(i);
        const json& p = features[i]["properties"];
        // Features 0 to 3 use 1° and features 4 to 7 use 2°, while number and name repeat every
        // four features.
        const double degrees = i < 4 ? 1.0 : 2.0;
        EXPECT_EQ(p["number"], i % 4 + 1);
        EXPECT_EQ(p["name"], names[i % 4]);
        EXPECT_EQ(p["radius_deg"], degrees);
        // degToPx is given the distance as 1310, ten times the centimetres.
        EXPECT_EQ(p["radius_px"], degToPx(degrees, 1310.0));
        EXPECT_EQ(features[i]["geometry"]["type"], "Polygon");
    }
    // The third feature is Nose, centred on its target point (225, 300).
    EXPECT_EQ(features[2]["properties"]["centre"], json::array({225.0, 300.0}));
}

TEST_F(AoiFilesCli, OneRadiusInPixelsAtAToleranceInEveryFormat) {
    // One point alone: its polygon is the whole sampled circle.
    writeAll(dir / "one.csv", "X,Y\n100,100\n");
    // The file extension chooses the format: GeoJSON, WKT, CSV, a vertex list, or .ias interest
    // areas.
    const std::vector<std::string> files = {"a.geojson", "a.wkt", "a.csv", "a.vertices.csv",
                                            "a.ias"};
    for (const std::string& file : files) {
        // A radius given with --radius-px has no degrees, so radius_deg and the viewing distance
        // are null.
        const CommandRun r = runCli(dir, {"aois", "--targets", "one.csv", "--radius-px", "40",
                                          "--tolerance", "0.5", "--polygons", file});
        ASSERT_EQ(r.status, 0) << file << ": " << r.err;
    }
    const json doc = geojson("a.geojson");
    EXPECT_EQ(doc["properties"]["tolerance_px"], 0.5);
    EXPECT_TRUE(doc["properties"]["viewing_distance_cm"].is_null());
    const json& feature = doc["features"][0];
    EXPECT_TRUE(feature["properties"]["radius_deg"].is_null());
    EXPECT_EQ(feature["properties"]["name"], "");
    // circleSides(40, 0.5) is the side count for a 40 px circle at a 0.5 px tolerance. The GeoJSON
    // ring repeats its first vertex, so it has sides + 1 coordinates.
    const int sides = circleSides(40, 0.5);
    EXPECT_EQ(feature["geometry"]["coordinates"][0].size(), static_cast<std::size_t>(sides + 1));

    EXPECT_EQ(readAll(dir / "a.wkt").substr(0, 10), "POLYGON ((");
    // The vertex CSV has two more lines than the circle has sides.
    EXPECT_EQ(test::lineCount(readAll(dir / "a.vertices.csv")),
              static_cast<std::size_t>(sides + 2));
    // The CSV row carries the tolerance 0.5, then empty fields, then the polygon as quoted WKT.
    EXPECT_NE(readAll(dir / "a.csv").find(",0.5,,,\"POLYGON (("), std::string::npos);
    EXPECT_EQ(readAll(dir / "a.ias").substr(0, 11), "FREEHAND\t1\t");
}

TEST_F(AoiFilesCli, InterestAreasInScreenPixelsWhereTheDisplayShowsTheImage) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
    // The image's pixel width is used both in the display geometry and as the width of the image
    // rectangle.
    const double width = QImage(QString::fromStdString((dir / "face.png").string())).width();
    ASSERT_GT(width, 0.0);
    Config config = Config::readFile(dir / "radii.ini");
    config.set("settings", "image", "face.png");
    writeAll(dir / "shown.ini", config.toIni("\n"));
    // These values match the --display and --image-rect arguments below, so the test can map image
    // points to the screen itself with imageToScreen.
    const DisplayGeometry display{531.4, 298.9, 1920, 1080, 100, 50, width};
    const std::string rect = "100,50," + shortestDouble(width);

    struct Case {
        std::vector<std::string> displayArgs;
        bool screen;
    };
    // The first case gives no display arguments. The second gives the display size in mm and px,
    // and places the image at (100,50) at its own width.
    const std::vector<Case> cases = {
        {{}, false},
        {{"--display", "531.4,298.9,1920,1080", "--image-rect", rect}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen ? "display" : "no display");
        for (const char* file : {"a.geojson", "a.ias"}) {
            std::vector<std::string> args = {"aois",    "--config",   "shown.ini", "--targets",
                                             "named.csv", "--polygons", file};
            args.insert(args.end(), c.displayArgs.begin(), c.displayArgs.end());
            const CommandRun r = runCli(dir, args);
            ASSERT_EQ(r.status, 0) << file << ": " << r.err;
        }
        const json doc = geojson("a.geojson");
        const json& shown = doc["properties"]["display"];
        if (c.screen) {
            ASSERT_TRUE(shown.is_string());
            EXPECT_NE(shown.get<std::string>().find("display 531.4×298.9 mm, 1920×1080 px"),
                      std::string::npos)
                << shown;
        } else {
            EXPECT_TRUE(shown.is_null());
        }
        // The GeoJSON stays in image pixels; the first interest area's first vertex
        // is its first vertex, on the screen with the display.
        const json& vertex = doc["features"][0]["geometry"]["coordinates"][0][0];
        const Point image{vertex[0].get<double>(), vertex[1].get<double>()};
        // Without a display, the .ias file holds the GeoJSON's image-pixel vertex unchanged; with
        // one, it holds that vertex moved by imageToScreen.
        const Point expected = c.screen ? imageToScreen(image, display, width) : image;
        const std::string ias = readAll(dir / "a.ias");
        ASSERT_EQ(ias.substr(0, 11), "FREEHAND\t1\t");
        // "FREEHAND\t1\t" is 11 characters long. The x coordinate starts right after it and ends
        // at a comma, and y follows.
        const char* x = ias.c_str() + 11;
        char* end = nullptr;
        EXPECT_DOUBLE_EQ(std::strtod(x, &end), expected.x) << ias.substr(0, 40);
        ASSERT_EQ(*end, ',');
        EXPECT_DOUBLE_EQ(std::strtod(end + 1, nullptr), expected.y) << ias.substr(0, 40);
    }
}

TEST_F(AoiFilesCli, BadArgumentsExitWithTwoAndWriteNothing) {
    const std::string csv = (kLandmarkCsvs / "video.csv").string();
    // The cases are: an unknown extension, --tolerance with --json, a zero and a negative
    // tolerance, --frame and --output beside --targets, a landmark CSV beside --targets, --frame
    // with the landmark program, and --min-confidence with --image.
    const std::vector<std::vector<std::string>> cases{
        {"aois", "--targets", "named.csv", "--polygons", "aois.txt"},
        {"aois", "--targets", "named.csv", "--json", "aois.json", "--tolerance", "0.5"},
        {"aois", "--targets", "named.csv", "--polygons", "aois.wkt", "--tolerance", "0"},
        {"aois", "--targets", "named.csv", "--polygons", "aois.wkt", "--tolerance", "-1"},
        {"aois", "--targets", "named.csv", "--polygons", "aois.wkt", "--frame", "2"},
        {"aois", "--targets", "named.csv", "--polygons", "aois.wkt", "--output", "out"},
        {"aois", "--targets", "named.csv", "--openface-csv", csv, "--polygons", "aois.wkt"},
        // --frame chooses frames of a landmark CSV, not of the landmark program's output.
        {"aois", "--config", "radii.ini", "--openface", "face.png", "--frame", "2", "--polygons",
         "aois.wkt"},
        {"landmarks", "--config", "radii.ini", "--image", "face.png", "--min-confidence", "0.5"},
    };
    for (const auto& args : cases) {
        const CommandRun r = runCli(dir, args);
        // args[4] and the last argument identify the failing case in the message.
        EXPECT_EQ(r.status, 2) << args[4] << " " << args.back() << ": " << r.err;
        for (const char* file : {"aois.txt", "aois.wkt", "aois.json", "targetpoints.csv"}) {
            EXPECT_FALSE(fs::exists(dir / file)) << file;
        }
        // The output folder may be made, as at every start, but stays empty.
        EXPECT_TRUE(!fs::exists(dir / "output") || test::folderNames(dir / "output").empty());
    }
}

TEST_F(AoiFilesCli, LandmarkCsvOfAVideoMedianOrOneFrameWithTheSnapshot) {
    const std::string video = (kLandmarkCsvs / "video.csv").string();
    // Without --frame, the points are a median over frames of face_id 0 whose confidence reaches
    // 0.8. Stderr says how many frames qualified and names the other faces.
    CommandRun r = runCli(dir, {"aois", "--openface-csv", video, "--polygons", "median.geojson",
                                "--radius-px", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the median of 3 of 5 frames of face_id 0 (confidence at least 0.8)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("other faces (face_id 1)"), std::string::npos) << r.err;
    // The snapshot as "OpenFace AOIs" writes it, with the landmark file as openFace.
    const fs::path snapshot = dir / r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(readAll(snapshot / "targetpoints.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n225.0,300.0\n222.0,340.0\n");
    // The snapshot's settings record the landmark CSV as openFace.
    EXPECT_EQ(Config::readFile(snapshot / "cfg.ini").value("settings", "openFace"), video);
    const json median = geojson("median.geojson");
    ASSERT_EQ(median["features"].size(), 4u);
    EXPECT_EQ(median["features"][0]["properties"]["name"], "LeftEye");
    EXPECT_EQ(median["features"][3]["properties"]["name"], "Mouth");

    // --frame 2 takes one frame as it is, with no median, and --output sends the snapshot to the
    // folder two.
    r = runCli(dir, {"aois", "--openface-csv", video, "--frame", "2", "--polygons",
                     "frame2.geojson", "--radius-px", "30", "--output", "two"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("median"), std::string::npos) << r.err;
    EXPECT_EQ(geojson("frame2.geojson")["features"][2]["properties"]["centre"],
              json::array({227.0, 302.0}));
}

TEST_F(AoiFilesCli, LandmarksOutsideTheImageAreWarnedAbout) {
    // An image smaller than the face the landmark file holds.
    QImage small(200, 200, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(QString::fromStdString((dir / "small.png").string())));
    const std::string image = (kLandmarkCsvs / "image.csv").string();
    CommandRun r = runCli(dir, {"aois", "--openface", "small.png", "--openface-csv", image,
                                "--radius-px", "30", "--polygons", "a.wkt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A landmark outside the image is warned about on stderr, but the run still succeeds.
    EXPECT_NE(r.err.find("outside the image small.png (200 × 200 pixels)"), std::string::npos)
        << r.err;

    // landmarks --csv needs no image; the compact layout reads alike.
    r = runCli(dir, {"landmarks", "--csv", (kLandmarkCsvs / "image-compact.csv").string(), "--out",
                     "points.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No warning appears. The points are the same four plus a fifth, and the ellipse line prints
    // its semi-axes at full precision.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readAll(dir / "points.csv"),
              "X,Y\n155.5,229.5\n290.0,234.5\n225.0,300.0\n222.0,340.0\n222.0,192.0\n");
    EXPECT_EQ(r.out, "ellipse 222 257 123.17873193047572 195.0922858546693\n");
}

}  // namespace
}  // namespace tivara
