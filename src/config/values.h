#pragma once
// The conversions of setting texts into values, each written once: whole and
// decimal numbers, AOI radii and radius lists, viewing distances, colours.
// Each throws ConfigError naming `what` (the key) and the text.

#include <array>
#include <string_view>
#include <vector>

namespace tivara {

// An Integer of common/number.h ("1.0" is refused), and a finite number of it
// within the doubles' range ("nan", "inf", "1e999" refused):
// `sampleSize "1.5" is not a whole number`.
long long toWholeNumber(std::string_view text, std::string_view what);
double toDecimalNumber(std::string_view text, std::string_view what);

// An AOI radius must be a number of degrees above 0 and below 90; throws
// otherwise, naming `what` and the `text` it came from.
void checkAoiRadius(double degrees, std::string_view text, std::string_view what);
// One AOI radius in degrees: a decimal number that checkAoiRadius accepts.
double toAoiRadius(std::string_view text, std::string_view what);
// AOI radii in degrees separated by ";", blanks around each allowed; an empty
// piece (a trailing ";") is refused: "1;2.5" gives 1.0 and 2.5.
std::vector<double> toAoiRadii(std::string_view text, std::string_view what);

// A viewing distance stored in centimetres, in millimetres: the decimal number
// times 10. It must be above 0: at 0 or below the pixel conversions give
// nothing a drawing or a classification could use.
double toViewingDistanceMm(std::string_view text, std::string_view what);

// The three numbers of a colour text "#rrggbb" (letter case free; the first
// character is not looked at), each 0 ... 255.
std::array<int, 3> hex_to_rgb(std::string_view color, std::string_view what = "color");

}  // namespace tivara
