/*
 * Compares stored output text against produced text. Lines are split, each line is cut into
 * alternating runs of separator and other characters, and the non-separator runs are compared with
 * sameCell, so numbers may differ within a relative tolerance. compareText stops at the first
 * length mismatch or after limit differences. compareTrees merges the paths of both trees, reports
 * missing and extra files and compares the rest, and describe turns each Difference into one
 * message.
 */
#include "compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace tivara::golden {

namespace {

// Cells are the runs between these; the runs themselves are compared exactly.
// They cover CSV, cfg.ini, JSON, SVG attributes and printed lines.
constexpr std::string_view kSeparators = " \t,;:=[]{}()<>\"'";

// One run of a line; column is its 1-based byte offset.
struct Token {
    std::string_view text;
    std::size_t column = 0;  // from 1
    bool separator = false;
};

// Consecutive separators form one token: "a, b" gives "a", ", " and "b".
std::vector<Token> tokens(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const bool separator = kSeparators.find(line[i]) != std::string_view::npos;
        std::size_t end = i + 1;
        while (end < line.size() &&
               (kSeparators.find(line[end]) != std::string_view::npos) == separator) {
            ++end;
        }
        out.push_back({line.substr(i, end - i), i + 1, separator});
        i = end;
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // A text ending in "\n" gives no empty last line, so "a\n" and "a" both give one line, and
    // empty text gives none.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::optional<double> number(std::string_view cell) {
    double value = 0;
    // The whole cell must parse: "1e-05" passes, "+1" and "0x1" fail, and "inf" or "nan" fail the
    // finiteness check.
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An optional "-" and then digits only: "-0" is whole, while "513.0" and "1e5" are not.
bool writtenWhole(std::string_view cell) {
    if (!cell.empty() && cell.front() == '-') cell.remove_prefix(1);
    return !cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The header cell above `column` of a CSV line.
std::string csvColumnName(std::string_view header, std::string_view line, std::size_t column) {
    // Counts the commas before the cell in the data line and skips as many in the header; "ab,cd"
    // at column 4 has one comma before it, so it gets the second header cell, and a shorter header
    // gives "".
    const auto commas = std::count(line.begin(), line.begin() + (column - 1), ',');
    std::size_t start = 0;
    for (long k = 0; k < commas; ++k) {
        start = header.find(',', start);
        if (start == std::string_view::npos) return "";
        ++start;
    }
    return std::string(header.substr(start, header.find(',', start) - start));
}

constexpr std::string_view kEndOfLine = "(end of line)";
constexpr std::string_view kEndOfFile = "(end of file)";

std::string shortened(std::string_view text) {
    // Longer cells keep their first 80 characters plus "...".
    constexpr std::size_t kLongest = 80;
    if (text.size() <= kLongest) return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

}  // namespace

bool sameCell(std::string_view expected, std::string_view got) {
    if (expected == got) return true;
    const auto a = number(expected);
    const auto b = number(got);
    if (!a || !b || writtenWhole(expected) != writtenWhole(got)) return false;
    // The scale never drops below 1e-3: 0 against 1e-13 passes, since 1e-13 <= 1e-9 * 1e-3 =
    // 1e-12.
    const double scale = std::max({std::abs(*a), std::abs(*b), 1e-3});
    return std::abs(*a - *b) <= kTolerance * scale;
}

std::vector<Difference> compareText(const std::string& file, std::string_view expected,
                                    std::string_view got, std::size_t limit) {
    std::vector<Difference> out;
    const auto want = lines(expected);
    const auto have = lines(got);
    const bool csv = endsWith(file, ".csv");
    auto add = [&](std::size_t line, std::size_t column, std::string_view e, std::string_view g) {
        Difference d{file, line + 1, column, "", shortened(e), shortened(g), ""};
        if (csv && line > 0 && line < want.size()) {
            d.columnName = csvColumnName(want[0], want[line], column);
        }
        out.push_back(std::move(d));
    };
    // Both the line loop and the token loop stop once limit differences are collected.
    for (std::size_t i = 0; i < std::max(want.size(), have.size()) && out.size() < limit; ++i) {
        // The first line present in only one file is reported once, against "(end of file)", and
        // the file's comparison ends there.
        if (i >= want.size() || i >= have.size()) {
            const std::string_view e = i < want.size() ? want[i] : kEndOfFile;
            const std::string_view g = i < have.size() ? have[i] : kEndOfFile;
            out.push_back({file, i + 1, 1, "", shortened(e), shortened(g), ""});
            break;
        }
        if (want[i] == have[i]) continue;
        const auto a = tokens(want[i]);
        const auto b = tokens(have[i]);
        for (std::size_t k = 0; k < std::max(a.size(), b.size()) && out.size() < limit; ++k) {
            if (k >= a.size() || k >= b.size()) {
                // When the expected line has run out, the column points just past its end.
                const std::size_t column = k < a.size() ? a[k].column : want[i].size() + 1;
                add(i, column, k < a.size() ? a[k].text : kEndOfLine,
                    k < b.size() ? b[k].text : kEndOfLine);
                break;
            }
            // Separator runs must match exactly, and a separator facing a cell is always a
            // difference.
            if (a[k].separator == b[k].separator &&
                (a[k].separator ? a[k].text == b[k].text : sameCell(a[k].text, b[k].text))) {
                continue;
            }
            add(i, a[k].column, a[k].text, b[k].text);
            // Past a different separator the cells no longer line up.
            if (a[k].separator || b[k].separator) break;
        }
    }
    return out;
}

std::vector<Difference> compareTrees(const FileTree& expected, const FileTree& got,
                                     std::size_t limitPerFile) {
    std::vector<Difference> out;
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : expected) paths.push_back(path);
    // Expected paths come first, then only the produced paths not stored, so no path appears
    // twice.
    for (const auto& [path, bytes] : got) {
        if (!expected.contains(path)) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        const auto want = expected.find(path);
        const auto have = got.find(path);
        if (have == got.end()) {
            out.push_back({path, 0, 0, "", "", "", "missing: the program wrote no such file"});
        } else if (want == expected.end()) {
            out.push_back({path, 0, 0, "", "", "", "extra: no such file is stored"});
        } else {
            for (auto& d : compareText(path, want->second, have->second, limitPerFile)) {
                out.push_back(std::move(d));
            }
        }
    }
    return out;
}

std::string describe(const Difference& d) {
    // A whole-file difference prints only its note, without line or cells.
    if (d.line == 0) return d.file + ": " + d.note;
    std::string out = d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
    if (!d.columnName.empty()) out += " (column \"" + d.columnName + "\")";
    return out + ": expected \"" + d.expected + "\", got \"" + d.got + "\"";
}

}  // namespace tivara::golden
