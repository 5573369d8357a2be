#pragma once
// Small pieces of text for messages and for reading settings and fields.

#include <filesystem>
#include <string>
#include <string_view>

namespace tivara {

// Spaces and tabs: what surrounds a name or a field in a line (the blanks
// around a number are those of common/number.h).
inline constexpr std::string_view kSpaceAndTab = " \t";

// The text without the `blanks` around it. Inline: the readers call it for
// every line and field.
inline std::string_view trim(std::string_view text, std::string_view blanks = kSpaceAndTab) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The text with the letters A to Z in lower case; other bytes stay.
std::string asciiLower(std::string_view text);

// A path as text in the platform's own form: UTF-8 on Windows, the name's own
// bytes elsewhere, so that a name that is not UTF-8 is still named (never throws).
std::string pathText(const std::filesystem::path& path);

// True when the bytes are well-formed UTF-8.
bool isUtf8(std::string_view text);

// The text with what a terminal would act on or a reader could not see shown
// as escapes: "\n", "\r", "\t", other control characters and bytes that are
// not UTF-8 as "\xHH". A message stays one line and prints what the file holds.
std::string visibleText(std::string_view text);

// The text in double quotes, as messages show names and values (visibleText).
std::string inQuotes(std::string_view text);

}  // namespace tivara
