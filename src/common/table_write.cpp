// Writing delimited tables: fields quoted where needed, numbers in shortest
// form, rows streamed into a file that replaces the target once complete.

#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/numfmt.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/table_text.h"
#include "common/text.h"

namespace tivara {

std::string_view platformLineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

namespace {
constexpr std::size_t kFlushSize = 1 << 20;
}

TableWriter::TableWriter(std::filesystem::path target, char delimiter)
    : target_(std::move(target)),
      replacement_(std::make_unique<FileReplacement>(target_)),
      delimiter_(delimiter) {
    try {
        out_ = replacement_->open();
    } catch (const ReplaceError& e) {
        throw TableError(e.what());
    }
    buffer_.reserve(kFlushSize + 4096);
}

TableWriter::~TableWriter() {
    out_.reset();
}

void TableWriter::fail(const std::string& reason) {
    out_.reset();
    replacement_->abandon();
    throw TableError("cannot write " + pathText(target_) + ": " + reason);
}

void TableWriter::separate() {
    if (!out_) throw std::logic_error("TableWriter used after commit or failure");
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
    columns_ = fieldsInRow_;
    endRow();
}

void TableWriter::text(std::string_view field) {
    // At the very start of the file a byte-order mark would be taken for the
    // file's own; quoted, it stays part of the name.
    const bool atFileStart = written_ == 0 && buffer_.empty();
    separate();
    // One pass over the field: find_first_of tries each of its characters in turn.
    bool quote = atFileStart && field.starts_with("\xEF\xBB\xBF");
    for (const char c : field) {
        if (c == '"' || c == '\n' || c == '\r' || c == delimiter_) {
            quote = true;
            break;
        }
    }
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
    separate();
}

void TableWriter::raw(std::string_view fields, std::size_t count) {
    if (count == 0) return;
    separate();
    buffer_.append(fields);
    fieldsInRow_ += count - 1;
}

void TableWriter::endRow() {
    if (!out_) throw std::logic_error("TableWriter used after commit or failure");
    if (columns_ != 0 && fieldsInRow_ != columns_) {
        throw std::logic_error("TableWriter: a row of " + fieldCount(fieldsInRow_) +
                               " where the header has " + std::to_string(columns_));
    }
    // A row of one empty or blank field would read back as a skipped blank line.
    if (fieldsInRow_ == 1 && trim(std::string_view(buffer_).substr(rowStart_)).empty()) {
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
    const std::size_t n = std::fwrite(buffer_.data(), 1, buffer_.size(), out_.get());
    if (n != buffer_.size()) fail(std::strerror(errno));
    written_ += n;
    buffer_.clear();
}

void TableWriter::commit() {
    if (!out_) throw std::logic_error("TableWriter used after commit or failure");
    if (rowStarted_) endRow();
    flush();
    try {
        replacement_->commit(std::move(out_), written_);
    } catch (const ReplaceError& e) {
        throw TableError(e.what());
    }
}

void TableWriter::commitInto(ReplacementBatch& batch, long long key) {
    if (!out_) throw std::logic_error("TableWriter used after commit or failure");
    if (rowStarted_) endRow();
    flush();
    try {
        replacement_->close(std::move(out_));
    } catch (const ReplaceError& e) {
        throw TableError(e.what());
    }
    batch.add(key, std::move(replacement_), written_);
}

void writeTable(const std::filesystem::path& file, const Table& table, char delimiter) {
    for (const Column& c : table.columns) {
        const std::size_t have = c.kind == ColumnKind::Integer ? c.integers.size()
                                 : c.kind == ColumnKind::Float ? c.numbers.size()
                                                               : c.texts.size();
        if (have != table.rows) {
            throw std::invalid_argument("writeTable: column " + inQuotes(c.name) + " holds " +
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
