/*
 * Converts setting texts into whole numbers, decimals, AOI radii, viewing distances and colours.
 * Each conversion throws ConfigError naming the key and quoting the text. All numeric parsing goes
 * through readNumber. toAoiRadius builds on toDecimalNumber and checkAoiRadius, toAoiRadii splits
 * on ";" and converts each piece, and toViewingDistanceMm scales a decimal by 10.
 */
#include "config/values.h"

#include <cmath>
#include <string>

#include "common/number.h"
#include "common/text.h"
#include "config/ini.h"

namespace tivara {

namespace {

std::string_view strip(std::string_view text) {
    return trim(text, kNumberBlanks);
}

// Returns -1 for any character that is not a hex digit, and hex_to_rgb uses that to reject the
// colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

long long toWholeNumber(std::string_view text, std::string_view what) {
    const Number n = readNumber(text);
    // Only NumberKind::Integer is accepted. n.whole chooses the message: a whole number too large
    // for the type is "out of range", while "1.5" is "not a whole number".
    if (n.kind == NumberKind::Integer) return n.integer;
    throw ConfigError(std::string(what) + " " + inQuotes(text) + " is " +
                      (n.whole ? "out of range for a whole number" : "not a whole number"));
}

double toDecimalNumber(std::string_view text, std::string_view what) {
    const Number n = readNumber(text);
    if (n.isNumber() && std::isfinite(n.value) && !n.outOfRange) return n.value;
    // The sign is dropped before the comparison, so "-nan" and "+NaN" are reported as not finite
    // rather than as not a number.
    std::string_view word = trim(text, kNumberBlanks);
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    const char* why = n.outOfRange ? "out of range for a decimal number"
                      : n.isNumber() || asciiLower(word) == "nan" ? "not a finite decimal number"
                                                                  : "not a decimal number";
    throw ConfigError(std::string(what) + " " + inQuotes(text) + " is " + why);
}

void checkAoiRadius(double degrees, std::string_view text, std::string_view what) {
    // Squared on its way to a distance, a negative radius would pass for a positive one;
    // and degrees become pixels through tan, so 135 degrees would act as 45.
    if (!(degrees > 0.0 && degrees < 90.0)) {
        throw ConfigError(std::string(what) + " " + inQuotes(text) +
                          " is not an AOI radius: it must be a positive number of degrees below "
                          "90");
    }
}

double toAoiRadius(std::string_view text, std::string_view what) {
    const double degrees = toDecimalNumber(text, what);
    // The trimmed text is passed on, so the message quotes the radius without the blanks around
    // it.
    checkAoiRadius(degrees, strip(text), what);
    return degrees;
}

std::vector<double> toAoiRadii(std::string_view text, std::string_view what) {
    std::vector<double> radii;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(';', start);
        // Passing npos as the length takes the rest of the text. For example, "1;;2" has an empty
        // second piece and throws, naming radius 2.
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (strip(piece).empty()) {
            throw ConfigError(std::string(what) + " " + inQuotes(text) +
                              " has an empty piece (radius " + std::to_string(radii.size() + 1) +
                              "); write the radii in degrees separated by \";\"");
        }
        radii.push_back(toAoiRadius(piece, what));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return radii;
}

double toViewingDistanceMm(std::string_view text, std::string_view what) {
    // The multiplication comes before the checks. A finite but huge number of centimetres, such as
    // 1e308, overflows to infinity and is caught by the second check.
    const double millimetres = toDecimalNumber(text, what) * 10.0;
    if (!(millimetres > 0.0)) {
        throw ConfigError(std::string(what) + " must be above 0 centimetres (it is " +
                          inQuotes(strip(text)) + ")");
    }
    if (!std::isfinite(millimetres)) {
        throw ConfigError(std::string(what) + " " + inQuotes(strip(text)) +
                          " is too large for a viewing distance in centimetres");
    }
    return millimetres;
}

std::array<int, 3> hex_to_rgb(std::string_view color, std::string_view what) {
    std::array<int, 3> rgb{};
    // The text must be exactly 7 characters, and only indexes 1 to 6 are read. The loop stops at
    // the first bad pair. For example, "#FF8000" gives 255, 128 and 0.
    bool ok = color.size() == 7;
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const int hi = hexDigit(color[1 + 2 * i]);
        const int lo = hexDigit(color[2 + 2 * i]);
        ok = hi >= 0 && lo >= 0;
        rgb[i] = hi * 16 + lo;
    }
    if (!ok) {
        throw ConfigError(std::string(what) + " " + inQuotes(color) +
                          " is not a colour of the form #rrggbb");
    }
    return rgb;
}

}  // namespace tivara
