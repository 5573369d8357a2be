/*
 * Tests for the shortest round-trip double formatter and the integer appender. shortestDouble and
 * appendShortest are checked against fixed examples, against a golden file of Python repr output,
 * for keeping ".0" on whole numbers, for switching between fixed and exponent form exactly at 1e-4
 * and 1e16, and for reading back bit for bit with the fewest digits. The local helpers are
 * independent oracles: readBack parses with std::from_chars, shortestDigitCount searches printf
 * precisions, and significantDigits counts the digits the formatter wrote, so a fault in the
 * formatter cannot hide behind shared code.
 */
#include "common/numfmt.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <string>

namespace tivara {
namespace {

// Reinterprets 64 bits as a double, so random or golden hex patterns become exact values, NaNs,
// subnormals and negative zero included.
double fromBits(std::uint64_t b) {
    return std::bit_cast<double>(b);
}

// Records a failure without stopping the test when parsing fails or leaves characters over; "2.5x"
// reads as 2.5 but fails the end-of-text check.
double readBack(const std::string& s) {
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << s;
    EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
    return v;
}

// Fewest significant digits with which "%.*e" reads back to the value: an oracle
// for the digit count that does not share code with the formatter.
int shortestDigitCount(double v) {
    // "%.*e" with p - 1 digits after the point writes p significant digits, so the loop tries 1 to
    // 17 digits; 17 always reads back for a finite double, and the return after the loop is
    // reached only by NaN, which never equals itself.
    char buf[64];
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        if (std::strtod(buf, nullptr) == v) return p;
    }
    return 17;
}

// Counts the digits of the mantissa without leading zeros: "0.0001" gives "00001", then 1.
int significantDigits(const std::string& s) {
    std::string mantissa = s.substr(0, s.find('e'));
    std::string digits;
    for (char c : mantissa) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    digits.erase(0, digits.find_first_not_of('0'));
    // Trailing zeros are dropped only in fixed form, where ".0" and whole-number padding are not
    // significant: "30.0" gives "300", then "3", and "1000000000000000.0" gives 1.
    if (s.find('e') == std::string::npos) {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    // No digits left, as for "0.0" or "-0.0", counts as one, which matches shortestDigitCount,
    // since "0e+00" already reads back as zero.
    return digits.empty() ? 1 : static_cast<int>(digits.size());
}

// The cases fix the form: fixed with at least one digit after the point for magnitudes from 1e-4
// up to below 1e16, otherwise a mantissa and an exponent with a sign and at least two digits; nan
// and inf are lower case and negative zero keeps its sign.
TEST(ShortestDouble, MatchesTheDocumentedExamples) {
    const std::pair<double, const char*> cases[] = {
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {1.5e-05, "1.5e-05"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.2345678901234568e+17, "1.2345678901234568e+17"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {30.0, "30.0"},
        {412.7316470981435, "412.7316470981435"},
        {0.5, "0.5"},
        {0.30000000000000004, "0.30000000000000004"},
        {9999999999999998.0, "9999999999999998.0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e100, "1e+100"},
        {-2.5e-7, "-2.5e-07"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortestDouble(value), text);
    }
}

// Every line: the bits of a double in hex and Python's repr of it, made once with
// Python 3 across all magnitudes, the form boundaries and short decimals.
TEST(ShortestDouble, AgreesWithPythonReprOnGoldenValues) {
    std::ifstream in(TIVARA_COMMON_TEST_DATA "/shortest_python_repr.txt");
    ASSERT_TRUE(in) << "golden file missing";
    std::string hex;
    std::string expected;
    int count = 0;
    // Each line holds a hex bit pattern and the expected text, separated by white space;
    // std::stoull with base 16 turns the hex into the bits.
    while (in >> hex >> expected) {
        const double v = fromBits(std::stoull(hex, nullptr, 16));
        ASSERT_EQ(shortestDouble(v), expected) << "bits " << hex;
        ++count;
    }
    // A low count means the file was cut short or misread, which would otherwise pass with few
    // checks.
    EXPECT_GT(count, 3000);
}

TEST(ShortestDouble, WholeNumbersKeepPointZeroUpToTwoToThe53) {
    std::string out;
    for (std::int64_t i = -100000; i <= 100000; ++i) {
        out.clear();
        appendShortest(out, static_cast<double>(i));
        const std::string expected = (i == 0 ? std::string("0") : std::to_string(i)) + ".0";
        ASSERT_EQ(out, expected);
    }
    // 2^53 is 9007199254740992, sixteen digits and below 1e16, so it is still fixed form; stepping
    // by 2 keeps every i an exact double on both sides, since above 2^53 only even integers are
    // representable.
    const std::int64_t top = std::int64_t{1} << 53;
    for (std::int64_t i = top - 2000; i <= top + 2000; i += 2) {
        ASSERT_EQ(shortestDouble(static_cast<double>(i)), std::to_string(i) + ".0");
        ASSERT_EQ(shortestDouble(-static_cast<double>(i)), std::to_string(-i) + ".0");
    }
}

TEST(ShortestDouble, ExponentFormSwitchesExactlyAtTheBoundaries) {
    // Walk a few thousand neighbours on each side of 1e-4 and 1e16.
    const std::regex fixed(R"(-?\d+\.\d+)");
    const std::regex exponent(R"(-?\d(\.\d+)?e[-+]\d{2,3})");
    for (const double boundary : {1e-4, 1e16}) {
        double v = boundary;
        // Starts 3000 representable steps below the boundary, then walks 6000 steps upward through
        // it.
        for (int i = 0; i < 3000; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i < 6000; ++i, v = std::nextafter(v, 1e300)) {
            for (const double x : {v, -v}) {
                const std::string s = shortestDouble(x);
                ASSERT_EQ(readBack(s), x) << s;
                // The exponent regex allows two or three exponent digits, as in "1e-05" and
                // "1e+100".
                const bool wantExponent = std::fabs(x) < 1e-4 || std::fabs(x) >= 1e16;
                ASSERT_TRUE(std::regex_match(s, wantExponent ? exponent : fixed)) << s;
            }
        }
    }
}

TEST(ShortestDouble, RandomDoublesReadBackWithTheFewestDigits) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    std::string s;
    for (int i = 0; i < 100000; ++i) {
        // Even iterations take arbitrary bit patterns across every magnitude; non-finite ones are
        // skipped below. Odd iterations take coordinate-like values.
        double v = (i % 2 == 0) ? fromBits(rng()) : coordinate(rng);
        if (!std::isfinite(v)) continue;
        s.clear();
        appendShortest(s, v);
        const double back = readBack(s);
        // Bits are compared, not values, so a negative zero read back as positive fails.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << s;
        ASSERT_EQ(significantDigits(s), shortestDigitCount(v)) << s;
    }
}

TEST(ShortestDouble, AppendKeepsWhatIsAlreadyThere) {
    std::string out = "x=";
    appendShortest(out, 2.5);
    out += ',';
    appendInteger(out, -3);
    out += ',';
    appendShortest(out, -0.0);
    EXPECT_EQ(out, "x=2.5,-3,-0.0");
}

// The minimum has no positive counterpart in int64, so it is written without negating the value
// first.
TEST(AppendInteger, WritesTheFullInt64Range) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {250, "250"},
        {-3, "-3"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        appendInteger(out, value);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace tivara
