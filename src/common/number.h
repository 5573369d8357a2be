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
//
// Inline, so that the figure module, which links nothing of common, reads
// numbers alike.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/text.h"

namespace tivara {

// The blanks that may stand around a number.
inline constexpr std::string_view kNumberBlanks = " \t\n\r\f\v";

enum class NumberKind { NotNumber, Integer, Decimal };

struct Number {
    NumberKind kind = NumberKind::NotNumber;
    double value = 0.0;        // Integer and Decimal
    std::int64_t integer = 0;  // Integer
    bool whole = false;        // a sign and digits only: every Integer, and larger ones
    bool outOfRange = false;   // digits whose value lies beyond or below the doubles

    bool isNumber() const { return kind != NumberKind::NotNumber; }
};

namespace numberDetail {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool equalsNoCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

// The value of a number whose digits lie beyond or below the doubles: infinity
// when its first significant digit stands above the point, else zero (as for
// digits that are all zeros, whatever the exponent).
inline double outOfRangeValue(const char* first, const char* last) {
    const bool negative = *first == '-';
    const char* p = negative ? first + 1 : first;
    long long order = 0;  // decimal position of the first significant digit
    bool seenSignificant = false;
    bool afterPoint = false;
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenSignificant) {
            if (*p != '0') {
                seenSignificant = true;
                if (!afterPoint) order = 1;
            } else if (afterPoint) {
                --order;
            }
        } else if (!afterPoint) {
            ++order;
        }
    }
    long long exponent = 0;
    if (p < last) {
        ++p;
        const bool expNegative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        for (; p < last; ++p) {
            exponent = std::min(exponent * 10 + (*p - '0'), 100000LL);
        }
        if (expNegative) exponent = -exponent;
    }
    const double magnitude = seenSignificant && order + exponent > 0
                                 ? std::numeric_limits<double>::infinity()
                                 : 0.0;
    return negative ? -magnitude : magnitude;
}

inline double valueOf(const char* first, const char* last, bool& outOfRange) {
    double value = 0.0;
    const auto r = std::from_chars(first, last, value);
    outOfRange = r.ec == std::errc::result_out_of_range;
    return outOfRange ? outOfRangeValue(first, last) : value;
}

}  // namespace numberDetail

// The value of [first, last), which must be a number of the grammar without
// blanks, "+" and the words "inf" and "infinity": for readers that have
// checked the form themselves while scanning. Out of range as readNumber.
inline double decimalValue(const char* first, const char* last) {
    bool outOfRange = false;
    return numberDetail::valueOf(first, last, outOfRange);
}

// The number that `text` is by the grammar above.
inline Number readNumber(std::string_view text) {
    Number out;
    const std::string_view s = trim(text, kNumberBlanks);
    if (s.empty()) return out;
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    const std::string_view body = s.substr(i);
    if (numberDetail::equalsNoCase(body, "inf") || numberDetail::equalsNoCase(body, "infinity")) {
        out.kind = NumberKind::Decimal;
        out.value = s[0] == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
        return out;
    }
    std::size_t digits = 0;
    while (i < s.size() && numberDetail::isDigit(s[i])) ++i, ++digits;
    bool whole = true;
    if (i < s.size() && s[i] == '.') {
        whole = false;
        ++i;
        while (i < s.size() && numberDetail::isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return out;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        whole = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && numberDetail::isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return out;
    }
    if (i != s.size()) return out;

    // std::from_chars takes no "+".
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    out.whole = whole;
    if (whole) {
        std::int64_t n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last) {
            out.kind = NumberKind::Integer;
            out.integer = n;
            out.value = n == 0 && s[0] == '-' ? -0.0 : static_cast<double>(n);
            return out;
        }
    }
    out.kind = NumberKind::Decimal;
    out.value = numberDetail::valueOf(first, last, out.outOfRange);
    return out;
}

}  // namespace tivara
