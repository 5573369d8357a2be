#pragma once
// Decimal text of numbers as every file of the program writes them.

#include <cstdint>
#include <string>

namespace tivara {

// The shortest decimal text that reads back to the same double, in the form
// "1.0", "0.5", "412.7316470981435", "-0.0": whole numbers keep ".0"; exponent
// form below 1e-4 and from 1e16 on in magnitude ("1e-05", "1.5e+16"); "nan",
// "inf", "-inf" for the non-finite values.
std::string shortestDouble(double value);

// shortestDouble without the ".0" of a whole number, as messages show amounts:
// "120", "1.5".
std::string shortestNumber(double value);

// Appends shortestDouble(value) to out without a temporary string.
void appendShortest(std::string& out, double value);

// Appends a whole number written as an integer ("-3", "250").
void appendInteger(std::string& out, std::int64_t value);

}  // namespace tivara
