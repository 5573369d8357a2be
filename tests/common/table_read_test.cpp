/*
 * Tests for the text table reader: parseTable on text in memory, readTable on files,
 * readTableInPieces and readTableRows on files read in pieces of a chosen size, and the
 * parseNumberField and parseDelimiter helpers. A column's kind follows from all its fields:
 * Integer while every field reads as an int64, Float once a field needs a double or is missing,
 * Text once a field is neither, with missing spellings flagged in missing. Errors are TableErrors
 * that name the file and the line. The piece tests require every piece size to give the same
 * table, line numbers and errors as one read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/table.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

using test::TempDir;
using test::thrownMessage;
using test::writeAll;

// Throws with the name when a column is absent, so a test fails with a message instead of
// dereferencing null.
const Column& col(const Table& t, std::string_view name) {
    const Column* c = t.find(name);
    if (c == nullptr) throw std::runtime_error("no column " + std::string(name));
    return *c;
}

// Parses under the name "data.csv", so messages start with it; returns "(nothing thrown)" when the
// parse succeeds.
std::string errorOf(std::string_view text, char delimiter = ',') {
    return thrownMessage<TableError>([&] { parseTable(text, delimiter, "data.csv"); });
}

std::string errorOfFile(const std::filesystem::path& file) {
    return thrownMessage<TableError>([&] { readTable(file, ','); });
}

// An Integer column fills both integers and numbers; a Float column leaves integers empty.
TEST(ReadTable, GivesColumnsByNameWithTheirKinds) {
    const Table t = parseTable(
        "vpn,X,Y,label\n"
        "1,412.7316470981435,20,eye\n"
        "2,-3.5,21,nose\n",
        ',');
    ASSERT_EQ(t.rows, 2u);
    ASSERT_EQ(t.columns.size(), 4u);
    EXPECT_EQ(col(t, "vpn").kind, ColumnKind::Integer);
    EXPECT_EQ(col(t, "vpn").integers, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(col(t, "vpn").numbers, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(col(t, "X").kind, ColumnKind::Float);
    EXPECT_EQ(col(t, "X").numbers, (std::vector<double>{412.7316470981435, -3.5}));
    EXPECT_TRUE(col(t, "X").integers.empty());
    EXPECT_EQ(col(t, "Y").kind, ColumnKind::Integer);
    EXPECT_EQ(col(t, "label").kind, ColumnKind::Text);
    EXPECT_EQ(col(t, "label").texts, (std::vector<std::string>{"eye", "nose"}));
    EXPECT_FALSE(col(t, "label").isNumeric());
    EXPECT_EQ(t.find("missing"), nullptr);
}

// One field in a one-column table, read as the reader sees it.
struct FieldCase {
    const char* field;
    ColumnKind kind;
    // Compared only for Integer and Float cases; Text cases hold 0.
    double value;  // for numeric kinds
};

TEST(ReadTable, DecidesWhatANumberIs) {
    const double inf = std::numeric_limits<double>::infinity();
    // 9223372036854775808 is one past the int64 maximum, so it is Float. "123456789e-340" is about
    // 1.2e-332, below the smallest subnormal 4.9e-324, and reads as 0, while "123456789e-330" is
    // about 1.2e-322, a subnormal. A comma inside quotes is no decimal mark, so "1,5" is text.
    const FieldCase cases[] = {
        {"5", ColumnKind::Integer, 5},
        {"-5", ColumnKind::Integer, -5},
        {"+5", ColumnKind::Integer, 5},
        {"007", ColumnKind::Integer, 7},
        {" 5 ", ColumnKind::Integer, 5},
        {"\"5\"", ColumnKind::Integer, 5},
        {"9223372036854775807", ColumnKind::Integer, 9223372036854775807.0},
        {"9223372036854775808", ColumnKind::Float, 9223372036854775808.0},
        {"-9223372036854775809", ColumnKind::Float, -9223372036854775809.0},
        {"5.", ColumnKind::Float, 5},
        {".5", ColumnKind::Float, 0.5},
        {"-.5", ColumnKind::Float, -0.5},
        {"+.5", ColumnKind::Float, 0.5},
        {"5.0", ColumnKind::Float, 5},
        {"1e5", ColumnKind::Float, 1e5},
        {"1E-5", ColumnKind::Float, 1e-5},
        {"2.5e+3", ColumnKind::Float, 2500},
        {" 0.1 ", ColumnKind::Float, 0.1},
        {"\t0.1", ColumnKind::Float, 0.1},
        // Every ASCII white space around, as in a target point file or a setting.
        {"100\v", ColumnKind::Integer, 100},
        {"\f0.5\v", ColumnKind::Float, 0.5},
        {"\"\r\n7\r\n\"", ColumnKind::Integer, 7},
        {"412.7316470981435", ColumnKind::Float, 412.7316470981435},
        {"inf", ColumnKind::Float, inf},
        {"-inf", ColumnKind::Float, -inf},
        {"+Infinity", ColumnKind::Float, inf},
        {"1e400", ColumnKind::Float, inf},
        {"-1.5e999999999999", ColumnKind::Float, -inf},
        {"1e-400", ColumnKind::Float, 0.0},
        {"123456789e-340", ColumnKind::Float, 0.0},
        {"123456789e-330", ColumnKind::Float, 123456789e-330},
        {"0.0000000001e-320", ColumnKind::Float, 0.0},
        {"4.9e-324", ColumnKind::Float, 4.9e-324},
        {"0.5abc", ColumnKind::Text, 0},
        {"abc", ColumnKind::Text, 0},
        {"1e", ColumnKind::Text, 0},
        {"1e+", ColumnKind::Text, 0},
        {".", ColumnKind::Text, 0},
        {"-", ColumnKind::Text, 0},
        {"+-5", ColumnKind::Text, 0},
        {"--5", ColumnKind::Text, 0},
        {"1.2.3", ColumnKind::Text, 0},
        {"5 5", ColumnKind::Text, 0},
        {"0x10", ColumnKind::Text, 0},
        {"1_000", ColumnKind::Text, 0},
        {"\"1,5\"", ColumnKind::Text, 0},
        {"-nan", ColumnKind::Text, 0},
        {"infinite", ColumnKind::Text, 0},
        {"null", ColumnKind::Text, 0},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.field);
        // Twice in a row: the first field takes the general path, the second
        // (after a plain "1") may take the fast one.
        const Table t = parseTable(std::string("v,w\n") + c.field + ",1\n1," + c.field + "\n", ',');
        // Column w holds "1" in its first row and the field in its second, so w's kind shows that
        // an earlier integer row does not hold a float or text field back.
        const Column& w = col(t, "w");
        const Table single = parseTable(std::string("v\n") + c.field + "\n", ',');
        const Column& v = col(single, "v");
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(w.kind, c.kind == ColumnKind::Text ? ColumnKind::Text : c.kind);
        if (c.kind != ColumnKind::Text) {
            ASSERT_EQ(v.numbers.size(), 1u);
            EXPECT_EQ(v.numbers[0], c.value);
            EXPECT_EQ(w.numbers[1], c.value);
        }
        if (c.kind == ColumnKind::Integer) {
            ASSERT_EQ(v.integers.size(), 1u);
            // Near 2^63 the double value does not fit an int64 (9223372036854775807.0 rounds to
            // 2^63), so the cast would overflow; those ends are checked exactly after the loop.
            if (std::fabs(c.value) < 1e18) {
                EXPECT_EQ(v.integers[0], static_cast<std::int64_t>(c.value));
            }
        }
    }
    const Table big = parseTable("v\n9223372036854775807\n-9223372036854775808\n", ',');
    EXPECT_EQ(col(big, "v").integers,
              (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min()}));
}

// A field that is text, a missing spelling or empty gives nullopt.
TEST(ParseNumberField, UsesTheReadersRules) {
    EXPECT_EQ(parseNumberField(" 2.5 "), 2.5);
    EXPECT_EQ(parseNumberField("+5"), 5.0);
    EXPECT_EQ(parseNumberField("-inf"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumberField("0.5abc"), std::nullopt);
    EXPECT_EQ(parseNumberField("NA"), std::nullopt);
    EXPECT_EQ(parseNumberField(""), std::nullopt);
}

// Column a reads "-0" while still Integer, then turns Float at 0.5; the zero must keep its sign
// through that change. Column b stays Integer, where zero has no sign.
TEST(ReadTable, NegativeZeroStaysNegativeInAFloatColumn) {
    const Table t = parseTable("a,b\n-0,-0\n0.5,1\n", ',');
    EXPECT_EQ(col(t, "a").kind, ColumnKind::Float);
    EXPECT_TRUE(std::signbit(col(t, "a").numbers[0]));
    EXPECT_EQ(col(t, "b").kind, ColumnKind::Integer);
    EXPECT_EQ(col(t, "b").integers[0], 0);
}

// The missing spellings shown are an empty or blank field, NA, NaN and nan with blanks; in a
// numeric column they become NaN. A quoted blank counts as missing too.
TEST(ReadTable, MissingValuesMakeAColumnFloatAndStayMissingInText) {
    const Table t = parseTable(
        "i,f,t\n"
        "1,1.5,a\n"
        ",NA,NA\n"
        "  ,NaN,\n"
        "nan, nan ,\" \"\n"
        "4,na,b\n",
        ',');
    const Column& i = col(t, "i");
    EXPECT_EQ(i.kind, ColumnKind::Float);
    EXPECT_TRUE(i.integers.empty());
    ASSERT_EQ(i.numbers.size(), 5u);
    EXPECT_EQ(i.numbers[0], 1.0);
    EXPECT_TRUE(std::isnan(i.numbers[1]) && std::isnan(i.numbers[2]) && std::isnan(i.numbers[3]));
    EXPECT_EQ(i.numbers[4], 4.0);
    EXPECT_TRUE(i.isMissing(1));
    EXPECT_FALSE(i.isMissing(0));

    // "na" is not one of the missing spellings, so f is text.
    const Column& f = col(t, "f");
    EXPECT_EQ(f.kind, ColumnKind::Text);
    // A text column keeps each field's spelling, blanks included, and flags the missing ones
    // separately.
    EXPECT_EQ(f.texts, (std::vector<std::string>{"1.5", "NA", "NaN", " nan ", "na"}));
    EXPECT_EQ(f.missing, (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));

    const Column& text = col(t, "t");
    EXPECT_EQ(text.missing, (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
    EXPECT_TRUE(text.isMissing(2));
    EXPECT_FALSE(text.isMissing(4));
}

// Becoming text empties numbers and keeps the original spelling of the earlier rows, with doubled
// quotes collapsed to one.
TEST(ReadTable, TextColumnsKeepTheFieldsAsWritten) {
    // The column turns text only in its last row; earlier numbers keep their spelling.
    const Table t = parseTable("a,b\n1.50,2\n007,3\n\"x \"\"y\"\", z\",4\n", ',');
    const Column& a = col(t, "a");
    EXPECT_EQ(a.kind, ColumnKind::Text);
    EXPECT_TRUE(a.numbers.empty());
    EXPECT_EQ(a.texts, (std::vector<std::string>{"1.50", "007", "x \"y\", z"}));
    EXPECT_EQ(col(t, "b").kind, ColumnKind::Integer);
}

// Each spelling of the same two rows gives one table: LF, CRLF and lone CR ends, a byte-order mark
// before the header, blank or white-space-only lines skipped, and quotes removed.
TEST(ReadTable, HandlesLineEndsQuotesAndBlankLines) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", "x,y\n1,2\n3,4\n"},
        {"CRLF", "x,y\r\n1,2\r\n3,4\r\n"},
        {"lone CR", "x,y\r1,2\r3,4\r"},
        {"no final line end", "x,y\n1,2\n3,4"},
        {"byte-order mark", "\xEF\xBB\xBFx,y\n1,2\n3,4\n"},
        {"blank lines", "\n  \nx,y\n\n1,2\r\n \t \r\n3,4\n\n\n"},
        {"quoted", "\"x\",\"y\"\n\"1\",2\n3,\"4\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Table t = parseTable(c.text, ',');
        ASSERT_EQ(t.columns.size(), 2u);
        EXPECT_EQ(t.columns[0].name, "x");
        EXPECT_EQ(t.rows, 2u);
        EXPECT_EQ(col(t, "x").integers, (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(col(t, "y").integers, (std::vector<std::int64_t>{2, 4}));
    }
}

// An empty quoted field is missing, yet its text is the empty string, as checked below.
TEST(ReadTable, QuotedFieldsFollowRfc4180AndToleratePandasQuirks) {
    const Table t = parseTable(
        "a,b\n"
        "\"two\nlines\",1\n"  // a quoted field spanning lines
        "\"crlf\r\ninside\",2\n"
        "say \"hi\",3\n"      // quotes inside an unquoted field are plain
        "\"quoted\"tail,4\n"  // text after the closing quote is kept
        "\"\",5\n"            // an empty quoted field is missing
        "\"a;b\",6\n",
        ',');
    const Column& a = col(t, "a");
    EXPECT_EQ(a.texts, (std::vector<std::string>{"two\nlines", "crlf\r\ninside", "say \"hi\"",
                                                 "quotedtail", "", "a;b"}));
    EXPECT_EQ(a.missing[4], 1);
    EXPECT_EQ(col(t, "b").integers, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ReadTable, OtherDelimiters) {
    // With ';' as delimiter and '.' as decimal mark, "2,5" is no number.
    const Table semi = parseTable("X;Y;Original_AOI\n1.5;2,5;3\n", ';');
    EXPECT_EQ(col(semi, "X").numbers[0], 1.5);
    EXPECT_EQ(col(semi, "Y").kind, ColumnKind::Text);  // decimal comma is text
    EXPECT_EQ(col(semi, "Original_AOI").integers[0], 3);

    // The blanks around " 1.5 " are trimmed before reading the number.
    const Table tab = parseTable("X\tY\n 1.5 \t2\n\t\n", '\t');
    ASSERT_EQ(tab.rows, 2u);  // a line of one tab is a row of two missing fields
    EXPECT_EQ(col(tab, "X").numbers[0], 1.5);
    EXPECT_TRUE(col(tab, "Y").isMissing(1));
}

// Lookup trims blanks from both the asked and the stored name, while the stored name keeps its
// blanks.
TEST(ReadTable, HeaderNamesAreFoundWithBlanksTrimmed) {
    const Table t = parseTable("face, confidence, x_0,, x_0\n0, 0.98, 1.5,7, 9\n", ',');
    ASSERT_EQ(t.columns.size(), 5u);
    EXPECT_EQ(t.columns[1].name, " confidence");  // kept as written
    EXPECT_EQ(col(t, "x_0").numbers[0], 1.5);     // the first of two equal names
    EXPECT_EQ(col(t, " x_0").numbers[0], 1.5);
    EXPECT_EQ(col(t, "confidence ").numbers[0], 0.98);
    EXPECT_EQ(col(t, "").integers[0], 7);  // an empty name is a name too
}

// With no rows, every column is Float and empty.
TEST(ReadTable, HeaderOnlyGivesEmptyFloatColumns) {
    const Table t = parseTable("X,Y\n", ',');
    EXPECT_EQ(t.rows, 0u);
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[0].kind, ColumnKind::Float);
    EXPECT_TRUE(t.columns[0].numbers.empty());
}

// A column whose fields are all missing is Float, like an Integer column with a missing field.
TEST(ReadTable, AllMissingColumnIsFloat) {
    const Table t = parseTable("a,b\n1,\n2,NA\n", ',');
    EXPECT_EQ(col(t, "b").kind, ColumnKind::Float);
    EXPECT_TRUE(col(t, "b").isMissing(0) && col(t, "b").isMissing(1));
}

TEST(ReadTable, RowsKnowTheLineTheyStartOn) {
    const Table t = parseTable("\na,b\n1,2\n\n  \n3,\"x\ny\"\n4,5\r6,7\n", ',', "g.csv");
    ASSERT_EQ(t.rows, 4u);
    EXPECT_EQ(t.lineOf(0), 3u);
    EXPECT_EQ(t.lineOf(1), 6u);
    EXPECT_EQ(t.lineOf(2), 8u);
    EXPECT_EQ(t.lineOf(3), 9u);
    EXPECT_EQ(t.whereIs(1), "g.csv, line 6");
    EXPECT_EQ(Table{}.lineOf(4), 6u);  // one line per row after the header
}

TEST(ReadTable, FilesThatAreNotTablesNameTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "data.csv is empty: a table needs a header row"},
        {"\xEF\xBB\xBF", "data.csv is empty: a table needs a header row"},
        {"\n \r\n\n", "data.csv is empty: a table needs a header row"},
        {"a,b,c,d\n1,2,3,4\n\n1,2,3\n", "data.csv line 4: 3 fields where the header has 4"},
        {"a,b\n1,2,3\n", "data.csv line 2: 3 fields where the header has 2"},
        {"a,b\n1\n", "data.csv line 2: 1 field where the header has 2"},
        {"a,b\n\"x\ny\",1\n\"p\nq\nr\",2\n3\n", "data.csv line 7: 1 field where the header has 2"},
        {"a,b\r\n1,2\r\n\"open,2\r\n3,4\r\n", "data.csv line 3: a quoted field is not closed"},
        {std::string("a,b\n1,2\n\x89PNG\0\0", 14),
         "data.csv line 3: a NUL byte; this is not a text table (binary, or not UTF-8 text)"},
        // A lone CR ends a line here as everywhere in the reader.
        {std::string("a\rb\0", 4),
         "data.csv line 2: a NUL byte; this is not a text table (binary, or not UTF-8 text)"},
        {std::string("a\r\nb\r\rc\0", 8),
         "data.csv line 4: a NUL byte; this is not a text table (binary, or not UTF-8 text)"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(errorOf(text), message);
    }
}

// A tab or space written as itself is taken here; the messages below point out that settings
// elsewhere drop it as blanks.
TEST(ParseDelimiter, OneCharacterOrBackslashT) {
    EXPECT_EQ(parseDelimiter(","), ',');
    EXPECT_EQ(parseDelimiter(";"), ';');
    EXPECT_EQ(parseDelimiter("\\t"), '\t');
    EXPECT_EQ(parseDelimiter("\t"), '\t');
    EXPECT_EQ(parseDelimiter(" "), ' ');
    // The section sign is two UTF-8 bytes, reported as not plain ASCII rather than as two
    // characters.
    const std::pair<const char*, const char*> errors[] = {
        {"",
         "the delimiter setting is empty; it must be one character, or \\t for a tab (a "
         "space or a tab written as itself is dropped as the blanks around any value are)"},
        {";;",
         "the delimiter setting \";;\" has 2 characters; it must be one character, or \\t "
         "for a tab"},
        {"\xC2\xA7",
         "the delimiter setting \"\xC2\xA7\" is not a plain ASCII character; it must "
         "be one character, or \\t for a tab"},
        {"\"", "the delimiter setting cannot be a quote or a line break"},
        {"\n", "the delimiter setting cannot be a quote or a line break"},
    };
    for (const auto& [setting, message] : errors) {
        EXPECT_EQ(thrownMessage<TableError>([&setting = setting] { parseDelimiter(setting); }),
                  message);
    }
}

// Format errors name the file by its base name, while open failures give the full path and the
// system's reason; a folder and an empty path are refused.
TEST(ReadTableFile, ReadsAFileAndNamesItInErrors) {
    TempDir dir;
    writeAll(dir / "gaze.csv", "X;Y\r\n1.5;2\r\n");
    const Table t = readTable(dir / "gaze.csv", ';');
    EXPECT_EQ(col(t, "X").numbers, (std::vector<double>{1.5}));

    writeAll(dir / "bad.csv", "X,Y\n1\n");
    EXPECT_EQ(errorOfFile(dir / "bad.csv"), "bad.csv line 2: 1 field where the header has 2");
    const auto absent = dir / "absent.csv";
    EXPECT_EQ(errorOfFile(absent),
              "cannot read " + absent.string() + ": No such file or directory");
    EXPECT_EQ(errorOfFile(dir.path()),
              "cannot read " + dir.path().string() + ": it is a folder, not a file");
    EXPECT_THROW(readTable("", ','), TableError);
}

// Missing numbers are NaN, which never equals itself, so NaN in both tables counts as equal.
void expectSameTable(const Table& a, const Table& b) {
    ASSERT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.rowLines, b.rowLines);
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        const Column& x = a.columns[i];
        const Column& y = b.columns[i];
        SCOPED_TRACE(x.name);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.integers, y.integers);
        ASSERT_EQ(x.numbers.size(), y.numbers.size());
        for (std::size_t r = 0; r < x.numbers.size(); ++r) {
            ASSERT_TRUE(x.numbers[r] == y.numbers[r] ||
                        (std::isnan(x.numbers[r]) && std::isnan(y.numbers[r])))
                << "row " << r;
        }
        EXPECT_EQ(x.texts, y.texts);
        EXPECT_EQ(x.missing, y.missing);
    }
}

// Files are read in pieces of whole rows; rows that straddle a piece boundary
// (inside a quote, between CR and LF, inside "1.5e-3") must read as in one piece.
TEST(ReadTableFile, RowsAcrossPieceBoundariesReadAsInOnePiece) {
    TempDir dir;
    // The text gathers every awkward case at once: a byte-order mark, CRLF, a quoted CRLF with
    // doubled quotes, blank lines, a lone CR, an empty quoted field, text after a closing quote, a
    // 25-digit decimal and negative zero.
    const std::string text =
        "\xEF\xBB\xBF"
        "a,b,c\r\n"
        "12345,f,6789012\r\n"
        "1.5e-3,\"q \"\"x\"\"\r\nz\",  7\r\n"
        "\r\n   \r\n"
        "  -2, plain, 8\r\n"
        "3.25,\"\",9\rNA,\"tail\"x,10\n"
        "-0.0,\"\"\"\",11\r\n"
        "0.1234567890123456789012345,f,12\n"
        "word,f,13\r\n";  // a turns text only in the last row
    const Table inMemory = parseTable(text, ',', "pieces.csv");
    ASSERT_EQ(inMemory.find("a")->kind, ColumnKind::Text);
    ASSERT_EQ(inMemory.find("c")->kind, ColumnKind::Integer);
    const auto file = dir / "pieces.csv";
    const auto ragged = dir / "ragged.csv";
    writeAll(file, text);
    writeAll(ragged, text + "1,2\n");
    const std::string raggedError = "pieces.csv line 13: 2 fields where the header has 3";
    // errorOf names "data.csv", eight characters, which are swapped for the file name;
    // "ragged.csv" below is ten.
    ASSERT_EQ(errorOf(text + "1,2\n").replace(0, 8, "pieces.csv"), raggedError);
    // Piece sizes from one byte up put a boundary on every byte of every row.
    for (std::size_t pieceBytes = 1; pieceBytes <= 48; ++pieceBytes) {
        SCOPED_TRACE(pieceBytes);
        expectSameTable(readTableInPieces(file, ',', pieceBytes), inMemory);
        // Line numbers carry across the boundaries too.
        EXPECT_EQ(thrownMessage<TableError>([&] {
                      readTableInPieces(ragged, ',', pieceBytes);
                  }).replace(0, 10, "pieces.csv"),
                  raggedError);
        // Stops at the first failing size, so one fault does not repeat for all 48 sizes.
        if (HasFailure()) break;
    }
    // readTable with its default piece size must agree as well.
    expectSameTable(readTable(file, ','), inMemory);
}

// Rows handed on one by one keep their text as written, wherever a piece
// ends: quotes, blanks, a quoted line break, CR, CRLF and LF; the fields are
// those readTable reads; line numbers and errors match.
TEST(ReadTableRows, GiveEachRowAsWrittenAcrossPieceBoundaries) {
    TempDir dir;
    const std::string text =
        "\xEF\xBB\xBF"
        "a,\"b, quoted\",c\r\n"
        "# a comment\r\n"
        "12345,f,6789012\r\n"
        "1.5e-3,\"q \"\"x\"\"\r\nz\",  7\r\n"
        "\r\n   \r\n"
        "  -2, plain, 8\r"
        "NA,\"tail\"x,10\n"
        "last,,\n";
    const auto file = dir / "rows.csv";
    writeAll(file, text);
    // The fields are the delimiter, the decimal mark, and whether "#" lines are skipped, as the
    // gaze test below shows.
    const TableFormat format{',', '.', true};
    const std::vector<std::string> expected[] = {
        {"1", "a,\"b, quoted\",c", "a", "b, quoted", "c"},
        {"3", "12345,f,6789012", "12345", "f", "6789012"},
        {"4", "1.5e-3,\"q \"\"x\"\"\r\nz\",  7", "1.5e-3", "q \"x\"\r\nz", "  7"},
        {"8", "  -2, plain, 8", "  -2", " plain", " 8"},
        {"9", "NA,\"tail\"x,10", "NA", "tailx", "10"},
        {"10", "last,,", "last", "", ""},
    };
    for (std::size_t pieceBytes = 1; pieceBytes <= 40; ++pieceBytes) {
        SCOPED_TRACE(pieceBytes);
        std::vector<std::vector<std::string>> rows;
        // The same sink serves for the header and for the rows, so the header comes first.
        const TableRowSink keep = [&](const TableRow& row) {
            std::vector<std::string> r = {std::to_string(row.line), std::string(row.text)};
            r.insert(r.end(), row.fields.begin(), row.fields.end());
            rows.push_back(std::move(r));
        };
        readTableRows(file, format, keep, keep, pieceBytes);
        ASSERT_EQ(rows.size(), std::size(expected));
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]);
        if (HasFailure()) break;
    }
    writeAll(dir / "ragged.csv", text + "1,2\n");
    // The row reader must throw exactly the message readTable throws for the same file, even with
    // pieces of 3 bytes.
    const std::string wanted =
        thrownMessage<TableError>([&] { readTable(dir / "ragged.csv", format); });
    EXPECT_EQ(thrownMessage<TableError>([&] {
                  readTableRows(
                      dir / "ragged.csv", format, [](const TableRow&) {}, [](const TableRow&) {},
                      3);
              }),
              wanted);
    writeAll(dir / "empty.csv", "\n\n");
    EXPECT_EQ(thrownMessage<TableError>([&] {
                  readTableRows(
                      dir / "empty.csv", format, [](const TableRow&) {}, [](const TableRow&) {});
              }),
              thrownMessage<TableError>([&] { readTable(dir / "empty.csv", format); }));
}

// Gaze data tables: "#" lines before the header and among the rows are
// skipped wherever a piece ends, and keep the line numbers of what follows;
// without comments they are rows as before; decimal commas read as numbers.
TEST(ReadTableFile, CommentLinesAndDecimalCommasOfGazeData) {
    TempDir dir;
    // A "#" line is a comment even after blanks, but not inside a quoted field, where "# not a
    // comment" and "#lines" stay text. With comma as decimal mark, "4e1" reads as 40.
    const std::string text =
        "# exported 2024-05-02\r\n"
        "  # screen 1920 x 1080\r\n"
        "X;Y;note\r\n"
        "1,5;2;\"# not a comment\"\r\n"
        "# block 2\r\n"
        "-3,25;4e1;a\r\n"
        "#\r\n"
        "x;7;\"two\r\n#lines\"\r\n";
    const TableFormat gaze{';', ',', true};
    const Table t = parseTable(text, gaze, "gaze.csv");
    ASSERT_EQ(t.rows, 3u);
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_EQ(col(t, "X").kind, ColumnKind::Text);  // "x" in the last row
    EXPECT_EQ(col(t, "Y").kind, ColumnKind::Float);
    EXPECT_EQ(col(t, "Y").numbers, (std::vector<double>{2, 40, 7}));
    EXPECT_EQ(col(t, "note").texts[0], "# not a comment");
    EXPECT_EQ(col(t, "note").texts[2], "two\r\n#lines");
    EXPECT_EQ(t.whereIs(1), "gaze.csv, line 6");
    EXPECT_EQ(parseNumberField(col(t, "X").texts[1], ','), -3.25);

    const auto file = dir / "gaze.csv";
    writeAll(file, text);
    for (std::size_t pieceBytes = 1; pieceBytes <= 40; ++pieceBytes) {
        SCOPED_TRACE(pieceBytes);
        expectSameTable(readTableInPieces(file, gaze, pieceBytes), t);
        if (HasFailure()) break;
    }

    // Other tables keep "#" lines as rows; a point is no decimal mark with ",".
    EXPECT_EQ(parseTable("a,b\n#1,2\n", ',').rows, 1u);
    // With ',' as decimal mark, "1.5" is text.
    EXPECT_EQ(parseTable("a;b\n1.5;2,5\n", gaze).find("a")->kind, ColumnKind::Text);
    // A decimal mark equal to the delimiter is refused.
    EXPECT_NE(thrownMessage<TableError>([] { parseTable("a,b\n1,2\n", TableFormat{',', ',', true}); })
                  .find("cannot also be the delimiter"),
              std::string::npos);
}

TEST(ReadTableFile, ErrorsInLaterPiecesNameTheirLine) {
    TempDir dir;
    std::string text = "x,y\n";
    for (int i = 0; i < 200000; ++i) text += "1.25,2.5\n";
    const auto ragged = dir / "ragged.csv";
    writeAll(ragged, text + "1,2,3\n");
    EXPECT_EQ(errorOfFile(ragged), "ragged.csv line 200002: 3 fields where the header has 2");
    const auto open = dir / "open.csv";
    writeAll(open, text + "\"1,2\n");
    EXPECT_EQ(errorOfFile(open), "open.csv line 200002: a quoted field is not closed");
    const auto binary = dir / "binary.csv";
    writeAll(binary, text + std::string("\0\0\n", 3));
    EXPECT_EQ(errorOfFile(binary),
              "binary.csv line 200002: a NUL byte; this is not a text table (binary, or not "
              "UTF-8 text)");
}

TEST(ReadTableFile, ReadsASampleTargetPointFile) {
    const Table t = readTable(std::filesystem::path(TIVARA_COMMON_TEST_DATA) / "targets.csv", ',');
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.rows, 5u);
    EXPECT_EQ(col(t, "X").kind, ColumnKind::Float);
    EXPECT_EQ(col(t, "X").numbers[0], 155.5);
}

}  // namespace
}  // namespace tivara
