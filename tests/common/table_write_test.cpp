/*
 * Checks TableWriter and writeTable byte for byte. A writer takes a header, then for each row the
 * fields from number, integer, text, missing and raw, each row closed by endRow; the target only
 * changes on commit, so a writer destroyed without commit leaves any earlier file as it was.
 * Background mode, where formatting runs on a second thread, must give the same bytes and errors
 * of the same form. Further cases cover batched commits, large files, links, FIFOs, error
 * messages, a full disk and round trips through readTable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "common/replace_file.h"
#include "common/table.h"
#include "special_files.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::writeAll;

// Expected file text: each line is followed by platformLineEnd(), the last one too, so the byte
// comparisons hold on every platform.
std::string lines(std::initializer_list<std::string> ls) {
    std::string out;
    for (const auto& l : ls) {
        out += l;
        out += platformLineEnd();
    }
    return out;
}

TEST(TableWriter, WritesHeaderAndRowsOnlyOnCommit) {
    TempDir dir;
    const auto file = dir / "vpn1.csv";
    {
        TableWriter w(file);
        w.header({"vpn", "X", "label", "n"});
        w.number(1.0);
        w.number(412.7316470981435);
        w.text("plain");
        w.integer(-3);
        w.endRow();
        w.number(-0.0);
        w.number(1e-05);
        w.text("a,b \"c\"");
        w.missing();
        w.endRow();
        w.number(std::numeric_limits<double>::quiet_NaN());
        w.number(-std::numeric_limits<double>::infinity());
        w.text("two\nlines");
        w.integer(250);
        w.endRow();
        // Three rows are already taken, yet the target does not exist before commit.
        EXPECT_FALSE(std::filesystem::exists(file));
        w.commit();
    }
    // 1.0 keeps its decimal point, -0.0 its sign and 1e-05 its exponent form; NaN and minus
    // infinity become nan and -inf, missing leaves an empty field, and text holding a comma, a
    // quote or a line break is quoted with its inner quotes doubled.
    EXPECT_EQ(readAll(file),
              lines({"vpn,X,label,n", "1.0,412.7316470981435,plain,-3",
                     "-0.0,1e-05,\"a,b \"\"c\"\"\",", "nan,-inf,\"two\nlines\",250"}));
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"vpn1.csv"});
}

TEST(TableWriter, QuotesTextThatHoldsTheDelimiterAQuoteOrALineBreak) {
    TempDir dir;
    const auto file = dir / "t.csv";
    TableWriter w(file, ';');
    w.header({"a;b", "c,d"});
    // With ';' as delimiter a comma needs no quotes, but ';', a quote, CR and LF do, in the header
    // as in rows; the empty text stays an empty field beside ok.
    for (const char* s : {"x;y", "x,y", "q\"", "cr\r", "lf\n", ""}) {
        w.text(s);
        w.text("ok");
        w.endRow();
    }
    w.commit();
    EXPECT_EQ(readAll(file), lines({"\"a;b\";c,d", "\"x;y\";ok", "x,y;ok", "\"q\"\"\";ok",
                                    "\"cr\r\";ok", "\"lf\n\";ok", ";ok"}));
}

TEST(TableWriter, WithoutCommitLeavesNoFileAndKeepsAnOldOne) {
    TempDir dir;
    const auto file = dir / "FixationPoints.csv";
    writeAll(file, "old\n");
    {
        TableWriter w(file);
        w.header({"vpn"});
        w.number(1.0);
        w.endRow();
    }  // e.g. an exception left the writer
    // The dropped writer left the old bytes and no staging file, so only the original name
    // remains.
    EXPECT_EQ(readAll(file), "old\n");
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"FixationPoints.csv"});

    TableWriter w(file);
    w.header({"vpn"});
    w.commit();
    EXPECT_EQ(readAll(file), lines({"vpn"}));  // commit replaces the old file
}

TEST(TableWriter, RowsMustMatchTheHeader) {
    TempDir dir;
    for (const bool background : {false, true}) {
        TableWriter w(dir / "t.csv", ',', background);
        w.header({"a", "b"});
        w.number(1.0);
        // One field for two columns: endRow throws at the call itself, in background mode as well.
        EXPECT_THROW(w.endRow(), std::logic_error) << background;
    }
    EXPECT_TRUE(test::folderNames(dir.path()).empty());
}

// Formatted on a second thread, every kind of field comes out as in the
// caller's, across the hand-overs of many rows; without commit nothing is left.
TEST(TableWriter, InTheBackgroundWritesTheSameBytes) {
    TempDir dir;
    // Writes identical rows in either mode, so the caller-thread file is the byte-for-byte
    // reference; with commit false both writers are dropped.
    const auto write = [&](const std::filesystem::path& file, bool background, bool commit) {
        TableWriter w(file, ';', background);
        w.header({"\xEF\xBB\xBFid", "x", "note", "raw1", "raw2", "n"});
        // 60000 rows span many hand-overs; every 11th row has a missing x.
        for (int i = 0; i < 60000; ++i) {
            w.integer(i - 30000);
            if (i % 11 == 0)
                w.missing();
            else
                w.number(i / 7.0 * (i % 2 ? 1e-5 : 1e12));
            if (i == 30000)
                w.text(std::string(300000, 'z'));  // larger than a hand-over
            else
                w.text(i % 5 == 0 ? "a;\"b\"" : i % 5 == 1 ? "" : i % 5 == 2 ? "line\nbreak" : "plain");
            // The text already holds a delimiter, so this one call fills raw1 and raw2 and each
            // row keeps the six fields the header names.
            w.raw(i % 3 ? "\"r;1\";2" : ";", 2);
            w.number(i % 13 == 0 ? std::numeric_limits<double>::quiet_NaN() : -0.0);
            w.endRow();
        }
        if (commit) w.commit();
        TableWriter one(file.string() + ".one", ',', background);
        one.header({"x"});
        for (const char* t : {"", " ", "a", "\t"}) {
            one.text(t);
            one.endRow();
        }
        if (commit) one.commit();
    };
    write(dir / "caller.csv", false, true);
    write(dir / "background.csv", true, true);
    EXPECT_EQ(readAll(dir / "background.csv"), readAll(dir / "caller.csv"));
    EXPECT_EQ(readAll(dir / "background.csv.one"), readAll(dir / "caller.csv.one"));
    // With a single column an empty text is written as "" so that its row is not a blank line; a
    // blank and a tab are quoted too, while a is not.
    EXPECT_EQ(readAll(dir / "caller.csv.one"), lines({"x", "\"\"", "\" \"", "a", "\"\t\""}));

    // Writers dropped in background mode leave nothing behind, neither a target nor a staging
    // file.
    write(dir / "dropped.csv", true, false);
    EXPECT_EQ(test::folderNames(dir.path()),
              (std::vector<std::string>{"background.csv", "background.csv.one", "caller.csv",
                                        "caller.csv.one"}));
}

TEST(TableWriter, InTheBackgroundCommitsIntoABatch) {
    TempDir dir;
    ReplacementBatch batch;
    for (const bool background : {false, true}) {
        TableWriter w(dir / (background ? "background.csv" : "caller.csv"), ',', background);
        w.header({"x"});
        w.number(0.5);
        w.endRow();
        // commitInto leaves the target alone and hands the finished file to the batch under the
        // given number.
        w.commitInto(batch, background ? 2 : 1);
    }
    std::vector<long long> committed;
    batch.commitAll(committed);
    EXPECT_EQ(committed, (std::vector<long long>{1, 2}));
    EXPECT_EQ(readAll(dir / "background.csv"), lines({"x", "0.5"}));
    EXPECT_EQ(readAll(dir / "caller.csv"), lines({"x", "0.5"}));
}

TEST(TableWriter, LargeOutputIsWrittenInBlocksAndReadsBack) {
    TempDir dir;
    const auto file = dir / "big.csv";
    const int n = 200000;  // several flushes of the write buffer
    {
        TableWriter w(file);
        w.header({"i", "x"});
        for (int i = 0; i < n; ++i) {
            w.integer(i);
            w.number(i / 7.0);
            w.endRow();
        }
        w.commit();
    }
    const Table t = readTable(file, ',');
    ASSERT_EQ(t.rows, static_cast<std::size_t>(n));
    // Every 997th row is checked; the doubles must read back exactly equal, so the written text of
    // each i / 7.0 has to round-trip without loss.
    for (int i = 0; i < n; i += 997) {
        ASSERT_EQ(t.find("i")->integers[i], i);
        ASSERT_EQ(t.find("x")->numbers[i], i / 7.0);
    }
}

TEST(TableWriter, ErrorsNameTheTargetAndTheReason) {
    TempDir dir;
    const auto inMissingFolder = dir / "no" / "such" / "vpn1.csv";
    // The constructor itself throws, before any field is written, and the message joins "cannot
    // write ", the full target path and the system's reason.
    EXPECT_EQ(thrownMessage<TableError>([&] { TableWriter w(inMissingFolder); }),
              "cannot write " + inMissingFolder.string() + ": No such file or directory");
}

#ifndef _WIN32
// A link stays a link and its target is replaced; a FIFO (as /dev/stdout on a
// pipe) is written into, never replaced by a regular file.
TEST(TableWriter, WritesThroughLinksAndIntoSpecialFiles) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "real");
    writeAll(dir / "real" / "keep.csv", "old");
    // The link target is relative to the link's own folder, and second.csv points at link.csv, so
    // the loop writes through a chain of two links.
    fs::create_symlink("real/keep.csv", dir / "link.csv");
    fs::create_symlink(dir / "link.csv", dir / "second.csv");
    for (const char* name : {"link.csv", "second.csv"}) {
        TableWriter w(dir / name);
        w.header({"x"});
        w.text(name);
        w.commit();
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(readAll(dir / "real" / "keep.csv"), lines({"x", name}));
    }
    EXPECT_EQ(test::folderNames(dir.path()),
              (std::vector<std::string>{"link.csv", "real", "second.csv"}));
    EXPECT_EQ(test::folderNames(dir / "real"), std::vector<std::string>{"keep.csv"});

    test::FifoReader fifo(dir / "pipe.csv");
    {
        TableWriter w(fifo.path());
        w.header({"a", "b"});
        w.integer(1);
        w.integer(2);
        w.commit();
    }
    EXPECT_EQ(fifo.bytes(), lines({"a,b", "1,2"}));
    EXPECT_EQ(fs::status(fifo.path()).type(), fs::file_type::fifo);
}

TEST(TableWriter, ReadOnlyFolderIsAnError) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    TempDir dir;
    const auto locked = dir / "locked";
    std::filesystem::create_directory(locked);
    // Read and search rights without write: nothing can be created inside, so the constructor must
    // throw TableError.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(TableWriter(locked / "t.csv"), TableError);
    // Write right restored so TempDir's destructor can remove the folder and its contents.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// A file size limit makes writes fail as a full disk does.
TEST(TableWriter, FullDiskThrowsAndLeavesNothingBehind) {
    TempDir dir;
    const auto file = dir / "vpn1.csv";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ keeps a write past the size limit from ending the process; the write fails
    // with an error instead, as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 64 KiB: 200000 rows of at least five bytes each, such as 0.25 and a line end, go far past
    // it.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    // In the background the error comes with a later row or with commit.
    std::vector<std::string> messages;
    for (const bool background : {false, true}) {
        messages.push_back(thrownMessage<TableError>([&] {
            TableWriter w(file, ',', background);
            w.header({"X"});
            for (int i = 0; i < 200000; ++i) {
                w.number(i + 0.25);
                w.endRow();
            }
            w.commit();
        }));
    }
    // Restored before the checks so later tests in this process can write large files again.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("cannot write " + file.string() + ": ", 0), 0u) << message;
    EXPECT_TRUE(test::folderNames(dir.path()).empty());
}
#endif

TEST(WriteTable, WritesEachKindAsItWasRead) {
    TempDir dir;
    const std::string input =
        "gpX,gpY,originalAOI,note, blank\n"
        "513,513,1.0,\"a,b\",\n"
        "-2,,2,NA,\n"
        "7,1e-05,nose,\"say \"\"hi\"\"\",\n";
    const Table t = parseTable(input, ',');
    const auto file = dir / "classified_radius2.0.csv";
    writeTable(file, t);
    // gpY holds 1e-05, so it reads as decimals and 513 comes back as 513.0; originalAOI holds
    // nose, so 1.0 and 2 keep their spelling; NA in note reads as missing and is written as an
    // empty field.
    EXPECT_EQ(readAll(file), lines({"gpX,gpY,originalAOI,note, blank", "513,513.0,1.0,\"a,b\",",
                                    "-2,,2,,", "7,1e-05,nose,\"say \"\"hi\"\"\","}));

    const Table back = readTable(file, ',');
    ASSERT_EQ(back.columns.size(), t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        EXPECT_EQ(back.columns[i].kind, t.columns[i].kind) << t.columns[i].name;
    }
    EXPECT_EQ(back.find("note")->texts[2], "say \"hi\"");
}

TEST(WriteTable, OneColumnOfMissingValuesSurvivesARoundTrip) {
    TempDir dir;
    Table t;
    t.rows = 3;
    Column c;
    c.name = "x";
    c.kind = ColumnKind::Float;
    c.numbers = {1.5, std::nan(""), 2.0};
    t.columns.push_back(c);
    const auto file = dir / "one.csv";
    writeTable(file, t);
    // In a one-column file a missing value is written as "" so its row is not a blank line;
    // readTable then reports it as missing and keeps three rows.
    EXPECT_EQ(readAll(file), lines({"x", "1.5", "\"\"", "2.0"}));
    const Table back = readTable(file, ',');
    ASSERT_EQ(back.rows, 3u);
    EXPECT_TRUE(back.columns[0].isMissing(1));
}

// A byte-order mark that was not at the start of the file (after a blank line)
// belongs to the first name; written at the start it must not be taken for the
// file's own.
TEST(WriteTable, AByteOrderMarkInTheFirstNameSurvivesARoundTrip) {
    TempDir dir;
    const Table t = parseTable("\n\xEF\xBB\xBF" "a,b\n1,2\n", ',');
    ASSERT_EQ(t.columns[0].name, "\xEF\xBB\xBF" "a");
    const auto file = dir / "bom.csv";
    // Written at the start of the file, the name must come out so that readTable keeps its leading
    // bytes as part of it rather than taking them for the file's own mark; the checks below show
    // both names and the integer 1 survive.
    writeTable(file, t);
    const Table back = readTable(file, ',');
    EXPECT_EQ(back.columns[0].name, "\xEF\xBB\xBF" "a");
    EXPECT_EQ(back.columns[1].name, "b");
    EXPECT_EQ(back.columns[0].integers, std::vector<std::int64_t>{1});
    // Anywhere else it needs no quotes.
    Table second = t;
    std::swap(second.columns[0], second.columns[1]);
    writeTable(file, second);
    // After the swap the marked name is second on its line and is written bare, and the values
    // follow their columns: 2, then 1.
    EXPECT_EQ(readAll(file), lines({"b,\xEF\xBB\xBF" "a", "2,1"}));
}

TEST(WriteTable, RefusesColumnsOfTheWrongLength) {
    TempDir dir;
    Table t;
    t.rows = 2;
    Column c;
    c.name = "foundAOI";
    c.kind = ColumnKind::Integer;
    c.integers = {1};
    t.columns.push_back(c);
    // The column has one value for two rows, so writeTable throws std::invalid_argument before
    // creating the target.
    EXPECT_THROW(writeTable(dir / "t.csv", t), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));
}

}  // namespace
}  // namespace tivara
