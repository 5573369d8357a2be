#include "common/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tivara {

namespace {

// Below 2^53 every whole double is an exact integer whose digits are also the
// shortest form, so small whole numbers skip the digit search.
constexpr double kExactWholeLimit = 9007199254740992.0;

// Writes the shortest form into buf (at least 32 bytes) and returns its length.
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

    // Shortest digits and decimal exponent: "d[.ddd]e±XX".
    char sci[32];
    const char* sciEnd =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* ePos = static_cast<const char*>(std::memchr(sci, 'e', sciEnd - sci));
    char digits[20];
    int nDigits = 0;
    for (const char* q = sci; q < ePos; ++q) {
        if (*q != '.') digits[nDigits++] = *q;
    }
    int exponent = 0;
    std::from_chars(ePos + (ePos[1] == '+' ? 2 : 1), sciEnd, exponent);

    if (exponent < -4 || exponent >= 16) {
        *p++ = digits[0];
        if (nDigits > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, nDigits - 1);
            p += nDigits - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *p++ = '0';
        p = std::to_chars(p, p + 4, magnitude).ptr;
    } else if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 1; i < -exponent; ++i) *p++ = '0';
        std::memcpy(p, digits, nDigits);
        p += nDigits;
    } else {
        const int intDigits = exponent + 1;
        if (nDigits <= intDigits) {
            std::memcpy(p, digits, nDigits);
            p += nDigits;
            for (int i = nDigits; i < intDigits; ++i) *p++ = '0';
            *p++ = '.';
            *p++ = '0';
        } else {
            std::memcpy(p, digits, intDigits);
            p += intDigits;
            *p++ = '.';
            std::memcpy(p, digits + intDigits, nDigits - intDigits);
            p += nDigits - intDigits;
        }
    }
    return static_cast<std::size_t>(p - buf);
}

}  // namespace

std::string shortestDouble(double value) {
    char buf[32];
    return std::string(buf, formatShortest(buf, value));
}

void appendShortest(std::string& out, double value) {
    char buf[32];
    out.append(buf, formatShortest(buf, value));
}

void appendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

}  // namespace tivara
