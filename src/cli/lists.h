#pragma once
// Lists of numbers in arguments: "0.5,1,1.5" and ranges "start:stop:step".

#include <string>
#include <string_view>
#include <vector>

namespace tivara::cli {

// Most values one list or range may give.
inline constexpr std::size_t kMaxListValues = 1000;

// "0.5,1,1.5": finite numbers by the table reader's rules, each once. On a bad
// list returns nothing and sets `error` to one line saying why.
std::vector<double> parseNumberList(std::string_view text, std::string& error);

// A list, or "start:stop:step" with plain decimals (0.5:3:0.25): start, then
// steps of `step` up to the last value not above stop, each the double that
// typing its decimal text gives (counted in whole units of the finest decimal
// place, so nothing drifts). On a bad form returns nothing and sets `error`.
std::vector<double> parseNumberSpec(std::string_view text, std::string& error);

}  // namespace tivara::cli
