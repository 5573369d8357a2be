// Participant files read for a summary: a lean column scan of the files the
// simulation writes, and the general table reader for anything else. The
// table reader keeps every column of a file, while a summary needs two small
// integers per row and radius.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "common/file.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Far beyond any participant file's row; guards against reading a whole binary file as one line.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 22;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A file holding what the table reader does not read line by line as the scan
// does: a quote, a CR that ends a line alone, a NUL byte.
struct NotPlain {};

// The stream of a file that is a regular one: a FIFO nobody writes would block.
std::ifstream openRegular(const std::filesystem::path& file) {
    if (const std::string why = notRegularFile(file); !why.empty()) {
        throw SummaryError("cannot read " + pathText(file) + ": it is " + why);
    }
    return std::ifstream(file, std::ios::binary);
}

// The lines of a file, read in pieces, without their line ends ("\n" or "\r\n").
class LineStream {
  public:
    explicit LineStream(const std::filesystem::path& file)
        : file_(file), in_(openRegular(file)) {
        if (!in_) throw SummaryError("cannot read " + pathText(file) + ": " + std::strerror(errno));
        buffer_.resize(kPieceBytes);
    }

    // The next line; false at the end of the file. Throws NotPlain.
    bool next(std::string_view& line) {
        for (;;) {
            const char* begin = buffer_.data() + pos_;
            const char* end = buffer_.data() + filled_;
            const void* nl = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
            if (nl != nullptr || (eof_ && begin != end)) {
                const char* stop = nl ? static_cast<const char*>(nl) : end;
                pos_ = static_cast<std::size_t>(stop - buffer_.data()) + (nl ? 1 : 0);
                if (stop > begin && stop[-1] == '\r') --stop;
                line = {begin, static_cast<std::size_t>(stop - begin)};
                ++lineNumber_;
                return true;
            }
            if (eof_) return false;
            refill();
        }
    }
    std::size_t lineNumber() const { return lineNumber_; }

  private:
    void refill() {
        const std::size_t rest = filled_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
        pos_ = 0;
        filled_ = rest;
        if (filled_ == buffer_.size()) {
            if (buffer_.size() >= kMaxLineBytes) {
                throw SummaryError(pathText(file_) + " line " + std::to_string(lineNumber_ + 1) +
                                   ": a line longer than " + std::to_string(kMaxLineBytes) +
                                   " bytes; not a participant file");
            }
            buffer_.resize(buffer_.size() * 2);
        }
        char* const fresh = buffer_.data() + filled_;
        in_.read(fresh, static_cast<std::streamsize>(buffer_.size() - filled_));
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (in_.bad()) throw SummaryError("cannot read " + pathText(file_) + ": read error");
        // A CR that ended the bytes before is kept among them, as it ends no line yet.
        checkPlain(filled_ > 0 ? fresh - 1 : fresh, fresh + got);
        filled_ += got;
        if (got == 0) eof_ = true;
    }

    // Throws NotPlain for a quote, a NUL byte or a CR followed by anything but
    // LF in [first, last); a CR that ends them is looked at with the next bytes.
    static void checkPlain(const char* first, const char* last) {
        const auto size = static_cast<std::size_t>(last - first);
        if (std::memchr(first, '"', size) != nullptr || std::memchr(first, '\0', size) != nullptr) {
            throw NotPlain{};
        }
        for (const char* cr = first;
             (cr = static_cast<const char*>(
                  std::memchr(cr, '\r', static_cast<std::size_t>(last - cr)))) != nullptr;
             ++cr) {
            if (cr + 1 < last && cr[1] != '\n') throw NotPlain{};
        }
    }

    std::filesystem::path file_;
    std::ifstream in_;
    std::string buffer_;
    std::size_t pos_ = 0, filled_ = 0, lineNumber_ = 0;
    bool eof_ = false;
};

// A code written as a whole number of either reader's values.
std::optional<int> wholeCode(double value) {
    if (!(std::abs(value) < 1e9) || value != std::floor(value)) return std::nullopt;
    return static_cast<int>(value);
}

// The whole number in a field: the simulation writes "-1.0" to "4.0"; other
// forms count by the table reader's rules ("2", " 3.0 ").
std::optional<int> wholeNumber(std::string_view field) {
    if (field.size() == 3 && field[1] == '.' && field[2] == '0' && field[0] >= '0' &&
        field[0] <= '9') {
        return field[0] - '0';
    }
    if (field == "-1.0") return -1;
    const std::optional<double> value = parseNumberField(field);
    if (!value) return std::nullopt;
    return wholeCode(*value);
}

// The columns a summary reads: Original_AOI, then Found_AOI_rad_<r> per
// radius, each found by its name as the table reader finds it (the first of
// that name).
struct Columns {
    // Per column of the file, the code it holds: 0 for Original_AOI, k + 1 for
    // radius k; -1 for a column not read.
    std::vector<int> code;
    // A radius named twice reads the column of the first: (code, its first).
    std::vector<std::pair<std::size_t, std::size_t>> repeats;
    std::string missing;  // the first name no column has

    void copyRepeats(std::vector<int>& codes) const {
        for (const auto& [k, first] : repeats) codes[k] = codes[first];
    }
};

Columns findColumns(const std::vector<std::string>& names, std::span<const double> radii) {
    Columns out;
    out.code.assign(names.size(), -1);
    auto claim = [&](const std::string& wanted, int code) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (trim(names[c]) != wanted) continue;
            if (out.code[c] < 0) {
                out.code[c] = code;
            } else {
                out.repeats.emplace_back(code, out.code[c]);
            }
            return;
        }
        if (out.missing.empty()) out.missing = wanted;
    };
    claim("Original_AOI", 0);
    for (std::size_t k = 0; k < radii.size(); ++k) {
        claim(foundAOIColumn(radii[k]), static_cast<int>(k) + 1);
    }
    return out;
}

// Counts rows of codes: the source AOI, then the found code per radius.
class RowCounter {
  public:
    RowCounter(std::span<const double> radii, int targetCount)
        : radii_(radii), targetCount_(targetCount), maxFound_(std::min(targetCount, 4)) {
        counts_.perRadius.assign(radii.size(), Confusion(targetCount));
    }

    // Counts the row; false when a code is out of its range (refusal() says why).
    bool add(const std::vector<int>& codes) {
        const int* const code = codes.data();
        const std::size_t n = codes.size();
        const int source = code[0];
        if (source < 1 || source > targetCount_) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if (code[k] < -1 || code[k] > maxFound_) return false;
        }
        ++counts_.rows;
        Confusion* const perRadius = counts_.perRadius.data();
        for (std::size_t k = 1; k < n; ++k) {
            counts_.hasRestOfFace = counts_.hasRestOfFace || code[k] == 0;
            perRadius[k - 1].add(source, code[k]);
        }
        return true;
    }

    // Why add() refused these codes.
    std::string refusal(const std::vector<int>& codes) const {
        if (codes[0] < 1 || codes[0] > targetCount_) {
            return "Original_AOI " + std::to_string(codes[0]) + " is not a target point (1 to " +
                   std::to_string(targetCount_) + ")";
        }
        std::size_t k = 1;
        while (codes[k] >= -1 && codes[k] <= maxFound_) ++k;
        return foundAOIColumn(radii_[k - 1]) + " " + std::to_string(codes[k]) +
               " is not an AOI code (-1 to " + std::to_string(maxFound_) + ")";
    }

    ParticipantCounts take() { return std::move(counts_); }

  private:
    std::span<const double> radii_;
    int targetCount_;
    int maxFound_;
    ParticipantCounts counts_;
};

// The scan. Like the table reader it refuses a ragged row before any value:
// the first value that does not count is kept until the file has ended.
ParticipantCounts scanLines(const std::filesystem::path& file, std::span<const double> radii,
                            int targetCount) {
    LineStream lines(file);
    const std::string name = pathText(file);
    std::string_view header;
    bool hasHeader = false;
    while (lines.next(header)) {
        if (lines.lineNumber() == 1 && header.starts_with(kByteOrderMark)) header.remove_prefix(3);
        if (!trim(header).empty()) {
            hasHeader = true;
            break;
        }
    }
    if (!hasHeader) throw SummaryError(name + ": empty file, no header row");

    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        names.emplace_back(header.substr(start, comma - start));
        if (comma == header.size()) break;
        start = comma + 1;
    }
    const Columns columns = findColumns(names, radii);
    std::optional<std::string> refusal;
    if (!columns.missing.empty()) refusal = name + ": no column " + columns.missing;

    RowCounter counter(radii, targetCount);
    std::vector<int> codes(radii.size() + 1);
    const std::size_t width = names.size();
    const int* const codeOf = columns.code.data();
    std::string_view line;
    while (lines.next(line)) {
        if (trim(line).empty()) continue;
        auto at = [&] { return name + " line " + std::to_string(lines.lineNumber()) + ": "; };
        bool counting = !refusal;
        std::size_t column = 0;
        const char* p = line.data();
        const char* const end = line.data() + line.size();
        for (;;) {
            // Fields are a few bytes long: a plain loop beats a call of memchr each.
            const char* stop = p;
            while (stop != end && *stop != ',') ++stop;
            const bool comma = stop != end;
            if (column < width && codeOf[column] >= 0 && counting) {
                const std::string_view field(p, static_cast<std::size_t>(stop - p));
                if (const std::optional<int> value = wholeNumber(field)) {
                    codes[static_cast<std::size_t>(codeOf[column])] = *value;
                } else {
                    refusal = at() + std::string(trim(names[column])) + " " + inQuotes(field) +
                              " is not a whole number";
                    counting = false;
                }
            }
            ++column;
            if (!comma) break;
            p = stop + 1;
        }
        if (column != width) {
            throw SummaryError(at() + std::to_string(column) + " fields where the header has " +
                               std::to_string(width));
        }
        if (!counting) continue;
        columns.copyRepeats(codes);
        if (!counter.add(codes)) refusal = at() + counter.refusal(codes);
    }
    if (refusal) throw SummaryError(*refusal);
    return counter.take();
}

// The code of a column of the table reader at a row, and the value as shown.
std::optional<int> codeAt(const Column& column, std::size_t row) {
    switch (column.kind) {
        case ColumnKind::Integer:
        case ColumnKind::Float:
            return wholeCode(column.numbers[row]);
        case ColumnKind::Text:
            break;
    }
    const std::optional<double> value = parseNumberField(column.texts[row]);
    return value ? wholeCode(*value) : std::nullopt;
}

std::string shownAt(const Column& column, std::size_t row) {
    if (column.kind == ColumnKind::Text) return column.texts[row];
    return column.isMissing(row) ? std::string() : shortestNumber(column.numbers[row]);
}

// The counts of a participant file that the table reader has read; `name`
// names it in messages.
ParticipantCounts countTable(const Table& table, const std::string& name,
                             std::span<const double> radii, int targetCount) {
    std::vector<std::string> names;
    for (const Column& c : table.columns) names.push_back(c.name);
    const Columns columns = findColumns(names, radii);
    if (!columns.missing.empty()) throw SummaryError(name + ": no column " + columns.missing);

    RowCounter counter(radii, targetCount);
    std::vector<int> codes(radii.size() + 1);
    for (std::size_t row = 0; row < table.rows; ++row) {
        const std::string at = name + " line " + std::to_string(table.lineOf(row)) + ": ";
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (columns.code[c] < 0) continue;
            const std::optional<int> value = codeAt(table.columns[c], row);
            if (!value) {
                throw SummaryError(at + std::string(trim(names[c])) + " " +
                                   inQuotes(shownAt(table.columns[c], row)) +
                                   " is not a whole number");
            }
            codes[static_cast<std::size_t>(columns.code[c])] = *value;
        }
        columns.copyRepeats(codes);
        if (!counter.add(codes)) throw SummaryError(at + counter.refusal(codes));
    }
    return counter.take();
}

}  // namespace

std::optional<ParticipantCounts> scanPlainParticipantFile(const std::filesystem::path& file,
                                                          std::span<const double> radii,
                                                          int targetCount) {
    try {
        return scanLines(file, radii, targetCount);
    } catch (const NotPlain&) {
        return std::nullopt;
    }
}

ParticipantCounts readParticipantFile(const std::filesystem::path& file,
                                      std::span<const double> radii, int targetCount) {
    try {
        return countTable(readTable(file, ','), pathText(file), radii, targetCount);
    } catch (const TableError& e) {
        throw SummaryError(e.what());
    }
}

ParticipantCounts scanParticipantFile(const std::filesystem::path& file,
                                      std::span<const double> radii, int targetCount) {
    if (auto counts = scanPlainParticipantFile(file, radii, targetCount)) return std::move(*counts);
    return readParticipantFile(file, radii, targetCount);
}

}  // namespace tivara
