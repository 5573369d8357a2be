// The participant and fixation files: names, headers, row order, number form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_util.h"
#include "simulation/simulateAccPrec_ET.h"
#include "test_files.h"

namespace tivara {
namespace {

using simtest::readCsv;
using test::readAll;
using test::TempDir;

// A run whose samples carry recognisable values: x = 1000 × run + 100 × target + sample + 0.25.
RunResult madeRun(int run, std::size_t samples, std::size_t targets, std::size_t radii) {
    // Samples are stored target by target, all samples of target 0 before those of target 1, so
    // the flat index is t × samples + s. For example, run 2, t 0, s 2 gives x 2102.25 and y
    // −2102.5, and the ellipse flag alternates 0, 1 with the sample.
    RunResult r;
    r.samples = samples;
    r.targets = targets;
    for (std::size_t t = 0; t < targets; ++t) {
        for (std::size_t s = 0; s < samples; ++s) {
            r.x.push_back(1000.0 * run + 100.0 * (t + 1) + s + 0.25);
            r.y.push_back(-(1000.0 * run + 100.0 * (t + 1) + s) - 0.5);
            r.ellipse.push_back(s % 2);
        }
    }
    for (std::size_t k = 0; k < radii; ++k) {
        std::vector<std::int8_t> codes;
        for (std::size_t i = 0; i < samples * targets; ++i) {
            // Radius k gets the code (i + k) mod 6 − 1, cycling through −1 to 4 over the flat
            // index; for i 3 and k 0 that is 2.
            codes.push_back(static_cast<std::int8_t>(static_cast<int>((i + k) % 6) - 1));
        }
        r.aoi.push_back(codes);
    }
    // One mean per target point, so the sizes agree with targets.
    r.meanX.assign(targets, 0);
    r.meanY.assign(targets, 0);
    return r;
}

// One participant of 2 runs; 3 fps for 1 s gives 3 samples per run.
Settings layoutSettings(std::vector<double> radii) {
    Settings s;
    s.size = 1;
    s.runs = 2;
    s.fps = 3;
    s.duration = 1;
    s.LRVTrad = std::move(radii);
    return s;
}

TEST(ParticipantFile, RowsGoByTargetPointThenRunThenSample) {
    TempDir dir;
    const std::vector<RunResult> runs = {madeRun(1, 3, 2, 1), madeRun(2, 3, 2, 1)};
    // The last argument matches the number of target points per run in every call of this file: 2
    // here, 1 and 0 below.
    saveSimulatedDataAgg(dir.path(), 1, runs, layoutSettings({2.0}), 2);

    const auto rows = readCsv(dir.path() / "vpn1.csv");
    // 1 header + 2 target points × 2 runs × 3 samples = 13 lines.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"vpn", "run", "X", "Y", "Original_AOI", "Ellipse",
                                                 "Found_AOI_rad_2.0"}));
    for (std::size_t row = 1; row <= 12; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Rows 1 to 6 belong to target 1 and rows 7 to 12 to target 2, and within each block the
        // first three belong to run 1. Row 8 is thus target 2, run 1, sample 1, with X 1201.25.
        const int run = (row - 1) % 6 < 3 ? 1 : 2;
        const int target = row <= 6 ? 1 : 2;
        const int sample = static_cast<int>((row - 1) % 3);
        // Whole numbers are written with ".0", the participant number included.
        EXPECT_EQ(rows[row][0], "1.0");
        EXPECT_EQ(rows[row][1], run == 1 ? "1.0" : "2.0");
        EXPECT_EQ(rows[row][2], std::to_string(1000 * run + 100 * target + sample) + ".25");
        EXPECT_EQ(rows[row][3], "-" + std::to_string(1000 * run + 100 * target + sample) + ".5");
        // Original_AOI is the 1-based target number, written as a decimal.
        EXPECT_EQ(rows[row][4], target == 1 ? "1.0" : "2.0");
        EXPECT_EQ(rows[row][5], sample % 2 ? "1.0" : "0.0");
    }
    // The codes come out as the six small whole numbers, ".0" included.
    const std::vector<std::string> codeText = {"-1.0", "0.0", "1.0", "2.0", "3.0", "4.0"};
    // Row 1 is flat index 0 of run 1, giving code −1; row 2 is index 1, giving 0.
    EXPECT_EQ(rows[1][6], codeText[0]);
    EXPECT_EQ(rows[2][6], codeText[1]);
    EXPECT_EQ(rows[7][6], codeText[3]);  // target 2, run 1, sample 1: index 3
    EXPECT_EQ(rows[4][6], codeText[0]);  // run 2 restarts the index
}

// The radii 1, 2.5, 1 give three columns in the order given, the repeated 1 included; whole
// numbers are named with ".0".
TEST(ParticipantFile, OneColumnPerRadiusNamedInShortestForm) {
    TempDir dir;
    const std::vector<RunResult> runs = {madeRun(1, 3, 1, 3), madeRun(2, 3, 1, 3)};
    saveSimulatedDataAgg(dir.path(), 12, runs, layoutSettings({1, 2.5, 1}), 1);
    const std::string text = readAll(dir.path() / "vpn12.csv");
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "vpn,run,X,Y,Original_AOI,Ellipse,Found_AOI_rad_1.0,Found_AOI_rad_2.5,"
              "Found_AOI_rad_1.0");
    const auto rows = readCsv(dir.path() / "vpn12.csv");
    EXPECT_EQ(rows[1][0], "12.0");
    // 6 fixed columns + 3 radius columns.
    EXPECT_EQ(rows[1].size(), 9u);
}

TEST(ParticipantFile, NoTargetPointsGiveTheHeaderOnly) {
    TempDir dir;
    const std::vector<RunResult> runs = {madeRun(1, 3, 0, 1)};
    saveSimulatedDataAgg(dir.path(), 3, runs, layoutSettings({2}), 0);
    EXPECT_EQ(readAll(dir.path() / "vpn3.csv"),
              "vpn,run,X,Y,Original_AOI,Ellipse,Found_AOI_rad_2.0\n");
    // With zero target points the fixation file also holds its header alone, although the empty
    // outer vectors stand for two participants.
    getFixationPoints(dir.path(), {{}, {}}, {{}, {}}, 1, 0);
    EXPECT_EQ(readAll(dir.path() / "FixationPoints.csv"), "vpn,X,Y,Original_AOI\n");
}

// The outer index is the participant and the inner one the target point. Participants are numbered
// from the start 4, and rows of target point 1 come first. 412.7316470981435 keeps all its digits,
// 1e-05 and 1e+16 take exponent form, and 20 becomes 20.0.
TEST(FixationFile, RowsGoByTargetPointThenParticipant) {
    TempDir dir;
    const std::vector<std::vector<double>> fx = {
        {1.5, 2.5}, {10.125, 20.0}, {412.7316470981435, 0}};
    const std::vector<std::vector<double>> fy = {{-1, -2}, {-10, -20}, {1e-05, 1e16}};
    getFixationPoints(dir.path(), fx, fy, 4, 2);
    EXPECT_EQ(readAll(dir.path() / "FixationPoints.csv"),
              "vpn,X,Y,Original_AOI\n"
              "4.0,1.5,-1.0,1.0\n"
              "5.0,10.125,-10.0,1.0\n"
              "6.0,412.7316470981435,1e-05,1.0\n"
              "4.0,2.5,-2.0,2.0\n"
              "5.0,20.0,-20.0,2.0\n"
              "6.0,0.0,1e+16,2.0\n");
}

TEST(ResultFolder, NamedByTheConvertedNumbers) {
    // Both numbers take the same form as the CSV numbers: 1 becomes 1.0 and 0.00001 becomes 1e-05.
    EXPECT_EQ(resultFolderName(0.5, 0.3), "acc0.5_prec0.3");
    EXPECT_EQ(resultFolderName(1, 0.3), "acc1.0_prec0.3");
    EXPECT_EQ(resultFolderName(0.00001, 2), "acc1e-05_prec2.0");
    EXPECT_EQ(foundAOIColumn(1.5), "Found_AOI_rad_1.5");

    TempDir dir;
    // The parent folder does not exist yet; createOutputDir makes it along with the result folder
    // and returns the result folder's path.
    const auto made = createOutputDir(dir.path() / "12.01.2026_10_00_00", 1.0, 0.30);
    EXPECT_EQ(made, dir.path() / "12.01.2026_10_00_00" / "acc1.0_prec0.3");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    // Calling it again on a folder that already exists is accepted.
    EXPECT_NO_THROW(createOutputDir(dir.path() / "12.01.2026_10_00_00", 1.0, 0.30));
}

}  // namespace
}  // namespace tivara
