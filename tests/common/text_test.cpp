// Text shown in messages: what a file holds is printed so that it can be read
// and the message stays one line.

#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tivara {
namespace {

TEST(VisibleText, ControlCharactersAndBytesThatAreNotUtf8BecomeEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain, Zoë 1° μs", "plain, Zoë 1° μs"},
        {"a\nb\r\n\tc", "a\\nb\\r\\n\\tc"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"csi \xc2\x9b" "2J", "csi \\xc2\\x9b2J"},  // a C1 control in UTF-8
        {"bad\xff.csv", "bad\\xff.csv"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},       // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(visibleText(text), shown);
        EXPECT_EQ(visibleText(shown), shown);  // escaping twice changes nothing
        EXPECT_EQ(inQuotes(text), "\"" + shown + "\"");
    }
    EXPECT_TRUE(isUtf8("Zoë 1° 😀"));
    EXPECT_FALSE(isUtf8("bad\xff"));
    EXPECT_FALSE(isUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

TEST(PathText, ANameThatIsNotUtf8IsNamedAsItIs) {
    EXPECT_EQ(pathText(std::filesystem::path("dir/bad\xff.csv")), "dir/bad\xff.csv");
    EXPECT_EQ(visibleText(pathText(std::filesystem::path("bad\xff"))), "bad\\xff");
}

}  // namespace
}  // namespace tivara
