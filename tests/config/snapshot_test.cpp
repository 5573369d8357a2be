// Target point files, snapshots, time-stamped folders and the output folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"
#include "common/timestamp.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "special_files.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::folderNames;
using test::mentions;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::withLineEnds;
using test::writeAll;

// One round-trip case: name labels the generated test, file is the input text and snapshot the
// exact text expected after reading and writing it back.
struct FormCase {
    const char* name;
    const char* file;
    const char* snapshot;
};

class NumberForms : public ::testing::TestWithParam<FormCase> {};

// A file read and written back keeps whole numbers whole only when the whole
// table is whole.
TEST_P(NumberForms, FollowTheWholeTable) {
    TempDir dir;
    writeAll(dir / "in.csv", GetParam().file);
    // The file is read and then written back unchanged, so any difference comes from the reader's
    // number form or the writer's formatting.
    const TargetPoints points = readTargetPoints(dir / "in.csv");
    writeTargetPoints(dir / "out.csv", points);
    EXPECT_EQ(readAll(dir / "out.csv"), withLineEnds(GetParam().snapshot));
}

// A lowercase header is written as "X,Y". One value such as 200.5 puts every number in the table
// in decimal form (100 becomes 100.0), and "100.0" alone is enough to do so. "+4" loses its sign
// and the shortest exact form is kept as given. CR LF endings and spaces around fields are
// dropped, and ±1000000 is accepted with the trailing \v trimmed.
INSTANTIATE_TEST_SUITE_P(
    TargetPoints, NumberForms,
    ::testing::Values(
        FormCase{"AllWhole", "x,y\n100,200\n150,300\n", "X,Y\n100,200\n150,300\n"},
        FormCase{"OneDecimal", "X,Y\n100,200.5\n150,300\n", "X,Y\n100.0,200.5\n150.0,300.0\n"},
        FormCase{"WholeWithPoint", "X,Y\n100.0,200\n", "X,Y\n100.0,200.0\n"},
        FormCase{"NegativeAndSigned", "X,Y\n-3,+4\n", "X,Y\n-3,4\n"},
        FormCase{"ShortestForm", "X,Y\n0.1,412.7316470981435\n", "X,Y\n0.1,412.7316470981435\n"},
        FormCase{"CrLfAndBlanks", "X,Y\r\n 1 , 2 \r\n", "X,Y\n1,2\n"},
        FormCase{"HeaderOnly", "X,Y\n", "X,Y\n"},
        FormCase{"AtTheBound", "X,Y\n-1000000,1000000\v\n", "X,Y\n-1000000,1000000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole numbers beyond a 64-bit integer are written as the doubles they are.
// No file read gives them (coordinates lie within kMaxTargetCoordinate), but
// points made otherwise may.
TEST(TargetPoints, WholeNumbersBeyondA64BitIntegerAreWrittenAsDoubles) {
    // integral is set by hand because no read can give these values. -2^63 fits a 64-bit integer
    // and is written whole, but 9223372036854775807.0 is 2^63 as a double, one past the largest
    // 64-bit integer, so it gets double form. 9223372036854774784 is 2^63 minus 1024, the largest
    // double below 2^63, so it stays whole.
    const struct {
        std::vector<double> row;
        bool integral;  // a table holding a number beyond 64 bits is read as not whole
        const char* written;
    } cases[] = {
        {{-9223372036854775808.0, 9223372036854775807.0},
         true,
         "X,Y\n-9223372036854775808,9.223372036854776e+18\n"},
        {{-9223372036854775809.0, 99999999999999999999.0},
         false,
         "X,Y\n-9.223372036854776e+18,1e+20\n"},
        {{9223372036854774784.0, -9223372036854774784.0},
         true,
         "X,Y\n9223372036854774784,-9223372036854774784\n"},
    };
    TempDir dir;
    // One directory serves every case; each write replaces out.csv.
    for (const auto& c : cases) {
        TargetPoints points;
        points.integral = c.integral;
        points.rows = {c.row};
        writeTargetPoints(dir / "out.csv", points);
        EXPECT_EQ(readAll(dir / "out.csv"), withLineEnds(c.written));
    }
}

TEST(TargetPoints, ComputedPointsAreFloatingPoint) {
    TempDir dir;
    // fromPoints always gives decimal form, so even 250 and 300 are written with a point.
    writeTargetPoints(dir / "p.csv", TargetPoints::fromPoints({{250, 300}, {1.5, -2}}));
    EXPECT_EQ(readAll(dir / "p.csv"), withLineEnds("X,Y\n250.0,300.0\n1.5,-2.0\n"));
}

TEST(TargetPoints, ReaderReturnsEveryField) {
    TempDir dir;
    writeAll(dir / "three.csv", "X,Y,Label\n1,2,3\n4,5.5,6\n");
    // A third numeric column stays in each row, and 5.5 marks the table as not whole.
    const TargetPoints points = readTargetPoints(dir / "three.csv");
    EXPECT_EQ(points.rows, (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5.5, 6}}));
    EXPECT_FALSE(points.integral);
    // xy() takes the first two fields of each row and ignores the third.
    EXPECT_EQ(points.xy(), (std::vector<Point>{{1, 2}, {4, 5.5}}));

    // Messages name the file and the line, blank lines counted.
    writeAll(dir / "one.csv", "X\n\n1\n");
    const TargetPoints single = readTargetPoints(dir / "one.csv");
    EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] { (void)single.xy(); }),
                         "one.csv, line 3: target point 1 has 1 value"));
    EXPECT_TRUE(
        mentions(thrownMessage<ConfigError>([&] { writeTargetPoints(dir / "p.csv", points); }),
                 "three.csv, line 2: target point 1 has 3 values"));
}

TEST(TargetPoints, NamesFromAThirdColumnOfTextWithOrWithoutAHeader) {
    TempDir dir;
    const std::vector<Point> xy = {{1, 2}, {3, 4.5}};
    const struct {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::size_t> lines;
    } named[] = {
        {"X,Y,Name\n1,2,LeftEye\n3,4.5, Nose \n", {"LeftEye", "Nose"}, {2, 3}},
        {"1,2,LeftEye\n3,4.5,Nose\n", {"LeftEye", "Nose"}, {1, 2}},
        // A gap is a point without a name; a number among names is a name.
        {"x,y,aoi\n1,2,\n3,4.5,7\n5,6,mouth\n", {"", "7", "mouth"}, {2, 3, 4}},
        {"1,2,LeftEye\n", {"LeftEye"}, {1}},
        {"1,2,\"Nose, tip\"\n3,4.5,NA\n", {"Nose, tip", ""}, {1, 2}},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.text);
        writeAll(dir / "named.csv", c.text);
        const TargetPoints points = readTargetPoints(dir / "named.csv");
        EXPECT_EQ(points.names, c.names);
        EXPECT_EQ(points.lines, c.lines);
        for (const auto& row : points.rows) EXPECT_EQ(row.size(), 2u);
        const std::vector<Point> read = points.xy();
        // Only as many points as both lists hold are compared, so a short read cannot index past
        // the end.
        for (std::size_t i = 0; i < std::min(read.size(), xy.size()); ++i)
            EXPECT_EQ(read[i], xy[i]);
    }

    // Files without names keep their meaning: a first row is a header however it
    // looks, and a third column of numbers makes rows of three.
    const struct {
        // rows is the expected row count and fields the width of the first row.
        const char* text;
        std::size_t rows, fields;
    } unnamed[] = {
        {"1,2\n3,4\n", 1, 2},
        {"1,2,3\n4,5,6\n", 1, 3},
        {"X,Y,Z\n1,2,3\n", 1, 3},
    };
    // "1,2" on the first line is still taken as a header, leaving one row. A numeric third column
    // stays a value, not a name.
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.text);
        writeAll(dir / "plain.csv", c.text);
        const TargetPoints points = readTargetPoints(dir / "plain.csv");
        EXPECT_EQ(points.rows.size(), c.rows);
        // Stops the case before rows[0] would be read from an empty list.
        ASSERT_FALSE(points.rows.empty());
        EXPECT_EQ(points.rows[0].size(), c.fields);
        EXPECT_FALSE(points.named());
    }

    // The snapshot keeps the names under "Name"; unnamed points keep "X,Y".
    writeAll(dir / "named.csv", "1,2,LeftEye\n3.5,4,\"Nose, tip\"\n");
    // The snapshot writes the header X,Y,Name, coordinates in decimal form and the comma name
    // quoted again. Reading it back gives the same names.
    writeTargetPoints(dir / "snap.csv", readTargetPoints(dir / "named.csv"));
    EXPECT_EQ(readAll(dir / "snap.csv"),
              withLineEnds("X,Y,Name\n1.0,2.0,LeftEye\n3.5,4.0,\"Nose, tip\"\n"));
    EXPECT_EQ(readTargetPoints(dir / "snap.csv").names,
              (std::vector<std::string>{"LeftEye", "Nose, tip"}));
    // Names given to fromPoints are written under Name as well.
    writeTargetPoints(dir / "snap.csv", TargetPoints::fromPoints({{1, 2}}, {"Mouth"}));
    EXPECT_EQ(readAll(dir / "snap.csv"), withLineEnds("X,Y,Name\n1.0,2.0,Mouth\n"));
}

TEST(TargetPoints, BadFilesAreRefusedNamingTheLine) {
    TempDir dir;
    // Each bad file is paired with the line its message must name: an empty field, a word, NA and
    // inf are all refused as coordinates, unlike NA as a name.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"X,Y\n1,2\n3,\n", "line 3"},
        {"X,Y\n1,2\n3,4\nfive,6\n", "line 4"},
        {"X,Y\n1,NA\n", "line 2"},
        {"X,Y\n1,2\n3,inf\n", "line 3"},
    };
    for (const auto& [text, where] : files) {
        writeAll(dir / "bad.csv", text);
        const std::string message =
            thrownMessage<TableError>([&] { (void)readTargetPoints(dir / "bad.csv"); });
        EXPECT_TRUE(mentions(message, where));
        EXPECT_TRUE(mentions(message, "bad.csv"));
    }
    // An empty file and a missing file are refused with TableError as well.
    writeAll(dir / "empty.csv", "");
    EXPECT_THROW((void)readTargetPoints(dir / "empty.csv"), TableError);
    EXPECT_THROW((void)readTargetPoints(dir / "missing.csv"), TableError);
}

TEST(TargetPoints, AListThatIsNotPairsWritesNothing) {
    TempDir dir;
    TargetPoints points;
    points.rows = {{1, 2}, {3, 4, 5}};
    // Rows of unequal length are refused before anything is written, so the folder stays empty.
    EXPECT_THROW(writeTargetPoints(dir / "p.csv", points), ConfigError);
    EXPECT_TRUE(folderNames(dir.path()).empty());
}

// Each test gets a fresh directory holding cfg.ini and output. SetUp asserts that startUp reports
// nothing, so no test runs on a store that failed to start.
class Snapshot : public ::testing::Test {
  protected:
    TempDir dir;
    ConfigStore store{dir / "cfg.ini", dir / "output"};
    void SetUp() override { ASSERT_TRUE(store.startUp().empty()); }
};

TEST_F(Snapshot, WritesFolderConfigCopyAndPoints) {
    store.check("simulation", "nose");
    // The folder is named by a day.month.year_hour_minute_second stamp under output, and it
    // becomes store.saveDir().
    const fs::path folder = saveSession(store, TargetPoints::fromPoints({{250, 300}}));
    EXPECT_EQ(folder.parent_path(), dir / "output");
    EXPECT_TRUE(std::regex_match(folder.filename().string(),
                                 std::regex(R"(\d\d\.\d\d\.\d{4}_\d\d_\d\d_\d\d)")));
    EXPECT_EQ(store.saveDir(), folder);
    // Exactly three files are written: the config copy, manifest.json and the points.
    EXPECT_EQ(folderNames(folder),
              (std::vector<std::string>{"cfg.ini", "manifest.json", "targetpoints.csv"}));
    // The working cfg.ini was saved first, with the holders' flags, and the copy matches it.
    EXPECT_EQ(readAll(folder / "cfg.ini"), readAll(dir / "cfg.ini"));
    EXPECT_EQ(Config::readFile(folder / "cfg.ini").raw("simulation", "nose"), "0");
    EXPECT_EQ(readAll(folder / "targetpoints.csv"), withLineEnds("X,Y\n250.0,300.0\n"));
}

TEST_F(Snapshot, TwiceInOneSecondReplacesTheFirst) {
    // Retried when the two calls happen to fall into two seconds.
    for (int attempt = 0; attempt < 5; ++attempt) {
        store.config.set("generalSettings", "title", "first");
        const fs::path a = saveSession(store, TargetPoints::fromPoints({{1, 1}}));
        store.config.set("generalSettings", "title", "second");
        const fs::path b = saveSession(store, TargetPoints::fromPoints({{2, 2}, {3, 3}}));
        // The saves fell into two seconds, so this pair proves nothing and is tried again.
        if (a != b) continue;
        // The second save replaced the first in place: one set of files, the second title and both
        // of its two points.
        EXPECT_EQ(folderNames(a),
                  (std::vector<std::string>{"cfg.ini", "manifest.json", "targetpoints.csv"}));
        EXPECT_EQ(Config::readFile(a / "cfg.ini").raw("generalSettings", "title"), "second");
        EXPECT_EQ(readAll(a / "targetpoints.csv"), withLineEnds("X,Y\n2.0,2.0\n3.0,3.0\n"));
        return;
    }
    FAIL() << "no two snapshots fell into one second";
}

TEST_F(Snapshot, AThreeColumnListLeavesOnlyTheConfigCopy) {
    writeAll(dir / "three.csv", "X,Y,Z\n1,2,3\n");
    const TargetPoints points = readTargetPoints(dir / "three.csv");
    // The config copy is made before the three-column points are refused, so the folder remains,
    // holding only cfg.ini, and saveDir still names it.
    EXPECT_THROW(saveSession(store, points), ConfigError);
    ASSERT_TRUE(store.saveDir().has_value());
    EXPECT_EQ(folderNames(*store.saveDir()), std::vector<std::string>{"cfg.ini"});
}

TEST_F(Snapshot, AnEmptyListWritesTheHeaderOnly) {
    // A default TargetPoints has no rows, and its file is the header alone.
    const fs::path folder = saveSession(store, TargetPoints{});
    EXPECT_EQ(readAll(folder / "targetpoints.csv"), withLineEnds("X,Y\n"));
}

TEST(SnapshotNoPersist, CopiesTheInMemoryConfigurationOnly) {
    TempDir dir;
    writeAll(dir / "cfg.ini", "[mine]\nkept = as it was\n");
    // With persist false, saving leaves the cfg.ini on disk as it was, and the snapshot copy comes
    // from the configuration in memory.
    ConfigStore store(dir / "cfg.ini", dir / "output", /*persist=*/false);
    // The file is loaded before the title is changed, so the in-memory title differs from anything
    // on disk.
    store.loadCfgIni();
    store.config.set("generalSettings", "title", "in memory");
    const fs::path folder = saveSession(store, TargetPoints::fromPoints({{1, 2}}));
    EXPECT_EQ(readAll(dir / "cfg.ini"), "[mine]\nkept = as it was\n");
    EXPECT_EQ(Config::readFile(folder / "cfg.ini").raw("generalSettings", "title"), "in memory");
}

#ifndef _WIN32
// Every whole-file write (cfg.ini, its snapshot copy, the JSON of tivara-cli
// aois) keeps a link a link and writes into a FIFO as it is.
TEST(WholeFileWrite, FollowsLinksAndWritesIntoSpecialFiles) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeAll(dir / "real" / "keep.json", "old");
    fs::create_symlink("real/keep.json", dir / "link.json");
    // Writing through the link changes its target, keeps the link a link and leaves no other file
    // beside the target.
    replaceFile(dir / "link.json", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(readAll(dir / "real" / "keep.json"), "new");
    EXPECT_EQ(folderNames(dir / "real"), std::vector<std::string>{"keep.json"});

    // A link to a file that is not there yet makes it.
    fs::create_symlink(dir / "real" / "made.json", dir / "dangling.json");
    // A link whose target does not exist makes the target, and the link stays a link.
    replaceFile(dir / "dangling.json", "made");
    EXPECT_EQ(readAll(dir / "real" / "made.json"), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));

    test::FifoReader fifo(dir / "pipe");
    // The bytes go into the pipe and the FIFO stays a FIFO rather than being replaced by a regular
    // file.
    replaceFile(fifo.path(), "through");
    EXPECT_EQ(fifo.bytes(), "through");
    EXPECT_EQ(fs::status(fifo.path()).type(), fs::file_type::fifo);
}

TEST(WholeFileWrite, ACfgIniLinkStaysALink) {
    TempDir dir;
    fs::create_directory(dir / "mine");
    writeAll(dir / "mine" / "tivara.ini", withLineEnds(test::kDefaultCfgIni));
    // The store's cfg.ini is a relative link into mine, so startUp and saveConfig both go through
    // it.
    fs::create_symlink("mine/tivara.ini", dir / "cfg.ini");
    ConfigStore store(dir / "cfg.ini", dir / "output");
    EXPECT_TRUE(store.startUp().empty());
    store.config.set("generalSettings", "title", "linked");
    store.saveConfig();
    EXPECT_TRUE(fs::is_symlink(dir / "cfg.ini"));
    EXPECT_EQ(Config::readFile(dir / "mine" / "tivara.ini").raw("generalSettings", "title"),
              "linked");
}
#endif

TEST(TimeStampedFolder, ATakenNameGetsTheFirstFreeSuffixInsteadOfWaiting) {
    TempDir dir;
    // The names of this second and the next two are taken, and their "_2".
    const auto now = std::chrono::system_clock::now();
    // This second and the next two are taken, so the test holds if the clock ticks before the
    // folder is made.
    for (int s = 0; s < 3; ++s) {
        const std::string stamp = timeStamp(now + std::chrono::seconds(s));
        fs::create_directories(dir / "out" / stamp);
        fs::create_directories(dir / "out" / (stamp + "_2"));
    }
    // With the plain name and its "_2" taken, the call takes "_3" at once instead of waiting for a
    // free second.
    const fs::path made = makeTimeStampedFolder(dir / "out", true);
    const std::string name = made.filename().string();
    ASSERT_TRUE(name.ends_with("_3")) << name;
    // Cutting "_3" off leaves the stamp of a folder made above.
    EXPECT_TRUE(fs::is_directory(dir / "out" / name.substr(0, name.size() - 2)));
    EXPECT_TRUE(fs::is_directory(made));
    // The window shares the folder of its second.
    EXPECT_FALSE(makeTimeStampedFolder(dir / "out", false).filename().string().ends_with("_4"));
}

TEST(TimeStampedFolder, ThreadsMakingFoldersAtOnceNeverShareOne) {
    TempDir dir;
    // Eight threads make five folders each with the same tag. All 40 paths must differ and 40
    // folders must exist, so no name was handed out twice.
    constexpr int kThreads = 8, kEach = 5;
    std::vector<std::vector<fs::path>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(makeTimeStampedFolder(dir / "out", true, "job"));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<fs::path> all;
    for (const auto& some : made) all.insert(some.begin(), some.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(folderNames(dir / "out").size(), all.size());
}

TEST(TimeStampedFolder, ATagEndsTheNameAndKeepsTaggedFoldersApart) {
    TempDir dir;
    // The tag follows an underscore at the end: "_job-17_b" is 9 characters, and what is left
    // matches the length of an untagged name.
    const fs::path tagged = makeTimeStampedFolder(dir / "out", true, "job-17_b");
    const fs::path plain = makeTimeStampedFolder(dir / "out", true);
    const std::string name = tagged.filename().string();
    EXPECT_EQ(name.substr(name.size() - 9), "_job-17_b");
    EXPECT_EQ(name.substr(0, name.size() - 9).size(), plain.filename().string().size());
    EXPECT_EQ(folderNames(dir / "out").size(), 2u);
}

TEST(TimeStampedFolder, TagsHoldOnlyLettersDigitsDashAndUnderscore) {
    // The longest good tag is 64 characters and the last bad one 65. Empty tags, spaces, slashes,
    // dots and the escaped bytes are refused.
    for (const char* good : {"a", "job17", "A-b_9",
                             "x234567890123456789012345678901234567890123456789012345678901234"}) {
        EXPECT_EQ(folderTagProblem(good), "") << good;
    }
    for (const char* bad : {"", "a b", "../x", "a/b", "a.b", "\xc3\xa9",
                            "x2345678901234567890123456789012345678901234567890123456789012345"}) {
        EXPECT_NE(folderTagProblem(bad), "") << bad;
    }
}

TEST(TimeStampedFolder, AFolderThatCannotBeMadeIsAnError) {
    TempDir dir;
    // A regular file where the parent folder should be makes the folder impossible to create.
    writeAll(dir / "file", "");
    EXPECT_THROW(makeTimeStampedFolder(dir / "file"), FileError);
}

TEST(OutputDir, IsMadeBesideTheProgram) {
    TempDir dir;
    std::string note = "stale";
    // On success the note is cleared ("stale" becomes empty) and output is made inside the given
    // directory.
    EXPECT_EQ(prepareOutputDir(dir.path(), note), dir / "output");
    EXPECT_TRUE(note.empty());
    EXPECT_TRUE(fs::is_directory(dir / "output"));
    EXPECT_TRUE(fs::is_directory(dir / "output"));
    // The folder is empty afterwards, so the probe file written to test access was removed.
    EXPECT_TRUE(folderNames(dir / "output").empty());  // the write probe is gone
}

#ifndef _WIN32
TEST(OutputDir, FallsBackToTheUserDataFolderAndSaysSo) {
    TempDir dir;
    TempDir data;
    // A regular file named output blocks the folder, forcing the fallback.
    writeAll(dir / "output", "a file where the folder should be");
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    // XDG_DATA_HOME points at a temporary folder, and it is restored before any check so a failed
    // check cannot leak the change to later tests.
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    std::string note;
    const fs::path out = prepareOutputDir(dir.path(), note);
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    // The fallback is Tivara/output under the data folder, and the note names both the refused
    // path and the one used.
    EXPECT_EQ(out, data / "Tivara" / "output");
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_NE(note.find(pathText(dir / "output")), std::string::npos) << note;
    EXPECT_NE(note.find(pathText(out)), std::string::npos) << note;
}
#endif

}  // namespace
}  // namespace tivara
