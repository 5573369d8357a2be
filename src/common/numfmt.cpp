#include "common/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tivara {

namespace {

// Below 2^53 every whole double is an exact integer whose digits are also the
// shortest form, so small whole numbers skip the digit search.
constexpr double kExactWholeLimit = 9007199254740992.0;

// Writes the shortest form into buf (at least 64 bytes) and returns its length.
std::size_t formatShortest(char* buf, double value) {
    if (std::isnan(value)) {
        std::memcpy(buf, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(buf, "-inf", 4);
            return 4;
        }
        std::memcpy(buf, "inf", 3);
        return 3;
    }
    char* p = buf;
    if (std::signbit(value)) {
        *p++ = '-';
        value = -value;
    }
    if (value == 0.0) {
        std::memcpy(p, "0.0", 3);
        return static_cast<std::size_t>(p - buf) + 3;
    }
    if (value < kExactWholeLimit && value >= 1.0) {
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value) {
            p = std::to_chars(p, p + 20, whole).ptr;
            *p++ = '.';
            *p++ = '0';
            return static_cast<std::size_t>(p - buf);
        }
    }

    // Shortest digits and decimal exponent: "d[.ddd]e±XX", already the exponent form.
    char sci[48];
    const char* sciEnd = std::to_chars(sci, sci + 32, value, std::chars_format::scientific).ptr;
    const char* q = sciEnd;
    int exponent = 0;
    for (int scale = 1; q[-1] >= '0' && q[-1] <= '9'; --q, scale *= 10) {
        exponent += (q[-1] - '0') * scale;
    }
    if (q[-1] == '-') exponent = -exponent;
    const char* ePos = q - 2;

    if (exponent < -4 || exponent >= 16) {
        std::memcpy(p, sci, 32);
        return static_cast<std::size_t>(p - buf) + static_cast<std::size_t>(sciEnd - sci);
    }
    // Fixed-size copies stay inline; the bytes past the digits are never used.
    char digits[48];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 24);
    const int nDigits = sci[1] == '.' ? static_cast<int>(ePos - sci) - 1 : 1;
    if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 1; i < -exponent; ++i) *p++ = '0';
        std::memcpy(p, digits, 17);
        p += nDigits;
    } else {
        const int intDigits = exponent + 1;
        std::memcpy(p, digits, 17);
        if (nDigits <= intDigits) {
            p += nDigits;
            for (int i = nDigits; i < intDigits; ++i) *p++ = '0';
            *p++ = '.';
            *p++ = '0';
        } else {
            p += intDigits;
            *p++ = '.';
            std::memcpy(p, digits + intDigits, 17);
            p += nDigits - intDigits;
        }
    }
    return static_cast<std::size_t>(p - buf);
}

}  // namespace

std::string shortestDouble(double value) {
    char buf[64];
    return std::string(buf, formatShortest(buf, value));
}

std::string shortestNumber(double value) {
    std::string text = shortestDouble(value);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

void appendShortest(std::string& out, double value) {
    char buf[64];
    out.append(buf, formatShortest(buf, value));
}

void appendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

}  // namespace tivara
