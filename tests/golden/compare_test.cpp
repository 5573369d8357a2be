// The comparison behind the stored cases: what it lets pass and how it reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare.h"

namespace tivara::golden {
namespace {

// The cases pin each threshold from both sides. A change in the last printed digit passes, while a
// relative gap of 2.4e-9 fails. Near zero, 1e-15 passes and 1e-9 fails. Equal values written in
// different forms, such as 513 and 513.0, differ. Text compares with case, nan matches nan, and an
// empty cell matches nothing numeric.
TEST(SameCell, NumbersWithinToleranceWrittenAlikeOtherCellsExactly) {
    struct Case {
        const char *expected, *got;
        bool same;
    };
    const std::vector<Case> cases = {
        {"412.7316470981435", "412.73164709814353", true},  // another compiler's last digit
        {"412.7316470981435", "412.7316480981435", false},  // 2.4e-9 apart
        {"1e-05", "1.0000000000000001e-05", true},
        {"0.0", "1e-15", true},
        {"0.0", "1e-9", false},
        {"-1.0", "1.0", false},
        {"513", "513.0", false},  // an integer column written as floats
        {"2.0", "2", false},
        {"nose", "nose", true},
        {"nose", "Nose", false},
        {"Found_AOI_rad_2.0", "Found_AOI_rad_2", false},
        {"nan", "nan", true},
        {"inf", "1e308", false},
        {"", "0", false},
    };
    for (const Case& c : cases) {
        // The streamed pair names which of the cases failed, since all of them run in this one
        // test.
        EXPECT_EQ(sameCell(c.expected, c.got), c.same) << c.expected << " vs " << c.got;
    }
}

// A column is the 1-based character position, in the expected text, where the differing cell
// starts: 2.25 follows the four characters of "1.5,", so it is column 5. CSV reports add the
// header's name and other files do not, and CRLF against LF is no difference. The last two cases
// give the same JSON two differences at limit 5 and only the first at limit 1.
TEST(CompareText, ReportsFileLineColumnAndBothCells) {
    struct Case {
        const char* file;
        std::string expected, got;
        std::size_t limit;
        std::vector<std::string> report;
    };
    const std::vector<Case> cases = {
        {"vpn1.csv", "X,Y\r\n1.5,2.25\r\n", "X,Y\n1.5,2.25\n", 5, {}},
        {"vpn1.csv",
         "X,Y\n1.5,2.25\n",
         "X,Y\n1.5,2.5\n",
         5,
         {R"~(vpn1.csv:2:5 (column "Y"): expected "2.25", got "2.5")~"}},
        {"c.csv",
         "vpn,origin\n1.0,nose\n",
         "vpn,origin\n1.0,mouth\n",
         5,
         {R"~(c.csv:2:5 (column "origin"): expected "nose", got "mouth")~"}},
        {"cfg.ini",
         "radius = 1;2\n",
         "radius = 1,2\n",
         5,
         {R"~(cfg.ini:1:11: expected ";", got ",")~"}},
        {"t.csv", "X\n1\n2\n", "X\n1\n", 5, {R"~(t.csv:3:1: expected "2", got "(end of file)")~"}},
        {"out.txt", "1 2 3\n", "1 2\n", 5, {R"~(out.txt:1:4: expected " ", got "(end of line)")~"}},
        {"a.json",
         R"~({"x": [1.5, 2.0], "w": 1.0})~",
         R"~({"x": [1.5, 2], "w": 1})~",
         5,
         {R"~(a.json:1:13: expected "2.0", got "2")~", R"~(a.json:1:24: expected "1.0", got "1")~"}},
        {"a.json",
         R"~({"x": [1.5, 2.0], "w": 1.0})~",
         R"~({"x": [1.5, 2], "w": 1})~",
         1,
         {R"~(a.json:1:13: expected "2.0", got "2")~"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> report;
        for (const Difference& d : compareText(c.file, c.expected, c.got, c.limit)) {
            report.push_back(describe(d));
        }
        EXPECT_EQ(report, c.report) << c.expected;
    }
}

// Extra and missing files come out in path order here, a/vpn2.csv before cfg.ini, and a tree
// compared with itself gives nothing.
TEST(CompareTrees, MissingAndExtraFilesAreDifferences) {
    const FileTree stored = {{"a/vpn1.csv", "X\n1\n"}, {"cfg.ini", "x = 1\n"}};
    const FileTree produced = {{"a/vpn1.csv", "X\n1\n"}, {"a/vpn2.csv", "X\n1\n"}};
    std::vector<std::string> report;
    for (const Difference& d : compareTrees(stored, produced, 5)) report.push_back(describe(d));
    EXPECT_EQ(report, (std::vector<std::string>{"a/vpn2.csv: extra: no such file is stored",
                                                "cfg.ini: missing: the program wrote no such file"}));
    EXPECT_TRUE(compareTrees(stored, stored, 5).empty());
}

}  // namespace
}  // namespace tivara::golden
