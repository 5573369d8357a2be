/*
 * Runs property checks on fuzzer-supplied bytes. Each check turns the bytes into one kind of
 * input: a settings text, a table, a double, a target point file, number fields, or a simulated
 * participant file. It then has two or more readers, or a write and read cycle, process that
 * input, and throws PropertyBroken when they disagree. Refusals of the expected error type end a
 * check quietly. Files go to one scratch folder, made on first use and shared by every check,
 * where fixed names are overwritten on each call. targets() pairs each check with its name.
 */
#include "fuzz/checks.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <system_error>

#include "common/number.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara::fuzz {

namespace fs = std::filesystem;

namespace {

// Every broken property leaves as PropertyBroken. Refusals by readers are other exception types,
// which the checks catch separately.
void require(bool holds, const std::string& what) {
    if (!holds) throw PropertyBroken(what);
}

// A folder of this process for the files the readers need, gone at exit. In
// memory where the system has such a folder: replacing a file on disk makes
// the file system write it out, a hundred times slower.
class Scratch {
  public:
    Scratch() {
        // The random number in the name keeps two processes running at once from sharing a folder.
        const std::string name = "tivara-fuzz-" + std::to_string(std::random_device{}());
        std::error_code ec;
        dir_ = fs::path("/dev/shm") / name;
        // create_directory returns false with ec set when /dev/shm is missing, and returns false
        // when the folder already exists. Either way the temp directory is used, and there
        // create_directories throws on failure.
        if (!fs::create_directory(dir_, ec)) {
            dir_ = fs::temp_directory_path() / name;
            fs::create_directories(dir_);
        }
    }
    ~Scratch() {
        // The error_code overload keeps the destructor from throwing at program exit.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path file(std::string_view name, std::string_view bytes) const {
        const fs::path path = dir_ / name;
        // Binary and truncating, so CR, NUL and every other byte land unchanged and nothing of an
        // earlier, longer file remains.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path path(std::string_view name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

const Scratch& scratch() {
    // Made on the first call and removed at exit. Every check shares it, so "fuzz.csv" and the
    // other names are overwritten on each run.
    static const Scratch instance;
    return instance;
}

bool sameNumber(double a, double b) {
    // NaN never equals itself, so two NaNs count as the same. +0 and -0 also count as the same
    // here, unlike in sameBits.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameNumber(a[i], b[i])) return false;
    }
    return true;
}

// Sections and entries are compared by position, so a store that reorders them on reading back
// fails.
bool sameSections(const Config& a, const Config& b) {
    const auto& x = a.sections();
    const auto& y = b.sections();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].name != y[i].name || x[i].entries != y[i].entries) return false;
    }
    return true;
}

// A table read, or the message that refused it.
struct Outcome {
    std::optional<Table> table;
    std::string error;
};

// Only a TableError becomes the message. Any other exception passes to the caller and ends the
// run.
template <class Read>
Outcome outcomeOf(Read read) {
    Outcome out;
    try {
        out.table = read();
    } catch (const TableError& e) {
        out.error = e.what();
    }
    return out;
}

// Compares every member, including source and rowLines, because the same text is read three ways
// and all must agree exactly.
void requireSameTable(const Table& a, const Table& b, const std::string& what) {
    require(a.rows == b.rows, what + ": row counts differ");
    require(a.source == b.source, what + ": sources differ");
    require(a.rowLines == b.rowLines, what + ": row lines differ");
    require(a.columns.size() == b.columns.size(), what + ": column counts differ");
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        const Column& x = a.columns[i];
        const Column& y = b.columns[i];
        require(x.name == y.name && x.kind == y.kind, what + ": column " + std::to_string(i));
        require(x.integers == y.integers && sameNumbers(x.numbers, y.numbers) &&
                    x.texts == y.texts && x.missing == y.missing,
                what + ": values of column " + std::to_string(i));
    }
}

// Written and read back, a table keeps its names, kinds and values; missing
// text comes back empty.
void requireRoundTrip(const Table& table, char delimiter) {
    // A fixed name, overwritten by each call.
    const fs::path out = scratch().path("written.csv");
    writeTable(out, table, delimiter);
    Table back;
    try {
        back = readTable(out, delimiter);
    } catch (const TableError& e) {
        throw PropertyBroken(std::string("a written table does not read back: ") + e.what());
    }
    require(back.rows == table.rows, "write and read: row counts differ");
    require(back.columns.size() == table.columns.size(), "write and read: column counts differ");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& x = table.columns[i];
        const Column& y = back.columns[i];
        const std::string column = "write and read, column " + std::to_string(i);
        require(x.name == y.name, column + ": the name changed");
        require(x.kind == y.kind, column + ": the kind changed");
        require(x.integers == y.integers && sameNumbers(x.numbers, y.numbers),
                column + ": numbers changed");
        // Numeric columns need only names, kinds and numbers to match. Text columns also keep
        // their missing flags, but texts are compared only where not missing, because missing text
        // is written empty.
        if (x.kind != ColumnKind::Text) continue;
        require(x.missing == y.missing, column + ": missing values changed");
        for (std::size_t r = 0; r < table.rows; ++r) {
            require(x.missing[r] || x.texts[r] == y.texts[r], column + ": a text changed");
        }
    }
}

// The significant digits of a number's text, without leading or trailing zeros.
std::string significantDigits(std::string_view text) {
    // Everything from an exponent on is dropped. For example, "1.2300e-05" gives the digits
    // "12300", then "123". An all-zero text such as "0.0" gives "0".
    std::string digits;
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    const auto last = digits.find_last_not_of('0');
    return digits.substr(first, last - first + 1);
}

// Compares bits, so -0 differs from +0 and NaN payloads are compared, which == would not do.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The field as column "v" of a one-row table reads it, against the grammar.
void requireTableReadsAsGrammar(std::string_view field, std::string_view written, const Number& n) {
    // Column k, holding 0, keeps the table at two columns and one row whatever the field holds.
    const std::string text = "k,v\n0," + std::string(written) + "\n";
    const Table table = parseTable(text, ',', "fuzz.csv");
    require(table.rows == 1 && table.columns.size() == 2, "a one-row table does not read");
    const Column& c = table.columns[1];
    const std::string what = "the table reader reads " + inQuotes(written);
    const std::string_view blank = trim(field, kNumberBlanks);
    // A blank field or a spelling of NA or NaN must read as a float column holding NaN.
    if (blank.empty() || blank == "NA" || blank == "NaN" || blank == "nan") {
        require(c.kind == ColumnKind::Float && std::isnan(c.numbers[0]),
                what + " as no missing value");
    } else if (n.kind == NumberKind::Integer) {
        require(c.kind == ColumnKind::Integer && c.integers[0] == n.integer &&
                    sameBits(c.numbers[0], n.value),
                what + " as another integer than the grammar");
    } else if (n.kind == NumberKind::Decimal) {
        require(c.kind == ColumnKind::Float && sameBits(c.numbers[0], n.value),
                what + " as another number than the grammar");
    } else {
        // Whatever the grammar does not read as a number must stay text, equal to the original
        // field and not to its quoted form.
        require(c.kind == ColumnKind::Text && c.texts[0] == field,
                what + " as a number where the grammar has none");
    }
}

// Each input byte in turn; zeros once they are used up.
class ByteSource {
  public:
    explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}
    unsigned take() {
        // Past the end it gives 0, so short inputs still build complete structures.
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : 0u;
    }
    double takeDouble() {
        // Eight bytes copied in memory order, so any bit pattern results, including NaN and
        // infinities.
        unsigned char raw[8];
        for (unsigned char& b : raw) b = static_cast<unsigned char>(take());
        double value = 0;
        std::memcpy(&value, raw, 8);
        return value;
    }
    bool empty() const { return pos_ >= bytes_.size(); }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A participant file read, or the line (when any) its refusal names.
struct ScanOutcome {
    bool declined = false;
    std::optional<ParticipantCounts> counts;
    std::string error;
    std::optional<std::size_t> line;
};

template <class Read>
ScanOutcome scanOutcome(Read read) {
    ScanOutcome out;
    try {
        std::optional<ParticipantCounts> counts = read();
        // Declined means the reader returned no counts instead of throwing.
        out.declined = !counts;
        out.counts = std::move(counts);
    } catch (const SummaryError& e) {
        out.error = e.what();
        const auto at = out.error.find(" line ");
        if (at != std::string::npos) {
            std::size_t line = 0;
            const char* first = out.error.data() + at + 6;
            const auto [end, ec] =
                std::from_chars(first, out.error.data() + out.error.size(), line);
            if (ec == std::errc() && end != first && *end == ':') out.line = line;
        }
    }
    return out;
}

bool sameCounts(const ParticipantCounts& a, const ParticipantCounts& b) {
    // Equal when the rest-of-face flag matches and, for every radius, every source from 1 to
    // sources() has the same count for each found code.
    if (a.hasRestOfFace != b.hasRestOfFace || a.perRadius.size() != b.perRadius.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.perRadius.size(); ++k) {
        const Confusion& x = a.perRadius[k];
        const Confusion& y = b.perRadius[k];
        if (x.sources() != y.sources()) return false;
        for (int source = 1; source <= x.sources(); ++source) {
            for (int found : kFoundCodes) {
                if (x.count(source, found) != y.count(source, found)) return false;
            }
        }
    }
    return true;
}

// Whether the text holds what the scan leaves to the table reader.
bool holdsQuoteNulOrLoneCr(std::string_view text) {
    if (text.find('"') != text.npos || text.find('\0') != text.npos) return true;
    // A CR followed by LF is a line end, not a lone CR.
    for (std::size_t i = text.find('\r'); i != text.npos; i = text.find('\r', i + 1)) {
        if (i + 1 == text.size() || text[i + 1] != '\n') {
            // A CR at the end of the file only ends the last line, as LF would.
            if (i + 1 < text.size()) return true;
        }
    }
    return false;
}

}  // namespace

// A text the parser refuses ends the check. A store it accepts must read back equal when written
// with LF and with CRLF, and a second write must match the first. The lookups afterwards may only
// fail with ConfigError; any other exception escapes.
void checkSettingsText(std::string_view bytes) {
    Config config;
    try {
        config = Config::parse(bytes, "fuzz.ini");
    } catch (const ConfigError&) {
        return;
    }
    for (const char* lineEnd : {"\n", "\r\n"}) {
        const std::string written = config.toIni(lineEnd);
        Config back;
        try {
            back = Config::parse(written, "written.ini");
        } catch (const ConfigError& e) {
            throw PropertyBroken(std::string("a written store does not read back: ") + e.what());
        }
        require(sameSections(config, back), "a written store reads back different");
        require(back.toIni(lineEnd) == written, "a store writes differently the second time");
    }
    for (const auto& section : config.sections()) {
        for (const auto& entry : section.entries) {
            try {
                (void)config.value(section.name, entry.first);
            } catch (const ConfigError&) {
            }
        }
    }
    for (const char* key : {"title", "radius", "color"}) {
        try {
            (void)config.get(key);
        } catch (const ConfigError&) {
        }
    }
    try {
        (void)config.getRadiusAOI();
    } catch (const ConfigError&) {
    }
}

void checkTable(std::string_view bytes) {
    static constexpr char kDelimiters[] = {',', ';', '\t', ' ', '|'};
    static constexpr std::size_t kPieces[] = {1, 2, 3, 5, 8, 13, 64, 4096};
    // The first byte picks the delimiter and the piece size. For example, 17 gives kDelimiters[2],
    // a tab, and kPieces[(17/5)%8] = kPieces[3] = 5 bytes.
    const unsigned choice = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    const char delimiter = kDelimiters[choice % 5];
    const std::size_t piece = kPieces[(choice / 5) % 8];
    const std::string_view text = bytes.empty() ? bytes : bytes.substr(1);

    // The in-memory parse is the reference. Reading the file in pieces and reading it whole must
    // give the same message, and the same table when one is accepted.
    const Outcome whole = outcomeOf([&] { return parseTable(text, delimiter, "fuzz.csv"); });
    const fs::path file = scratch().file("fuzz.csv", text);
    const Outcome pieces = outcomeOf([&] { return readTableInPieces(file, delimiter, piece); });
    const Outcome read = outcomeOf([&] { return readTable(file, delimiter); });
    for (const Outcome* other : {&pieces, &read}) {
        require(whole.error == other->error,
                "messages differ: \"" + whole.error + "\" and \"" + other->error + "\"");
        if (whole.table) requireSameTable(*whole.table, *other->table, "read in pieces");
    }
    // Only an accepted table is written and read back.
    if (whole.table) requireRoundTrip(*whole.table, delimiter);
}

void checkShortestNumber(std::string_view bytes) {
    unsigned char raw[8] = {};
    // Inputs shorter than 8 bytes are padded with zeros, and any bytes after the eighth are
    // ignored.
    std::memcpy(raw, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
    double value = 0;
    std::memcpy(&value, raw, 8);
    const std::string text = shortestDouble(value);

    double back = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    require(ec == std::errc() && end == text.data() + text.size(),
            "\"" + text + "\" does not read");
    // A NaN only needs to stay NaN, since shortestDouble's text need not keep its sign or payload.
    if (std::isnan(value)) {
        require(std::isnan(back), "\"" + text + "\" is not NaN");
        return;
    }
    require(std::memcmp(&back, &value, 8) == 0, "\"" + text + "\" reads back to other bits");

    // The table's number reader and a one-column table must give the very bits that from_chars
    // gave.
    const auto field = parseNumberField(text);
    require(field && std::memcmp(&*field, &value, 8) == 0,
            "the table reader reads \"" + text + "\" to other bits");
    const Table table = parseTable("x\n" + text + "\n", ',');
    require(std::memcmp(&table.columns[0].numbers[0], &value, 8) == 0,
            "a table of \"" + text + "\" reads to other bits");

    // std::to_chars in scientific format without a precision gives the shortest round-trip digits.
    // Comparing digits without zeros lets "1e+20" match "100000000000000000000". Infinities have
    // no digits and are skipped.
    if (std::isfinite(value)) {
        char shortest[64];
        const auto r = std::to_chars(shortest, shortest + sizeof shortest, value,
                                     std::chars_format::scientific);
        require(significantDigits(text) == significantDigits(std::string_view(shortest, r.ptr)),
                "\"" + text + "\" has other digits than the shortest form");
    }
}

// A refusal must name the file. Every accepted row keeps its line. Errors from xy() and from
// writing must name the file and line, and a write refusal ends the check. Written points must
// read back with the same values, NaNs counting as equal.
void checkTargetPoints(std::string_view bytes) {
    const fs::path file = scratch().file("targets.csv", bytes);
    TargetPoints points;
    try {
        points = readTargetPoints(file);
    } catch (const TableError& e) {
        require(std::string_view(e.what()).find("targets.csv") != std::string_view::npos,
                std::string("a refusal without the file's name: ") + e.what());
        return;
    }
    require(points.lines.size() == points.rows.size(), "a row without its line");
    try {
        (void)points.xy();
    } catch (const ConfigError& e) {
        require(std::string_view(e.what()).find("targets.csv, line ") != std::string_view::npos,
                std::string("a refusal without file and line: ") + e.what());
    }
    const fs::path out = scratch().path("targetpoints.csv");
    try {
        writeTargetPoints(out, points);
    } catch (const ConfigError& e) {
        require(std::string_view(e.what()).find("targets.csv, line ") != std::string_view::npos,
                std::string("a refusal without file and line: ") + e.what());
        return;
    }
    TargetPoints back;
    try {
        back = readTargetPoints(out);
    } catch (const TableError& e) {
        throw PropertyBroken(std::string("written target points do not read back: ") + e.what());
    }
    require(back.rows.size() == points.rows.size(), "written target points: row counts differ");
    for (std::size_t i = 0; i < points.rows.size(); ++i) {
        require(sameNumbers(points.rows[i], back.rows[i]),
                "target point " + std::to_string(i + 1) + " changed on its way into the file");
    }
}

void checkNumberFields(std::string_view bytes) {
    // Fields are split at LF. The loop also runs at start == size, so "1\n" gives "1" and then an
    // empty field, and empty input gives one empty field.
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view field = bytes.substr(start, end - start);
        start = end + 1;
        if (field.find('\0') != field.npos) continue;  // a NUL byte ends a table
        const Number n = readNumber(field);

        if (n.isNumber()) {
            // strtod of the C locale reads hexadecimal and "nan" as well, but every
            // number of the grammar to the same double.
            const std::string text(trim(field, kNumberBlanks));
            char* stop = nullptr;
            const double value = std::strtod(text.c_str(), &stop);
            require(stop == text.c_str() + text.size(), "strtod does not read " + inQuotes(text));
            require(sameBits(value, n.value), "strtod reads " + inQuotes(text) + " to " +
                                                  shortestDouble(value) + ", the grammar to " +
                                                  shortestDouble(n.value));
            if (n.kind == NumberKind::Integer) {
                // An integer must also be whole, and its integer converted to double must equal
                // the value exactly.
                require(n.whole && static_cast<double>(n.integer) == n.value,
                        inQuotes(text) + ": integer and value differ");
            }
        }

        // Each quote is doubled inside quotes, so a"b becomes "a""b", which the CSV reader should
        // return as the original field.
        std::string quoted = "\"";
        for (char c : field) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        quoted += '"';
        requireTableReadsAsGrammar(field, quoted, n);
        // The unquoted form is tried only when a comma, a CR or a leading quote would not change
        // how the row splits. LF cannot occur because fields are split at it.
        const bool plain = field.find_first_of(",\r") == field.npos && !field.starts_with('"');
        if (plain) requireTableReadsAsGrammar(field, field, n);
    }
}

void checkParticipantFile(std::string_view bytes) {
    ByteSource in(bytes);
    // The first bytes build the run: 1 to 6 target points, 1 to 3 radii from five choices, 1 to 3
    // runs, and 0 to 3 samples per target. Coordinates may be any double, ellipse codes are 0 or
    // 1, and AOI codes run from -1 to 4.
    const auto targetCount = static_cast<std::size_t>(1 + in.take() % 6);
    static constexpr double kRadii[] = {0.5, 1.0, 1.5, 2.0, 1e-05};
    Settings cfg;
    for (unsigned k = 0, n = 1 + in.take() % 3; k < n; ++k)
        cfg.LRVTrad.push_back(kRadii[in.take() % 5]);
    std::vector<RunResult> runs(1 + in.take() % 3);
    const std::size_t samples = in.take() % 4;
    for (RunResult& run : runs) {
        run.samples = samples;
        run.targets = targetCount;
        const std::size_t n = samples * targetCount;
        // One AOI code per sample and target for each radius, filled in the same loop as the
        // coordinates.
        run.aoi.assign(cfg.LRVTrad.size(), std::vector<std::int8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            run.x.push_back(in.takeDouble());
            run.y.push_back(in.takeDouble());
            run.ellipse.push_back(static_cast<std::uint8_t>(in.take() % 2));
            for (auto& codes : run.aoi) codes[i] = static_cast<std::int8_t>(in.take() % 6) - 1;
        }
    }
    const long long vpn = 1 + in.take() % 20;
    const fs::path dir = scratch().path("participants");
    fs::create_directories(dir);
    // The file is written as vpn<N>.csv, and the check rebuilds that name to read it back.
    saveSimulatedDataAgg(dir, vpn, runs, cfg, targetCount);
    const fs::path file = dir / ("vpn" + std::to_string(vpn) + ".csv");

    // The rest changes the file, three bytes a change: where, what, which byte.
    static constexpr std::string_view kAlphabet = ",\n\r\" \t.-+0123456789eExN\0";
    std::string text;
    {
        std::ifstream read(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(read), std::istreambuf_iterator<char>());
    }
    // Taken before the edits, so mutated is true only if input bytes remained after the run was
    // built.
    const bool mutated = !in.empty();
    while (!in.empty()) {
        // Two bytes, high byte first, give the position modulo size + 1, so an insert may append
        // at the end. For example, bytes 1 and 44 on a 200-byte text give 300 % 201 = 99.
        const std::size_t at = (in.take() << 8 | in.take()) % (text.size() + 1);
        const unsigned what = in.take();
        const unsigned b = in.take();
        // Bytes with the high bit set go in as they are. Others index the alphabet of characters
        // that CSV and number reading turn on.
        const char c = b & 0x80 ? static_cast<char>(b) : kAlphabet[b % kAlphabet.size()];
        // Replace, insert, delete, or truncate at the position. Replace and delete do nothing at
        // the end of the text.
        switch (what % 4) {
            case 0:
                if (at < text.size()) text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            case 2:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                text.resize(at);
                break;
        }
    }
    // An unchanged file stays exactly as the simulation wrote it.
    if (mutated) {
        std::ofstream write(file, std::ios::binary | std::ios::trunc);
        write.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    const std::span<const double> radii = cfg.LRVTrad;
    const auto count = static_cast<int>(targetCount);
    // The plain scan may decline a file, while the table reader always counts it or throws.
    const ScanOutcome scan =
        scanOutcome([&] { return scanPlainParticipantFile(file, radii, count); });
    const ScanOutcome table = scanOutcome(
        [&] { return std::optional<ParticipantCounts>(readParticipantFile(file, radii, count)); });
    // Declining is allowed only for a mutated file that holds a quote, a NUL or a lone CR in the
    // middle.
    if (scan.declined) {
        require(mutated, "the scan leaves a file the simulation wrote to the table reader");
        require(
            holdsQuoteNulOrLoneCr(text),
            "the scan leaves a file without a quote, a lone CR or a NUL byte to the table reader");
        return;
    }
    require(
        scan.counts.has_value() == table.counts.has_value(),
        "one reader counts the file, the other refuses it: \"" + scan.error + table.error + "\"");
    // When both count, the counts must match. When both refuse, they must name the same line or
    // both name none.
    if (scan.counts) {
        require(sameCounts(*scan.counts, *table.counts), "the readers count differently");
    } else {
        require(scan.line == table.line, "the readers refuse at different lines: \"" + scan.error +
                                             "\" and \"" + table.error + "\"");
    }
}

const std::vector<Target>& targets() {
    // Built once. Each name pairs with the check that takes the raw input bytes.
    static const std::vector<Target> all = {
        {"settings", checkSettingsText}, {"table", checkTable},
        {"numfmt", checkShortestNumber}, {"targetpoints", checkTargetPoints},
        {"number", checkNumberFields},   {"participants", checkParticipantFile},
    };
    return all;
}

}  // namespace tivara::fuzz
