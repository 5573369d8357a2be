/*
 * Parses number arguments given either as a comma list or as a start:stop:step range. A range is
 * counted in whole units of its finest decimal place. Each part becomes a Decimal, all three parts
 * are brought to one scale, and each value is rebuilt from its integer units as decimal text and
 * read by parseNumberField, so repeated steps never build up binary error. A list is read entry by
 * entry and refuses empty, non-finite, repeated or surplus entries. parseNumberSpec picks the form
 * by whether a colon appears.
 */
#include "cli/lists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"

namespace tivara::cli {

namespace {

// A plain decimal as units of 10^-scale: "0.25" is 25 at scale 2.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0;
};

// Up to nine digits on each side of the point keep every sum within 64 bits.
constexpr int kMaxDigits = 9;

// Accepts only digits with at most one point after trimming. "5", "5." and ".5" pass, while ".",
// "", "-1" and "1e3" fail; "2.75" gives 275 at scale 2.
std::optional<Decimal> parseDecimal(std::string_view text) {
    text = trim(text);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction) ||
        whole.size() > kMaxDigits || fraction.size() > kMaxDigits) {
        return std::nullopt;
    }
    Decimal d;
    for (char c : whole) d.units = d.units * 10 + (c - '0');
    for (char c : fraction) d.units = d.units * 10 + (c - '0');
    d.scale = static_cast<int>(fraction.size());
    return d;
}

// Precondition: scale is at least d.scale. For example, 3 at scale 0 brought to scale 2 is 300.
std::int64_t atScale(const Decimal& d, int scale) {
    std::int64_t units = d.units;
    for (int s = d.scale; s < scale; ++s) units *= 10;
    return units;
}

// The decimal text of units at a scale, read as typing it would read.
double decimalValue(std::int64_t units, int scale) {
    // For 275 at scale 2 the power is 100, giving "2" and "75". For 5 at scale 2 the fraction "5"
    // is padded on the left to "05", giving "0.05".
    std::int64_t power = 1;
    for (int s = 0; s < scale; ++s) power *= 10;
    std::string text = std::to_string(units / power);
    if (scale > 0) {
        const std::string fraction = std::to_string(units % power);
        text += '.';
        text.append(static_cast<std::size_t>(scale) - fraction.size(), '0');
        text += fraction;
    }
    return *parseNumberField(text);
}

std::vector<double> parseRange(std::string_view text, std::string& error) {
    const std::string shown = inQuotes(text);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = std::min(text.find(':', start), text.size());
        parts.push_back(text.substr(start, colon - start));
        if (colon == text.size()) break;
        start = colon + 1;
    }
    std::vector<Decimal> d;
    for (std::string_view part : parts) {
        if (const auto value = parseDecimal(part)) d.push_back(*value);
    }
    // A part that fails to parse is not collected, so a short d also catches bad numbers. No part
    // can be negative, since '-' is not a digit.
    if (parts.size() != 3 || d.size() != 3) {
        error = "the range " + shown +
                " is not start:stop:step with plain decimal numbers such as 0.5:3:0.25";
        return {};
    }
    const int scale = std::max({d[0].scale, d[1].scale, d[2].scale});
    const std::int64_t start = atScale(d[0], scale);
    const std::int64_t stop = atScale(d[1], scale);
    const std::int64_t step = atScale(d[2], scale);
    if (step == 0) {
        error = "the range " + shown + " has a step of 0; it must be above 0";
        return {};
    }
    if (stop < start) {
        error = "the range " + shown + " stops below its start";
        return {};
    }
    // 0.5:3:0.25 becomes scale 2 with start 50, stop 300 and step 25, so count is 250 / 25 + 1 =
    // 11 values from 0.5 to 3. With 0:1:0.3 the count is 10 / 3 + 1 = 4, and the range ends at
    // 0.9, not above stop.
    const std::int64_t count = (stop - start) / step + 1;
    if (count > static_cast<std::int64_t>(kMaxListValues)) {
        error = "the range " + shown + " gives " + std::to_string(count) + " values; at most " +
                std::to_string(kMaxListValues);
        return {};
    }
    std::vector<double> values;
    for (std::int64_t k = 0; k < count; ++k)
        values.push_back(decimalValue(start + k * step, scale));
    return values;
}

}  // namespace

std::vector<double> parseNumberList(std::string_view text, std::string& error) {
    std::vector<double> values;
    const std::string shown = inQuotes(text);
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = trim(text.substr(start, comma - start));
        const std::optional<double> value = parseNumberField(piece);
        // "1,,2", a trailing comma and the empty text all reach an empty piece. The finiteness
        // test refuses any non-finite value parseNumberField accepts.
        if (piece.empty() || !value || !std::isfinite(*value)) {
            error = "the list " + shown + " holds " +
                    (piece.empty() ? std::string("an empty entry")
                                   : inQuotes(piece) + ", not a number") +
                    "; a list is numbers separated by \",\" such as 0.5,1,1.5";
            return {};
        }
        // Values compare as doubles, so "1" and "1.0" count as the same entry.
        if (std::find(values.begin(), values.end(), *value) != values.end()) {
            error = "the list " + shown + " names " + shortestDouble(*value) + " twice";
            return {};
        }
        values.push_back(*value);
        // Checked after the push, so the list fails as soon as it would hold kMaxListValues + 1
        // entries.
        if (values.size() > kMaxListValues) {
            error = "the list " + shown + " holds more than " + std::to_string(kMaxListValues) +
                    " values";
            return {};
        }
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return values;
}

std::vector<double> parseNumberSpec(std::string_view text, std::string& error) {
    // Any colon selects the range form, so "1:2" fails as a range rather than as a list.
    if (text.find(':') != std::string_view::npos) return parseRange(text, error);
    return parseNumberList(text, error);
}

}  // namespace tivara::cli
