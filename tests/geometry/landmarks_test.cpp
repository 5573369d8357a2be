/*
 * Tests getLandmarksOF by running executable fixture programs from TIVARA_FIXTURES_DIR on a copied
 * face.png. Each test checks the four target points, face ellipse, forehead and warnings that it
 * derives from the landmark CSV the program leaves under processed/. The fixtures are steered
 * through environment variables: TIVARA_LANDMARKS_VALUES names a file of landmark values for the
 * program to write, and TIVARA_LANDMARKS_ARGS_FILE names a file to record its arguments in.
 * Failures are checked through the text of the thrown LandmarkError, and programs that cannot
 * start through an empty optional.
 */
#include "geometry/landmarks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "throws.h"

namespace fs = std::filesystem;

namespace tivara {
namespace {

using test::readAll;
using test::writeAll;
using test::thrownMessage;

// Folder of the executable fixture programs; the variants differ only by the suffix that standIn
// appends.
const fs::path kStandIns = fs::path(TIVARA_FIXTURES_DIR) / "landmarks";

// An empty variant gives the base program FaceLandmarkImg; any other variant is joined with a
// hyphen, so "hang" gives FaceLandmarkImg-hang.
std::string standIn(const std::string& variant = "") {
    return (kStandIns / (variant.empty() ? "FaceLandmarkImg" : "FaceLandmarkImg-" + variant))
        .string();
}

// Each test runs in a fresh working directory holding face.png, and leaves the
// environment variables of the stand-in program as it found them.
class LandmarksTest : public ::testing::Test {
  protected:
    // The copy lands in the current directory, which by now is dir_, because cwd_ is constructed
    // before SetUp runs.
    void SetUp() override { fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", "face.png"); }
    // Both are unset even when a test never set them, since a leftover value would steer the
    // program of the next test.
    void TearDown() override {
        ::unsetenv("TIVARA_LANDMARKS_VALUES");
        ::unsetenv("TIVARA_LANDMARKS_ARGS_FILE");
    }

    // Lets the stand-in write these landmark values (all others 0).
    void useValues(const std::vector<std::pair<int, Point>>& landmarks) {
        // Slots start at zero; keys must lie in 0..67.
        std::vector<Point> all(68);
        for (const auto& [k, p] : landmarks) all[k] = p;
        // All x values go on one line and all y values on the next, each followed by a blank.
        std::ofstream out(dir_ / "values.landmarks");
        for (Point p : all) out << p.x << ' ';
        out << '\n';
        for (Point p : all) out << p.y << ' ';
        out << '\n';
        // Closing flushes the file, so it is complete before any program reads the published path.
        out.close();
        ::setenv("TIVARA_LANDMARKS_VALUES", (dir_ / "values.landmarks").c_str(), 1);
    }

    // Declared before cwd_, so the directory exists when the guard enters it and is removed only
    // after the guard has left it.
    test::TempDir dir_;
    test::CwdGuard cwd_{dir_.path()};
};

// The values expected from worked.landmarks; points must match exactly, while the radii are
// compared within 5e-4.
void expectWorkedExample(const Landmarks& lm) {
    EXPECT_EQ(lm.points[0], (Point{230.25, 301}));
    EXPECT_EQ(lm.points[1], (Point{370.4, 301}));
    EXPECT_EQ(lm.points[2], (Point{300, 380}));
    EXPECT_EQ(lm.points[3], (Point{300, 450}));
    EXPECT_EQ(lm.ellipse.center, (Point{300, 335}));
    EXPECT_NEAR(lm.ellipse.radX, 150.748, 5e-4);
    EXPECT_NEAR(lm.ellipse.radY, 225.002, 5e-4);
    EXPECT_EQ(lm.forehead, (Point{300, 260}));
}

// The expected point is 2*fixed - point, with no rounding: (301, 560) about (300, 335) gives
// (600-301, 670-560) = (299, 110), and 301.5 gives 298.5.
TEST(MirrorPointByPoint, ReflectsThroughTheFixedPoint) {
    struct Case {
        Point point, fixed, expected;
    };
    const Case cases[] = {
        {{10, 20}, {10, 5}, {10, -10}},            // same x
        {{10, 20}, {4, 20}, {-2, 20}},             // same y
        {{301, 560}, {300, 335}, {299, 110}},      // worked example: the face top
        {{301.5, 560}, {300, 335}, {298.5, 110}},  // the exact half is kept for rounding
        {{0, 0}, {0, 0}, {0, 0}},                  // the point itself
        {{-3, 7}, {2, -1}, {7, -9}},
    };
    for (const Case& c : cases) {
        const Point r = mirrorPointByPoint(c.point, c.fixed);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.point.x << "," << c.point.y;
    }
}

// The base and compact programs read the same values, so both header spellings must give the same
// landmarks.
TEST_F(LandmarksTest, WorkedExampleWithAndWithoutBlanksInTheHeader) {
    ::setenv("TIVARA_LANDMARKS_VALUES", (kStandIns / "worked.landmarks").c_str(), 1);
    for (const std::string variant : {"", "compact"}) {
        SCOPED_TRACE(variant.empty() ? "blanks" : variant);
        const auto lm = getLandmarksOF("face.png", standIn(variant));
        ASSERT_TRUE(lm.has_value());
        expectWorkedExample(*lm);
    }
    // The compact variant runs last, so its header without blanks is what remains in
    // processed/face.csv.
    EXPECT_EQ(readAll("processed/face.csv").substr(0, 27), "face,confidence,x_0,x_1,x_2");
}

TEST_F(LandmarksTest, SampleFaceGivesItsTargetPoints) {
    // face_targets.csv of the shared sample data, derived from the same landmarks.
    const auto lm = getLandmarksOF("face.png", standIn());
    ASSERT_TRUE(lm.has_value());
    EXPECT_EQ(lm->points[0], (Point{155.5, 229.5}));
    EXPECT_EQ(lm->points[1], (Point{290.0, 234.5}));
    EXPECT_EQ(lm->points[2], (Point{225.0, 300.0}));
    EXPECT_EQ(lm->points[3], (Point{222.0, 340.0}));
    EXPECT_EQ(lm->forehead, (Point{222.0, 192.0}));
    EXPECT_EQ(lm->ellipse.center, (Point{222, 257}));                      // from (222.75, 257)
    EXPECT_DOUBLE_EQ(lm->ellipse.radX, std::sqrt(122.0 * 122 + 17 * 17));  // landmark 0 is nearer
    EXPECT_DOUBLE_EQ(lm->ellipse.radY, std::sqrt(6.0 * 6 + 195 * 195));
}

TEST_F(LandmarksTest, CentreTruncatesTowardZeroAndForeheadRoundsHalfToEven) {
    // Centre (300.325, 335.25) truncates to (300, 335); the face top is (298.5, 110.5),
    // rounded to (298, 110); the forehead y 259.83 rounds to 260 (261 if halves went up).
    useValues({{36, {200.5, 300}},
               {39, {260, 302}},
               {42, {340, 302}},
               {45, {400.8, 300}},
               {30, {300, 380}},
               {51, {300, 450}},
               {8, {301.5, 559.5}},
               {33, {0, 410}},
               {0, {150, 320}},
               {16, {455, 318}}});
    // The base program writes the values that useValues put in place of the sample face's
    // landmarks.
    const auto lm = getLandmarksOF("face.png", standIn());
    ASSERT_TRUE(lm.has_value());
    EXPECT_EQ(lm->ellipse.center, (Point{300, 335}));
    EXPECT_EQ(lm->forehead, (Point{300, 260}));
    // The unrounded face top (298.5, 110.5) lies 1.5 across and 224.5 up from the truncated
    // centre, so radY is taken before the top is rounded.
    EXPECT_NEAR(lm->ellipse.radY, std::hypot(1.5, 224.5), 1e-12);
}

TEST_F(LandmarksTest, NegativeCentreTruncatesTowardZero) {
    // Centre (-0.75, -17.5) becomes (0, -17), not (-1, -18), and holds no negative zero.
    useValues({{36, {-2, 0}},
               {39, {-1, 0}},
               {42, {0, 0}},
               {45, {0, 0}},
               {8, {0, -2.5}},
               {33, {0, -12.5}},
               {0, {-10, 0}},
               {16, {10, 0}}});
    const auto lm = getLandmarksOF("face.png", standIn());
    ASSERT_TRUE(lm.has_value());
    EXPECT_EQ(lm->ellipse.center, (Point{0, -17}));
    // A -0.0 compares equal to 0, so only signbit tells it apart.
    EXPECT_FALSE(std::signbit(lm->ellipse.center.x));
}

TEST_F(LandmarksTest, ProgramThatCannotStartGivesTheEmptyResult) {
    // Written without the execute bit, unlike silentProgram below.
    std::ofstream("not-executable") << "#!/bin/sh\n";
    fs::create_directory("a-folder");
    // Each name must fail to start: empty, unknown, unknown with a path, not executable, and a
    // folder.
    for (const std::string program :
         {"", "does-not-exist", "./does-not-exist", "./not-executable", "./a-folder"}) {
        EXPECT_FALSE(getLandmarksOF("face.png", program).has_value()) << program;
    }
    // A failed start leaves no processed folder in the working directory.
    EXPECT_FALSE(fs::exists("processed"));
}

TEST_F(LandmarksTest, ArgumentsReachTheProgramUnchangedAndWithoutAShell) {
    fs::create_directory("sub dir");
    // The blank, semicolon, $() and backticks would run touch if the path went through a shell;
    // the pwned checks below would then fail.
    const std::string image = "sub dir/my face; $(touch pwned) `touch pwned2`.png";
    fs::copy_file("face.png", image);
    ::setenv("TIVARA_LANDMARKS_ARGS_FILE", (dir_ / "args.txt").c_str(), 1);
    const auto lm = getLandmarksOF(image, standIn());
    ASSERT_TRUE(lm.has_value());
    // The program runs in a folder of its own: the image comes with its whole path.
    EXPECT_EQ(readAll("args.txt"), "-f\n" + (fs::current_path() / image).string() + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    // The sample face's forehead shows that the oddly named copy was the image read.
    EXPECT_EQ(lm->forehead, (Point{222.0, 192.0}));
}

// A program that ends well but writes nothing.
std::string silentProgram() {
    {
        // The inner scope closes the stream, so the script is complete before its permissions
        // change and before it runs.
        std::ofstream script("silent");
        script << "#!/bin/sh\nexit 0\n";
    }
    // Adds owner execute to the default bits; without it the start would fail as ./not-executable
    // does.
    fs::permissions("silent", fs::perms::owner_exec, fs::perm_options::add);
    return "./silent";
}

TEST_F(LandmarksTest, NoLandmarkFileIsAFailureNamingTheFile) {
    // Only part of the message is matched, through test::mentions.
    EXPECT_TRUE(test::mentions(
        thrownMessage<LandmarkError>([&] { getLandmarksOF("face.png", silentProgram()); }),
        "left no landmark file ./processed/face.csv"));
}

TEST_F(LandmarksTest, AFileInTheWorkingFolderIsNeverReadAndKeptUntilARunSucceeds) {
    fs::create_directory("processed");
    // A stale file under the name the program writes; if it were read, the silent run would not
    // fail.
    writeAll("processed/face.csv", "left from an earlier run\n");
    EXPECT_TRUE(test::mentions(
        thrownMessage<LandmarkError>([&] { getLandmarksOF("face.png", silentProgram()); }),
        "left no landmark file ./processed/face.csv"));
    // The none variant ends with status 1, so the stale file must also outlive a run that fails.
    EXPECT_TRUE(test::mentions(
        thrownMessage<LandmarkError>([&] { getLandmarksOF("face.png", standIn("none")); }),
        "ended with status 1"));
    EXPECT_EQ(readAll("processed/face.csv"), "left from an earlier run\n");
    // A run that succeeds leaves its file there, as the program does in its own folder.
    ASSERT_TRUE(getLandmarksOF("face.png", standIn("worked")).has_value());
    // The header with blanks differs from the stale text, so this run's own file replaced it.
    EXPECT_EQ(readAll("processed/face.csv").substr(0, 16), "face, confidence");
}

// A program that hangs is stopped at the time limit; a failure or a crash is
// reported with the program's last line on standard error, as are landmarks so
// large that the face overflows.
TEST_F(LandmarksTest, FailingProgramsAreReportedWithTheirLastLine) {
    struct Case {
        std::string variant;
        double timeout;
        std::string message;
    };
    // The common start of the first three messages; the variant suffix and the closing quote
    // follow.
    const std::string program = "The landmark program \"" + standIn();
    // hang gets 0.5 seconds so the limit is reached quickly; the others get 10 seconds.
    const Case cases[] = {
        {"hang", 0.5,
         program + "-hang\" did not end within 0.5 seconds (landmarkTimeout of [settings]) and "
                   "was stopped: \"FaceLandmarkImg: loading the model\"."},
        {"crash", 10,
         program + "-crash\" crashed (signal 11, SIGSEGV): \"FaceLandmarkImg: the model file is "
                   "damaged\"."},
        {"none", 10,
         program + "-none\" ended with status 1: \"FaceLandmarkImg: no face found in " +
             (fs::current_path() / "face.png").string() + "\"."},
        {"huge", 10,
         "The landmark file ./processed/face.csv gives target points or a face ellipse that are "
         "not finite numbers; its landmarks are out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // Cleared each round, so no file from an earlier variant is present.
        fs::remove_all("processed");
        EXPECT_EQ(thrownMessage<LandmarkError>(
                      [&] { getLandmarksOF("face.png", standIn(c.variant), c.timeout); }),
                  c.message);
    }
}

TEST_F(LandmarksTest, SeveralFacesAndLowConfidenceAreWarnings) {
    // The expected warnings of each variant; the base program gives none.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"two-faces", {"2 faces in ./processed/face.csv; the first (confidence 0.98) is used"}},
        {"three-faces", {"3 faces in ./processed/face.csv; the first (confidence 0.875) is used"}},
        {"low-confidence", {"the face in ./processed/face.csv has confidence 0.025"}},
    };
    for (const auto& [variant, warnings] : cases) {
        SCOPED_TRACE(variant);
        const auto lm = getLandmarksOF("face.png", standIn(variant));
        ASSERT_TRUE(lm.has_value());
        EXPECT_EQ(lm->warnings, warnings);
        EXPECT_EQ(lm->forehead, (Point{222.0, 192.0}));  // the first face's
    }
}

// Two runs at once on images of one name shared ./processed/face.csv: runs
// failed or read the other image's face. Each now has a folder of its own.
TEST_F(LandmarksTest, RunsSideBySideOnImagesOfOneNameEachReadTheirOwnFace) {
    // Each side gets its own face.png, value file and wrapper script, so both images share the
    // file name face.png.
    for (const std::string side : {"a", "b"}) {
        fs::create_directory(side);
        fs::copy_file("face.png", side + "/face.png");
        std::vector<std::pair<int, Point>> values;
        const double shift = side == "a" ? 0 : 100;
        // Side b is shifted 100 px in x, so the target points of the two sides differ; ASSERT_NE
        // checks this.
        for (int k = 0; k < 68; ++k) values.push_back({k, Point{200 + shift + k, 300.0 + k % 7}});
        useValues(values);
        // useValues always writes values.landmarks in the working folder; moving the file lets the
        // next side reuse that name.
        fs::rename("values.landmarks", side + "/values.landmarks");
        std::ofstream script(side + "/program");
        // The wrapper sets the absolute path of its side's values for the exec'd program alone, so
        // the shared variable is unset below.
        script << "#!/bin/sh\nTIVARA_LANDMARKS_VALUES=" << (fs::current_path() / side).string()
               << "/values.landmarks exec " << standIn() << " \"$@\"\n";
        script.close();
        fs::permissions(side + "/program", fs::perms::owner_exec, fs::perm_options::add);
    }
    ::unsetenv("TIVARA_LANDMARKS_VALUES");
    const auto alone = [](const std::string& side) {
        // value() throws on an empty result, which fails the test.
        return getLandmarksOF(side + "/face.png", side + "/program").value().points;
    };
    const auto a = alone("a");
    const auto b = alone("b");
    ASSERT_NE(a, b);
    // Eight rounds run a and b at once, and each result must equal that side's result when run
    // alone.
    for (int round = 0; round < 8; ++round) {
        std::array<Point, 4> fromA{}, fromB{};
        std::thread other([&] { fromB = alone("b"); });
        fromA = alone("a");
        other.join();
        EXPECT_EQ(fromA, a) << round;
        EXPECT_EQ(fromB, b) << round;
    }
    // The program's own folders are gone.
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
        EXPECT_FALSE(test::mentions(e.path().filename().string(), "tivara-landmarks." +
                                                                    std::to_string(::getpid())))
            << e.path();
    }
}

TEST_F(LandmarksTest, FirstFaceIsUsed) {
    ::setenv("TIVARA_LANDMARKS_VALUES", (kStandIns / "worked.landmarks").c_str(), 1);
    // The worked values through the two-faces program must still give the worked example, so the
    // first face is the one read.
    const auto lm = getLandmarksOF("face.png", standIn("two-faces"));
    ASSERT_TRUE(lm.has_value());
    expectWorkedExample(*lm);
}

TEST_F(LandmarksTest, UnusableFileIsAFailureNamingFileAndColumn) {
    {
        std::ofstream ragged("ragged");
        // The header has two cells but the row has three, so the file cannot be read as a table.
        ragged << "#!/bin/bash\nmkdir -p processed\nprintf 'face, x_0\\n0, 1, 2\\n' "
                  ">processed/face.csv\n";
    }
    fs::permissions("ragged", fs::perms::owner_exec, fs::perm_options::add);
    struct Case {
        std::string program;
        std::vector<std::string> mentions;
    };
    // no-column and not-a-number both fail on column x_36; header-only has a header and no row.
    const Case cases[] = {
        {standIn("no-column"), {"processed/face.csv", "\"x_36\""}},
        {standIn("not-a-number"), {"processed/face.csv", "\"x_36\""}},
        {standIn("header-only"), {"processed/face.csv", "no face"}},
        {"./ragged", {"processed/face.csv", "cannot be read"}},
    };
    for (const Case& c : cases) {
        fs::remove_all("processed");
        const std::string message =
            thrownMessage<LandmarkError>([&] { getLandmarksOF("face.png", c.program); });
        for (const std::string& m : c.mentions)
            EXPECT_TRUE(test::mentions(message, m)) << c.program;
    }
}

TEST_F(LandmarksTest, ImageNameWithSeveralDots) {
    fs::create_directory("images");
    fs::copy_file("face.png", "images/face01.png");
    fs::copy_file("face.png", "images/face01.front.png");
    // This first run leaves processed/face01.csv behind.
    ASSERT_TRUE(getLandmarksOF("images/face01.png", standIn("worked")).has_value());
    ASSERT_TRUE(fs::exists("processed/face01.csv"));
    // The program names its file face01.front.csv; the leftover face01.csv is not read.
    const auto lm = getLandmarksOF("images/face01.front.png", standIn());
    ASSERT_TRUE(lm.has_value());
    // The base program's forehead, not the worked one, shows that the leftover face01.csv was not
    // read.
    EXPECT_EQ(lm->forehead, (Point{222.0, 192.0}));
    EXPECT_TRUE(fs::exists("processed/face01.front.csv"));
}

}  // namespace
}  // namespace tivara
