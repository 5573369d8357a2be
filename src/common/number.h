#pragma once
// How every reader of the program turns text into a number: table fields,
// settings, target points, landmark files and participant files alike.
// Locale-free: the decimal point is ".", whatever the system's language.
//
// The grammar:
// - Blanks around the number are ignored: space, tab, line feed, carriage
//   return, form feed and vertical tab (the six ASCII white-space
//   characters). No blank may stand inside it, not even after the sign.
// - An optional sign, "+" or "-".
// - Then digits with an optional decimal point, at least one digit in all
//   ("5", "5.", ".5", "5.25", "007"), and an optional exponent: "e" or "E",
//   an optional sign and at least one digit ("1e5", "2.5E-03").
// - Or "inf" or "infinity" in any letter case: an infinite number.
// - Nothing else is a number: "nan", hexadecimal ("0x1A"), a decimal comma
//   ("1,5"), digit groups ("1 000", "1_000"), a lone sign or point, other
//   characters before or after ("5abc", "5%").
// - A whole number is a sign and digits only. It is an Integer when it fits
//   a 64-bit integer; beyond that it is a Decimal of the same value.
// - The value is the double nearest the decimal value, halfway cases to the
//   even one. A value too large for a double becomes infinity, one too small
//   becomes zero, each with its sign; `outOfRange` tells them from "inf" and
//   "0". "-0" is an Integer 0 whose value is -0.0.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace tivara {

// The blanks that may stand around a number.
inline constexpr std::string_view kNumberBlanks = " \t\n\r\f\v";

// `text` without the blanks around it; trim(text, kNumberBlanks) without a
// search per character, for readers that call it on every field.
inline std::string_view trimNumberBlanks(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

enum class NumberKind { NotNumber, Integer, Decimal };

struct Number {
    NumberKind kind = NumberKind::NotNumber;
    double value = 0.0;        // Integer and Decimal
    std::int64_t integer = 0;  // Integer
    bool whole = false;        // a sign and digits only: every Integer, and larger ones
    bool outOfRange = false;   // digits whose value lies beyond or below the doubles

    bool isNumber() const { return kind != NumberKind::NotNumber; }
};

// The value of digits that lie beyond or below the doubles, [first, last) as
// for decimalValue: infinity or zero, with the sign.
double outOfRangeValue(const char* first, const char* last);

// The double nearest `mantissa` × 10^`scale`, correctly rounded, when it
// can be had without std::from_chars: then true and `out` set. Exact
// operands give one rounding; where long double carries 64 bits, 19 digits
// and |scale| <= 27 are exact too, and the one result that a second rounding
// could get wrong (exactly halfway between two doubles) is left to the caller.
inline bool exactDecimal(std::uint64_t mantissa, int scale, double& out) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const auto m = static_cast<double>(mantissa);
        out = scale < 0 ? m / kPow10[-scale] : m * kPow10[scale];
        return true;
    }
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        static constexpr long double kPow10Long[] = {
            1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
            1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
        if (scale < -27 || scale > 27) return false;
        const auto m = static_cast<long double>(mantissa);
        const long double r = scale < 0 ? m / kPow10Long[-scale] : m * kPow10Long[scale];
        // The significand's low 11 bits are those a double drops: 0x400 is a halfway point.
        std::uint64_t significand = 0;
        std::memcpy(&significand, &r, sizeof significand);
        if ((significand & 0x7FF) == 0x400) return false;
        out = static_cast<double>(r);
        return true;
    }
#endif
    return false;
}

// The value of [first, last), which must be a number of the grammar without
// blanks, "+" and the words "inf" and "infinity": for readers that have
// checked the form themselves while scanning. Out of range as readNumber.
// Inline: the table reader calls it for every number it reads.
inline double decimalValue(const char* first, const char* last) {
    double value = 0.0;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc::result_out_of_range ? outOfRangeValue(first, last) : value;
}

// The number that `text` is by the grammar above.
Number readNumber(std::string_view text);

// The number that `text` is when its decimal mark is `decimal` ('.' or ','):
// with ',' the grammar above holds with "," in place of ".", and a text with
// a "." is no number.
Number readNumber(std::string_view text, char decimal);

}  // namespace tivara
