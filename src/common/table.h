#pragma once
// Delimited tables: one header row, columns by name, each column with one kind.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file.h"

namespace tivara {

class FileReplacement;
class ReplacementBatch;

// A file that cannot be read as a table, or written. The message says what and
// where (file and line) in words a researcher understands.
class TableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Integer: every entry a whole number written without a point, none missing.
// Float: every entry a number or missing. Text: anything else.
enum class ColumnKind { Integer, Float, Text };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    std::vector<std::int64_t> integers;  // Integer kind: one per row
    std::vector<double> numbers;         // Integer and Float kinds: one per row, NaN where missing
    std::vector<std::string> texts;      // Text kind: the field after unquoting, one per row
                                         // (missing ones as written, e.g. "NA")
    std::vector<std::uint8_t> missing;   // Text kind: 1 where the field is missing

    bool isNumeric() const { return kind != ColumnKind::Text; }
    bool isMissing(std::size_t row) const;
};

struct Table {
    std::vector<Column> columns;
    std::size_t rows = 0;
    // The file's name as the reader's messages give it (parseTable: its
    // sourceName); empty for a table made otherwise.
    std::string source;
    // (row, line): from data row `row` on (counted from 0) rows start at
    // `line` onwards, one line each, until the next pair. Blank lines and
    // quoted line breaks make a new pair; lineOf reads them.
    std::vector<std::pair<std::size_t, std::size_t>> rowLines;

    // The first column with this name, blanks around both names trimmed
    // (" x_0" matches "x_0"), or nullptr.
    const Column* find(std::string_view name) const;
    // The file line (from 1) where data row `row` (from 0) starts; row + 2
    // for a table that was not read.
    std::size_t lineOf(std::size_t row) const;
    // "gaze.csv, line 30": where data row `row` is, for messages.
    std::string whereIs(std::size_t row) const;
};

// The delimiter setting as one character: the two-character text "\t" is a tab.
// Throws TableError naming the setting when it is empty or longer than one character.
char parseDelimiter(std::string_view setting);

// How the text of a table is written, beyond its delimiter.
struct TableFormat {
    char delimiter = ',';
    // The decimal mark of numbers: '.' or ','. With ',' ("0,5") a number with
    // a point ("0.5") is text, so a file is never read with two marks at once.
    char decimal = '.';
    // Lines whose first character after blanks is "#" are skipped wherever a
    // row may start (not inside a quoted field): comments of gaze data files.
    bool comments = false;

    friend bool operator==(const TableFormat&, const TableFormat&) = default;
};

// Reads a whole file: header row, RFC 4180 double quotes, CRLF or LF, optional
// UTF-8 byte-order mark. A field is missing when it holds nothing but the blanks
// a number may have around it, or NA, NaN, nan. Throws TableError for a file
// that cannot be opened, is empty, or has ragged rows.
//
// Details a caller may rely on:
// - Numbers as common/number.h reads them: ".5", "5.", "+5", " 5 " are numbers;
//   "inf", "infinity" are infinite numbers; the whole field must be the number
//   ("0.5abc" is text).
// - Integer kind needs every entry an Integer there (sign and digits, within int64),
//   and at least one row; a column without rows or with only missing entries is Float.
// - Lines that are empty or hold only spaces and tabs are skipped; a final line may lack its
//   line end; a lone CR also ends a line; a quoted field may span lines.
// - A quote inside an unquoted field is an ordinary character; text after the
//   closing quote of a quoted field is appended to the field.
// - Header names may repeat or be empty; find() gives the first match.
// - Error messages name the file (its file name) and the line where the row starts;
//   a NUL byte (binary or UTF-16 file) is an error.
// - A file is read in pieces of whole rows, so only the columns stay in memory.
Table readTable(const std::filesystem::path& file, char delimiter);
Table readTable(const std::filesystem::path& file, const TableFormat& format);
Table parseTable(std::string_view text, char delimiter, std::string_view sourceName = "text");
Table parseTable(std::string_view text, const TableFormat& format,
                 std::string_view sourceName = "text");
// readTable with pieces of a chosen size in bytes (readTable uses 1 MiB); lets
// tests put piece boundaries anywhere in a small file.
Table readTableInPieces(const std::filesystem::path& file, char delimiter, std::size_t pieceBytes);
Table readTableInPieces(const std::filesystem::path& file, const TableFormat& format,
                        std::size_t pieceBytes);

// One row of a table as read: where it starts, its fields as the file writes
// them (delimiters and quotes kept, line end left off) and its fields as text
// (quotes removed). Valid during the call it is handed to, views included.
struct TableRow {
    std::size_t line = 0;
    std::string_view text;
    std::span<const std::string_view> fields;
};
using TableRowSink = std::function<void(const TableRow&)>;

// Reads `file` as readTable does (same rules, same errors) but hands the
// header and then each data row to the sinks as they are read, so memory
// stays flat whatever the rows; numbers are left as text.
void readTableRows(const std::filesystem::path& file, const TableFormat& format,
                   const TableRowSink& onHeader, const TableRowSink& onRow,
                   std::size_t pieceBytes = std::size_t{1} << 20);

// The first `count` lines of a text file as a reader of it meets them: blank
// lines and, with `comments`, "#" lines left out, line ends and a byte-order
// mark removed; from its first 64 KiB, a line cut off there dropped. Empty for
// a file that is no regular file or cannot be read. For hints and for telling
// a file's layout, not for reading it.
std::vector<std::string> peekLines(const std::filesystem::path& file, std::size_t count,
                                   bool comments);

// Whether the reader takes a field as missing: nothing but blanks, or NA, NaN, nan.
bool isMissingText(std::string_view field);

// The number a field holds by the reader's rules (common/number.h) with the
// decimal mark `decimal`, or nothing for text and missing values.
std::optional<double> parseNumberField(std::string_view field, char decimal = '.');

// The line end of the platform: "\r\n" on Windows, "\n" elsewhere.
std::string_view platformLineEnd();

// Streams one table into a file through a FileReplacement (common/replace_file.h):
// the rows go to a temporary file beside the target, which commit() puts in
// place; without commit() the temporary file is removed and nothing appears
// under the target name, so no half-written file is passed off as complete. A
// target that is a link is followed (the link stays); an existing device or FIFO
// (/dev/stdout) is written straight into. Errors (folder missing, no permission,
// disk full) throw TableError naming the target and the reason.
// A row whose field count differs from the header's throws std::logic_error.
class TableWriter {
  public:
    TableWriter(std::filesystem::path target, char delimiter = ',');
    // With `background`, fields are only noted in the caller's thread and
    // formatted and written on a second one, byte for byte as without it; a
    // write error is thrown by a later call or by commit(). For long tables
    // whose rows cost their maker as much as their text.
    TableWriter(std::filesystem::path target, char delimiter, bool background);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // The header's names, after any raw fields of the row; the number of
    // fields every later row must have.
    void header(const std::vector<std::string>& names);
    // Quoted when it holds the delimiter, a quote or a line break, or begins the
    // file with a byte-order mark.
    void text(std::string_view field);
    void number(double value);  // shortest form, whole numbers with ".0"; NaN as "nan"
    void integer(std::int64_t value);
    void missing();  // an empty field
    // `count` fields already in the file's form, as TableRow::text holds them.
    void raw(std::string_view fields, std::size_t count);
    void endRow();
    // Flushes, checks for write errors and renames into place; throws TableError.
    void commit();
    // As commit(), but the file is put in place by batch.commitAll() with the
    // others of the batch, in the order of `key`.
    void commitInto(ReplacementBatch& batch, long long key);

  private:
    class Background;

    // Ends the last row; with a background writer, waits until it has written
    // every row and gives the writer underneath, to be committed.
    TableWriter* endWriting();
    char* noteRoom(std::size_t bytes);
    void separate();
    void flushIfFull();
    void flush();
    [[noreturn]] void fail(const std::string& reason);

    std::filesystem::path target_;  // as given, for messages
    std::unique_ptr<FileReplacement> replacement_;
    FileHandle out_;
    std::uintmax_t written_ = 0;  // bytes that have left buffer_
    std::string buffer_;
    char delimiter_;
    bool rowStarted_ = false;
    std::size_t columns_ = 0;  // from header(); 0 before it
    std::size_t fieldsInRow_ = 0;
    std::size_t rowStart_ = 0;  // offset of the current row in buffer_
    std::unique_ptr<Background> background_;  // with it, buffer_ holds noted fields
    std::size_t noted_ = 0;                    // bytes of them
};

// Writes a whole table: header row, no index column; Integer columns as
// integers, Float columns in shortest form, Text as text, missing values empty.
// Throws TableError when the file cannot be written, std::invalid_argument when a
// column does not hold `rows` values of its kind.
void writeTable(const std::filesystem::path& file, const Table& table, char delimiter = ',');

}  // namespace tivara
