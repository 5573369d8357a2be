// The classification analysis from the settings store.

#include "actions/analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"
#include "throws.h"

namespace fs = std::filesystem;

namespace tivara {
namespace {

using test::mentions;
using test::TempDir;
using test::thrownMessage;

// Three target points on one horizontal line, 300 px apart: the sample at (0,0) lies on the first
// and the sample at (300,0) on the second.
TargetPoints threeTargets() {
    TargetPoints t;
    t.rows = {{0, 0}, {300, 0}, {600, 0}};
    return t;
}

// Counts each call in *calls, so a test can tell whether the analysis asked for the face ellipse;
// the int must outlive the returned provider, which always gives the same ellipse.
LandmarkProvider fixedEllipse(int* calls) {
    return [calls] {
        ++*calls;
        return FaceEllipse{{300, 0}, 400, 200};
    };
}

// With xColumn set to "gx", the x coordinate is found only if the analysis takes the column name
// from the store. The one sample at (0,0) with Original_AOI 1 is then correct, a share of 1. The
// classified table must land three folders below the store's output folder, and the ellipse is
// asked for exactly once.
TEST(AnalysisFromTheStore, UsesItsSettingsAndOutputFolder) {
    TempDir dir;
    ConfigStore store(dir.path() / "cfg.ini", dir.path() / "out", false);
    store.config.installDefaults();
    store.config.set("dataSettings", "xColumn", "gx");
    int calls = 0;
    const AnalysisResult result = analyzeGazePoints(parseTable("gx,Y,Original_AOI\n0,0,1\n", ','),
                                                    threeTargets(), store, fixedEllipse(&calls));
    ASSERT_TRUE(result.shares);
    EXPECT_EQ(result.shares->correct, 1.0);
    EXPECT_EQ(result.classifiedTable.parent_path().parent_path().parent_path(), dir.path() / "out");
    EXPECT_EQ(calls, 1);
}

// Each bad setting must throw ConfigError before the landmark provider runs (calls stays 0) and
// before the output folder exists.
TEST(AnalysisFromTheStore, SettingsThatDoNotConvertEndItBeforeTheLandmarksWithNothingWritten) {
    const struct {
        const char* name;
        std::string section, key, value;
        std::string message;  // part of the message
    } failures[] = {
        {"radius not a number", "analyzeSettings", "radiusAnalyze", "two", "radiusAnalyze"},
        {"radius negative (squared, it passed for 2)", "analyzeSettings", "radiusAnalyze", "-2",
         "radiusAnalyze \"-2\" is not an AOI radius"},
        {"radius zero", "analyzeSettings", "radiusAnalyze", "0", "radiusAnalyze \"0\""},
        {"radius beyond 90 degrees", "analyzeSettings", "radiusAnalyze", "1e308",
         "positive number of degrees below 90"},
        {"distance not a number", "aoiSettings", "distanceAOI", "131cm", "distanceAOI"},
        {"distance zero", "aoiSettings", "distanceAOI", "0", "distanceAOI"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Each case gets a fresh folder and store, so a setting or folder left by one case cannot
        // hide another.
        TempDir dir;
        ConfigStore store(dir.path() / "cfg.ini", dir.path() / "out", false);
        store.config.installDefaults();
        store.config.set(f.section, f.key, f.value);
        int calls = 0;
        EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] {
                                 analyzeGazePoints(parseTable("X,Y,Original_AOI\n300,0,2\n", ','),
                                                   threeTargets(), store, fixedEllipse(&calls));
                             }),
                             f.message));
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// The image check comes before the start attempt: with a program path but no image, the error is
// LandmarkError, not LandmarkProgramNotStarted.
TEST(FaceEllipseOF, WithoutProgramOrImageGivesNoEllipse) {
    LandmarkProgram program;
    EXPECT_TRUE(
        mentions(thrownMessage<LandmarkProgramNotStarted>([&] { faceEllipseOF(program)(); }),
                 "no landmark program is set"));
    program.openFace = "/no/such/FaceLandmarkImg";
    EXPECT_TRUE(mentions(thrownMessage<LandmarkError>([&] { faceEllipseOF(program)(); }),
                         "no face image is set"));
    program.image = "face.png";
    EXPECT_TRUE(
        mentions(thrownMessage<LandmarkProgramNotStarted>([&] { faceEllipseOF(program)(); }),
                 "\"/no/such/FaceLandmarkImg\" could not be started"));
}

}  // namespace
}  // namespace tivara
