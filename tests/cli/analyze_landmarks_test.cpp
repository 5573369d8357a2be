// tivara-cli analyze and landmarks, run as the built program in a fresh folder.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "common/table.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using tivara::test::CommandRun;
using tivara::test::readAll;
using tivara::test::TempDir;
using tivara::test::writeAll;

// Splits text at newlines with getline, so a trailing newline adds no empty last element and an
// empty string gives an empty vector; the tests compare stdout and stderr line by line through it.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Runs tivara-cli with `args` (already quoted for the shell) in `dir`.
CommandRun runCli(const fs::path& dir, const std::string& args) {
    // Only TIVARA_CLI is quoted here; args is pasted in as it is, so callers quote their own
    // paths, as the simulated participant path is quoted with single quotes further down.
    return tivara::test::runInFolder(dir, tivara::test::shellQuoted(TIVARA_CLI) + " " + args);
}

// Returns the paths directly inside dir, and an empty vector when dir does not exist, so "no
// output folder" and "an empty output folder" both pass the emptiness checks.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

// Integer column of a classified table.
std::vector<long long> column(const fs::path& file, const char* name) {
    // Reads the classified table as comma-separated; an absent column gives an empty vector rather
    // than a failure, so a wrong column name shows up as a mismatch in the caller's comparison.
    const tivara::Table table = tivara::readTable(file, ',');
    const tivara::Column* c = table.find(name);
    if (!c) return {};
    return {c->integers.begin(), c->integers.end()};
}

// Three AOIs 300 px apart; 19 samples at AOI 1 with source 1, 7 at AOI 3 with
// source 2, 5 far away with source 1: 61.3%, 22.6% and 16.1%.
void writeGazeAndTargets(const fs::path& dir) {
    // The header uses the default gaze column names X, Y and Original_AOI, so runs without
    // --config read the file as it is.
    std::string gaze = "X,Y,Original_AOI\n";
    // Samples at X 0.5 to 18.5 with Y 0 lie near target 1 at (0,0) and carry source AOI 1: 19 of
    // 31 rows, 61.29%, printed as 61.3%.
    for (int i = 0; i < 19; ++i) gaze += std::to_string(i) + ".5,0,1\n";
    // These lie near target 3 at (600,0) but are marked with source 2: 7 of 31, 22.58%, printed as
    // 22.6%.
    for (int i = 0; i < 7; ++i) gaze += "600," + std::to_string(i) + ".25,2\n";
    // These lie far from every target: 5 of 31, 16.13%, printed as 16.1%.
    for (int i = 0; i < 5; ++i) gaze += "2000,2000,1\n";
    writeAll(dir / "gaze.csv", gaze);
    // Target points are numbered by row, so (0,0) is AOI 1, (300,0) is AOI 2 and (600,0) is AOI 3.
    writeAll(dir / "targets.csv", "X,Y\n0,0\n300,0\n600,0\n");
}

// A stand-in for the landmark program: started with -f and the image, it leaves
// ./processed/<base name>.csv with one face whose ellipse has centre (300, 335)
// and semi-axes sqrt(22725) and sqrt(50626).
fs::path writeLandmarkProgram(const fs::path& dir) {
    // All 68 landmark positions default to 100 + k on both axes; only the points set below give
    // the face its shape.
    double x[68], y[68];
    for (int k = 0; k < 68; ++k) x[k] = y[k] = 100.0 + k;
    auto set = [&](int k, double xv, double yv) { x[k] = xv, y[k] = yv; };
    set(36, 200.5, 300), set(39, 260, 302), set(42, 340, 302), set(45, 400.8, 300);
    set(30, 300, 380), set(51, 300, 450), set(8, 301, 560), set(33, 300, 410);
    set(0, 150, 320), set(16, 455, 318);
    std::ostringstream csv;
    // Seventeen significant digits let every double, such as 200.5 or 400.8, be read back exactly.
    csv.precision(17);
    // Header and rows separate their fields with a comma and a space.
    csv << "face, confidence";
    for (int k = 0; k < 68; ++k) csv << ", x_" << k;
    for (int k = 0; k < 68; ++k) csv << ", y_" << k;
    // One row for face 0 with confidence 0.98, then all x values and then all y values, in the
    // header's column order.
    csv << "\n0, 0.98";
    for (int k = 0; k < 68; ++k) csv << ", " << x[k];
    for (int k = 0; k < 68; ++k) csv << ", " << y[k];
    csv << "\n";
    writeAll(dir / "landmarks.csv", csv.str());

    const fs::path program = dir / "FaceLandmarkImg";
    // The script exits with 3 unless its first argument is -f. ${b%%.*} cuts the file name at its
    // first dot, so faces/face.front.png gives processed/face.csv and other/me.jpg gives
    // processed/me.csv, both created in the folder the script runs in.
    writeAll(program,
             "#!/bin/sh\n"
             "[ \"$1\" = -f ] || exit 3\n"
             "b=$(basename \"$2\"); b=${b%%.*}\n"
             "mkdir -p processed && cp '" +
                 (dir / "landmarks.csv").string() + "' \"processed/$b.csv\"\n");
    // Sets the permissions to exactly owner read, write and execute, so the file can be started by
    // its path.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

}  // namespace

TEST(AnalyzeCommand, PrintsTheThreeSharesAndThePath) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    // --no-ellipse keeps the landmark program out of the run, so no openFace setting is needed.
    const CommandRun run =
        runCli(dir.path(), "analyze --gaze gaze.csv --targets targets.csv --no-ellipse");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    // The output is three share lines, then the classified table's path relative to the working
    // folder.
    ASSERT_EQ(out.size(), 4u) << run.out;
    EXPECT_EQ(out[0], "correct 61.3%");
    EXPECT_EQ(out[1], "false 22.6%");
    EXPECT_EQ(out[2], "not classified 16.1%");

    // output/<time stamp>/Classification/classified_radius2.0.csv under the working folder.
    const fs::path table = dir.path() / out[3];
    ASSERT_TRUE(fs::is_regular_file(table)) << out[3];
    EXPECT_EQ(table.filename(), "classified_radius2.0.csv");
    EXPECT_EQ(table.parent_path().filename(), "Classification");
    // Going up from Classification, past the time-stamped folder, must reach <dir>/output;
    // weakly_canonical keeps the comparison true even when the temporary folder is reached through
    // a symbolic link.
    EXPECT_EQ(fs::weakly_canonical(table.parent_path().parent_path().parent_path()),
              fs::weakly_canonical(dir.path() / "output"));
    // Without an ellipse, no sample is inside one: 31 zeros, one per gaze row.
    EXPECT_EQ(column(table, "inEllipse"), std::vector<long long>(31, 0));
    EXPECT_EQ(column(table, "CC").size(), 31u);

    // The manifest names the command and the digests of both inputs.
    const auto manifest = nlohmann::json::parse(
        tivara::test::readAll(table.parent_path().parent_path() / "manifest.json"));
    // The manifest sits in the time-stamped folder, one level above Classification. commandLine[1]
    // is the word after the program name, and seed stays null because analyze was given none.
    EXPECT_EQ(manifest["program"], "tivara-cli");
    EXPECT_EQ(manifest["commandLine"][1], "analyze");
    EXPECT_TRUE(manifest["seed"].is_null());
    // Inputs are listed in a fixed order, gaze data first and target points second, each with the
    // SHA-256 of the file that was read.
    ASSERT_EQ(manifest["inputs"].size(), 2u) << manifest.dump();
    EXPECT_EQ(manifest["inputs"][0]["role"], "gaze data");
    EXPECT_EQ(manifest["inputs"][0]["sha256"], tivara::sha256File(dir.path() / "gaze.csv"));
    EXPECT_EQ(manifest["inputs"][1]["role"], "target points");
    EXPECT_EQ(manifest["inputs"][1]["sha256"], tivara::sha256File(dir.path() / "targets.csv"));
    EXPECT_EQ(manifest["settings"]["analyzeSettings"].is_object(), true);
}

TEST(AnalyzeCommand, UsesTheGivenEllipseSettingsAndOutputFolder) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    fs::create_directories(dir.path() / "cfg");
    // The settings rename the gaze columns to gx, gy and aoi, and set the analysis radius to 1.5,
    // which also appears in the output file's name.
    const std::string settings =
        "[dataSettings]\nxcolumn = gx\nycolumn = gy\norigincolumn = aoi\n\n"
        "[analyzeSettings]\nradiusanalyze = 1.5\n\n";
    writeAll(dir.path() / "cfg" / "my.ini", settings);
    // The columns come in a different order than the settings list them, so they must be found by
    // name. The rows are (300,0) from source 1, (300,0) from source 2 and (700,0) from source 3.
    writeAll(dir.path() / "gaze2.csv", "aoi,gy,gx\n1,0,300\n2,0,300\n3,0,700\n");

    // --ellipse takes the centre and then the two semi-axes, in the form landmarks prints them:
    // centre (300,0), 400 across and 200 down. --output replaces the default output folder.
    const CommandRun run =
        runCli(dir.path(),
               "analyze --config cfg/my.ini --gaze gaze2.csv --targets targets.csv "
               "--ellipse 300,0,400,200 --output results");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 4u) << run.out;
    // Both points at (300,0) are found on target 2, so row 1 (source 1) is false and row 2 is
    // correct. (700,0), with foundAOI 0, is not classified. Each outcome is one of three rows,
    // 33.3%.
    EXPECT_EQ(out[0], "correct 33.3%");
    EXPECT_EQ(out[1], "false 33.3%");
    EXPECT_EQ(out[2], "not classified 33.3%");
    const fs::path table = dir.path() / out[3];
    EXPECT_EQ(table.filename(), "classified_radius1.5.csv");
    EXPECT_EQ(fs::weakly_canonical(table.parent_path().parent_path().parent_path()),
              fs::weakly_canonical(dir.path() / "results"));
    // Centre outside, on the boundary inside.
    EXPECT_EQ(column(table, "inEllipse"), (std::vector<long long>{0, 0, 1}));
    EXPECT_EQ(column(table, "foundAOI"), (std::vector<long long>{2, 2, 0}));
    EXPECT_EQ(readAll(dir.path() / "cfg" / "my.ini"), settings);  // never rewritten
}

TEST(AnalyzeCommand, EachRunGetsItsOwnTimeStampedFolder) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    const std::string args = "analyze --gaze gaze.csv --targets targets.csv --no-ellipse";
    const CommandRun first = runCli(dir.path(), args);
    const CommandRun second = runCli(dir.path(), args);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    // Two identical runs in one folder must get separate time-stamped folders, so the table paths
    // on the last stdout lines differ and output holds two entries.
    EXPECT_NE(lines(first.out).back(), lines(second.out).back());
    EXPECT_EQ(entries(dir.path() / "output").size(), 2u);
}

TEST(AnalyzeCommand, FailuresExitWithOneLineAndWriteNothing) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    // With a semicolon delimiter, the comma-separated gaze.csv fails its header check.
    writeAll(dir.path() / "delimiter.ini", "[dataSettings]\ndelimiter = ;\n\n");
    // This sets an image and a program path that does not exist; analyze without --no-ellipse
    // tries to start that program.
    writeAll(dir.path() / "noprogram.ini",
             "[settings]\nimage = face.png\nopenface = ./no-such-program\n\n");
    // Each case pairs arguments with text that the last stderr line must contain. The last case
    // has neither --no-ellipse nor an openFace setting, so its error names the openFace key.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--config delimiter.ini --gaze gaze.csv --targets targets.csv --no-ellipse",
         "gaze.csv has no \";\" in its header line; it looks comma-separated: set delimiter to ,"},
        {"--gaze missing.csv --targets targets.csv --no-ellipse", "missing.csv"},
        {"--gaze gaze.csv --targets missing.csv --no-ellipse", "missing.csv"},
        {"--config noprogram.ini --gaze gaze.csv --targets targets.csv",
         "\"./no-such-program\" could not be started"},
        {"--gaze gaze.csv --targets targets.csv", "openFace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun run = runCli(dir.path(), std::string("analyze ") + c.args);
        // Every failure exits with 1, prints nothing on stdout and ends stderr with a line
        // starting "tivara-cli: "; rfind with position 0 checks only that prefix.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> err = lines(run.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back().rfind("tivara-cli: ", 0), 0u) << run.err;
        EXPECT_NE(err.back().find(c.message), std::string::npos) << run.err;
        // No case may leave an entry in output, even though all cases share one folder.
        EXPECT_TRUE(entries(dir.path() / "output").empty());
    }
}

TEST(AnalyzeCommand, ReadsTheGazeFileWithTheConfiguredDelimiter) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    std::string gaze = readAll(dir.path() / "gaze.csv");
    // Turns every comma into a semicolon, then turns the same text into tabs, giving the same 31
    // samples with two other delimiters.
    std::replace(gaze.begin(), gaze.end(), ',', ';');
    writeAll(dir.path() / "semicolon.csv", gaze);
    std::replace(gaze.begin(), gaze.end(), ';', '\t');
    writeAll(dir.path() / "tab.txt", gaze);
    writeAll(dir.path() / "semicolon.ini", "[dataSettings]\ndelimiter = ;\n\n");
    // The escaped backslash writes the two characters \t into the settings file, and the program
    // must read them as a tab.
    writeAll(dir.path() / "tab.ini", "[dataSettings]\ndelimiter = \\t\n\n");
    for (const char* args :
         {"--config semicolon.ini --gaze semicolon.csv", "--config tab.ini --gaze tab.txt"}) {
        SCOPED_TRACE(args);
        const CommandRun run = runCli(
            dir.path(), std::string("analyze ") + args + " --targets targets.csv --no-ellipse");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> out = lines(run.out);
        ASSERT_EQ(out.size(), 4u) << run.out;
        EXPECT_EQ(out[0], "correct 61.3%");
        EXPECT_EQ(out[2], "not classified 16.1%");
    }
    // The default comma: the error says what to set.
    const CommandRun run =
        runCli(dir.path(), "analyze --gaze tab.txt --targets targets.csv --no-ellipse");
    // Read with the default comma, the tab file's header has no comma. The message names the
    // separator it seems to use and the value to set, written as \t.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tivara-cli: tab.txt has no \",\" in its header line; it looks tab-separated: set "
              "delimiter to \\t\n");
}

TEST(AnalyzeCommand, BadArgumentsExitWithTwo) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    // In order, the cases are: --ellipse together with --no-ellipse, three numbers instead of
    // four, a non-number, and no --gaze. Each is an argument error with status 2.
    for (const char* args : {
             "analyze --gaze gaze.csv --targets targets.csv --no-ellipse --ellipse 1,2,3,4",
             "analyze --gaze gaze.csv --targets targets.csv --ellipse 1,2,3",
             "analyze --gaze gaze.csv --targets targets.csv --ellipse 1,2,x,4",
             "analyze --targets targets.csv --no-ellipse",
         }) {
        SCOPED_TRACE(args);
        EXPECT_EQ(runCli(dir.path(), args).status, 2);
    }
    // No argument error creates anything under output.
    EXPECT_TRUE(entries(dir.path() / "output").empty());
    const CommandRun help = runCli(dir.path(), "analyze --help");
    EXPECT_EQ(help.status, 0);
    // --help exits with 0 and lists --no-ellipse on stdout.
    EXPECT_NE(help.out.find("--no-ellipse"), std::string::npos);
}

TEST(AnalyzeCommand, EmptyGazeFileWritesTheHeaderAndSaysSo) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    // The gaze file has a header only and no data rows.
    writeAll(dir.path() / "empty.csv", "X,Y,Original_AOI\n");
    const CommandRun run =
        runCli(dir.path(), "analyze --gaze empty.csv --targets targets.csv --no-ellipse");
    EXPECT_EQ(run.status, 0) << run.err;
    // The run still exits with 0 and writes a "no samples" note to stderr. Stdout holds only the
    // table path, with no share lines.
    EXPECT_NE(run.err.find("no samples"), std::string::npos) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 1u) << run.out;
    // The classified table keeps its full header, so it can be read like a non-empty one.
    EXPECT_EQ(readAll(dir.path() / out[0]), "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC\n");
}

TEST(LandmarkProgram, AnalyzeRunsItForTheFaceEllipse) {
    TempDir dir;
    writeGazeAndTargets(dir.path());
    const fs::path program = writeLandmarkProgram(dir.path());
    // The image name has two dots, so the script writes processed/face.csv, which is checked
    // below.
    writeAll(dir.path() / "cfg.ini",
             "[settings]\nimage = faces/face.front.png\nopenface = " + program.string() + "\n\n");
    // All three rows have source 0. (300,335) is the ellipse centre that landmarks prints,
    // (300,200) lies 135 px above it and (100,335) lies 200 px to its left.
    writeAll(dir.path() / "near.csv", "X,Y,Original_AOI\n300,335,0\n300,200,0\n100,335,0\n");
    const CommandRun run = runCli(dir.path(), "analyze --gaze near.csv --targets targets.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(fs::exists(dir.path() / "processed" / "face.csv"));
    EXPECT_EQ(column(dir.path() / out[3], "inEllipse"), (std::vector<long long>{0, 1, 0}));
}

TEST(LandmarkProgram, LandmarksWritesTheTargetPointsAndPrintsTheEllipse) {
    TempDir dir;
    const fs::path program = writeLandmarkProgram(dir.path());
    writeAll(dir.path() / "cfg.ini",
             "[settings]\nimage = face.png\nopenface = " + program.string() + "\n\n");
    const std::string cfgBefore = readAll(dir.path() / "cfg.ini");
    // The first two points are midpoints of landmarks 36 and 39 and of 42 and 45. For example,
    // (200.5 + 260) / 2 = 230.25 and (300 + 302) / 2 = 301. The nose and mouth are landmarks 30
    // and 51 as set.
    const std::string expected =
        "X,Y\n230.25,301.0\n370.4,301.0\n300.0,380.0\n300.0,450.0\n"
        "300.0,260.0\n";

    CommandRun run = runCli(dir.path(), "landmarks");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAll(dir.path() / "targetpoints.csv"), expected);
    std::istringstream line(run.out);
    std::string word, cx, cy;
    double radX = 0, radY = 0;
    // Reads the single stdout line as one word and four numbers. The centre is compared as text,
    // so it must print as 300 and 335 with no decimals.
    line >> word >> cx >> cy >> radX >> radY;
    EXPECT_EQ(word, "ellipse");
    EXPECT_EQ(cx, "300");
    EXPECT_EQ(cy, "335");
    EXPECT_NEAR(radX, std::sqrt(22725.0), 1e-9);
    EXPECT_NEAR(radY, std::sqrt(50626.0), 1e-9);
    EXPECT_EQ(lines(run.out).size(), 1u);
    // landmarks leaves the settings file as it was and makes no output folder.
    EXPECT_EQ(readAll(dir.path() / "cfg.ini"), cfgBefore);
    EXPECT_FALSE(fs::exists(dir.path() / "output"));

    // --image overrides the setting, --out names the file.
    run = runCli(dir.path(), "landmarks --image other/me.jpg --out mine.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    // The new image's name, me.jpg, decides the landmark file the script writes.
    EXPECT_TRUE(fs::exists(dir.path() / "processed" / "me.csv"));
    EXPECT_EQ(readAll(dir.path() / "mine.csv"), expected);

    // The ellipse line feeds --ellipse as it is.
    writeGazeAndTargets(dir.path());
    // substr(8) drops "ellipse " from the second run's line, leaving the four numbers that
    // --ellipse takes. The gaze.csv written above is classified against targetpoints.csv.
    run = runCli(dir.path(), "analyze --gaze gaze.csv --targets targetpoints.csv --ellipse " +
                                 lines(run.out)[0].substr(8));
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(LandmarkProgram, LandmarksWithoutProgramOrImageFails) {
    TempDir dir;
    const fs::path program = writeLandmarkProgram(dir.path());
    // Each settings file lacks one thing landmarks needs: the image, the program, or a program
    // path that exists.
    writeAll(dir.path() / "noimage.ini", "[settings]\nopenface = " + program.string() + "\n\n");
    writeAll(dir.path() / "noprogram.ini", "[settings]\nimage = face.png\n\n");
    writeAll(dir.path() / "missing.ini",
             "[settings]\nimage = face.png\nopenface = ./FaceLandmarkImg.missing\n\n");
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"landmarks --config noimage.ini", "--image"},
        {"landmarks --config noprogram.ini", "openFace"},
        {"landmarks --config missing.ini", "could not be started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun run = runCli(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        // Each failure exits with 1 and writes no targetpoints.csv.
        EXPECT_NE(lines(run.err).back().find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "targetpoints.csv"));
    }
}

TEST(AnalyzeCommand, ClassifiesAParticipantFileOfTheSimulationDirectly) {
    TempDir dir;
    // These targets equal the first four points that landmarks writes for the face above.
    writeAll(dir.path() / "targets.csv", "X,Y\n230.25,301\n370.4,301\n300,380\n300,450\n");
    writeAll(dir.path() / "sim.ini",
             "[simulationSettings]\nsamplesize = 1\nrunspersample = 3\naccuracy = 1.5\n\n");
    const CommandRun sim =
        runCli(dir.path(), "simulate --config sim.ini --targets targets.csv --seed 11");
    ASSERT_EQ(sim.status, 0) << sim.err;
    // The simulation's folder is printed on the last stdout line, and the first participant's file
    // is vpn1.csv.
    const fs::path participant = dir.path() / lines(sim.out).back() / "vpn1.csv";
    ASSERT_TRUE(fs::is_regular_file(participant)) << sim.out;

    // Default settings: columns X, Y, Original_AOI, radius 2.0 at 131 cm, as simulated.
    const CommandRun run = runCli(dir.path(), "analyze --gaze '" + participant.string() +
                                                  "' --targets targets.csv --no-ellipse");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(lines(run.out).size(), 4u);

    // Both tables are read as comma-separated and compared row by row, so their row counts must
    // match.
    const tivara::Table simulated = tivara::readTable(participant, ',');
    const fs::path classified = dir.path() / lines(run.out)[3];
    const tivara::Table table = tivara::readTable(classified, ',');
    ASSERT_GT(simulated.rows, 0u);
    ASSERT_EQ(table.rows, simulated.rows);
    const tivara::Column* simFound = simulated.find("Found_AOI_rad_2.0");
    const tivara::Column* found = table.find("foundAOI");
    ASSERT_TRUE(simFound && found);
    std::size_t inAoi = 0, outside = 0;
    for (std::size_t r = 0; r < table.rows; ++r) {
        // The simulation marks "no AOI" outside a face ellipse as -1, the analysis as 0.
        const double expected = std::max(simFound->numbers[r], 0.0);
        // Found_AOI_rad_2.0 is the simulation's own classification at the default radius 2.0.
        // Raising its -1 to 0 makes the two comparable, and the counts below make sure rows both
        // inside and outside an AOI occur.
        ASSERT_EQ(static_cast<double>(found->integers[r]), expected) << "row " << r + 1;
        (expected > 0 ? inAoi : outside)++;
    }
    EXPECT_GT(inAoi, 0u);
    EXPECT_GT(outside, 0u);
    // Coordinates and source AOIs come back exactly as the simulation wrote them.
    for (const auto& [from, to] :
         {std::pair{"X", "gpX"}, {"Y", "gpY"}, {"Original_AOI", "originalAOI"}}) {
        const tivara::Column* a = simulated.find(from);
        const tivara::Column* b = table.find(to);
        ASSERT_TRUE(a && b);
        // The coordinate and source columns must come back as floating-point columns holding equal
        // numbers.
        EXPECT_EQ(b->kind, tivara::ColumnKind::Float) << to;
        EXPECT_EQ(a->numbers, b->numbers) << to;
    }
}
