// tivara-cli with bad input, special files and the landmark program failing:
// every case ends with a message that names what is wrong, and loses nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_util.h"
#include "running_cli.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::mentions;
using test::readAll;
using test::writeAll;

// Folder under the fixtures directory holding image.csv and the FaceLandmarkImg-<variant> programs
// that settings files name as the openface program.
const fs::path kStandIns = fs::path(TIVARA_FIXTURES_DIR) / "landmarks";

// Each test gets its own TempDir. Every command runs in `dir`, so relative names in arguments,
// such as t.csv or out, resolve inside that folder.
class BadInput : public ::testing::Test {
  protected:
    // tivara-cli with arguments already quoted for the shell, after `prefix`
    // (a shell command such as "ulimit -f 16;"), piped on when `pipe` is given.
    CommandRun run(const std::string& args, const std::string& prefix = "",
                   const std::string& pipe = "") {
        // The prefix is pasted in verbatim, so it must end in a separator such as "&& " or a space
        // after an assignment. `args` is not quoted here; callers wrap odd names with shellQuoted
        // themselves.
        std::string line = prefix + test::shellQuoted(TIVARA_CLI) + " " + args;
        // Braces keep prefix, program and pipe in one command list. With pipe "cat" the line is "{
        // <prefix>'cli' args | cat; }". A POSIX shell then reports the exit status of the
        // pipeline's last command.
        if (!pipe.empty()) line = "{ " + line + " | " + pipe + "; }";
        return test::runInFolder(dir, line);
    }
    // A settings file holding these lines (section headers included).
    std::string config(const std::string& name, const std::string& text) {
        // Writes the text into the working folder, then returns the bare name. A later --config
        // argument resolves it there because commands run in `dir`.
        writeAll(dir / name, text);
        return name;
    }
    // Every file below `folder` whose name ends in ".tmp".
    std::vector<std::string> temporaryFiles(const fs::path& folder) const {
        std::vector<std::string> found;
        // recursive_directory_iterator throws on a missing folder, so a folder that was never made
        // counts as holding no temporaries.
        if (!fs::exists(folder)) return found;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            // extension() takes the part from the last dot, so "vpn1.csv.tmp" gives ".tmp".
            if (e.path().extension() == ".tmp") found.push_back(e.path().string());
        }
        return found;
    }
    // Returns the last non-empty line without its newline, or "" when err is empty or all
    // newlines. For "a\nb\n\n", end is 2 and start is 1, so it takes substr(2, 1), which is "b".
    static std::string lastLine(const std::string& err) {
        const auto end = err.find_last_not_of('\n');
        if (end == std::string::npos) return {};
        // With no newline before `end`, start is npos. Then end - start wraps to end + 1: for
        // "abc\n", end is 2 and the count is 3, giving "abc".
        const auto start = err.rfind('\n', end);
        return err.substr(start == std::string::npos ? 0 : start + 1, end - start);
    }

    // Declared before `dir` because members are initialised in declaration order, and `dir` reads
    // work.path() once the TempDir exists.
    test::TempDir work;
    const fs::path dir = work.path();
};

// aois --json link.json turned the link into a regular file beside it.
TEST_F(BadInput, OutputsFollowLinksAndGoToStandardOutput) {
    writeAll(dir / "three.csv", "X,Y\n100,100\n170,100\n135,160\n");
    fs::create_directory(dir / "real");
    writeAll(dir / "real" / "keep.json", "old");
    // A relative symlink target resolves from the link's own folder, here dir/real/keep.json.
    fs::create_symlink("real/keep.json", dir / "link.json");
    CommandRun r = run("aois --targets three.csv --radius-px 30 --json link.json");
    ASSERT_EQ(r.status, 0) << r.err;
    // The link must survive the write, and the JSON must land in the file it points to.
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    const std::string json = readAll(dir / "real" / "keep.json");
    // rfind(prefix, 0) == 0 holds only when the text starts with the prefix.
    EXPECT_EQ(json.rfind("{\"primitives\": [", 0), 0u);

    // Piping to cat makes /dev/stdout a pipe. The bytes written there must equal those written
    // through the link.
    r = run("aois --targets three.csv --radius-px 30 --json /dev/stdout", "", "cat");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, json);
}

// Past ulimit -f the write fails as on a full disk; SIGXFSZ killed the program
// and left vpn1.csv.tmp.
TEST_F(BadInput, AFileSizeLimitIsAnOrdinaryWriteError) {
    // ulimit caps the size of files the shell's children may write. "&&" starts the program only
    // if that cap was set.
    const CommandRun r =
        run("simulate --points 100,100 --seed 1 --output out", "ulimit -f 16 && ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(mentions(lastLine(r.err), "File too large"));
    EXPECT_TRUE(mentions(lastLine(r.err), "vpn1.csv"));
    // A write that fails part way must remove its temporary file as well as report the error.
    EXPECT_TRUE(temporaryFiles(dir / "out").empty());
}

// /dev/zero grew memory until std::bad_alloc; a FIFO nobody writes hung.
TEST_F(BadInput, ASettingsFileThatIsNoRegularFileIsRefused) {
    // Nothing ever writes to this FIFO, so a plain open for reading would block.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.ini");
    // Covers three cases: the device named directly, a symlink to it in the working folder, and a
    // FIFO. Each message names the kind of file.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "the settings file /dev/zero is a character device, not a regular file"},
        {"zero.ini", "zero.ini is a character device"},
        {"fifo.ini", "fifo.ini is a FIFO (named pipe), not a regular file"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        // t.csv is never written in this test, so the settings error must come before the targets
        // are read for the message to match.
        const CommandRun r = run("aois --targets t.csv --json a.json --config " + file);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(mentions(r.err, message));
    }
    // cfg.ini in the working folder likewise, and it stays what it was.
    fs::create_symlink("/dev/zero", dir / "cfg.ini");
    const CommandRun r = run("aois --targets t.csv --json a.json");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(mentions(r.err, "cfg.ini is a character device"));
    EXPECT_TRUE(fs::is_symlink(dir / "cfg.ini"));
}

// analyze with radiusAnalyze -2 reported "correct 100.0%": the radius is squared.
TEST_F(BadInput, AoiRadiiMustBePositiveAndBelow180Degrees) {
    // gaze.csv and targets.csv serve only the analyze cases. Each case must fail on its radius
    // before these files matter.
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI\n10,0,1\n");
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    // Radii tried: zero, a list whose second entry is negative, exactly 180, a negative analyze
    // radius, and 1e308. All are refused with the same message.
    const std::pair<std::string, std::string> cases[] = {
        {"simulate --points 1,1 --config c.ini --output out",
         "[aoiSettings]\nradius = 0\n"},
        {"simulate --points 1,1 --config c.ini --output out",
         "[aoiSettings]\nradius = 2;-1\n"},
        {"simulate --points 1,1 --config c.ini --output out",
         "[aoiSettings]\nradius = 180\n"},
        {"analyze --gaze gaze.csv --targets targets.csv --no-ellipse --config c.ini --output out",
         "[analyzeSettings]\nradiusanalyze = -2\n"},
        {"analyze --gaze gaze.csv --targets targets.csv --no-ellipse --config c.ini --output out",
         "[analyzeSettings]\nradiusanalyze = 1e308\n"},
        {"aois --targets targets.csv --json a.json --config c.ini", "[aoiSettings]\nradius = -1\n"},
    };
    for (const auto& [args, settings] : cases) {
        SCOPED_TRACE(args + " with " + settings);
        // c.ini is rewritten for every case, so no setting carries over between cases.
        config("c.ini", settings);
        const CommandRun r = run(args);
        // Status 1 means a refused setting. stdout must stay empty so no partial result is
        // printed.
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(mentions(lastLine(r.err), "is not an AOI radius: it must be a positive number "
                                              "of degrees below 90"));
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(dir / "a.json"));
        // The simulation stops after its snapshot, before the result folder.
        std::error_code ec;
        // The error_code overload does not throw when out was never made; the loop then sees
        // nothing.
        for (const auto& e : fs::recursive_directory_iterator(dir / "out", ec)) {
            // Result folders are named like acc0.5_prec0.3, so any name containing "acc" shows the
            // run got past its settings.
            EXPECT_EQ(e.path().filename().string().find("acc"), std::string::npos);
        }
    }
}

// Target points at 1e308 px or --accuracy 1e6 spent 10 to 18 seconds and then
// blamed the gaze cloud (as any accuracy of 90 degrees or more did); the
// setting or the point is named before any work.
TEST_F(BadInput, DegreesAndTargetPointsBeyondWhatAScreenShowsAreRefusedFirst) {
    writeAll(dir / "far.csv", "X,Y\n100,100\n1e308,5\n");
    writeAll(dir / "farfirst.csv", "-2000000,5,LeftEye\n100,100,Nose\n");
    // Exactly ±1000000 is on the bound and must be accepted; the check at the end of the test runs
    // aois on this file.
    writeAll(dir / "edge.csv", "X,Y\n1000000,-1000000\n100,100\n");
    writeAll(dir / "face.csv", "X,Y\n100,100\n170,100\n");
    // `status` is 2 for a bad command-line argument (--points) and 1 for a bad file or setting.
    // `says` is the text the message must contain.
    const struct {
        std::string args;
        std::string settings;
        int status;
        std::string says;
    } cases[] = {
        {"simulate --targets far.csv --output out", "", 1,
         "far.csv, line 3: 1e+308 lies beyond ±1000000 pixels in column 1"},
        {"aois --targets farfirst.csv --radius-px 30 --json a.json", "", 1,
         "farfirst.csv, line 1: -2000000 lies beyond ±1000000 pixels"},
        {"simulate --points '100,100;5,-1000000.5' --output out", "", 2,
         "point 2 (\"5,-1000000.5\"): -1000000.5 lies beyond ±1000000 pixels"},
        {"simulate --points 100,100 --output out", "[simulationSettings]\naccuracy = 1e6\n", 1,
         "accuracy must be below 90 degrees: a gaze that far off its target never meets the "
         "screen (it is 1000000)"},
        {"simulate --points 100,100 --output out", "[simulationSettings]\nprecision = 90\n", 1,
         "precision must be below 90 degrees"},
        {"simulate --points 100,100 --output out", "[simulationSettings]\nsd = 1e300\n", 1,
         "sd must be below 90 degrees"},
        {"sweep --targets face.csv --accuracy 1,1e6 --radius 1 --output out", "", 1,
         "accuracy must be below 90 degrees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " with " + c.settings);
        config("c.ini", c.settings);
        // Every case passes --config c.ini. When settings is empty the file is empty and adds
        // nothing.
        const CommandRun r = run(c.args + " --config c.ini");
        EXPECT_EQ(r.status, c.status) << r.err;
        // Usage errors (status 2) are searched anywhere in stderr; other errors must be the last
        // line.
        EXPECT_TRUE(mentions(c.status == 2 ? r.err : lastLine(r.err), c.says));
        // Neither the output folder nor the JSON may appear when the refusal comes first.
        EXPECT_FALSE(fs::exists(dir / "out")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "a.json"));
    }
    // The bound itself is a place, and 60 degrees a (poor) accuracy.
    config("c.ini", "[simulationSettings]\naccuracy = 60\nsampleSize = 1\n");
    EXPECT_EQ(run("aois --targets edge.csv --radius-px 30 --json a.json").status, 0);
    const CommandRun r = run("simulate --targets face.csv --config c.ini --output out --seed 1");
    EXPECT_EQ(r.status, 0) << r.err;
}

// fps 2305843009213693953 with 8 target points overran the heap.
TEST_F(BadInput, SettingsTooLargeForMemoryAreRefusedBeforeAnythingIsWritten) {
    // 2305843009213693953 × 8 already exceeds 18446744073709551615, the largest 64-bit unsigned
    // value, so the sample count cannot fit a 64-bit count. The message shows it as a double.
    config("huge.ini", "[simulationSettings]\nrunspersample = 1\nfps = 2305843009213693953\n");
    const CommandRun r = run(
        "simulate --config huge.ini --output out --points '1,1;2,2;3,3;4,4;5,5;6,6;7,7;8,8'");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(mentions(lastLine(r.err),
                         "fps × durationSeconds × 8 target points = 1.8446744073709552e+19 "
                         "samples per run is more than this machine can hold"));
    // Refused before writing, so out holds no run folder.
    EXPECT_TRUE(test::folderNames(dir / "out").empty());
}

// --seed -1 wrapped to 2^64-1 and larger seeds were cut to it: other seeds, the same files.
TEST_F(BadInput, SeedsOutsideTheirRangeAreRefused) {
    // Both commands take --seed, and each must refuse it the same way.
    for (const char* command : {"simulate --points 1,1", "sweep --points 1,1 --radius 1"}) {
        // Tries a negative value, 2^64, a far larger number, an exponent form, an explicit plus
        // sign and an empty string. All are refused as usage errors.
        for (const char* seed : {"-1", "18446744073709551616", "99999999999999999999999", "1e3",
                                 "+5", ""}) {
            SCOPED_TRACE(std::string(command) + " --seed '" + seed + "'");
            const CommandRun r =
                run(std::string(command) + " --output out --seed " + test::shellQuoted(seed));
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(mentions(r.err, "a seed is a whole number from 0 to 18446744073709551615"))
                << r.err;
            EXPECT_FALSE(fs::exists(dir / "out"));
        }
    }
    // One sample and one run per sample keep the run at the largest seed short.
    config("tiny.ini", "[simulationSettings]\nsamplesize = 1\nrunspersample = 1\n");
    const CommandRun top =
        run("simulate --config tiny.ini --points 1,1 --output out --seed 18446744073709551615");
    ASSERT_EQ(top.status, 0) << top.err;
    // at(0) throws if the run made no folder under out, which gtest reports as a failure.
    EXPECT_TRUE(mentions(readAll(dir / "out" / test::folderNames(dir / "out").at(0) /
                                 "manifest.json"),
                         "\"seed\": 18446744073709551615"));
}

// figure --image img.png --out img.png replaced the face image with its own figure.
TEST_F(BadInput, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "img.png");
    writeAll(dir / "targets.csv", "X,Y\n100,100\n170,100\n");
    fs::copy_file(kStandIns / "image.csv", dir / "landmarks.csv");
    fs::create_symlink("img.png", dir / "link.png");
    const std::string landmarks = readAll(dir / "landmarks.csv");
    const std::string image = readAll(dir / "img.png");
    // Each case names an input as the output, directly or through ./link.png, which points at
    // img.png. Every case is a usage error with status 2.
    const std::pair<std::string, std::string> cases[] = {
        {"figure --image img.png --out img.png", "--out img.png is the face image"},
        {"figure --image img.png --out ./link.png", "--out ./link.png is the face image"},
        {"aois --targets targets.csv --radius-px 30 --json targets.csv",
         "--json targets.csv is the --targets file"},
        {"aois --targets targets.csv --radius-px 30 --polygons targets.csv",
         "--polygons targets.csv is the --targets file"},
        {"landmarks --csv landmarks.csv --out landmarks.csv",
         "--out landmarks.csv is the landmark program or file"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        // Read before each run so the check after it compares against the file as it was.
        const std::string targets = readAll(dir / "targets.csv");
        const CommandRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(mentions(lastLine(r.err), message)) << r.err;
        // Every input must be byte-identical afterwards, whichever case ran.
        EXPECT_EQ(readAll(dir / "img.png"), image);
        EXPECT_EQ(readAll(dir / "targets.csv"), targets);
        EXPECT_EQ(readAll(dir / "landmarks.csv"), landmarks);
    }
    // The refusal must not replace the link with a file either.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
}

// A failing run made its --output folder; an empty --output said "Invalid argument".
TEST_F(BadInput, AFailingRunMakesNoOutputFolder) {
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    // none.csv does not exist, so the run fails after its arguments are accepted; the folder
    // "fresh" must still not appear.
    const CommandRun missing =
        run("analyze --gaze none.csv --targets targets.csv --no-ellipse --output fresh");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(mentions(lastLine(missing.err), "none.csv"));
    EXPECT_FALSE(fs::exists(dir / "fresh"));

    for (const char* command : {"simulate --points 1,1", "summarize nothing"}) {
        SCOPED_TRACE(command);
        // '' passes an empty string as the folder name, which is refused as a usage error.
        const CommandRun empty = run(std::string(command) + " --output ''");
        EXPECT_EQ(empty.status, 2);
        EXPECT_TRUE(mentions(empty.err, "the output folder is empty: name one")) << empty.err;
    }

    // afile is a regular file where a folder is expected. It must be refused and keep its one
    // byte.
    writeAll(dir / "afile", "x");
    const CommandRun file = run("simulate --points 1,1 --output afile");
    EXPECT_EQ(file.status, 1);
    EXPECT_TRUE(mentions(lastLine(file.err), "cannot use the output folder afile: it is not a folder"));
    EXPECT_EQ(readAll(dir / "afile"), "x");
}

// An escape sequence in a file reached the terminal; a quoted newline split the message.
TEST_F(BadInput, MessagesShowControlCharactersAsEscapes) {
    // The first case puts an ESC byte in a field. The second puts a newline inside a quoted field,
    // which stays one CSV field.
    const std::pair<std::string, std::string> cases[] = {
        {"X,Y\n1,\x1b[2Jred\n", "\"\\x1b[2Jred\" is not a number"},
        {"X,Y\n1,\"a\nb\"\n", "\"a\\nb\" is not a number"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(message);
        writeAll(dir / "t.csv", file);
        const CommandRun r = run("aois --targets t.csv --radius-px 3 --json a.json");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(mentions(lastLine(r.err), message)) << r.err;
        // No raw ESC byte may reach stderr.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        // Exactly one newline means the whole of stderr is one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Names that are not UTF-8 failed with "Cannot convert character sequence" and
// no name; a sweep into such a folder ran everything and failed at the figures.
TEST_F(BadInput, NamesThatAreNotUtf8AreNamedOrRefusedBeforeTheWork) {
    // Byte 0xff never occurs in UTF-8, so this folder name is not valid UTF-8.
    const std::string bad = "bad\xff";
    fs::create_directory(dir / bad);
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / bad / "face.png");
    writeAll(dir / "t.csv", "X,Y\n1,1\n");
    const CommandRun figure =
        run("figure --image " + test::shellQuoted(bad + "/face.png") + " --out o.png");
    EXPECT_EQ(figure.status, 1);
    // The bad byte is shown as the escape \xff.
    EXPECT_TRUE(mentions(lastLine(figure.err), "bad\\xff/face.png"));
    EXPECT_TRUE(mentions(lastLine(figure.err), "not UTF-8")) << figure.err;

    // sweep makes figures and summarize reads the bad folder itself. Both must be refused with
    // status 2 before any work, because their output folder lies inside the bad name.
    for (const std::string& command :
         {std::string("sweep --targets t.csv --accuracy 0.5 --radius 1 --seed 1"), "summarize " + bad}) {
        SCOPED_TRACE(command);
        const CommandRun r = run(command + " --output " + test::shellQuoted(bad + "/out"));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(mentions(lastLine(r.err), "its name is not UTF-8; rename it or give --no-figures"))
            << r.err;
        EXPECT_FALSE(fs::exists(dir / bad / "out"));
    }
}

// A FIFO where an image or a table is expected blocked for ever.
TEST_F(BadInput, AFifoWhereAFileIsExpectedIsRefused) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    writeAll(dir / "t.csv", "X,Y\n1,1\n");
    config("tiny.ini", "[simulationSettings]\nsamplesize = 1\nrunspersample = 1\n");
    // A small real simulation, so the summarize case below reads a genuine result folder.
    const CommandRun sim = run("simulate --config tiny.ini --points 1,1 --seed 1 --output sim");
    ASSERT_EQ(sim.status, 0) << sim.err;
    // The folder above the printed path holds acc0.5_prec0.3/vpn1.csv.
    const fs::path simulation = dir / test::printedPath(sim).parent_path();
    // mkfifo fails on an existing name, so the real vpn1.csv is removed first.
    fs::remove(simulation / "acc0.5_prec0.3" / "vpn1.csv");
    ASSERT_EQ(::mkfifo((simulation / "acc0.5_prec0.3" / "vpn1.csv").c_str(), 0600), 0);
    // The FIFO takes four roles: face image, gaze table, targets table, and a data file read by
    // summarize.
    const std::string cases[] = {
        "figure --image fifo --out o.png",
        "analyze --gaze fifo --targets t.csv --no-ellipse --output out",
        "aois --targets fifo --radius-px 3 --json a.json",
        "summarize " + test::shellQuoted(simulation.string()) + " --output out",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const CommandRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(mentions(lastLine(r.err), "FIFO (named pipe)")) << r.err;
    }
}

// On a full disk PDF, SVG and TIFF figures were saved "successfully" as empty
// or cut files, replacing good ones; a cut PNG heatmap went unnoticed.
TEST_F(BadInput, AFigureCutShortReplacesNothing) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
    // Lists every file expected in dir: face.png plus each figure made so far, since earlier
    // figures stay. It is sorted before the check at the end of each pass.
    std::vector<std::string> names{"face.png"};
    for (const char* out : {"o.png", "o.pdf", "o.svg", "o.tiff"}) {
        SCOPED_TRACE(out);
        names.push_back(out);
        std::sort(names.begin(), names.end());
        const std::string args = std::string("figure --image face.png --out ") + out;
        // First a normal write, so a good figure exists to be protected.
        ASSERT_EQ(run(args).status, 0);
        const std::string good = readAll(dir / out);
        // The figure must be at least as large as the ulimit -f 16 cap, so the second write cannot
        // fit and is cut short.
        ASSERT_GT(good.size(), 16u * 1024u);
        // Qt's PNG writer loses its row buffer when libpng fails a write: not ours to
        // report in a sanitizer build.
        const CommandRun r = run(args, "ulimit -f 16 && ASAN_OPTIONS=detect_leaks=0 ");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(mentions(lastLine(r.err), "the disk may be full or a file size limit reached"))
            << r.err;
        // The failed write must leave the earlier figure byte-identical.
        EXPECT_TRUE(readAll(dir / out) == good) << "the good figure was replaced";
        EXPECT_EQ(test::folderNames(dir), names);  // no temporary file left
    }
}

TEST_F(BadInput, AnUnknownSubcommandIsNamedWithTheSubcommands) {
    // "settings" is refused even with --help, and a misspelt name is refused too. Each gets status
    // 2, empty stdout and the list of subcommands.
    for (const char* args : {"settings", "settings --help", "simulat --points 1,1"}) {
        SCOPED_TRACE(args);
        const CommandRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_TRUE(mentions(r.err, "unknown subcommand \""));
        EXPECT_TRUE(mentions(r.err, "the subcommands are aois, simulate, analyze, landmarks"));
    }
}

// Target point files and gaze data name the file (and line) of what is wrong.
TEST_F(BadInput, MessagesNameTheFileAndTheLine) {
    // one.csv has one column and three.csv has three; a target point needs two values.
    writeAll(dir / "one.csv", "X\n1\n2\n");
    writeAll(dir / "three.csv", "X,Y,Label\n1,2,3\n");
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    std::string gaze = "X,Y,Original_AOI\n";
    for (int i = 0; i < 27; ++i) gaze += "1,1,1\n";
    // The quotes keep "147,6" as one field, a number with a decimal comma that is not accepted.
    gaze += "\"147,6\",1,1\n";  // line 29 of the file, data row 28
    writeAll(dir / "comma.csv", gaze);
    const std::pair<std::string, std::string> cases[] = {
        {"simulate --targets one.csv --output out", "one.csv, line 2: target point 1 has 1 value"},
        {"simulate --targets three.csv --output out",
         "three.csv, line 2: target point 1 has 3 values"},
        {"analyze --gaze comma.csv --targets targets.csv --no-ellipse --output out",
         "holds \"147,6\" in comma.csv, line 29, which is not a number"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const CommandRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(mentions(lastLine(r.err), message));
    }
}

TEST_F(BadInput, AGazeColumnWithoutNumbersIsSaidBeforeTheShares) {
    // "NA" and an empty field are the only x values, so no row has a number to classify.
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI\nNA,1,1\n,2,1\n");
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    const CommandRun r =
        run("analyze --gaze gaze.csv --targets targets.csv --no-ellipse --output out");
    ASSERT_EQ(r.status, 0) << r.err;
    // Exact equality also means stderr holds nothing but the warning and the degree line.
    EXPECT_EQ(r.err,
              "tivara-cli: warning: the x column \"X\" of gaze.csv holds no number, so no sample "
              "can be classified\ntivara-cli: 1° = 28.97 px (fitted curve at 131 cm)\n");
    // The run still succeeds, with every sample counted as not classified.
    EXPECT_TRUE(mentions(r.out, "not classified 100.0%"));
}

// A landmark program that hangs is stopped at --landmark-timeout; one that
// crashes is reported with its last line; several faces are a warning.
TEST_F(BadInput, TheLandmarkProgramIsWatched) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
    // Rewrites lm.ini to use the face image and the landmark program for the given variant.
    const auto settingsFor = [&](const std::string& variant) {
        config("lm.ini", "[settings]\nimage = face.png\nopenface = " +
                             (kStandIns / ("FaceLandmarkImg-" + variant)).string() + "\n");
    };
    settingsFor("hang");
    // The 0.5-second limit stops the hanging program.
    CommandRun r = run("simulate --openface --config lm.ini --output out --landmark-timeout 0.5");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(mentions(lastLine(r.err), "did not end within 0.5 seconds"));
    // A trailing separator makes exists true only when out is a folder. The check fails only if
    // that folder holds something.
    EXPECT_FALSE(fs::exists(dir / "out" / "") && !fs::is_empty(dir / "out"));

    settingsFor("crash");
    // The crash report includes the signal and the program's last line.
    r = run("landmarks --config lm.ini --out lm.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(mentions(lastLine(r.err), "crashed (signal 11, SIGSEGV): \"FaceLandmarkImg: the "
                                          "model file is damaged\""));
    EXPECT_FALSE(fs::exists(dir / "lm.csv"));

    settingsFor("huge");
    r = run("landmarks --config lm.ini --out lm.csv");
    EXPECT_EQ(r.status, 1);
    // Non-finite landmark values are refused instead of printed.
    EXPECT_TRUE(mentions(lastLine(r.err), "not finite"));
    EXPECT_TRUE(r.out.empty()) << r.out;  // no "ellipse inf ..."

    settingsFor("three-faces");
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI\n1,1,1\n");
    // Three faces are only a warning. The run succeeds with the first face.
    r = run("analyze --gaze gaze.csv --targets targets.csv --config lm.ini --output out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(mentions(r.err, "tivara-cli: warning: 3 faces in ./processed/face.csv; the first "
                                "(confidence 0.875) is used\n"));

    // A zero timeout is refused as a usage error.
    EXPECT_EQ(run("landmarks --config lm.ini --landmark-timeout 0").status, 2);
}

// Whether `pid` still runs: a zombie nobody reaps has ended.
bool running(pid_t pid) {
    // kill with signal 0 sends nothing and fails only if the process is gone or cannot be
    // signalled.
    if (::kill(pid, 0) != 0) return false;
    // /proc/<pid>/stat reads "pid (comm) state ...". The state letter follows the last ')',
    // because comm may itself contain ')'.
    const std::string stat = readAll(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(')');
    // For "12 (a)b) Z 1 ..." the last ')' is followed directly by " Z ", so the process is a
    // zombie and counts as ended. Text with no ')' counts as running.
    return close == std::string::npos || stat.find(" Z ", close) != close + 1;
}

// Whether `pid` ends within a minute; a process killed by a signal may take a
// moment to go.
bool ends(pid_t pid) {
    // At most 600 checks 100 ms apart, about a minute.
    for (int i = 0; i < 600 && running(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return !running(pid);
}

// Ctrl-C waited for landmarkTimeout; SIGTERM left the landmark program and the
// helper it started running. Either ends both at once, in every command that
// runs the program, with status 130 and nothing written.
TEST_F(BadInput, CtrlCAndSigtermEndTheLandmarkProgramAndWhatItStarted) {
    fs::copy_file(fs::path(TIVARA_FIXTURES_DIR) / "face.png", dir / "face.png");
    // The FaceLandmarkImg-hang-children program hangs and has a helper running.
    config("lm.ini", "[settings]\nimage = face.png\nopenface = " +
                         (kStandIns / "FaceLandmarkImg-hang-children").string() + "\n");
    writeAll(dir / "targets.csv", "X,Y\n0,0\n");
    writeAll(dir / "gaze.csv", "X,Y,Original_AOI,time\n1,1,1,0\n");
    // Each command here can run the landmark program; --config lm.ini is appended to every one in
    // the loop.
    const std::vector<std::vector<std::string>> commands = {
        {"landmarks", "--out", "lm.csv"},
        {"aois", "--openface", "face.png", "--json", "a.json", "--output", "out"},
        {"simulate", "--openface", "--output", "out"},
        {"sweep", "--openface", "face.png", "--accuracy", "1", "--precision", "1", "--radius", "1",
         "--output", "out"},
        {"analyze", "--gaze", "gaze.csv", "--targets", "targets.csv", "--output", "out"},
        {"hits", "--gaze", "gaze.csv", "--targets", "targets.csv", "--output", "out"},
        {"metrics", "--time", "time", "--gaze", "gaze.csv", "--targets", "targets.csv", "--output",
         "out"},
    };
    ::setenv("TIVARA_LANDMARKS_PIDS_FILE", (dir / "landmark.pids").c_str(), 1);
    // Both signals must give the same result: exit status 130 and the "stopped by Ctrl-C" message.
    for (const int signal : {SIGTERM, SIGINT}) {
        // Copied by value so the inserted --config does not pile up in `commands` across passes.
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(args[0] + (signal == SIGTERM ? " SIGTERM" : " SIGINT"));
            // Removed so this run's pids are not confused with the last run's.
            fs::remove(dir / "landmark.pids");
            args.insert(args.end(), {"--config", "lm.ini"});
            test::RunningCli cli(dir, TIVARA_CLI, args);
            const int status = cli.signalWhen("loading the model", signal);
            // A status of -1 is treated as failure.
            ASSERT_NE(status, -1) << cli.err;
            // The program must exit by itself, not be ended by the signal it received.
            ASSERT_TRUE(WIFEXITED(status)) << cli.err;
            EXPECT_EQ(WEXITSTATUS(status), 130) << cli.err;
            EXPECT_TRUE(mentions(cli.err, "tivara-cli: " + args[0] + " stopped by Ctrl-C"))
                << cli.err;

            // The file holds the program's pid, the helper's pid and the program's working folder,
            // separated by whitespace.
            std::istringstream pids(readAll(dir / "landmark.pids"));
            pid_t program = 0, helper = 0;
            std::string folder;
            ASSERT_TRUE(pids >> program >> helper >> folder);
            // Both processes must end, not just the direct child.
            EXPECT_TRUE(ends(program));
            EXPECT_TRUE(ends(helper));
            EXPECT_FALSE(fs::exists(folder)) << "the program's working folder is left";
            EXPECT_FALSE(fs::exists(dir / "lm.csv"));
            EXPECT_FALSE(fs::exists(dir / "a.json"));
            EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
            // No temporary or half-saved file may remain anywhere under the working folder.
            for (const auto& e : fs::recursive_directory_iterator(dir)) {
                EXPECT_NE(e.path().extension(), ".tmp") << e.path();
                EXPECT_NE(e.path().extension(), ".saving") << e.path();
            }
        }
    }
    ::unsetenv("TIVARA_LANDMARKS_PIDS_FILE");
}

}  // namespace
}  // namespace tivara
