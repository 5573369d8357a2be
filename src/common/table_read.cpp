// Reading delimited tables: numbers and missing values, rows in pieces of a
// file, the kind of each column.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/file.h"
#include "common/number.h"
#include "common/table.h"
#include "common/table_text.h"
#include "common/text.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tivara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only space and tab count as blanks here. startRow also refuses a blank that is the delimiter, so
// in a tab-delimited file a line that starts with a tab is a row whose first field is empty.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// ASCII digits only, independent of the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Per column while reading: numbers as long as every entry is one.
struct ColumnState {
    // True until an entry is a number that is not an integer, or a missing one. While it is true,
    // integers grows in step with numbers, one entry per row.
    bool integerPossible = true;
    // Once set, the column takes no more values in the first pass. Its texts and missing flags are
    // filled only in the text pass.
    bool text = false;

    // Runs once: swapping with an empty vector releases the integers' memory, which clear() would
    // keep. numbers stays, since a Float column still needs it.
    void makeFloat(Column& c) {
        if (!integerPossible) return;
        integerPossible = false;
        std::vector<std::int64_t>().swap(c.integers);
    }
    // Both number vectors are released. From here on add returns at once, and readRow stops
    // sending the column numbers.
    void makeText(Column& c) {
        text = true;
        integerPossible = false;
        std::vector<std::int64_t>().swap(c.integers);
        std::vector<double>().swap(c.numbers);
    }
    // For "7" both vectors get 7. A decimal such as "7.5" turns the column Float, but its value
    // still goes to numbers, so numbers always holds one value per row.
    void addNumber(Column& c, const Number& n) {
        if (n.kind == NumberKind::Integer) {
            if (integerPossible) c.integers.push_back(n.integer);
        } else {
            makeFloat(c);
        }
        c.numbers.push_back(n.value);
    }
    // The general path for a field the fast scan could not take. For "1", "NA", "3" the column
    // ends Float with numbers {1, NaN, 3}. A field that is neither missing nor a number makes the
    // whole column Text.
    void add(Column& c, std::string_view field, char decimal) {
        if (text) return;
        if (isMissingText(field)) {
            makeFloat(c);
            c.numbers.push_back(kNaN);
            return;
        }
        const Number n = readNumber(field, decimal);
        if (!n.isNumber()) {
            makeText(c);
        } else {
            addNumber(c, n);
        }
    }
    // Drops what an unfinished row added.
    void truncate(Column& c, std::size_t rows) {
        // Sizes are compared rather than assumed: an unfinished row may have reached only some of
        // the columns, so only the longer vectors lose their last entry.
        if (text) {
            if (c.texts.size() > rows) c.texts.resize(rows);
            if (c.missing.size() > rows) c.missing.resize(rows);
            return;
        }
        if (c.numbers.size() > rows) c.numbers.resize(rows);
        if (c.integers.size() > rows) c.integers.resize(rows);
    }
};

// Large columns fill faster in huge pages: far fewer page faults.
template <class T>
void adviseHugePages([[maybe_unused]] const std::vector<T>& v) {
#ifdef __linux__
    // Only whole 2 MiB pages inside the allocation are advised. For begin 0x1F0000 and end
    // 0x700000, first rounds up to 0x200000 and last rounds down to 0x600000, so 4 MiB are
    // advised. When last ≤ first, nothing is advised.
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(T);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = end & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Done means plainNumber read the field and moved p_ past it. Fallback means the field goes
// through field() and add(). Incomplete means the piece ended before the number's end was known,
// so the row waits for the next piece.
enum class Scan { Done, Fallback, Incomplete };

// Reads text as rows of fields into columns. It is fed the text in pieces that
// start at a row; a row that runs past the end of a piece that is not the last
// one is left for the next piece, and what it added is taken back.
class RowReader {
  public:
    RowReader(const TableFormat& format, std::string name)
        : delim_(format.delimiter),
          decimal_(format.decimal),
          comments_(format.comments),
          name_(std::move(name)) {
        // A mark other than '.' or ',' is rejected with invalid_argument. A mark equal to the
        // delimiter is a TableError instead.
        if (decimal_ != '.' && decimal_ != ',') {
            throw std::invalid_argument("a decimal mark is \".\" or \",\"");
        }
        if (decimal_ == delim_) {
            throw TableError("the decimal mark " + inQuotes(std::string_view(&decimal_, 1)) +
                             " cannot also be the delimiter");
        }
    }

    // Reads the header and the complete rows of [first, last); returns the end of
    // the last complete row. In the text pass only Text columns take fields.
    const char* feed(const char* first, const char* last, bool final) {
        // Each call sets the piece and whether it is the last one. p_ walks through it, and line_
        // carries over between pieces.
        p_ = first;
        end_ = last;
        final_ = final;
        // The header is read once per pass. If the piece ends inside the header, rollbackHeader
        // returns the header's start, so the caller keeps those bytes and the header is read whole
        // from the next piece.
        if (!haveHeader_) {
            if (!startRow()) {
                // No row starts anywhere in the final piece: the text is empty or holds only blank
                // or comment lines.
                if (final_) throw TableError(name_ + " is empty: a table needs a header row");
                return p_;
            }
            std::vector<std::string> names;
            const char* rowStart = p_;
            const char* rowEnd = p_;
            for (;;) {
                std::string_view f;
                if (!field(f)) return rollbackHeader(rowStart);
                names.emplace_back(f);
                rowEnd = p_;
                const int t = terminator();
                if (t < 0) return rollbackHeader(rowStart);
                if (t == 0) break;
            }
            // In streaming mode the names go to onHeader as views into `names`, which lives until
            // this block ends. No columns are built; only the count is kept, for checking each
            // row.
            if (onRow_ != nullptr) {
                columnCount_ = names.size();
                const std::vector<std::string_view> views(names.begin(), names.end());
                (*onHeader_)(TableRow{rowLine_, std::string_view(rowStart, rowEnd), views});
            } else if (!textPass_) {
                for (std::string& n : names) {
                    table_.columns.emplace_back();
                    table_.columns.back().name = std::move(n);
                }
                states_.resize(table_.columns.size());
            }
            haveHeader_ = true;
        }
        while (startRow()) {
            const char* rowStart = p_;
            if (onRow_ != nullptr) {
                // For an unfinished row, p_ goes back to the row's start and line_ to its first
                // line. The next feed then reads the row whole and counts its lines once.
                if (!readRawRow(rowStart)) {
                    p_ = rowStart;
                    line_ = rowLine_;
                    return p_;
                }
                ++rows_;
                continue;
            }
            // Values the unfinished row appended are dropped. In the first pass only numeric
            // columns took values and in the text pass only Text columns did, hence the comparison
            // of textPass_ with the column's text flag.
            if (!readRow()) {
                for (std::size_t i = 0; i < states_.size(); ++i) {
                    if (textPass_ == states_[i].text) states_[i].truncate(table_.columns[i], rows_);
                }
                p_ = rowStart;
                line_ = rowLine_;
                return p_;
            }
            // Row lines are recorded in the first pass only; the text pass meets the same rows
            // again.
            if (!textPass_) noteRowLine();
            ++rows_;
        }
        return p_;
    }

    // Rows are handed to `onRow` as they are read instead of filling columns.
    void streamRows(const TableRowSink* onHeader, const TableRowSink* onRow) {
        // Only pointers are kept, so the sinks must outlive the reading; readTableRows passes its
        // own parameters.
        onHeader_ = onHeader;
        onRow_ = onRow;
    }

    // Starts reading from the beginning again: the header is re-read, rows count from 0 and lines
    // from 1. The first pass's row count is kept so a changed file can be detected.
    void startTextPass() {
        textPass_ = true;
        haveHeader_ = false;
        rowsInFirstPass_ = rows_;
        rows_ = 0;
        line_ = 1;
    }

    Table& table() { return table_; }
    std::size_t rows() const { return rows_; }
    std::size_t rowsInFirstPass() const { return rowsInFirstPass_; }
    std::vector<ColumnState>& states() { return states_; }
    std::size_t line() const { return line_; }
    const std::string& name() const { return name_; }

    // Only numeric columns reserve, and integers only where the column may still be Integer. Text
    // columns reserve later, in settleKinds.
    void reserve(std::size_t rows) {
        for (std::size_t i = 0; i < states_.size(); ++i) {
            Column& c = table_.columns[i];
            if (states_[i].text) continue;
            c.numbers.reserve(rows);
            adviseHugePages(c.numbers);
            if (states_[i].integerPossible) {
                c.integers.reserve(rows);
                adviseHugePages(c.integers);
            }
        }
    }

    // Names rowLine_, where the current row starts, not line_. An error inside a quoted field
    // spanning lines therefore points at the row's first line.
    [[noreturn]] void fail(const std::string& what) const {
        throw TableError(name_ + " line " + std::to_string(rowLine_) + ": " + what);
    }

  private:
    // Keeps the line of this row when it does not follow from the last one kept.
    void noteRowLine() {
        auto& kept = table_.rowLines;
        if (kept.empty() || kept.back().second + (rows_ - kept.back().first) != rowLine_) {
            kept.emplace_back(rows_, rowLine_);
        }
    }

    // Returning the header's start makes feed report that nothing was used, so the caller keeps
    // every byte of the header.
    const char* rollbackHeader(const char* rowStart) {
        p_ = rowStart;
        line_ = rowLine_;
        return p_;
    }

    // Skips empty and blank lines, and comment lines when asked; false when no
    // row starts in this piece.
    bool startRow() {
        // Leading blanks are only looked past, not consumed. A row that starts with blanks keeps
        // them in its first field.
        for (;;) {
            const char* q = p_;
            while (q < end_ && isBlank(*q) && *q != delim_) ++q;
            // A comment line is scanned up to its line end without consuming that line end. The
            // line-end branch below then consumes it and counts the line. In a non-final piece, a
            // comment cut off at the piece's end is re-read from the next piece.
            if (comments_ && q < end_ && *q == '#') {
                while (q < end_ && *q != '\n' && *q != '\r') ++q;
                if (q == end_ && !final_) return false;
            }
            // Only blanks remain. In the final piece they are consumed so that feed returns end_;
            // otherwise they stay for the next piece.
            if (q == end_) {
                if (final_) p_ = q;
                return false;
            }
            if (*q == '\n' || *q == '\r') {
                // A CR as the piece's last byte may be the first half of CR LF. Waiting for the
                // next piece keeps CR LF counted as one line.
                if (*q == '\r' && q + 1 == end_ && !final_) return false;
                p_ = q;
                consumeLineEnd();
                continue;
            }
            rowLine_ = line_;
            return true;
        }
    }

    // i counts fields. Fields beyond the header's count are still read, so the error can give how
    // many there are, but they are stored nowhere.
    bool readRow() {
        const std::size_t n = states_.size();
        std::size_t i = 0;
        for (;;) {
            // First pass, numeric column: the fast scan is tried first. The general path is taken
            // only when it falls back.
            if (i < n && !textPass_ && !states_[i].text) {
                Column& column = table_.columns[i];
                Number number;
                const Scan s = plainNumber(number);
                if (s == Scan::Incomplete) return false;
                if (s == Scan::Done) {
                    states_[i].addNumber(column, number);
                } else {
                    std::string_view f;
                    if (!field(f)) return false;
                    states_[i].add(column, f, decimal_);
                }
            } else {
                // This branch covers Text columns in the first pass and numeric columns in the
                // text pass: the field is read only to move past it. Only a Text column in the
                // text pass stores it.
                std::string_view f;
                if (!field(f)) return false;
                if (textPass_ && i < n && states_[i].text) {
                    Column& column = table_.columns[i];
                    column.texts.emplace_back(f);
                    // The written text (for example "NA") is kept, and the flag marks it as
                    // missing.
                    column.missing.push_back(isMissingText(f) ? 1 : 0);
                }
            }
            ++i;
            const int t = terminator();
            if (t < 0) return false;
            if (t == 0) break;
        }
        // A row with more or fewer fields than the header is an error, reported once the whole row
        // has been read.
        if (i != n) fail(fieldCount(i) + " where the header has " + std::to_string(n));
        return true;
    }

    // A whole row's fields, handed to onRow_ once complete: views of the
    // piece, or for a quoted field of its unquoted copy.
    bool readRawRow(const char* rowStart) {
        // rawFields_ and unquoted_ grow to the longest row seen and are reused from row to row.
        // `quoted` is tested before field() because field() moves p_.
        std::size_t i = 0;
        const char* rowEnd = p_;
        quotedFields_.clear();
        for (;;) {
            std::string_view f;
            const bool quoted = p_ < end_ && *p_ == '"';
            if (!field(f)) return false;
            if (i == rawFields_.size()) {
                rawFields_.emplace_back();
                unquoted_.emplace_back();
            }
            if (quoted) {
                // Copied because field() gives a view of scratch_, which the row's next quoted
                // field overwrites.
                unquoted_[i].assign(f);
                quotedFields_.push_back(i);
            } else {
                // Unquoted fields are views into the piece, valid until feed returns.
                rawFields_[i] = f;
            }
            ++i;
            // rowEnd stops before the row's line end, so TableRow::text leaves it off.
            rowEnd = p_;
            const int t = terminator();
            if (t < 0) return false;
            if (t == 0) break;
        }
        if (i != columnCount_)
            fail(fieldCount(i) + " where the header has " + std::to_string(columnCount_));
        // Set once the row is whole: unquoted_ may have moved while it grew.
        for (const std::size_t q : quotedFields_) rawFields_[q] = unquoted_[q];
        (*onRow_)(TableRow{rowLine_, std::string_view(rowStart, rowEnd),
                           std::span<const std::string_view>(rawFields_.data(), i)});
        return true;
    }

    // After a field: 1 when another field follows, 0 at the row's end, -1 when
    // the piece ends before it is known.
    int terminator() {
        // At a non-final piece's end it is not yet known whether another field follows. At the end
        // of the final piece the row ends, which lets the last line lack a line end.
        if (p_ == end_) return final_ ? 0 : -1;
        if (*p_ == delim_) {
            ++p_;
            return 1;
        }
        // A CR as the last byte might start a CR LF, so the decision waits.
        if (*p_ == '\r' && p_ + 1 == end_ && !final_) return -1;
        consumeLineEnd();
        return 0;
    }

    // p_ must be at a CR or LF. CR LF, a lone CR and LF each count as one line.
    void consumeLineEnd() {
        if (*p_ == '\r') {
            ++p_;
            if (p_ < end_ && *p_ == '\n') ++p_;
        } else {
            ++p_;
        }
        ++line_;
    }

    bool atFieldEnd(const char* q) const {
        return q == end_ || *q == delim_ || *q == '\n' || *q == '\r';
    }

    // An unquoted number directly followed by the field's end, read in one go;
    // anything else falls back to the general path.
    Scan plainNumber(Number& out) {
        // Reads an optional '-', digits, an optional decimal mark with digits and an optional
        // exponent, gathering every digit into one mantissa. A leading '+', leading blanks and
        // quoted fields fall back. For "-12.50": intPart 12, mantissa 1250, fracDigits 2.
        const char* q = p_;
        const bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        std::uint64_t mantissa = 0;
        int digits = 0;
        const char* intStart = q;
        while (q < end_ && isDigit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        const int intDigits = static_cast<int>(q - intStart);
        const std::uint64_t intPart = mantissa;
        digits = intDigits;
        int fracDigits = 0;
        bool point = false;
        unsigned fracNonZero = 0;
        if (q < end_ && *q == decimal_) {
            point = true;
            ++q;
            const char* fracStart = q;
            while (q < end_ && isDigit(*q)) {
                const unsigned d = static_cast<unsigned>(*q - '0');
                mantissa = mantissa * 10 + d;
                fracNonZero |= d;
                ++q;
            }
            fracDigits = static_cast<int>(q - fracStart);
            digits += fracDigits;
        }
        // No digits, as in "-", ".", "NA" or an empty field. Only when the piece ends right there
        // and more may follow is the answer Incomplete.
        if (digits == 0) return q == end_ && !final_ ? Scan::Incomplete : Scan::Fallback;
        int exponent = 0;
        bool hasExponent = false;
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            hasExponent = true;
            ++q;
            const bool expNegative = q < end_ && *q == '-';
            if (q < end_ && (*q == '-' || *q == '+')) ++q;
            const char* expStart = q;
            while (q < end_ && isDigit(*q)) {
                // Digits past this size stop being added, so the int cannot overflow; the exponent
                // stays far beyond any double's range.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            // "1e" or "1e+" without digits: the general path decides what the field is.
            if (q == expStart) return q == end_ && !final_ ? Scan::Incomplete : Scan::Fallback;
            if (expNegative) exponent = -exponent;
        }
        // The number runs to the piece's end, and its digits may continue in the next piece.
        if (q == end_ && !final_) return Scan::Incomplete;
        // Something other than the field's end follows, as in "5abc" or "5 ". The general path
        // reads the whole field.
        if (!atFieldEnd(q)) return Scan::Fallback;
        if (digits > 19) return Scan::Fallback;  // the mantissa may have wrapped

        if (!point && !hasExponent) {
            // 18 digits always fit an int64. A 19-digit integer goes to readNumber, which checks
            // the range.
            if (digits > 18) return Scan::Fallback;  // int64 range is checked there
            const auto m = static_cast<std::int64_t>(mantissa);
            out.kind = NumberKind::Integer;
            out.integer = negative ? -m : m;
            out.value = negative ? -static_cast<double>(m) : static_cast<double>(m);
            p_ = q;
            return Scan::Done;
        }
        out.kind = NumberKind::Decimal;
        // A zero fractional part with at most 15 integer digits is exact as a double. For "30.00"
        // the value is 30 and no decimal conversion is needed.
        if (!hasExponent && fracNonZero == 0 && intDigits <= 15) {  // "1.0", "30.00"
            const auto v = static_cast<double>(intPart);
            out.value = negative ? -v : v;
            p_ = q;
            return Scan::Done;
        }
        // The scale is exponent − fracDigits. For "2.5e3", mantissa 25 and scale 3 − 1 = 2.
        // Otherwise decimalValue reads the text from p_ to q, which it can do only for a point as
        // the mark.
        if (double v = 0.0; exactDecimal(mantissa, exponent - fracDigits, v)) {
            out.value = negative ? -v : v;
        } else if (decimal_ == '.') {
            out.value = decimalValue(p_, q);
        } else {
            return Scan::Fallback;  // decimalValue reads a point only
        }
        p_ = q;
        return Scan::Done;
    }

    // The end of an unquoted field: its delimiter or line end, or the piece's end.
    const char* fieldEnd(const char* q) const {
        // Eight bytes per step on little-endian machines. The rest, and other machines, go byte by
        // byte in the loop below.
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time: the lowest byte that matches is exact.
            constexpr std::uint64_t kOnes = 0x0101010101010101u;
            constexpr std::uint64_t kHigh = 0x8080808080808080u;
            // The delimiter byte repeated in all eight bytes of the word.
            const std::uint64_t delims = kOnes * static_cast<unsigned char>(delim_);
            // Sets the high bit of each byte of w equal to the pattern's byte. Borrows can mark
            // bytes above a real match, but never below it, so the lowest mark is a true match.
            const auto matches = [](std::uint64_t w, std::uint64_t pattern) {
                const std::uint64_t x = w ^ pattern;
                return (x - kOnes) & ~x & kHigh;
            };
            while (end_ - q >= 8) {
                std::uint64_t w;
                std::memcpy(&w, q, sizeof w);
                const std::uint64_t m =
                    matches(w, delims) | matches(w, kOnes * '\n') | matches(w, kOnes * '\r');
                // countr_zero of the lowest mark divided by 8 gives the byte's index. A match in
                // byte 2 sets bit 23, and 23 >> 3 = 2.
                if (m != 0) return q + (std::countr_zero(m) >> 3);
                q += 8;
            }
        }
        while (!atFieldEnd(q)) ++q;
        return q;
    }

    // The next field, unquoted; false when the piece ends inside it.
    bool field(std::string_view& out) {
        // A field is quoted only when its first character is a quote. Otherwise it runs to the
        // next delimiter or line end, and a quote inside it is an ordinary character.
        if (p_ < end_ && *p_ == '"') return quotedField(out);
        const char* start = p_;
        p_ = fieldEnd(p_);
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        // In a non-final piece, reaching the piece's end means the field may go on in the next
        // piece.
        return p_ < end_ || final_;
    }

    // Unquotes into scratch_, turning "" into a single quote. For "a""b"x the field becomes a"bx.
    bool quotedField(std::string_view& out) {
        scratch_.clear();
        // Line breaks inside the field are added to line_ only once the field is complete, so a
        // field left for the next piece is not counted twice.
        std::size_t lines = 0;
        const char* q = p_ + 1;
        for (;;) {
            // memchr jumps straight to the next quote, so long quoted text is scanned in bulk.
            const char* quote = static_cast<const char*>(std::memchr(q, '"', end_ - q));
            if (quote == nullptr) {
                if (final_) fail("a quoted field is not closed");
                return false;
            }
            for (const char* c = q; c < quote; ++c) {
                // CR LF counts once. A CR just before the quote counts on its own, since the quote
                // follows it.
                if (*c == '\n' || (*c == '\r' && (c + 1 == quote || c[1] != '\n'))) ++lines;
            }
            scratch_.append(q, quote);
            q = quote + 1;
            // A quote as the piece's last byte may be the first of a doubled quote, so the field
            // waits for the next piece.
            if (q == end_ && !final_) return false;
            if (q < end_ && *q == '"') {
                scratch_.push_back('"');
                ++q;
                continue;
            }
            break;
        }
        // Text after the closing quote, up to the field's end, is appended to the field.
        const char* rest = q;
        while (!atFieldEnd(q)) ++q;
        if (q == end_ && !final_) return false;
        scratch_.append(rest, q);
        p_ = q;
        line_ += lines;
        // The view is valid until the next quoted field is read.
        out = scratch_;
        return true;
    }

    const char delim_;
    const char decimal_;
    const bool comments_;
    const std::string name_;
    // p_ and end_ bound the current piece. p_ is where reading stands, and line_ is the file line
    // at p_.
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool final_ = false;
    bool haveHeader_ = false;
    bool textPass_ = false;
    std::size_t line_ = 1;
    // The line where the current row begins: used in messages and in rowLines.
    std::size_t rowLine_ = 1;
    // Complete rows read in the current pass.
    std::size_t rows_ = 0;
    std::size_t rowsInFirstPass_ = 0;
    std::string scratch_;
    Table table_;
    std::vector<ColumnState> states_;
    const TableRowSink* onHeader_ = nullptr;
    const TableRowSink* onRow_ = nullptr;
    // The header's field count in streaming mode; every row must match it.
    std::size_t columnCount_ = 0;
    std::vector<std::string_view> rawFields_;
    std::vector<std::string> unquoted_;  // quoted fields of the row, by column
    std::vector<std::size_t> quotedFields_;
};

// A NUL byte ends reading. The rows before it are read first, so an error in
// them is the one reported, wherever the pieces of a file begin.
void stopAtNul(RowReader& reader, std::string_view piece) {
    // Only text before the first NUL is read. Lines are counted up to the NUL, the rows before it
    // are fed as a non-final piece (so an error in them is thrown first), and then the NUL is
    // reported.
    const std::size_t nul = piece.find('\0');
    if (nul == std::string_view::npos) return;
    // Line ends as the reader counts them: LF, CR LF, and a lone CR.
    std::size_t line = reader.line();
    for (std::size_t i = 0; i < nul; ++i) {
        // piece[i + 1] stays within the piece, because i < nul and the NUL itself follows.
        if (piece[i] == '\n' || (piece[i] == '\r' && piece[i + 1] != '\n')) ++line;
    }
    reader.feed(piece.data(), piece.data() + nul, false);
    throw TableError(reader.name() + " line " + std::to_string(line) +
                     ": a NUL byte; this is not a text table (binary, or not UTF-8 text)");
}

// Settles each column's kind once every row has been read.
bool settleKinds(RowReader& reader) {
    // Decides each column's kind from its state and returns whether any column is Text, that is,
    // whether a second pass is needed.
    Table& table = reader.table();
    table.rows = reader.rows();
    bool anyText = false;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        Column& c = table.columns[i];
        const ColumnState& s = reader.states()[i];
        if (s.text) {
            c.kind = ColumnKind::Text;
            c.texts.reserve(table.rows);
            c.missing.reserve(table.rows);
            anyText = true;
        } else if (s.integerPossible && table.rows > 0) {
            c.kind = ColumnKind::Integer;
        } else {
            c.kind = ColumnKind::Float;
            std::vector<std::int64_t>().swap(c.integers);
        }
        // Spare room is released only when capacity exceeds the size by more than a quarter plus
        // 64. For 1000 values, capacity 1400 shrinks (above 1314) and 1300 is kept.
        if (c.numbers.capacity() > c.numbers.size() + c.numbers.size() / 4 + 64) {
            c.numbers.shrink_to_fit();
        }
        if (c.integers.capacity() > c.integers.size() + c.integers.size() / 4 + 64) {
            c.integers.shrink_to_fit();
        }
    }
    return anyText;
}

}  // namespace

// Trimmed first, so " NA " and a field of only blanks count as missing too. "N/A" and "na" do not.
bool isMissingText(std::string_view field) {
    field = trimNumberBlanks(field);
    return field.empty() || field == "NA" || field == "NaN" || field == "nan";
}

// An Integer column never has missing entries, since any missing entry makes a column Float. A row
// out of range is not missing.
bool Column::isMissing(std::size_t row) const {
    switch (kind) {
        case ColumnKind::Integer:
            return false;
        case ColumnKind::Float:
            return row < numbers.size() && std::isnan(numbers[row]);
        case ColumnKind::Text:
            return row < missing.size() && missing[row] != 0;
    }
    return false;
}

std::size_t Table::lineOf(std::size_t row) const {
    // upper_bound finds the first pair starting after `row`, and the pair before it is in effect.
    // With {(0, 2), (6, 9)}, row 8 uses (6, 9): 9 + 2 = 11.
    const auto after = std::upper_bound(
        rowLines.begin(), rowLines.end(), row,
        [](std::size_t r, const std::pair<std::size_t, std::size_t>& p) { return r < p.first; });
    if (after == rowLines.begin()) return row + 2;
    const auto& [first, line] = *(after - 1);
    return line + (row - first);
}

std::string Table::whereIs(std::size_t row) const {
    return (source.empty() ? std::string("the table") : source) + ", line " +
           std::to_string(lineOf(row));
}

// A linear scan that returns the first match, so a repeated name finds its first column.
const Column* Table::find(std::string_view name) const {
    const std::string_view wanted = trim(name);
    for (const Column& c : columns) {
        if (trim(c.name) == wanted) return &c;
    }
    return nullptr;
}

char parseDelimiter(std::string_view setting) {
    // The two characters backslash and t, not a tab character.
    if (setting == "\\t") return '\t';
    const auto usage = std::string("; it must be one character, or \\t for a tab");
    // Blanks around a value do not survive the settings file: a space or a tab
    // written as itself arrives empty.
    if (setting.empty()) {
        throw TableError("the delimiter setting is empty" + usage +
                         " (a space or a tab written as itself is dropped as the blanks "
                         "around any value are)");
    }
    if (setting.size() > 1) {
        std::size_t chars = 0;
        for (char c : setting) {
            // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is two bytes but
            // one character, so it is reported as not ASCII; ";;" has 2 characters.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        }
        throw TableError("the delimiter setting " + inQuotes(setting) + " " +
                         (chars == 1 ? std::string("is not a plain ASCII character")
                                     : "has " + std::to_string(chars) + " characters") +
                         usage);
    }
    const char c = setting[0];
    // A quote or line-break delimiter would clash with quoting and with row ends.
    if (c == '"' || c == '\n' || c == '\r') {
        throw TableError("the delimiter setting cannot be a quote or a line break");
    }
    return c;
}

Table parseTable(std::string_view text, char delimiter, std::string_view sourceName) {
    return parseTable(text, TableFormat{delimiter}, sourceName);
}

// The whole text is one final piece. The NUL check comes first, the row guess counts LF bytes, and
// a second pass runs only when some column is Text.
Table parseTable(std::string_view text, const TableFormat& format, std::string_view sourceName) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    RowReader reader(format, std::string(sourceName));
    stopAtNul(reader, text);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A guess for reserving: one row per LF, plus one for a last line without a line end.
    reader.reserve(static_cast<std::size_t>(std::count(first, last, '\n')) + 1);
    reader.feed(first, last, true);
    if (settleKinds(reader)) {
        reader.startTextPass();
        reader.feed(first, last, true);
    }
    reader.table().source = reader.name();
    return std::move(reader.table());
}

namespace {

// Reads a file in pieces of whole rows, so that only one piece is in memory.
class PieceReader {
  public:
    // A piece of at least one byte, so every read moves on.
    PieceReader(std::FILE* in, std::string shown, std::size_t pieceBytes)
        : in_(in), shown_(std::move(shown)), piece_(std::max<std::size_t>(pieceBytes, 1)) {}

    // Feeds the whole file to the reader once.
    void pass(RowReader& reader, std::uintmax_t fileSize) {
        // Each pass reads from the file's start, so the text pass sees the same bytes as the
        // first.
        std::rewind(in_);
        buffer_.clear();
        bool atStart = true;
        bool final = false;
        std::size_t keep = 0;
        std::size_t fedBytes = 0;
        bool reserved = false;
        while (!final) {
            // The unfinished tail kept from the last piece sits at the buffer's front. A row
            // longer than a piece doubles the room, so a long row takes few reads. With piece 4
            // and keep 10, the buffer is 20.
            buffer_.resize(std::max(keep + piece_, 2 * keep));
            const std::size_t n = std::fread(buffer_.data() + keep, 1, buffer_.size() - keep, in_);
            if (std::ferror(in_)) {
                throw TableError("cannot read " + shown_ + ": " + std::strerror(errno));
            }
            // fread filling less than it was asked means the file has ended.
            final = n < buffer_.size() - keep;
            buffer_.resize(keep + n);
            std::string_view piece(buffer_);
            if (atStart) {
                // Telling a byte-order mark needs three bytes, so tiny pieces are gathered until
                // three bytes are there or the file ends.
                if (piece.size() < 3 && !final) {
                    keep = piece.size();
                    continue;
                }
                if (piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
                atStart = false;
            }
            stopAtNul(reader, piece);
            const char* stop = reader.feed(piece.data(), piece.data() + piece.size(), final);
            const auto used = static_cast<std::size_t>(stop - piece.data());
            fedBytes += used;
            // Rows are estimated once, from the bytes per row so far, plus 5% and 16. 1000 bytes
            // for 20 rows is 50 bytes per row, so a 1,000,000-byte file reserves 21,016. A
            // fileSize of 0, given in the text pass or when the size is unknown, skips this.
            if (!reserved && reader.rows() > 0 && fileSize > 0) {
                const double perRow = static_cast<double>(fedBytes) / reader.rows();
                reader.reserve(static_cast<std::size_t>(fileSize / perRow * 1.05) + 16);
                reserved = true;
            }
            // Bytes after the last complete row move to the front and are read again with the next
            // piece.
            keep = piece.size() - used;
            std::memmove(buffer_.data(), stop, keep);
        }
    }

  private:
    std::FILE* in_;
    std::string shown_;
    std::size_t piece_;
    std::string buffer_;
};

FileHandle openTableFile(const std::filesystem::path& file, const std::string& shown) {
    if (file.empty()) throw TableError("no table file given");
    // A path that is not a regular file gets its reason named before any attempt to open it.
    if (const std::string why = notRegularFile(file); !why.empty()) {
        throw TableError("cannot read " + shown + ": it is " + why);
    }
    FileHandle in = openFile(file, "rb");
    if (!in) {
        throw TableError("cannot read " + shown + ": " + std::strerror(errno));
    }
    return in;
}

}  // namespace

Table readTable(const std::filesystem::path& file, char delimiter) {
    return readTable(file, TableFormat{delimiter});
}

Table readTable(const std::filesystem::path& file, const TableFormat& format) {
    return readTableInPieces(file, format, std::size_t{1} << 20);
}

Table readTableInPieces(const std::filesystem::path& file, char delimiter, std::size_t pieceBytes) {
    return readTableInPieces(file, TableFormat{delimiter}, pieceBytes);
}

Table readTableInPieces(const std::filesystem::path& file, const TableFormat& format,
                        std::size_t pieceBytes) {
    // Open and read errors show the full path, while row messages give only the file's name.
    const std::string shown = pathText(file);
    const FileHandle in = openTableFile(file, shown);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);

    RowReader reader(format, pathText(file.filename()));
    // A small file needs no piece larger than itself (one byte more shows its end).
    if (!ec) pieceBytes = static_cast<std::size_t>(std::min<std::uintmax_t>(pieceBytes, size + 1));
    PieceReader pieces(in.get(), shown, pieceBytes);
    pieces.pass(reader, ec ? 0 : size);
    if (settleKinds(reader)) {
        reader.startTextPass();
        pieces.pass(reader, 0);
        // The text pass re-reads the file; a different row count means the file changed between
        // the passes.
        if (reader.rows() != reader.rowsInFirstPass()) {
            throw TableError("cannot read " + shown + ": it changed while being read");
        }
    }
    reader.table().source = reader.name();
    return std::move(reader.table());
}

void readTableRows(const std::filesystem::path& file, const TableFormat& format,
                   const TableRowSink& onHeader, const TableRowSink& onRow,
                   std::size_t pieceBytes) {
    // A single pass with no kinds and no reserving: rows go straight to the sinks.
    const std::string shown = pathText(file);
    const FileHandle in = openTableFile(file, shown);
    RowReader reader(format, pathText(file.filename()));
    reader.streamRows(&onHeader, &onRow);
    PieceReader pieces(in.get(), shown, pieceBytes);
    pieces.pass(reader, 0);
}

std::vector<std::string> peekLines(const std::filesystem::path& file, std::size_t count,
                                   bool comments) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    constexpr std::size_t kLook = 64 * 1024;
    std::string text(kLook, '\0');
    {
        const FileHandle in = openFile(file, "rb");
        if (!in) return {};
        // At most 64 KiB are read; the file is closed when this block ends.
        text.resize(std::fread(text.data(), 1, kLook, in.get()));
    }
    // Fewer bytes than asked means the whole file was read, so a last line without a line end is
    // whole. Otherwise such a line may be cut off and is dropped.
    const bool complete = text.size() < kLook;
    std::string_view rest(text);
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    std::vector<std::string> lines;
    while (!rest.empty() && lines.size() < count) {
        // After a CR LF, the LF is met next as an empty line and skipped.
        const std::size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos && !complete) break;
        const std::string_view line = rest.substr(0, end);
        const std::string_view content = trim(line);
        // The comment check looks at the trimmed line, so "  # x" is skipped, but the line kept is
        // untrimmed.
        if (!content.empty() && !(comments && content.front() == '#')) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<double> parseNumberField(std::string_view field, char decimal) {
    // Missing is tested first, so NA, NaN and nan give nothing rather than a NaN value.
    if (isMissingText(field)) return std::nullopt;
    const Number n = readNumber(field, decimal);
    if (!n.isNumber()) return std::nullopt;
    return n.value;
}

}  // namespace tivara
