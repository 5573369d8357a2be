#include "checks.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "common/numfmt.h"
#include "common/table.h"
#include "config/settings.h"
#include "config/targetpoints.h"

namespace tivara::fuzz {

namespace fs = std::filesystem;

namespace {

void require(bool holds, const std::string& what) {
    if (!holds) throw PropertyBroken(what);
}

// A folder of this process for the files the readers need, gone at exit. In
// memory where the system has such a folder: replacing a file on disk makes
// the file system write it out, a hundred times slower.
class Scratch {
  public:
    Scratch() {
        const std::string name = "tivara-fuzz-" + std::to_string(std::random_device{}());
        std::error_code ec;
        dir_ = fs::path("/dev/shm") / name;
        if (!fs::create_directory(dir_, ec)) {
            dir_ = fs::temp_directory_path() / name;
            fs::create_directories(dir_);
        }
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path file(std::string_view name, std::string_view bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path path(std::string_view name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

const Scratch& scratch() {
    static const Scratch instance;
    return instance;
}

bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameNumber(a[i], b[i])) return false;
    }
    return true;
}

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
        if (x.kind != ColumnKind::Text) continue;
        require(x.missing == y.missing, column + ": missing values changed");
        for (std::size_t r = 0; r < table.rows; ++r) {
            require(x.missing[r] || x.texts[r] == y.texts[r], column + ": a text changed");
        }
    }
}

// The significant digits of a number's text, without leading or trailing zeros.
std::string significantDigits(std::string_view text) {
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

}  // namespace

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
    const unsigned choice = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    const char delimiter = kDelimiters[choice % 5];
    const std::size_t piece = kPieces[(choice / 5) % 8];
    const std::string_view text = bytes.empty() ? bytes : bytes.substr(1);

    const Outcome whole = outcomeOf([&] { return parseTable(text, delimiter, "fuzz.csv"); });
    const fs::path file = scratch().file("fuzz.csv", text);
    const Outcome pieces = outcomeOf([&] { return readTableInPieces(file, delimiter, piece); });
    const Outcome read = outcomeOf([&] { return readTable(file, delimiter); });
    for (const Outcome* other : {&pieces, &read}) {
        require(whole.error == other->error,
                "messages differ: \"" + whole.error + "\" and \"" + other->error + "\"");
        if (whole.table) requireSameTable(*whole.table, *other->table, "read in pieces");
    }
    if (whole.table) requireRoundTrip(*whole.table, delimiter);
}

void checkShortestNumber(std::string_view bytes) {
    unsigned char raw[8] = {};
    std::memcpy(raw, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
    double value = 0;
    std::memcpy(&value, raw, 8);
    const std::string text = shortestDouble(value);

    double back = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    require(ec == std::errc() && end == text.data() + text.size(),
            "\"" + text + "\" does not read");
    if (std::isnan(value)) {
        require(std::isnan(back), "\"" + text + "\" is not NaN");
        return;
    }
    require(std::memcmp(&back, &value, 8) == 0, "\"" + text + "\" reads back to other bits");

    const auto field = parseNumberField(text);
    require(field && std::memcmp(&*field, &value, 8) == 0,
            "the table reader reads \"" + text + "\" to other bits");
    const Table table = parseTable("x\n" + text + "\n", ',');
    require(std::memcmp(&table.columns[0].numbers[0], &value, 8) == 0,
            "a table of \"" + text + "\" reads to other bits");

    if (std::isfinite(value)) {
        char shortest[64];
        const auto r = std::to_chars(shortest, shortest + sizeof shortest, value,
                                     std::chars_format::scientific);
        require(significantDigits(text) == significantDigits(std::string_view(shortest, r.ptr)),
                "\"" + text + "\" has other digits than the shortest form");
    }
}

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

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"settings", checkSettingsText},
        {"table", checkTable},
        {"numfmt", checkShortestNumber},
        {"targetpoints", checkTargetPoints},
    };
    return all;
}

}  // namespace tivara::fuzz
