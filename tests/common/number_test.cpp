// The number grammar that every reader uses, and that no language setting moves.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "common/number.h"
#include "common/table.h"

namespace tivara {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Form {
    const char* name;
    std::string text;
    NumberKind kind;
    double value = 0.0;
    bool whole = false;
    bool outOfRange = false;
};

class NumberForms : public ::testing::TestWithParam<Form> {};

TEST_P(NumberForms, ReadAsTheGrammarSays) {
    const Form& f = GetParam();
    const Number n = readNumber(f.text);
    ASSERT_EQ(n.kind, f.kind);
    if (f.kind == NumberKind::NotNumber) return;
    EXPECT_EQ(n.value, f.value);
    EXPECT_EQ(std::signbit(n.value), std::signbit(f.value));
    EXPECT_EQ(n.whole, f.whole);
    EXPECT_EQ(n.outOfRange, f.outOfRange);
    if (f.kind == NumberKind::Integer) {
        EXPECT_EQ(static_cast<double>(n.integer), f.value);
    }
}

using K = NumberKind;
INSTANTIATE_TEST_SUITE_P(
    Grammar, NumberForms,
    ::testing::Values(
        // Blanks around: the six ASCII white-space characters, nothing inside.
        Form{"VerticalTabAfter", "100\v", K::Integer, 100, true},
        Form{"EveryBlankAround", " \t\n\r\f\v-7 \t\n\r\f\v", K::Integer, -7, true},
        Form{"BlankAfterSign", "- 5", K::NotNumber}, Form{"DigitGroups", "1 000", K::NotNumber},
        Form{"NoBreakSpace", "5\xC2\xA0", K::NotNumber},
        // Signs, points and exponents.
        Form{"Plus", "+5", K::Integer, 5, true}, Form{"NegativeZero", "-0", K::Integer, -0.0, true},
        Form{"LeadingZeros", "007", K::Integer, 7, true}, Form{"PointFirst", ".5", K::Decimal, 0.5},
        Form{"PointLast", "5.", K::Decimal, 5}, Form{"Exponent", "2.5E-03", K::Decimal, 0.0025},
        Form{"TwoSigns", "+-5", K::NotNumber}, Form{"LonePoint", ".", K::NotNumber},
        Form{"ExponentOnly", "e5", K::NotNumber},
        Form{"ExponentWithoutDigits", "1e+", K::NotNumber},
        Form{"DecimalComma", "1,5", K::NotNumber}, Form{"Hexadecimal", "0x1A", K::NotNumber},
        Form{"Trailing", "5%", K::NotNumber}, Form{"Empty", "", K::NotNumber},
        // Words.
        Form{"Infinity", "-Infinity", K::Decimal, -kInf}, Form{"Inf", "INF", K::Decimal, kInf},
        Form{"NaN", "nan", K::NotNumber}, Form{"SignedNaN", "-nan", K::NotNumber},
        // The ends of the ranges.
        Form{"LargestInteger", "9223372036854775807", K::Integer, 9223372036854775807.0, true},
        Form{"SmallestInteger", "-9223372036854775808", K::Integer, -9223372036854775808.0, true},
        Form{"BeyondInteger", "9223372036854775808", K::Decimal, 9223372036854775808.0, true},
        Form{"LargestDouble", "1.7976931348623157e308", K::Decimal,
             std::numeric_limits<double>::max()},
        Form{"BeyondDouble", "-1.8e308", K::Decimal, -kInf, false, true},
        Form{"SmallestSubnormal", "4.9e-324", K::Decimal,
             std::numeric_limits<double>::denorm_min()},
        Form{"BelowDouble", "-1e-400", K::Decimal, -0.0, false, true},
        Form{"ZeroWithAHugeExponent", "0e99999", K::Decimal, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Short decimals are read without std::from_chars; the value must be the
// same double to the bit, the sign of zero included.
TEST(NumberGrammar, DecimalsReadToTheSameDoubleAsFromChars) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 20);
        std::string text = rng() % 2 ? "-" : "";
        const int point = static_cast<int>(rng() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 3 == 0) {
            text += 'e';
            text += std::to_string(static_cast<int>(rng() % 61) - 30);
        }
        const Number n = readNumber(text);
        ASSERT_TRUE(n.isNumber()) << text;
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(n.value), std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

// Decimals of 17 to 19 digits, the form of most exported positions, at and
// next to the points halfway between two doubles, where a second rounding
// would go wrong: the table reader and readNumber give from_chars' bits.
TEST(NumberGrammar, LongDecimalsNearHalfwayReadToTheSameDoubleAsFromChars) {
    std::mt19937_64 rng(25);
    std::vector<std::string> texts;
    char buffer[96];
    for (int i = 0; i < 40000; ++i) {
        // Exact halfway points: from 2^50 on they have at most 19 digits.
        const int binade = 50 + static_cast<int>(rng() % 13);
        const double low = std::ldexp(1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52),
                                      binade);
        const long double mid =
            (static_cast<long double>(low) + std::nextafter(low, kInf)) / 2;
        std::snprintf(buffer, sizeof buffer, "%.3Lf", mid);
        texts.emplace_back(buffer);
        texts.back().erase(texts.back().find_last_not_of('0') + 1);
        // Near halfway at any magnitude: the midpoint rounded to 17, 18 and 19
        // digits, and one unit in the last digit either side.
        const double any = std::ldexp(1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52),
                                      static_cast<int>(rng() % 160) - 40);
        const long double near = (static_cast<long double>(any) + std::nextafter(any, kInf)) / 2;
        const int digits = 17 + static_cast<int>(rng() % 3);
        std::snprintf(buffer, sizeof buffer, "%.*Le", digits - 1, near);
        std::string text = buffer;
        const std::size_t e = text.find('e');
        texts.push_back(text);
        char& last = text[e - 1];
        if (last < '9') {
            ++last;
            texts.push_back(text);
            --last;
        }
        if (last > '0') {
            --last;
            texts.push_back(text);
        }
        // The same digits without an exponent where the value allows it.
        if (std::fabs(any) >= 1e-6 && std::fabs(any) < 1e19) {
            std::snprintf(buffer, sizeof buffer, "%.*Lf",
                          std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(any)))),
                          near);
            texts.emplace_back(buffer);
        }
    }
    std::string table = "x\n";
    for (const std::string& text : texts) table += text + "\n";
    const Table read = parseTable(table, ',');
    ASSERT_EQ(read.columns[0].numbers.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const auto bits = std::bit_cast<std::uint64_t>(expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(readNumber(text).value), bits) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read.columns[0].numbers[i]), bits) << text;
    }
}

// Qt sets the user's language for a whole program; std::stod read "0.5" as 0
// under a language with a decimal comma.
TEST(NumberGrammar, ReadsAPointWhateverTheLanguage) {
    const test::CommaDecimalLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no localedef to make a language with a decimal comma";
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "the language does not write a decimal comma";
    EXPECT_EQ(readNumber("0.5").value, 0.5);
    const Table table = parseTable("x\n0.5\n412.73164709814354\n", ',');
    EXPECT_EQ(table.columns[0].numbers, (std::vector<double>{0.5, 412.73164709814354}));
}

}  // namespace
}  // namespace tivara
