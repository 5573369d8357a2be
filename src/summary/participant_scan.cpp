// A lean column scan of participant files: the general table reader keeps every
// column of a file, while a summary needs two small integers per row and radius.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "common/table.h"
#include "common/text.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Far beyond any participant file's row; guards against reading a whole binary file as one line.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 22;

// The lines of a file, read in pieces, without their line ends ("\n" or "\r\n").
class LineStream {
  public:
    explicit LineStream(const std::filesystem::path& file)
        : file_(file), in_(file, std::ios::binary) {
        if (!in_) throw SummaryError("cannot read " + pathText(file) + ": " + std::strerror(errno));
        buffer_.resize(kPieceBytes);
    }

    // The next line; false at the end of the file.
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
        in_.read(buffer_.data() + filled_, static_cast<std::streamsize>(buffer_.size() - filled_));
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (in_.bad()) throw SummaryError("cannot read " + pathText(file_) + ": read error");
        filled_ += got;
        if (got == 0) eof_ = true;
    }

    std::filesystem::path file_;
    std::ifstream in_;
    std::string buffer_;
    std::size_t pos_ = 0, filled_ = 0, lineNumber_ = 0;
    bool eof_ = false;
};

// The whole number in a field: the simulation writes "-1.0" to "4.0"; other
// forms count by the table reader's rules ("2", " 3.0 ").
std::optional<int> wholeNumber(std::string_view field) {
    if (field.size() == 3 && field[1] == '.' && field[2] == '0' && field[0] >= '0' &&
        field[0] <= '9') {
        return field[0] - '0';
    }
    if (field == "-1.0") return -1;
    const std::optional<double> value = parseNumberField(field);
    if (!value || !(std::abs(*value) < 1e9) || *value != std::floor(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

ParticipantCounts scanParticipantFile(const std::filesystem::path& file,
                                      std::span<const double> radii, int targetCount) {
    LineStream lines(file);
    const std::string name = pathText(file);
    std::string_view header;
    while (lines.next(header) && trim(header).empty()) {
    }
    if (trim(header).empty()) throw SummaryError(name + ": empty file, no header row");
    if (header.starts_with("\xEF\xBB\xBF")) header.remove_prefix(3);

    // role[c]: -1 unused, 0 Original_AOI, k + 1 the column of radius k.
    std::vector<int> role;
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        names.emplace_back(trim(header.substr(start, comma - start)));
        role.push_back(-1);
        if (comma == header.size()) break;
        start = comma + 1;
    }
    auto claim = [&](const std::string& column, int value) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (names[c] == column) {
                if (role[c] == -1) role[c] = value;  // a repeated radius reads the same column
                return;
            }
        }
        throw SummaryError(name + ": no column " + column);
    };
    claim("Original_AOI", 0);
    for (std::size_t k = 0; k < radii.size(); ++k) {
        claim(foundAOIColumn(radii[k]), static_cast<int>(k) + 1);
    }

    ParticipantCounts counts;
    counts.perRadius.assign(radii.size(), Confusion(targetCount));
    const int maxFound = std::min(targetCount, 4);
    std::vector<int> codes(radii.size() + 1);
    std::string_view line;
    while (lines.next(line)) {
        if (trim(line).empty()) continue;
        auto fail = [&](const std::string& why) -> SummaryError {
            return SummaryError(name + " line " + std::to_string(lines.lineNumber()) + ": " + why);
        };
        std::size_t column = 0;
        const char* p = line.data();
        const char* const end = line.data() + line.size();
        for (;;) {
            // Fields are a few bytes long: a plain loop beats a call of memchr each.
            const char* stop = p;
            while (stop != end && *stop != ',') ++stop;
            const bool comma = stop != end;
            if (column < role.size() && role[column] >= 0) {
                const std::string_view field(p, static_cast<std::size_t>(stop - p));
                const std::optional<int> value = wholeNumber(field);
                if (!value) {
                    throw fail(names[column] + " " + inQuotes(field) + " is not a whole number");
                }
                codes[static_cast<std::size_t>(role[column])] = *value;
            }
            ++column;
            if (!comma) break;
            p = stop + 1;
        }
        if (column != role.size()) {
            throw fail(std::to_string(column) + " fields where the header has " +
                       std::to_string(role.size()));
        }
        const int source = codes[0];
        if (source < 1 || source > targetCount) {
            throw fail("Original_AOI " + std::to_string(source) + " is not a target point (1 to " +
                       std::to_string(targetCount) + ")");
        }
        for (std::size_t k = 0; k < radii.size(); ++k) {
            const int found = codes[k + 1];
            if (found < -1 || found > maxFound) {
                throw fail(foundAOIColumn(radii[k]) + " " + std::to_string(found) +
                           " is not an AOI code (-1 to " + std::to_string(maxFound) + ")");
            }
            counts.hasRestOfFace = counts.hasRestOfFace || found == 0;
            counts.perRadius[k].add(source, found);
        }
    }
    return counts;
}

}  // namespace tivara
