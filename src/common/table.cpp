/*
 * Reads and writes delimited text tables. parseTable tokenizes the text once: it takes the header
 * as column names and, while storing numbers as it goes, classifies each column as integer, float
 * or text. Only when some column turns out to be text does it tokenize the data rows a second time
 * to keep those columns' fields. readTable loads a whole file into memory and hands it to
 * parseTable. TableWriter builds rows in a buffer, writes it to a temporary file at about 1 MiB,
 * and renames that file over the target at commit(); writeTable drives it for a whole Table.
 */
#include "common/table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/numfmt.h"

namespace tivara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Blank fields and the spellings NA, NaN and nan mark a missing value; a column may mix them with
// numbers and stay numeric.
bool isMissingText(std::string_view field) {
    field = trim(field);
    return field.empty() || field == "NA" || field == "NaN" || field == "nan";
}

// u8string yields char8_t, so its bytes are copied into a plain string for messages.
std::string displayName(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// Binary mode on both platforms, so bytes pass through unchanged; _wfopen takes the wide path
// Windows uses.
std::FILE* openFile(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
    return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

std::string fieldCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

// `lowerB` must already be lower case; only the ASCII letters of `a` are folded.
bool equalsNoCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

enum class NumberKind { NotNumber, Integer, Float };

// `integer` is set only for Integer; `value` is set for both Integer and Float, so a column can
// keep doubles alongside its integers.
struct Number {
    NumberKind kind = NumberKind::NotNumber;
    double value = 0.0;
    std::int64_t integer = 0;
};

// Value of a text already checked against the number grammar, without a '+'.
// Out of range: infinity for too large a magnitude, zero for too small.
double decimalValue(const char* first, const char* last) {
    // from_chars handles any value in range. Only out-of-range text falls through to the estimate
    // below, which needs just the decimal position of the first significant digit plus the
    // exponent.
    double v = 0.0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc::result_out_of_range) return v;
    const bool negative = *first == '-';
    const char* p = negative ? first + 1 : first;
    long long order = 0;  // decimal position of the first significant digit
    bool seenSignificant = false;
    bool afterPoint = false;
    // For "0.001e-400", the two zeros after the point bring order to -2 and the 1 leaves it there;
    // "123e306" gives order 3.
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenSignificant) {
            if (*p != '0') {
                seenSignificant = true;
                if (!afterPoint) order = 1;
            } else if (afterPoint) {
                --order;
            }
        } else if (!afterPoint) {
            ++order;
        }
    }
    long long exponent = 0;
    if (p < last) {
        ++p;
        const bool expNegative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        for (; p < last; ++p) {
            // Capped at 100000 so a long exponent cannot overflow; any cap far beyond the double
            // range gives the same answer.
            exponent = std::min(exponent * 10 + (*p - '0'), 100000LL);
        }
        if (expNegative) exponent = -exponent;
    }
    // A positive order plus exponent means a magnitude of at least 1, so an out-of-range value
    // there is too large; otherwise it was too small. "1e400" gives 401, infinity; "0.001e-400"
    // gives -402, zero.
    const double magnitude = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// The whole field, blanks around it trimmed, as a number.
Number parseNumber(std::string_view field) {
    Number out;
    const std::string_view s = trim(field);
    if (s.empty()) return out;
    std::size_t i = 0;
    // The sign is stepped over for the grammar check. Both inf and infinity are accepted in any
    // case, signed or not, and give a float.
    const bool hasSign = s[0] == '+' || s[0] == '-';
    if (hasSign) i = 1;
    const std::string_view body = s.substr(i);
    if (equalsNoCase(body, "inf") || equalsNoCase(body, "infinity")) {
        out.kind = NumberKind::Float;
        out.value = s[0] == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
        return out;
    }
    // The grammar is digits, an optional point with digits, at least one digit overall, and an
    // optional exponent with at least one digit. So "1.", ".5" and "-2e3" pass, while "." and "1e"
    // do not.
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    const std::size_t intDigits = digits;
    bool integerForm = true;
    if (i < s.size() && s[i] == '.') {
        integerForm = false;
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return out;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        integerForm = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return out;
    }
    // Trailing text, as in "12abc", makes the field text.
    if (i != s.size()) return out;

    // from_chars accepts no leading '+', so it is skipped here; a '-' is left for it.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    // Only plain digits are tried as int64; a number too long for int64 falls back to a float.
    if (integerForm && intDigits > 0) {
        std::int64_t n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last) {
            out.kind = NumberKind::Integer;
            out.integer = n;
            out.value = static_cast<double>(n);
            // -0 is the integer 0 but keeps a negative zero value, as a float parse would give.
            if (n == 0 && s[0] == '-') out.value = -0.0;
            return out;
        }
    }
    out.kind = NumberKind::Float;
    out.value = decimalValue(first, last);
    return out;
}

// Splits the text into rows and fields. Fields of unquoted text are views into
// the text; quoted fields are unescaped into a scratch string.
class Tokenizer {
  public:
    // `name` is held by reference, so the string must outlive the tokenizer, as parseTable's local
    // name does.
    Tokenizer(std::string_view text, char delimiter, const std::string& name)
        : p(text.data()), end(text.data() + text.size()), delim(delimiter), name_(name) {}

    // Skips empty and blank lines; false at the end of the text.
    bool startRow() {
        for (;;) {
            const char* q = p;
            while (q < end && isBlank(*q) && *q != delim) ++q;
            if (q == end) {
                p = q;
                return false;
            }
            if (*q == '\n' || *q == '\r') {
                p = q;
                consumeLineEnd();
                continue;
            }
            // rowLine keeps the line where the row starts, for fail() messages; `line` moves on as
            // line ends are consumed.
            rowLine = line;
            return true;
        }
    }

    // The end of the text also ends a field, so a last row without a line break still reads.
    bool atFieldEnd(const char* q) const {
        return q == end || *q == delim || *q == '\n' || *q == '\r';
    }

    // Leaves p on the delimiter or the line end; nextField() then steps over it.
    std::string_view field() {
        if (p < end && *p == '"') return quotedField();
        const char* start = p;
        while (!atFieldEnd(p)) ++p;
        return {start, static_cast<std::size_t>(p - start)};
    }

    // After a field: true when another field of the row follows.
    bool nextField() {
        if (p < end && *p == delim) {
            ++p;
            return true;
        }
        // A line end or the end of the text closes the row.
        consumeLineEnd();
        return false;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw TableError(name_ + " line " + std::to_string(rowLine) + ": " + what);
    }

    // Public so that the fast number path can read and advance the position directly.
    const char* p;
    const char* end;
    const char delim;
    std::size_t line = 1;
    std::size_t rowLine = 1;

  private:
    // CRLF, a lone CR and a lone LF each count as one line end.
    void consumeLineEnd() {
        if (p == end) return;
        if (*p == '\r') {
            ++p;
            if (p < end && *p == '\n') ++p;
        } else {
            ++p;
        }
        ++line;
    }

    std::string_view quotedField() {
        scratch_.clear();
        const std::size_t startLine = line;
        ++p;
        for (;;) {
            // Jumps to the next quote; a doubled quote becomes one quote in scratch_ and the
            // search goes on.
            const char* q = static_cast<const char*>(std::memchr(p, '"', end - p));
            if (q == nullptr) {
                // An unclosed quote is reported at the line where the field opened, not where the
                // text ended.
                line = startLine;
                rowLine = startLine;
                fail("a quoted field is not closed");
            }
            for (const char* c = p; c < q; ++c) {
                // Line breaks inside the quotes still advance `line`; a CR counts only when no LF
                // follows it, so CRLF counts once.
                if (*c == '\n' || (*c == '\r' && (c + 1 == q || c[1] != '\n'))) ++line;
            }
            scratch_.append(p, q);
            p = q + 1;
            if (p < end && *p == '"') {
                scratch_.push_back('"');
                ++p;
                continue;
            }
            break;
        }
        // Text after the closing quote, up to the field's end, is kept as is, so "ab"cd reads as
        // abcd.
        const char* rest = p;
        while (!atFieldEnd(p)) ++p;
        scratch_.append(rest, p);
        // The view points into scratch_ and is valid only until the next quoted field.
        return scratch_;
    }

    const std::string& name_;
    std::string scratch_;
};

// Per column while reading: numbers as long as every entry is one.
struct ColumnState {
    // integers is kept only while every value has been an integer; numbers holds a double for
    // every row until the column turns text.
    bool integerPossible = true;
    bool text = false;

    void makeFloat(Column& c) {
        if (!integerPossible) return;
        integerPossible = false;
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<std::int64_t>().swap(c.integers);
    }
    void makeText(Column& c) {
        text = true;
        integerPossible = false;
        std::vector<std::int64_t>().swap(c.integers);
        // A text column drops both number vectors; its values are read again in parseTable's
        // second pass.
        std::vector<double>().swap(c.numbers);
    }
    void add(Column& c, std::string_view field) {
        if (text) return;
        if (isMissingText(field)) {
            // A missing value makes the column float, since only NaN can mark it there.
            makeFloat(c);
            c.numbers.push_back(kNaN);
            return;
        }
        const Number n = parseNumber(field);
        switch (n.kind) {
            case NumberKind::Integer:
                // Once the column is float, the integer is kept only as a double.
                if (integerPossible) c.integers.push_back(n.integer);
                c.numbers.push_back(n.value);
                break;
            case NumberKind::Float:
                makeFloat(c);
                c.numbers.push_back(n.value);
                break;
            case NumberKind::NotNumber:
                makeText(c);
                break;
        }
    }
};

// Fast path for the common unquoted number directly followed by the field's end.
// False leaves the tokenizer untouched for the general path.
bool addPlainNumber(Tokenizer& tok, ColumnState& state, Column& c) {
    const char* q = tok.p;
    if (q == tok.end) return false;
    const char first = *q;
    // Only a digit, a '-' before a digit or point, or a point before a digit may start the fast
    // path. Anything else, including '+', quotes, inf and missing markers, takes the general path.
    if (!(isDigit(first) || (first == '-' && q + 1 < tok.end && (isDigit(q[1]) || q[1] == '.')) ||
          (first == '.' && q + 1 < tok.end && isDigit(q[1])))) {
        return false;
    }
    // While the column may still be integer, int64 is tried first; a value too long for int64, or
    // followed by a point, falls to the double parse.
    if (state.integerPossible) {
        std::int64_t n = 0;
        const auto r = std::from_chars(q, tok.end, n);
        if (r.ec == std::errc() && tok.atFieldEnd(r.ptr)) {
            // -0 goes to the general path, which keeps its negative zero.
            if (n == 0 && first == '-') return false;
            c.integers.push_back(n);
            c.numbers.push_back(static_cast<double>(n));
            tok.p = r.ptr;
            return true;
        }
    }
    double v = 0.0;
    const auto r = std::from_chars(q, tok.end, v);
    // Any from_chars error, including a value out of the double range, also falls to the general
    // path, where decimalValue handles it.
    if (r.ec != std::errc() || !tok.atFieldEnd(r.ptr)) return false;
    state.makeFloat(c);
    c.numbers.push_back(v);
    tok.p = r.ptr;
    return true;
}

}  // namespace

bool Column::isMissing(std::size_t row) const {
    // Integer columns hold no missing values, since one missing entry would have made them float;
    // a row beyond the vectors counts as present.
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

// Names are compared with blanks trimmed from both sides; the first matching column wins.
const Column* Table::find(std::string_view name) const {
    const std::string_view wanted = trim(name);
    for (const Column& c : columns) {
        if (trim(c.name) == wanted) return &c;
    }
    return nullptr;
}

char parseDelimiter(std::string_view setting) {
    // The two characters backslash and t name a tab.
    if (setting == "\\t") return '\t';
    const auto usage = std::string("; it must be one character, or \\t for a tab");
    if (setting.empty()) throw TableError("the delimiter setting is empty" + usage);
    if (setting.size() > 1) {
        std::size_t chars = 0;
        // Counts UTF-8 characters by skipping continuation bytes. "é" is two bytes but one
        // character, so it is reported as not plain ASCII, while ";;" is reported as 2 characters.
        for (char c : setting) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        }
        throw TableError("the delimiter setting \"" + std::string(setting) + "\" " +
                         (chars == 1 ? std::string("is not a plain ASCII character")
                                     : "has " + std::to_string(chars) + " characters") +
                         usage);
    }
    const char c = setting[0];
    // The tokenizer treats quotes and line breaks before the delimiter, so none of them could work
    // as one.
    if (c == '"' || c == '\n' || c == '\r') {
        throw TableError("the delimiter setting cannot be a quote or a line break");
    }
    return c;
}

Table parseTable(std::string_view text, char delimiter, std::string_view sourceName) {
    const std::string name(sourceName);
    // A UTF-8 byte order mark is dropped so it does not end up in the first column's name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A NUL anywhere rejects the whole text, reported at the line of the first one.
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        const auto offset = static_cast<const char*>(nul) - text.data();
        const auto line = 1 + std::count(text.data(), text.data() + offset, '\n');
        throw TableError(name + " line " + std::to_string(line) +
                         ": a NUL byte; this is not a text table (binary, or not UTF-8 text)");
    }

    Tokenizer tok(text, delimiter, name);
    if (!tok.startRow()) throw TableError(name + " is empty: a table needs a header row");

    Table table;
    // Every header field names a column, quoted names included; an empty field gives an empty
    // name.
    do {
        table.columns.emplace_back();
        table.columns.back().name = std::string(tok.field());
    } while (tok.nextField());
    const std::size_t nColumns = table.columns.size();

    // The count of line breaks is a cheap upper bound on the rows, so the number vectors do not
    // grow while reading; the excess is trimmed below.
    const std::size_t expectedRows = static_cast<std::size_t>(std::count(tok.p, tok.end, '\n')) + 1;
    for (Column& c : table.columns) {
        c.integers.reserve(expectedRows);
        c.numbers.reserve(expectedRows);
    }
    std::vector<ColumnState> states(nColumns);
    // Where the data rows begin, kept for the second pass over text columns.
    const char* dataStart = tok.p;
    const std::size_t dataLine = tok.line;

    std::size_t rows = 0;
    while (tok.startRow()) {
        std::size_t i = 0;
        for (;;) {
            if (i < nColumns) {
                ColumnState& state = states[i];
                Column& column = table.columns[i];
                // A column already known to be text only has its field skipped here; its values
                // come in the second pass.
                if (state.text) {
                    tok.field();
                } else if (!addPlainNumber(tok, state, column)) {
                    state.add(column, tok.field());
                }
            } else {
                // Fields beyond the header's count are still read, so the error can say how many
                // the row had.
                tok.field();
            }
            ++i;
            if (!tok.nextField()) break;
        }
        if (i != nColumns) {
            // A row of 4 fields under a 3-column header gives "4 fields where the header has 3",
            // at the row's first line.
            tok.fail(fieldCount(i) + " where the header has " + std::to_string(nColumns));
        }
        ++rows;
    }
    table.rows = rows;

    bool anyText = false;
    for (std::size_t i = 0; i < nColumns; ++i) {
        Column& c = table.columns[i];
        const ColumnState& s = states[i];
        if (s.text) {
            c.kind = ColumnKind::Text;
            c.texts.reserve(rows);
            c.missing.reserve(rows);
            anyText = true;
        } else if (s.integerPossible && rows > 0) {
            c.kind = ColumnKind::Integer;
        } else {
            c.kind = ColumnKind::Float;
            std::vector<std::int64_t>().swap(c.integers);
        }
        // Trims the reserve when over a quarter of it is unused: 1000 reserved for 700 values is
        // shrunk, since 1000 exceeds 875.
        if (c.numbers.capacity() > c.numbers.size() + c.numbers.size() / 4) {
            c.numbers.shrink_to_fit();
        }
        if (c.integers.capacity() > c.integers.size() + c.integers.size() / 4) {
            c.integers.shrink_to_fit();
        }
    }

    // Runs only when some column is text: the data rows are tokenized again from dataStart, and
    // the fields of text columns are kept, with blank and NA-like ones also flagged missing.
    if (anyText) {
        Tokenizer again(std::string_view(dataStart, text.data() + text.size() - dataStart),
                        delimiter, name);
        // Starts at the data's line, so lines count as in the first pass.
        again.line = dataLine;
        while (again.startRow()) {
            std::size_t i = 0;
            do {
                const std::string_view f = again.field();
                // i stays below the column count, since the first pass already rejected rows of
                // any other length.
                Column& c = table.columns[i];
                if (c.kind == ColumnKind::Text) {
                    c.texts.emplace_back(f);
                    c.missing.push_back(isMissingText(f) ? 1 : 0);
                }
                ++i;
            } while (again.nextField());
        }
    }
    return table;
}

Table readTable(const std::filesystem::path& file, char delimiter) {
    const std::string shown = displayName(file);
    if (file.empty()) throw TableError("no table file given");
    std::error_code ec;
    // A folder gets its own message rather than whatever opening or reading it would report.
    if (std::filesystem::is_directory(file, ec)) {
        throw TableError("cannot read " + shown + ": it is a folder, not a file");
    }
    std::FILE* in = openFile(file, false);
    if (in == nullptr) {
        throw TableError("cannot read " + shown + ": " + std::strerror(errno));
    }
    std::string text;
    char chunk[1 << 16];
    // The size only reserves memory; reading goes on until a short read, so a wrong or unknown
    // size does not cut the text.
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) text.reserve(static_cast<std::size_t>(size));
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        text.append(chunk, n);
        // A read shorter than the chunk means the end of the file or an error; ferror below tells
        // them apart.
        if (n < sizeof chunk) break;
    }
    const bool failed = std::ferror(in) != 0;
    // errno is saved before fclose, which may change it.
    const int err = errno;
    std::fclose(in);
    if (failed) throw TableError("cannot read " + shown + ": " + std::strerror(err));
    // Parse messages name only the file's name, not its folder.
    return parseTable(text, delimiter, displayName(file.filename()));
}

std::string_view platformLineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

namespace {
// The buffer size at which finished rows are written out.
constexpr std::size_t kFlushSize = 1 << 20;
}

TableWriter::TableWriter(std::filesystem::path target, char delimiter)
    : target_(std::move(target)), delimiter_(delimiter) {
    // Writes go to the target's name plus ".tmp" and reach the target only through the rename in
    // commit(), so the target keeps its old bytes until then.
    temp_ = target_;
    temp_ += ".tmp";
    out_ = openFile(temp_, true);
    if (out_ == nullptr) {
        const int err = errno;
        throw TableError("cannot write " + displayName(target_) + ": " + std::strerror(err));
    }
    // The slack above the flush size is needed because the buffer is flushed only after whole
    // rows.
    buffer_.reserve(kFlushSize + 4096);
}

TableWriter::~TableWriter() {
    if (out_ != nullptr) std::fclose(out_);
    // Without commit, including after an exception, the temporary file is removed and the target
    // is left as it was.
    if (!committed_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void TableWriter::fail(const std::string& reason) {
    // Closing and clearing out_ first makes later use throw logic_error and keeps the destructor
    // from closing the file again.
    if (out_ != nullptr) {
        std::fclose(out_);
        out_ = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    throw TableError("cannot write " + displayName(target_) + ": " + reason);
}

void TableWriter::separate() {
    if (out_ == nullptr) throw std::logic_error("TableWriter used after commit or failure");
    // Puts the delimiter before every field but a row's first, and records where the row began for
    // endRow()'s one-field check.
    if (rowStarted_) {
        buffer_.push_back(delimiter_);
    } else {
        rowStarted_ = true;
        rowStart_ = buffer_.size();
    }
    ++fieldsInRow_;
}

void TableWriter::header(const std::vector<std::string>& names) {
    for (const std::string& n : names) text(n);
    // Set before endRow(), so every row from the header on must have the header's count of fields;
    // before a header, rows of any length pass.
    columns_ = names.size();
    endRow();
}

void TableWriter::text(std::string_view field) {
    separate();
    // A field holding a quote, CR, LF or the delimiter is quoted with inner quotes doubled, so
    // parseTable reads back the same text.
    const bool quote = field.find_first_of(std::string_view("\"\n\r", 3)) != field.npos ||
                       field.find(delimiter_) != field.npos;
    if (!quote) {
        buffer_.append(field);
        return;
    }
    buffer_.push_back('"');
    for (char c : field) {
        if (c == '"') buffer_.push_back('"');
        buffer_.push_back(c);
    }
    buffer_.push_back('"');
}

void TableWriter::number(double value) {
    separate();
    appendShortest(buffer_, value);
}

void TableWriter::integer(std::int64_t value) {
    separate();
    appendInteger(buffer_, value);
}

void TableWriter::missing() {
    // A missing value is an empty field, which parseTable reads back as missing.
    separate();
}

void TableWriter::endRow() {
    if (out_ == nullptr) throw std::logic_error("TableWriter used after commit or failure");
    if (columns_ != 0 && fieldsInRow_ != columns_) {
        throw std::logic_error("TableWriter: a row of " + fieldCount(fieldsInRow_) +
                               " where the header has " + std::to_string(columns_));
    }
    // A row of one empty or blank field would read back as a skipped blank line.
    if (fieldsInRow_ == 1 && trim(std::string_view(buffer_).substr(rowStart_)).empty()) {
        // For example, a one-column table with a missing value writes "" instead of an empty line.
        buffer_.insert(rowStart_, 1, '"');
        buffer_.push_back('"');
    }
    buffer_.append(platformLineEnd());
    rowStarted_ = false;
    fieldsInRow_ = 0;
    flushIfFull();
}

void TableWriter::flushIfFull() {
    if (buffer_.size() >= kFlushSize) flush();
}

void TableWriter::flush() {
    if (buffer_.empty()) return;
    const std::size_t n = std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    // A short write fails the writer and removes the temporary file.
    if (n != buffer_.size()) fail(std::strerror(errno));
    buffer_.clear();
}

void TableWriter::commit() {
    if (out_ == nullptr) throw std::logic_error("TableWriter used after commit or failure");
    // An unfinished row is closed first, so its field count is checked like any other.
    if (rowStarted_) endRow();
    flush();
    // fflush reports errors from writes the C library still held before the file is closed and
    // renamed.
    if (std::fflush(out_) != 0) fail(std::strerror(errno));
    std::FILE* f = out_;
    // out_ is cleared before fclose, so fail() cannot close the same FILE twice.
    out_ = nullptr;
    if (std::fclose(f) != 0) fail(std::strerror(errno));
    std::error_code ec;
    // The rename puts the whole new file in place at once; committed_ keeps the destructor from
    // removing it.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) fail(ec.message());
    committed_ = true;
}

void writeTable(const std::filesystem::path& file, const Table& table, char delimiter) {
    // Each column must hold one value per row in the vector its kind uses; this is checked before
    // the temporary file is created.
    for (const Column& c : table.columns) {
        const std::size_t have = c.kind == ColumnKind::Integer ? c.integers.size()
                                 : c.kind == ColumnKind::Float ? c.numbers.size()
                                                               : c.texts.size();
        if (have != table.rows) {
            throw std::invalid_argument("writeTable: column \"" + c.name + "\" holds " +
                                        std::to_string(have) + " values for " +
                                        std::to_string(table.rows) + " rows");
        }
    }
    TableWriter w(file, delimiter);
    std::vector<std::string> names;
    names.reserve(table.columns.size());
    for (const Column& c : table.columns) names.push_back(c.name);
    w.header(names);
    for (std::size_t r = 0; r < table.rows; ++r) {
        for (const Column& c : table.columns) {
            switch (c.kind) {
                case ColumnKind::Integer:
                    w.integer(c.integers[r]);
                    break;
                case ColumnKind::Float:
                    // NaN is written as an empty field, which is how a missing value is read.
                    if (std::isnan(c.numbers[r])) {
                        w.missing();
                    } else {
                        w.number(c.numbers[r]);
                    }
                    break;
                case ColumnKind::Text:
                    if (c.isMissing(r)) {
                        w.missing();
                    } else {
                        w.text(c.texts[r]);
                    }
                    break;
            }
        }
        w.endRow();
    }
    w.commit();
}

}  // namespace tivara
