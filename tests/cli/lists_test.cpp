// Number lists and ranges of sweep arguments.

#include "cli/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "throws.h"

namespace tivara::cli {
namespace {

// Tests parseNumberSpec, which turns a sweep argument into values, either a comma list or a
// start:stop:step range of plain decimals, and on refusal returns an empty vector while filling
// the error string with a one-line reason. spec expects no error and returns the values. Range
// values must compare equal to the decimals a user would type, such as exactly 0.3 for
// 0.1:0.3:0.1; the stop is included when a step lands on it, and otherwise the last value below it
// ends the range. parseNumberList accepts lists only and refuses range syntax.
std::vector<double> spec(const std::string& text) {
    std::string error;
    std::vector<double> values = parseNumberSpec(text, error);
    EXPECT_EQ(error, "") << text;
    return values;
}

TEST(NumberSpec, RangesGiveTheValuesAsTheyWouldBeTyped) {
    EXPECT_EQ(spec("0.5:3:0.25"),
              (std::vector<double>{0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3}));
    EXPECT_EQ(spec("1:1:1"), std::vector<double>{1});
    // Adding 0.1 three times gives 0.30000000000000004, not 0.3.
    EXPECT_EQ(spec("0.1:0.3:0.1"), (std::vector<double>{0.1, 0.2, 0.3}));
    // The last value must equal the literal 1.2.
    EXPECT_EQ(spec("0.7:1.2:0.1").back(), 1.2);
    EXPECT_EQ(spec(" 1 : 2.5 : .5 "), (std::vector<double>{1, 1.5, 2, 2.5}));
    // A step that does not reach stop exactly ends at the last value below it.
    EXPECT_EQ(spec("0.5:1:0.4"), (std::vector<double>{0.5, 0.9}));
    EXPECT_EQ(spec("2,0.5,1.25"), (std::vector<double>{2, 0.5, 1.25}));
}

TEST(NumberSpec, BadFormsAreRefusedSayingWhy) {
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"0.5:3", "is not start:stop:step with plain decimal numbers such as 0.5:3:0.25"},
        {"0.5:3:0.25:1", "is not start:stop:step"},
        {"a:3:1", "is not start:stop:step"},
        {"1e-1:1:0.1", "is not start:stop:step"},
        {"-1:1:0.5", "is not start:stop:step"},
        {"0.5::0.25", "is not start:stop:step"},
        {"0.5:3:0", "has a step of 0"},
        {"3:0.5:0.25", "stops below its start"},
        {"0:10:0.001", "gives 10001 values; at most 1000"},
        {"0.5,,1", "holds an empty entry"},
        {"", "holds an empty entry"},
        {"0.5,x", "holds \"x\", not a number"},
        {"1,inf", "holds \"inf\", not a number"},
        {"1,1.0", "names 1.0 twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(parseNumberSpec(c.text, error).empty()) << c.text;
        EXPECT_TRUE(test::mentions(error, c.message));
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    EXPECT_TRUE(parseNumberList("0.5:1:0.25", error).empty()) << "a list is no range";
}

}  // namespace
}  // namespace tivara::cli
