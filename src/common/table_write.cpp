// Writing delimited tables: fields quoted where needed, numbers in shortest
// form, rows streamed into a file that replaces the target once complete.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/numfmt.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/table_text.h"
#include "common/text.h"

namespace tivara {

// Returns CRLF when built for Windows and LF otherwise; the in-thread writer ends every row with
// it, so the same table gives different bytes on different platforms.
std::string_view platformLineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

namespace {
// The in-thread writer flushes once a finished row brings its buffer to at least this many bytes
// (1 MiB); the buffer reserves 4096 more, so a row crossing the mark usually fits without
// reallocating.
constexpr std::size_t kFlushSize = 1 << 20;

// A background writer's fields as noted: a tag, then the value's bytes.
enum Note : char { kText, kNumber, kInteger, kSmallInteger, kMissing, kRaw, kEndRow };
constexpr std::size_t kNotesSize = 256 << 10;  // handed over when this full
// The caller blocks in handOver once this many buffers are queued, and resumes only when the
// worker has drained the queue to one.
constexpr std::size_t kNotesQueued = 4;

// Copies the value's bytes with memcpy, so no alignment is needed, and returns the position just
// past them; a std::size_t takes 8 bytes on a 64-bit build.
template <class T>
char* note(char* p, T value) {
    std::memcpy(p, &value, sizeof value);
    return p + sizeof value;
}

// Reads back what note wrote and advances p past it; values must be read in the same order and
// with the same types as they were noted.
template <class T>
T noted(const char*& p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}
}  // namespace

// Formats noted fields into a plain TableWriter on its own thread.
class TableWriter::Background {
  public:
    // worker_ is declared last, so the thread starts only after inner_, the mutex and the queue
    // exist; starting the thread can throw std::system_error, which the TableWriter constructor
    // catches.
    explicit Background(std::unique_ptr<TableWriter> inner)
        : inner_(std::move(inner)), worker_([this] { work(); }) {}

    // closing_ makes the worker return at its next check even if buffers are still queued; those
    // notes are not replayed.
    ~Background() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        work_.notify_one();
        if (worker_.joinable()) worker_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Queues the first `used` bytes of `notes` and leaves another buffer in
    // its place. Either thread waits for a few buffers rather than one, as a
    // switch between threads costs more than a buffer's wait.
    void handOver(std::string& notes, std::size_t used) {
        std::unique_lock lock(mutex_);
        if (queue_.size() >= kNotesQueued)
            room_.wait(lock, [&] { return queue_.size() <= 1 || error_; });
        // A failure on the worker reaches the caller here, at its next handover.
        if (error_) std::rethrow_exception(error_);
        queue_.push_back({std::move(notes), used});
        // Buffers the worker has finished with are reused; otherwise a new one is made with the
        // full size, since notes are written by index up to noted_, not appended.
        if (spare_.empty()) {
            notes = std::string(kNotesSize + 4096, '\0');
        } else {
            notes = std::move(spare_.back());
            spare_.pop_back();
        }
        // The worker is woken only once two buffers wait, so it may sleep on one buffer until a
        // second arrives or finish wakes it.
        const bool wake = queue_.size() >= 2;
        lock.unlock();
        if (wake) work_.notify_one();
    }

    // Writes the rest; then the writer underneath is the caller's to commit.
    TableWriter& finish(std::string& notes, std::size_t used) {
        if (used > 0) handOver(notes, used);
        // Woken unconditionally, as handOver wakes the worker only when two buffers are queued.
        work_.notify_one();
        {
            std::unique_lock lock(mutex_);
            // busy_ covers a buffer already popped but still being replayed, so an empty queue
            // alone does not mean everything is written.
            room_.wait(lock, [&] { return (queue_.empty() && !busy_) || error_; });
            if (error_) std::rethrow_exception(error_);
            // closing_ is set only after all notes are replayed, so the worker exits without
            // dropping any.
            closing_ = true;
        }
        work_.notify_one();
        worker_.join();
        return *inner_;
    }

  private:
    void work() {
        for (;;) {
            Notes notes;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                // closing_ is checked before the queue, so once it is set the worker returns even
                // with buffers still queued.
                if (closing_) return;
                notes = std::move(queue_.front());
                queue_.pop_front();
                // busy_ is set under the same lock as the pop, so finish never sees an empty queue
                // while a replay is under way.
                busy_ = true;
            }
            std::exception_ptr error;
            try {
                // Replayed outside the lock so the caller can keep noting and queueing meanwhile.
                replay(std::string_view(notes.bytes.data(), notes.used));
            } catch (...) {
                error = std::current_exception();
            }
            bool wake = false;
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
                error_ = error;
                spare_.push_back(std::move(notes.bytes));
                // Wakes the caller on an error or when at most one buffer remains; that condition
                // is also met at zero buffers, which is what finish waits for.
                wake = error || queue_.size() <= 1;
            }
            if (wake) room_.notify_one();
            // After a failure the worker stops for good; the stored error is rethrown by the
            // caller's next handOver or finish.
            if (error) return;
        }
    }

    // Decodes each tag in turn and calls the matching method on the in-thread writer, which then
    // does the delimiting, quoting, number formatting and flushing.
    void replay(std::string_view notes) {
        TableWriter& out = *inner_;
        const char* p = notes.data();
        const char* const end = p + notes.size();
        while (p < end) {
            // A tag other than the listed ones is taken as kEndRow.
            switch (*p++) {
                case kText: {
                    const auto size = noted<std::size_t>(p);
                    out.text(std::string_view(p, size));
                    p += size;
                    break;
                }
                case kNumber:
                    out.number(noted<double>(p));
                    break;
                case kInteger:
                    out.integer(noted<std::int64_t>(p));
                    break;
                case kSmallInteger:
                    // Small integers were noted as one byte after the tag and are widened back
                    // here.
                    out.integer(noted<std::uint8_t>(p));
                    break;
                case kMissing:
                    out.missing();
                    break;
                case kRaw: {
                    // Raw notes hold the field count, then the byte size, then the bytes, and are
                    // read in that order.
                    const auto count = noted<std::size_t>(p);
                    const auto size = noted<std::size_t>(p);
                    out.raw(std::string_view(p, size), count);
                    p += size;
                    break;
                }
                default:
                    out.endRow();
                    break;
            }
        }
    }

    std::unique_ptr<TableWriter> inner_;  // used by the worker until it is joined
    std::mutex mutex_;
    std::condition_variable work_;  // the worker waits for notes
    std::condition_variable room_;  // the caller waits for room or the end
    // A handed-over buffer and how many of its leading bytes are notes; the rest of the buffer is
    // unused.
    struct Notes {
        std::string bytes;
        std::size_t used = 0;
    };
    std::deque<Notes> queue_;
    // Buffers the worker has emptied, waiting for handOver to reuse them instead of allocating.
    std::vector<std::string> spare_;
    std::exception_ptr error_;
    bool busy_ = false;
    bool closing_ = false;
    std::thread worker_;  // last: starts once the rest is made
};

TableWriter::TableWriter(std::filesystem::path target, char delimiter)
    : TableWriter(std::move(target), delimiter, false) {}

// In background mode the inner writer, built with the two-argument constructor and so in-thread,
// owns the file; this writer then has no replacement_ or out_ and only notes fields into buffer_.
TableWriter::TableWriter(std::filesystem::path target, char delimiter, bool background)
    : target_(std::move(target)), delimiter_(delimiter) {
    if (background) {
        try {
            background_ =
                std::make_unique<Background>(std::make_unique<TableWriter>(target_, delimiter));
            buffer_.resize(kNotesSize + 4096);
            return;
        } catch (const std::system_error&) {
            // No second thread to be had: written in this one.
        }
    }
    // Reached when background mode was not asked for or its thread could not be started: this
    // writer opens the replacement file itself.
    replacement_ = std::make_unique<FileReplacement>(target_);
    try {
        out_ = replacement_->open();
    } catch (const ReplaceError& e) {
        throw TableError(e.what());
    }
    // Reserved rather than resized, because the in-thread mode appends to buffer_.
    buffer_.reserve(kFlushSize + 4096);
}

TableWriter::~TableWriter() {
    // The background part goes first, which joins the worker before anything else is torn down.
    background_.reset();
    out_.reset();
}

// Closes the stream, abandons the replacement and throws with the path; out_ stays null, so any
// later call throws logic_error.
void TableWriter::fail(const std::string& reason) {
    out_.reset();
    replacement_->abandon();
    throw TableError("cannot write " + pathText(target_) + ": " + reason);
}

// Room for a note of `bytes` at the end of the notes.
char* TableWriter::noteRoom(std::size_t bytes) {
    // Grows to twice the size or to just enough, whichever is larger: at 266240 bytes with noted_
    // 266000, a 1000-byte note resizes to 532480. Resizing moves the data, so callers take the
    // returned pointer only after this call.
    if (noted_ + bytes > buffer_.size()) buffer_.resize(std::max(2 * buffer_.size(), noted_ + bytes));
    char* p = buffer_.data() + noted_;
    noted_ += bytes;
    return p;
}

void TableWriter::separate() {
    if (!out_ && !background_) throw std::logic_error("TableWriter used after commit or failure");
    // No delimiter is noted; the in-thread writer adds it during replay. Counting here still lets
    // endRow check row length against the header.
    if (background_) {
        rowStarted_ = true;
        ++fieldsInRow_;
        return;
    }
    if (rowStarted_) {
        buffer_.push_back(delimiter_);
    } else {
        rowStarted_ = true;
        // The row's start offset is kept for endRow's blank-row check; it stays valid because
        // flushes happen only after a row ends.
        rowStart_ = buffer_.size();
    }
    ++fieldsInRow_;
}

void TableWriter::header(const std::vector<std::string>& names) {
    for (const std::string& n : names) text(n);
    // columns_ becomes the header's field count; while it is 0, as with an empty header, endRow
    // accepts rows of any length.
    columns_ = fieldsInRow_;
    endRow();
}

void TableWriter::text(std::string_view field) {
    if (background_) {
        separate();
        // Note layout: tag byte, length as std::size_t, then the text bytes.
        char* p = noteRoom(1 + sizeof(std::size_t) + field.size());
        *p++ = kText;
        p = note(p, field.size());
        if (!field.empty()) std::memcpy(p, field.data(), field.size());
        return;
    }
    // At the very start of the file a byte-order mark would be taken for the
    // file's own; quoted, it stays part of the name.
    const bool atFileStart = written_ == 0 && buffer_.empty();
    separate();
    // One pass over the field: find_first_of tries each of its characters in turn.
    bool quote = atFileStart && field.starts_with("\xEF\xBB\xBF");
    for (const char c : field) {
        // Any quote, CR, LF or delimiter forces quoting: with delimiter ',', a,b becomes "a,b".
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
        // Quotes inside are doubled: say "hi" is written as "say ""hi""".
        if (c == '"') buffer_.push_back('"');
        buffer_.push_back(c);
    }
    buffer_.push_back('"');
}

void TableWriter::number(double value) {
    separate();
    if (background_) {
        char* p = noteRoom(1 + sizeof value);
        *p = kNumber;
        note(p + 1, value);
        return;
    }
    appendShortest(buffer_, value);
}

void TableWriter::integer(std::int64_t value) {
    separate();
    if (background_) {
        // Values from 0 to 255 take two bytes instead of nine.
        if (value >= 0 && value <= 255) {  // codes and flags: two bytes
            char* p = noteRoom(2);
            *p = kSmallInteger;
            note(p + 1, static_cast<std::uint8_t>(value));
            return;
        }
        char* p = noteRoom(1 + sizeof value);
        *p = kInteger;
        note(p + 1, value);
        return;
    }
    appendInteger(buffer_, value);
}

void TableWriter::missing() {
    separate();
    // In-thread, a missing value is an empty field, so only the delimiter around it appears.
    if (background_) *noteRoom(1) = kMissing;
}

// Takes count fields already formatted and joined by delimiters, appended unquoted; "1,2,3" with
// count 3 adds 3 to fieldsInRow_, one from separate and two here. A count of 0 writes nothing.
void TableWriter::raw(std::string_view fields, std::size_t count) {
    if (count == 0) return;
    separate();
    fieldsInRow_ += count - 1;
    if (background_) {
        char* p = noteRoom(1 + 2 * sizeof(std::size_t) + fields.size());
        *p++ = kRaw;
        p = note(note(p, count), fields.size());
        if (!fields.empty()) std::memcpy(p, fields.data(), fields.size());
        return;
    }
    buffer_.append(fields);
}

void TableWriter::endRow() {
    if (!out_ && !background_) throw std::logic_error("TableWriter used after commit or failure");
    if (columns_ != 0 && fieldsInRow_ != columns_) {
        throw std::logic_error("TableWriter: a row of " + fieldCount(fieldsInRow_) +
                               " where the header has " + std::to_string(columns_));
    }
    if (background_) {
        *noteRoom(1) = kEndRow;
        rowStarted_ = false;
        fieldsInRow_ = 0;
        // Buffers are handed over only at row ends, so each one holds whole rows.
        if (noted_ >= kNotesSize) {
            background_->handOver(buffer_, noted_);
            noted_ = 0;
        }
        return;
    }
    // A row of one empty or blank field would read back as a skipped blank line.
    if (fieldsInRow_ == 1 && trim(std::string_view(buffer_).substr(rowStart_)).empty()) {
        // A single missing field, for example, is written as "" instead of an empty line.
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
    // A short write fails with the errno text; written_ counts the bytes the file holds and is
    // passed on at commit.
    const std::size_t n = std::fwrite(buffer_.data(), 1, buffer_.size(), out_.get());
    if (n != buffer_.size()) fail(std::strerror(errno));
    written_ += n;
    buffer_.clear();
}

TableWriter* TableWriter::endWriting() {
    if (!out_ && !background_) throw std::logic_error("TableWriter used after commit or failure");
    // An unfinished row is ended, so its length is still checked against the header.
    if (rowStarted_) endRow();
    // In background mode this drains the worker and returns the inner writer for the caller to
    // commit; in-thread it returns nullptr.
    return background_ ? &background_->finish(buffer_, noted_) : nullptr;
}

void TableWriter::commit() {
    if (TableWriter* inner = endWriting()) {
        inner->commit();
        // The worker was already joined in finish, so this reset only frees it.
        background_.reset();
        return;
    }
    flush();
    try {
        replacement_->commit(std::move(out_), written_);
    } catch (const ReplaceError& e) {
        throw TableError(e.what());
    }
}

void TableWriter::commitInto(ReplacementBatch& batch, long long key) {
    if (TableWriter* inner = endWriting()) {
        inner->commitInto(batch, key);
        background_.reset();
        return;
    }
    flush();
    try {
        // The file is closed here, but replacing the target is left to the batch, which receives
        // the replacement under key with its byte count.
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
        // Every column must hold exactly one value per row; this is checked before any file is
        // opened.
        if (have != table.rows) {
            throw std::invalid_argument("writeTable: column " + inQuotes(c.name) + " holds " +
                                        std::to_string(have) + " values for " +
                                        std::to_string(table.rows) + " rows");
        }
    }
    // writeTable always writes on the calling thread.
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
                    // NaN is written as a missing, empty field.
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
