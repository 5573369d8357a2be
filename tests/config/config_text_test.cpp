// The settings text: reading rules, writer form, per-cent signs, lookups and
// the consumers' number conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/settings.h"
#include "throws.h"

namespace tivara {
namespace {

using test::mentions;
using test::thrownMessage;

// Returns the message of the ConfigError the action throws, so cases can check its wording with
// mentions.
std::string configError(const auto& action) {
    return thrownMessage<ConfigError>(action);
}

// One reading rule: name becomes the test name, text is parsed, and the raw value under section
// and key must equal expected.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

class ReadingRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingRules, GiveTheValue) {
    const ReadCase& c = GetParam();
    const Config config = Config::parse(c.text, "test.ini");
    EXPECT_EQ(config.raw(c.section, c.key), c.expected);
}

// Keys match without regard to case, both when looked up (KEY finds key) and when stored (xLim is
// found as xlim), while section names keep case and blanks. The first '=' or ':' splits a line,
// and blanks around key and value are dropped. A line indented more than its key continues the
// value, joined with a line break; empty lines inside are kept and trailing ones dropped.
// Whole-line comments starting with '#' or ';' are skipped even inside a value, but those signs
// within a value stay, and percent text stays raw.
INSTANTIATE_TEST_SUITE_P(
    Config, ReadingRules,
    ::testing::Values(
        ReadCase{"Equals", "[s]\nkey = v\n", "s", "key", "v"},
        ReadCase{"Colon", "[s]\nkey: v\n", "s", "key", "v"},
        ReadCase{"NoBlanks", "[s]\nkey=v\n", "s", "key", "v"},
        ReadCase{"BlanksDropped", "[s]\n  key \t=\t  v w  \t\n", "s", "KEY", "v w"},
        ReadCase{"FirstSeparatorSplits", "[s]\nkey = a=b:c\n", "s", "key", "a=b:c"},
        ReadCase{"ColonBeforeEquals", "[s]\nkey: a = b\n", "s", "key", "a = b"},
        ReadCase{"EmptyValue", "[s]\nkey = \n", "s", "key", ""},
        ReadCase{"MixedCaseKeyFolded", "[s]\nxLim = 1,2\n", "s", "xlim", "1,2"},
        ReadCase{"CommentsDropped", "# top\n[s]\n; note\n  # indented note\nkey = v\n", "s", "key",
                 "v"},
        ReadCase{"HashInValueKept", "[s]\ncolor = #000000\n", "s", "color", "#000000"},
        ReadCase{"SemicolonInValueKept", "[s]\nradius = 1;2.5\n", "s", "radius", "1;2.5"},
        ReadCase{"Continuation", "[s]\nkey = a\n  b\n\tc\nnext = x\n", "s", "key", "a\nb\nc"},
        ReadCase{"ContinuationAfterIndentedKey", "[s]\n  key = a\n    b\n  next = x\n", "s", "key",
                 "a\nb"},
        ReadCase{"SameIndentIsNewKey", "[s]\n  key = a\n  next = x\n", "s", "next", "x"},
        ReadCase{"EmptyLineInsideValue", "[s]\nkey = a\n\n  b\n", "s", "key", "a\n\nb"},
        ReadCase{"TrailingEmptyLinesDropped", "[s]\nkey = a\n\n\n[t]\n", "s", "key", "a"},
        ReadCase{"CommentInsideValueSkipped", "[s]\nkey = a\n# c\n  b\n", "s", "key", "a\nb"},
        ReadCase{"IndentedSectionLineContinues", "[s]\nkey = a\n  [t]\n", "s", "key", "a\n[t]"},
        ReadCase{"CrLfLineEnds", "[s]\r\nkey = v\r\n  w\r\n", "s", "key", "v\nw"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[s]\nkey = v\n", "s", "key", "v"},
        ReadCase{"SectionNameKeptAsWritten", "[Mixed Case]\nkey = v\n", "Mixed Case", "key", "v"},
        ReadCase{"SectionNameWithBlanks", "[ spaced ]\nkey = v\n", " spaced ", "key", "v"},
        ReadCase{"PercentKeptRaw", "[s]\nkey = 100%% of %(other)s\nother = x\n", "s", "key",
                 "100%% of %(other)s"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* text;
    const char* expectedInMessage;
};

class UnreadableText : public ::testing::TestWithParam<BadCase> {};

TEST_P(UnreadableText, IsRefusedNamingTheLine) {
    const BadCase& c = GetParam();
    EXPECT_TRUE(
        mentions(configError([&] { (void)Config::parse(c.text, "my.ini"); }), c.expectedInMessage));
}

INSTANTIATE_TEST_SUITE_P(
    Config, UnreadableText,
    ::testing::Values(BadCase{"KeyTwice", "[s]\nkey = 1\nother = 2\nkey = 3\n", "my.ini, line 4"},
                      BadCase{"KeyTwiceInOtherCase", "[s]\nxLim = 1\nxlim = 2\n", "my.ini, line 3"},
                      BadCase{"SectionTwice", "[s]\na = 1\n[t]\n[s]\nb = 2\n", "my.ini, line 4"},
                      BadCase{"KeyBeforeSection", "# c\nkey = 1\n[s]\n", "my.ini, line 2"},
                      BadCase{"NoSeparator", "[s]\na = 1\njust text\n", "my.ini, line 3"},
                      BadCase{"NoKey", "[s]\n= 1\n", "my.ini, line 2"},
                      BadCase{"EmptyBrackets", "[s]\n[]\n", "my.ini, line 2"},
                      BadCase{"LonePercent", "[s]\na = 1\ntitle = 100%\n", "my.ini, line 3"},
                      BadCase{"LonePercentInContinuation", "[s]\ntitle = a\n  50% b\n",
                              "my.ini, line 2"},
                      BadCase{"UnclosedReference", "[s]\ntitle = %(other\n", "my.ini, line 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Config, WriterFormKeepsOrderCaseAndRawValues) {
    Config config;
    config.set("generalSettings", "title", "Title");
    config.set("generalSettings", "xLim", "");
    config.set("Other", "Key", "50%% of %(title)s");
    config.set("generalSettings", "title", "New");  // replacing keeps the place
    // Sections keep the order and names they were first set with, keys are folded to lower case,
    // and replacing title keeps its place. toIni writes key = value with a blank after the sign
    // even for an empty value, and ends each section with an empty line, all in the given line
    // end.
    EXPECT_EQ(config.toIni("\n"),
              "[generalSettings]\ntitle = New\nxlim = \n\n[Other]\nkey = 50%% of %(title)s\n\n");
    EXPECT_EQ(config.toIni("\r\n"),
              "[generalSettings]\r\ntitle = New\r\nxlim = \r\n\r\n[Other]\r\nkey = 50%% of "
              "%(title)s\r\n\r\n");
}

TEST(Config, ValuesWithLineBreaksReadBackTheSame) {
    const std::vector<std::string> values = {
        "a\nb",     "first\n\nthird", "\nafter an empty first line", "x\n[not a section]",
        "k = v\nw", "a\n\n\nb",       "tab\tinside\nline",           "%%\n%(other)s",
    };
    Config config;
    config.set("s", "other", "o");
    for (std::size_t i = 0; i < values.size(); ++i) {
        config.set("s", "key" + std::to_string(i), values[i]);
    }
    for (const char* lineEnd : {"\n", "\r\n"}) {
        // Each value must come back unchanged with both line ends, so toIni has to write later
        // lines so that parse takes them as continuation, including an empty first or middle line,
        // one that looks like a section and one that looks like key = v.
        const Config back = Config::parse(config.toIni(lineEnd));
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(back.raw("s", "key" + std::to_string(i)), values[i]);
        }
        EXPECT_EQ(back.toIni(lineEnd), config.toIni(lineEnd));
    }
}

TEST(Config, CarriageReturnsInAValueComeBackAsLineBreaks) {
    Config config;
    config.set("s", "key", "a\r\nb\rc");
    // A CR LF and a lone CR inside a value both read back as plain line breaks: a\r\nb\rc becomes
    // a\nb\nc.
    EXPECT_EQ(Config::parse(config.toIni("\n")).raw("s", "key"), "a\nb\nc");
}

TEST(Config, StoringRefusesALonePercentNamingTheKey) {
    Config config;
    config.set("generalSettings", "title", "old");
    // A percent must be doubled or open a complete %(name)s with a non-empty name; each bad form
    // throws naming the key and leaves the old value in place, e.g. 50%%% has one percent left
    // over.
    for (const char* bad : {"100%", "%", "%d", "%(", "%()s", "%(x)", "50%%%"}) {
        EXPECT_TRUE(
            mentions(configError([&] { config.set("generalSettings", "title", bad); }), "title"));
        EXPECT_EQ(config.raw("generalSettings", "title"), "old");
    }
    EXPECT_NO_THROW(config.set("generalSettings", "title", "100%% at %(axis)s"));
}

TEST(Config, AnEscapedPathReadsBackAsPicked) {
    Config config;
    for (const char* path : {"/data/100%/face.png", "C:/a%%b/%(x)s.csv", "%", "plain/path.csv"}) {
        config.set("settings", "image", escapePercent(path));
        // escapePercent doubles each percent, so value, which undoes the doubling, returns the
        // path as picked, even one holding text like %(x)s.
        EXPECT_EQ(config.value("settings", "image"), path);
    }
    EXPECT_EQ(escapePercent("100%"), "100%%");
}

TEST(Config, ValueInterpolatesWhileRawAndTheFileKeepTheStoredText) {
    Config config;
    config.set("s", "title", "Gaze %(who)s: 100%%");
    config.set("s", "who", "%(first)s %(last)s");
    config.set("s", "FIRST", "Ada");
    config.set("s", "last", "L%%");
    // value follows references through other keys: who expands to Ada and L%, since %(first)s
    // finds the key set as FIRST and L%% reads as L%, and 100%% becomes 100%.
    EXPECT_EQ(config.value("s", "title"), "Gaze Ada L%: 100%");
    EXPECT_EQ(config.raw("s", "title"), "Gaze %(who)s: 100%%");
    EXPECT_NE(config.toIni("\n").find("title = Gaze %(who)s: 100%%\n"), std::string::npos);
    // A reference reads the key of its own section only.
    config.set("t", "title", "%(first)s");
    EXPECT_THROW((void)config.value("t", "title"), ConfigError);
}

TEST(Config, AMissingReferenceIsStoredButFailsWhenRead) {
    Config config;
    EXPECT_NO_THROW(config.set("generalSettings", "title", "%(nothere)s"));
    const std::string message =
        configError([&] { (void)config.value("generalSettings", "title"); });
    for (const char* part : {"generalSettings", "title", "nothere"}) {
        EXPECT_TRUE(mentions(message, part));
    }
    // get interpolates as value does, so it meets the same missing reference and throws.
    EXPECT_THROW((void)config.get("title"), ConfigError);
}

TEST(Config, ReferenceLoopsEndWithAnError) {
    Config config;
    config.set("s", "a", "%(b)s");
    config.set("s", "b", "%(a)s");
    config.set("s", "self", "x%(self)s");
    // Two keys that refer to each other and a key that refers to itself each end in ConfigError
    // rather than endless expansion.
    EXPECT_THROW((void)config.value("s", "a"), ConfigError);
    EXPECT_THROW((void)config.value("s", "self"), ConfigError);
}

// Eight levels of ten references each would build a value of 10^9 bytes, or
// follow 10^8 references to empty values: both are refused, naming the key.
TEST(Config, ReferencesThatMultiplyAreCappedNamingSectionAndKey) {
    for (const char* first : {"xxxxxxxxxx", ""}) {
        std::string text = std::string("[generalSettings]\nk0 = ") + first + "\n";
        for (int level = 1; level <= 8; ++level) {
            const std::string previous = "%(k" + std::to_string(level - 1) + ")s";
            text.append("k").append(std::to_string(level)).append(" = ");
            for (int i = 0; i < 10; ++i) text += previous;
            text += "\n";
        }
        text += "title = %(k8)s\n";
        const Config config = Config::parse(text, "cfg.ini");
        const std::string message =
            configError([&] { (void)config.value("generalSettings", "title"); });
        EXPECT_TRUE(mentions(message, "\"title\" in section [generalSettings]")) << message;
        // Lower down the cap is not reached: k3 is 1000 copies of k0, so 10000 bytes for ten x's
        // and none for the empty start.
        EXPECT_EQ(config.value("generalSettings", "k3").size(), std::string(first).size() * 1000);
    }
}

TEST(Config, ManySectionsAndKeysAreFoundAndKeepTheirOrder) {
    std::string text;
    for (int s = 0; s < 2000; ++s) {
        text.append("[s").append(std::to_string(s)).append("]\n");
        for (int k = 0; k < 3; ++k) {
            text.append("K").append(std::to_string(k)).append(" = ");
            text.append(std::to_string(s * 3 + k)).append("\n");
        }
    }
    // Keys written K0 to K2 are found as k0 to k2 among 2000 sections; the values s*3+k are
    // unique, so k2 of s1999 is 5999.
    Config config = Config::parse(text);
    EXPECT_EQ(config.raw("s1999", "k2"), "5999");
    config.set("s5", "k1", "changed");
    config.set("s5", "new", "x");
    // clearSection removes the keys of s6, so only k2, set afterwards, exists there.
    config.clearSection("s6");
    config.set("s6", "k2", "y");
    // A replaced key keeps its index, and a new one goes to the end of the entries of s5.
    EXPECT_EQ(config.sections()[5].entries.back().first, "new");
    EXPECT_EQ(config.sections()[5].entries[1].second, "changed");
    EXPECT_FALSE(config.has("s6", "k0"));
    EXPECT_EQ(config.raw("s6", "k2"), "y");
    EXPECT_EQ(Config::parse(config.toIni("\n")).toIni("\n"), config.toIni("\n"));
}

TEST(Config, MissingSectionOrKeyFailsNamingIt) {
    Config config;
    config.set("aoiSettings", "color", "#000000");
    EXPECT_THROW((void)config.value("nosuch", "color"), ConfigError);
    const std::string message = configError([&] { (void)config.value("aoiSettings", "radius"); });
    EXPECT_TRUE(mentions(message, "radius"));
    EXPECT_TRUE(mentions(message, "aoiSettings"));
}

TEST(Config, NamesTheFileFormCannotHoldAreRefused) {
    Config config;
    // Each of these keys would not read back as the same key: empty, holding '=', ':' or a line
    // break, with blanks at either end, or starting with '#', ';' or '['; a section name may not
    // be empty or hold a line break.
    for (const char* key : {"", "a=b", "a:b", " a", "a ", "#a", ";a", "[a", "a\nb"}) {
        EXPECT_THROW(config.set("s", key, "v"), ConfigError) << key;
    }
    for (const char* section : {"", "a\nb", "a\rb"}) {
        EXPECT_THROW(config.set(section, "k", "v"), ConfigError) << section;
    }
    // Failed sets create no section.
    EXPECT_TRUE(config.sections().empty());
}

TEST(Config, GetSearchesTheSectionsInTheFixedOrder) {
    Config config;
    config.installDefaults();
    config.set("dataSettings", "color", "#111111");
    config.set("aoiSettings", "color", "#222222");
    config.set("aoiSettings", "leftEye", "0");
    config.set("simulation", "leftEye", "5");
    config.set("simulation", "onlyHere", "x");
    // get looks through a fixed list of sections: dataSettings comes before aoiSettings, so color
    // gives #111111 whatever the case of the key, and a key found nowhere gives an empty string,
    // not an error.
    EXPECT_EQ(config.get("color"), "#111111");
    EXPECT_EQ(config.get("COLOR"), "#111111");
    EXPECT_EQ(config.get("leftEye"), "0");
    EXPECT_EQ(config.get("onlyHere"), "");  // section simulation is never searched
    EXPECT_EQ(config.get("noSuchKey"), "");
    EXPECT_EQ(config.get("targetPoints"), "");

    // setupSettings, appended after the others, still comes before dataSettings.
    config.set("setupSettings", "color", "#333333");
    config.set("setupSettings", "title", "from setup");
    EXPECT_EQ(config.get("color"), "#333333");
    EXPECT_EQ(config.get("title"), "Title");  // generalSettings comes first
    config.set("generalSettings", "title", "100%%");
    // get returns the interpolated value, so the doubled percent reads as one.
    EXPECT_EQ(config.get("title"), "100%");
}

TEST(Config, DefaultsReplaceTheirSectionsInPlace) {
    Config config = Config::parse(
        "[first]\nx = 1\n[aoiSettings]\nradius = 9\ncustom = 1\n[settings]\nimage = a.png\n");
    ASSERT_FALSE(config.hasAllDefaultKeys());
    // 46 settings, less the two present and landmarkTimeout, which comes later.
    EXPECT_EQ(config.missingDefaults().size(), 46u - 2u - 1u);
    // installDefaults rebuilds default sections where they stand: radius in aoiSettings goes back
    // to 2, custom is dropped and image is emptied, first is untouched, and missing default
    // sections are appended.
    config.installDefaults();
    EXPECT_TRUE(config.hasAllDefaultKeys());
    std::vector<std::string> names;
    for (const auto& s : config.sections()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "aoiSettings", "settings",
                                               "generalSettings", "dataSettings", "simulation",
                                               "simulationSettings", "analyzeSettings",
                                               "display"}));
    EXPECT_EQ(config.raw("aoiSettings", "radius"), "2");
    EXPECT_FALSE(config.has("aoiSettings", "custom"));
    EXPECT_EQ(config.raw("settings", "image"), "");
    EXPECT_EQ(config.raw("first", "x"), "1");
}

TEST(Config, MergeAddsAndReplacesAndKeepsTheRest) {
    Config config = Config::parse("[a]\nk1 = 1\nk2 = 2\n[b]\nk = b\n");
    config.merge(Config::parse("[c]\nnew = c\n[a]\nk2 = two\nk3 = 3\n"));
    // Sections from the merged config replace keys one by one (k2 becomes two), add new keys at
    // the end of their section (k3) and new sections at the end ([c]), while k1 and [b] stay.
    EXPECT_EQ(config.toIni("\n"),
              "[a]\nk1 = 1\nk2 = two\nk3 = 3\n\n[b]\nk = b\n\n[c]\nnew = c\n\n");
}

TEST(Config, RadiiAreSplitAtSemicolons) {
    Config config;
    config.installDefaults();
    EXPECT_EQ(config.getRadiusAOI(), std::vector<double>{2.0});
    config.set("aoiSettings", "radius", "1;2.5");
    EXPECT_EQ(config.getRadiusAOI(), (std::vector<double>{1.0, 2.5}));
    config.set("aoiSettings", "radius", " 1 ; 2 ;3e-1");
    EXPECT_EQ(config.getRadiusAOI(), (std::vector<double>{1.0, 2.0, 0.3}));
    config.set("aoiSettings", "radius", "0.001;89.9");
    EXPECT_EQ(config.getRadiusAOI(), (std::vector<double>{0.001, 89.9}));
    // Every piece must be a complete decimal number: an empty piece from a leading, trailing or
    // doubled semicolon, a comma, a word or nan is refused, and the message names radius.
    for (const char* bad : {"1;", ";1", "", "1;;2", "one", "1,5", "1;nan"}) {
        config.set("aoiSettings", "radius", bad);
        EXPECT_TRUE(mentions(configError([&] { (void)config.getRadiusAOI(); }), "radius")) << bad;
    }
    // A radius is squared on its way: -2 would pass for 2; through tan, 135 for 45.
    for (const char* bad : {"0", "-1", "2;-2", "90", "135", "180", "1e308", "-0"}) {
        config.set("aoiSettings", "radius", bad);
        const std::string message = configError([&] { (void)config.getRadiusAOI(); });
        EXPECT_TRUE(mentions(message, "radius")) << message;
        EXPECT_TRUE(mentions(message, "positive number of degrees below 90")) << message;
    }
}

// For each text: whether toWholeNumber and toDecimalNumber accept it, and the value each must
// give; a value is ignored where its flag is false.
struct NumberCase {
    const char* text;
    bool whole;
    long long wholeValue;
    bool decimal;
    double decimalValue;
};

TEST(Config, NumberConversions) {
    // Surrounding whitespace, including tab, newline and vertical tab, a sign and leading zeros
    // are allowed; 1.0 is not whole even though its value is; hex, nan and infinities are refused,
    // as are 1e999 and 1e-400, which lie outside the range of a double, while a 20-digit integer
    // too large for a whole number is accepted as the decimal 1e20.
    const std::vector<NumberCase> cases = {
        {"30", true, 30, true, 30.0},         {"  -7 ", true, -7, true, -7.0},
        {"+5", true, 5, true, 5.0},           {"007", true, 7, true, 7.0},
        {"1.0", false, 0, true, 1.0},         {"1.5", false, 0, true, 1.5},
        {".5", false, 0, true, 0.5},          {"5.", false, 0, true, 5.0},
        {"-2.5e-3", false, 0, true, -0.0025}, {"1E3", false, 0, true, 1000.0},
        {"\t0.25\n", false, 0, true, 0.25},   {"", false, 0, false, 0},
        {"  ", false, 0, false, 0},           {"abc", false, 0, false, 0},
        {"1,5", false, 0, false, 0},          {"1 2", false, 0, false, 0},
        {"--1", false, 0, false, 0},          {"1e", false, 0, false, 0},
        {"e5", false, 0, false, 0},           {".", false, 0, false, 0},
        {"0x10", false, 0, false, 0},         {"nan", false, 0, false, 0},
        {"inf", false, 0, false, 0},          {"-Infinity", false, 0, false, 0},
        {"1e999", false, 0, false, 0},        {"99999999999999999999", false, 0, true, 1e20},
        {"1e-400", false, 0, false, 0},       {"100\v", true, 100, true, 100.0},
    };
    for (const auto& c : cases) {
        if (c.whole) {
            EXPECT_EQ(toWholeNumber(c.text, "sampleSize"), c.wholeValue) << c.text;
        } else {
            EXPECT_THROW((void)toWholeNumber(c.text, "sampleSize"), ConfigError) << c.text;
        }
        if (c.decimal) {
            EXPECT_EQ(toDecimalNumber(c.text, "accuracy"), c.decimalValue) << c.text;
        } else {
            EXPECT_THROW((void)toDecimalNumber(c.text, "accuracy"), ConfigError) << c.text;
        }
    }
}

TEST(Config, NumberErrorsNameTheSettingAndText) {
    // The message is exactly the setting name, the text in double quotes and the kind of number
    // that was expected.
    EXPECT_EQ(configError([] { (void)toWholeNumber("1.5", "sampleSize"); }),
              "sampleSize \"1.5\" is not a whole number");
    EXPECT_EQ(configError([] { (void)toDecimalNumber("fast", "accuracy"); }),
              "accuracy \"fast\" is not a decimal number");
}

}  // namespace
}  // namespace tivara
