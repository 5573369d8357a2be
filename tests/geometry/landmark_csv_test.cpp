/*
 * Tests the reading of facial landmark CSV files, from both single images and videos. For videos,
 * points are taken as the median over successful frames of face 0 above a confidence threshold, or
 * from one chosen frame. Unusable files must raise LandmarkError naming the file. The last test
 * checks the report of landmarks that fall outside an image of a given size.
 */
#include "geometry/landmark_csv.h"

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
using test::thrownMessage;
using test::writeAll;

// The fixtures folder comes from a compile-time definition, so the tests do not depend on the
// working folder.
const fs::path kFixtures = fs::path(TIVARA_FIXTURES_DIR) / "landmarks";

// The target points and forehead of the sample face, each moved by `shift` both ways.
void expectSampleFace(const Landmarks& lm, double shift = 0) {
    EXPECT_EQ(lm.points[0], (Point{155.5 + shift, 229.5 + shift}));
    EXPECT_EQ(lm.points[1], (Point{290.0 + shift, 234.5 + shift}));
    EXPECT_EQ(lm.points[2], (Point{225.0 + shift, 300.0 + shift}));
    EXPECT_EQ(lm.points[3], (Point{222.0 + shift, 340.0 + shift}));
    EXPECT_EQ(lm.forehead, (Point{222.0 + shift, 192.0 + shift}));
}

// A warning matches if it contains the text anywhere; an empty list never matches.
bool anyMentions(const std::vector<std::string>& warnings, std::string_view part) {
    for (const std::string& w : warnings) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

// Only a ".csv" ending counts, in any letter case; a bare "csv" or a later ending such as ".exe"
// is rejected.
TEST(LandmarkCsv, RecognisedByItsEnding) {
    for (const char* yes : {"face.csv", "C:/runs/FACE.CSV", "a.b.Csv"}) {
        EXPECT_TRUE(isLandmarkCsv(yes)) << yes;
    }
    for (const char* no :
         {"", "csv", "FaceLandmarkImg", "FaceLandmarkImg.exe", "face.csv.exe", "face.tsv"}) {
        EXPECT_FALSE(isLandmarkCsv(no)) << no;
    }
}

// Both fixtures must give the same points, so blanks after commas must not change the parse.
TEST(LandmarkCsv, ImageOutputWithAndWithoutBlanksAfterCommas) {
    for (const char* name : {"image.csv", "image-compact.csv"}) {
        const Landmarks lm = readLandmarkCsv(kFixtures / name, {});
        expectSampleFace(lm);
        EXPECT_TRUE(lm.warnings.empty()) << name;
    }
}

TEST(LandmarkCsv, VideoMedianOverConfidentSuccessfulFramesOfTheFirstFace) {
    // Frames 1, 2 and 4 of face 0 (shifts 0, 2, -1): frame 3 is below 0.8, frame 5
    // failed, and face 1 is left out.
    const Landmarks lm = readLandmarkCsv(kFixtures / "video.csv", {});
    expectSampleFace(lm);
    EXPECT_TRUE(anyMentions(lm.warnings, "median of 3 of 5 frames of face_id 0"));
    EXPECT_TRUE(anyMentions(lm.warnings, "other faces (face_id 1)"));

    // At 0.4 frame 3 joins: shifts 0, 2, 50, -1, whose median is 1.
    LandmarkFrames low;
    low.minConfidence = 0.4;
    // Sorted, the shifts are −1, 0, 2, 50; the median of an even count is the mean of the middle
    // two, (0 + 2) / 2 = 1.
    const Landmarks lower = readLandmarkCsv(kFixtures / "video.csv", low);
    expectSampleFace(lower, 1);
    EXPECT_TRUE(anyMentions(lower.warnings, "median of 4 of 5 frames"));
}

TEST(LandmarkCsv, VideoOneFrameChosen) {
    // Frame 2 carries shift 2 and passes the default threshold, so no confidence warning is
    // expected.
    LandmarkFrames two;
    two.frame = 2;
    const Landmarks lm = readLandmarkCsv(kFixtures / "video.csv", two);
    expectSampleFace(lm, 2);
    EXPECT_FALSE(anyMentions(lm.warnings, "confidence"));

    // A chosen frame below the least confidence is used, with a warning.
    LandmarkFrames three;
    three.frame = 3;
    const Landmarks unsure = readLandmarkCsv(kFixtures / "video.csv", three);
    expectSampleFace(unsure, 50);
    EXPECT_TRUE(anyMentions(unsure.warnings, "frame 3 of"));
    EXPECT_TRUE(anyMentions(unsure.warnings, "has confidence 0.5, below 0.8"));
}

TEST(LandmarkCsv, UnusableFilesAreFailuresNamingTheFile) {
    test::TempDir dir;
    // This builds a minimal valid layout: five leading columns, then 68 x and 68 y columns, and
    // one successful row with confidence 0.9 and every coordinate 100.
    std::string header = "frame,face_id,timestamp,confidence,success";
    std::string row = "1,0,0,0.9,1";
    for (int i = 0; i < 68; ++i) header += ",x_" + std::to_string(i);
    for (int i = 0; i < 68; ++i) header += ",y_" + std::to_string(i);
    for (int i = 0; i < 136; ++i) row += ",100";
    writeAll(dir / "unsure.csv", header + "\n" + row + "\n");
    writeAll(dir / "empty.csv", header + "\n");
    writeAll(dir / "gone.csv", "frame,face_id,confidence\n1,0,0.9\n");

    LandmarkFrames nine;
    nine.frame = 9;
    LandmarkFrames strict;
    strict.minConfidence = 0.95;
    LandmarkFrames stricter;
    stricter.minConfidence = 0.99;
    struct Case {
        fs::path file;
        LandmarkFrames frames;
        std::string says;
    };
    // The synthetic row's 0.9 fails a threshold of 0.95, a frame 9 is absent, the best successful
    // video frame reaches only 0.98, the empty file has a header but no rows, and image.csv has no
    // frame column to choose from.
    const std::vector<Case> cases = {
        {dir / "unsure.csv", strict, "no frame of face_id 0 with confidence at least 0.95"},
        {dir / "unsure.csv", nine, "has no frame 9 of face_id 0"},
        // Frame 5 is more confident, but failed.
        {kFixtures / "video.csv", stricter, "confidence of a successful frame is 0.98"},
        {dir / "empty.csv", {}, "holds no face"},
        {dir / "gone.csv", {}, "lacks the column \"x_0\""},
        {kFixtures / "image.csv", nine, "no column \"frame\""},
        {dir / "missing.csv", {}, "cannot be read"},
    };
    // Every failure must name both the cause and the file's name, whatever the folder.
    for (const Case& c : cases) {
        const std::string message =
            thrownMessage<LandmarkError>([&] { (void)readLandmarkCsv(c.file, c.frames); });
        EXPECT_TRUE(mentions(message, c.says));
        EXPECT_TRUE(mentions(message, c.file.filename().string()));
    }
}

// An empty string means that every landmark lies inside the image; otherwise the offenders are
// listed in index order with their rounded coordinates.
TEST(LandmarkCsv, LandmarksOutsideTheImageAreNamed) {
    const Landmarks lm = readLandmarkCsv(kFixtures / "image.csv", {});
    // The sample face lies within its own image (450 x 510).
    EXPECT_EQ(landmarksOutsideImage(lm, 450, 510, "image.csv", "face.png"), "");
    // In a 300 x 400 image landmarks 16 (355, 240) and 45 (318, 233) lie right of it and
    // 8 (228, 452) below.
    const std::string outside = landmarksOutsideImage(lm, 300, 400, "image.csv", "small.png");
    EXPECT_TRUE(mentions(outside,
                         "landmarks 8 (228, 452), 16 (355, 240), 45 (318, 233) of "
                         "image.csv lie outside the image small.png (300 × 400 pixels)"));
    // A height of 0 (unknown) leaves the vertical unchecked.
    EXPECT_FALSE(mentions(landmarksOutsideImage(lm, 300, 0, "image.csv", "small.jpg"), "8 ("));
}

}  // namespace
}  // namespace tivara
