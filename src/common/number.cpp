/*
 * Turns text into numbers by the grammar in number.h, without the locale. readNumber trims blanks,
 * handles the infinity words and gathers the digits into a 64-bit mantissa with addDigits. It then
 * takes the cheapest exact path: a plain integer for up to 18 whole digits, exactDecimal for short
 * decimals, and std::from_chars for the rest. Out-of-range results from std::from_chars become
 * infinity or zero through outOfRangeValue. The comma form swaps the mark and calls the point
 * form.
 */
#include "common/number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "common/text.h"

namespace tivara {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Adds the digits from s[i] on to `mantissa`, eight at a time while eight
// follow; returns how many there were.
inline std::size_t addDigits(std::string_view s, std::size_t& i, std::uint64_t& mantissa) {
    const std::size_t start = i;
    if constexpr (std::endian::native == std::endian::little) {
        while (s.size() - i >= 8) {
            std::uint64_t w;
            // On a little-endian machine the first character lands in the lowest byte of w.
            std::memcpy(&w, s.data() + i, sizeof w);
            // Every byte '0' ... '9': high nibble 3, and adding 6 keeps it 3.
            if ((w & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u ||
                ((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u) {
                break;
            }
            w -= 0x3030303030303030u;
            // Each step joins neighbouring groups: for "12345678" the bytes 1 to 8 become 12, 34,
            // 56, 78, then 1234 and 5678, then 12345678.
            w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFu;
            w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFu;
            w = (w * 10000 + (w >> 32)) & 0xFFFFFFFFu;
            // Past 19 digits the unsigned mantissa wraps, but readNumber only uses it on paths
            // that allow at most 18 or 19 digits.
            mantissa = mantissa * 100000000u + w;
            i += 8;
        }
    }
    while (i < s.size() && isDigit(s[i])) {
        mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
        ++i;
    }
    return i - start;
}

// lowerB must already be lower case; only a is folded, and only ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

double valueOf(const char* first, const char* last, bool& outOfRange) {
    double value = 0.0;
    const auto r = std::from_chars(first, last, value);
    outOfRange = r.ec == std::errc::result_out_of_range;
    // outOfRange lets the caller tell an overflowing "1e400" from a written "inf".
    return outOfRange ? outOfRangeValue(first, last) : value;
}

}  // namespace

// The value of a number whose digits lie beyond or below the doubles: infinity
// when its first significant digit stands above the point, else zero (as for
// digits that are all zeros, whatever the exponent).
double outOfRangeValue(const char* first, const char* last) {
    const bool negative = *first == '-';
    const char* p = negative ? first + 1 : first;
    long long order = 0;  // decimal position of the first significant digit
    bool seenSignificant = false;
    bool afterPoint = false;
    // Trace for "0.001e-400": the point sets afterPoint, the two zeros after it bring order to -2,
    // and the 1 is the first significant digit. For "123e400" the order rises to 3.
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
            // Clamping at 100000 keeps a long run of exponent digits from overflowing; an exponent
            // that large already decides between infinity and zero.
            exponent = std::min(exponent * 10 + (*p - '0'), 100000LL);
        }
        if (expNegative) exponent = -exponent;
    }
    // order + exponent > 0 means the first significant digit stands at 10^0 or above: 3 + 400 for
    // "123e400" gives infinity, and -2 - 400 gives zero.
    const double magnitude =
        seenSignificant && order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

Number readNumber(std::string_view text) {
    Number out;
    const std::string_view s = trimNumberBlanks(text);
    if (s.empty()) return out;
    const bool negative = s[0] == '-';
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    // After an optional sign, a leading "i" is either one of the infinity words or no number at
    // all.
    if (i < s.size() && (s[i] == 'i' || s[i] == 'I')) {
        const std::string_view body = s.substr(i);
        if (equalsNoCase(body, "inf") || equalsNoCase(body, "infinity")) {
            out.kind = NumberKind::Decimal;
            out.value = negative ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
        }
        return out;
    }
    // The digits make the mantissa while they fit (19 digits always do).
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    int fracDigits = 0;
    digits += addDigits(s, i, mantissa);
    bool whole = true;
    if (i < s.size() && s[i] == '.') {
        whole = false;
        ++i;
        const std::size_t fraction = addDigits(s, i, mantissa);
        digits += fraction;
        fracDigits = static_cast<int>(std::min<std::size_t>(fraction, 1000));
    }
    // A lone sign or point, or an empty body, has no digits.
    if (digits == 0) return out;
    int exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        whole = false;
        ++i;
        const bool expNegative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            // From 100000 on, further digits are read but no longer added, so the int cannot
            // overflow.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        // "1e" and "1e+" have no exponent digits and are no number.
        if (expDigits == 0) return out;
        if (expNegative) exponent = -exponent;
    }
    if (i != s.size()) return out;

    out.whole = whole;
    // Eighteen digits stay below 10^18, inside int64. "-0" gives integer 0 with value -0.0 through
    // the negated double.
    if (whole && digits <= 18) {
        const auto m = static_cast<std::int64_t>(mantissa);
        out.kind = NumberKind::Integer;
        out.integer = negative ? -m : m;
        out.value = negative ? -static_cast<double>(m) : static_cast<double>(m);
        return out;
    }
    double v = 0.0;
    // For "1.5": mantissa 15, fracDigits 1, scale -1, so the value is 15 / 10.
    if (!whole && digits <= 19 && exactDecimal(mantissa, exponent - fracDigits, v)) {
        out.kind = NumberKind::Decimal;
        out.value = negative ? -v : v;
        return out;
    }

    // std::from_chars takes no "+".
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    // A whole number of 19 or more digits, such as "9223372036854775807", is still an Integer when
    // from_chars fits it in int64; larger ones fall through to a Decimal.
    if (whole) {
        std::int64_t n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last) {
            out.kind = NumberKind::Integer;
            out.integer = n;
            // Keeps the sign of a long run of zeros such as "-0000000000000000000".
            out.value = n == 0 && negative ? -0.0 : static_cast<double>(n);
            return out;
        }
    }
    out.kind = NumberKind::Decimal;
    out.value = valueOf(first, last, out.outOfRange);
    return out;
}

Number readNumber(std::string_view text, char decimal) {
    if (decimal == '.') return readNumber(text);
    // With ',' as the mark, any '.' is rejected outright; otherwise "1,5" is read as "1.5".
    if (text.find('.') != std::string_view::npos) return {};
    std::string swapped(text);
    std::replace(swapped.begin(), swapped.end(), decimal, '.');
    return readNumber(swapped);
}

}  // namespace tivara
