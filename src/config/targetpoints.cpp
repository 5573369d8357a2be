/*
 * Reads target point files into TargetPoints, writes them back, and makes the snapshot folder of
 * an action. readTargetPoints works on a parsed Table and decides whether a third text column
 * names the points, or whether the header row is itself the first point. It checks x and y in
 * every row and keeps each row's source line for messages. writeTargetPoints checks every row
 * before it opens a writer, then writes whole numbers or doubles according to `integral`.
 * saveSession calls setSaveDir, saveConfig, writeSnapshot and writeManifest in that order, so the
 * main cfg.ini is saved before its copy is made.
 */
#include "config/targetpoints.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/number.h"
#include "common/numfmt.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"
#include "config/settings.h"

namespace tivara {

namespace fs = std::filesystem;

// Each point becomes a two-value row, and `integral` stays false. Names are padded with empty text
// or cut down to one per point, so 3 points with names {"a"} give {"a", "", ""}. An empty list
// leaves the points unnamed.
TargetPoints TargetPoints::fromPoints(const std::vector<Point>& points,
                                      std::vector<std::string> names) {
    TargetPoints out;
    out.rows.reserve(points.size());
    for (const Point& p : points) out.rows.push_back({p.x, p.y});
    if (!names.empty()) {
        names.resize(points.size());
        out.names = std::move(names);
    }
    return out;
}

const std::string& TargetPoints::name(std::size_t row) const {
    // A function-local static, so that rows without a name can still be given a reference that
    // outlives the call.
    static const std::string none;
    return row < names.size() ? names[row] : none;
}

std::string aoiLabel(std::span<const std::string> names, std::size_t row) {
    if (row < names.size() && !names[row].empty()) return names[row];
    // The fallback uses the 1-based number: row 0 without a name, or with an empty one, gives "AOI
    // 1".
    return "AOI " + std::to_string(row + 1);
}

std::string TargetPoints::label(std::size_t row) const {
    return aoiLabel(names, row);
}

std::string TargetPoints::describe(std::size_t row) const {
    std::string text = "target point " + std::to_string(row + 1);
    if (source.empty()) return text;
    // Only readTargetPoints fills `source` and `lines`, so points made by fromPoints describe
    // themselves as just "target point k".
    const std::string where =
        row < lines.size() ? source + ", line " + std::to_string(lines[row]) : source;
    return where + ": " + text;
}

std::vector<Point> TargetPoints::xy() const {
    std::vector<Point> points;
    points.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows of a one-column file hold one value and fail here. Rows of three or more values
        // pass, and only their first two are kept.
        if (rows[i].size() < 2) {
            throw ConfigError(describe(i) + " has " + std::to_string(rows[i].size()) + " value" +
                              (rows[i].size() == 1 ? "" : "s") + "; x and y are needed");
        }
        points.push_back({rows[i][0], rows[i][1]});
    }
    return points;
}

namespace {

// Text that names a point: neither a number nor a missing value.
bool isName(std::string_view field) {
    const std::string_view t = trim(field, kNumberBlanks);
    // Blanks are trimmed first. "NA" and the NaN spellings count as missing values, not as names.
    return !t.empty() && t != "NA" && t != "NaN" && t != "nan" && !readNumber(t).isNumber();
}

// The names of the third column, blanks trimmed, missing ones empty; numbers
// in their shortest form (a column of numbers holds names only in a file whose
// first row names a point).
std::vector<std::string> namesOf(const Column& column, std::size_t rows) {
    std::vector<std::string> names(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // A text column gives its trimmed text, and its missing cells stay empty. An integer
        // column gives its digits, and a decimal column gives the shortest form unless the cell is
        // NaN (missing).
        if (column.kind == ColumnKind::Text) {
            if (!column.isMissing(r)) names[r] = trim(column.texts[r]);
        } else if (column.kind == ColumnKind::Integer) {
            names[r] = std::to_string(column.integers[r]);
        } else if (!std::isnan(column.numbers[r])) {
            names[r] = shortestNumber(column.numbers[r]);
        }
    }
    return names;
}

// A first row x,y,name read as the header: its three names.
bool headerIsAPoint(const Table& table) {
    // For example, the header line "10,20,eye" reads as the point (10, 20) named "eye". Headers
    // such as "X,Y,Name" fail the number test and stay a header.
    if (table.columns.size() != 3) return false;
    const auto isNumber = [](const std::string& name) {
        const Number n = readNumber(trim(name, kNumberBlanks));
        return n.isNumber() && std::isfinite(n.value);
    };
    return isNumber(table.columns[0].name) && isNumber(table.columns[1].name) &&
           isName(table.columns[2].name);
}

}  // namespace

std::string beyondBound(double coordinate) {
    return shortestNumber(coordinate) + " lies beyond ±" + shortestNumber(kMaxTargetCoordinate) +
           " pixels";
}

TargetPoints readTargetPoints(const fs::path& file) {
    const Table table = readTable(file, ',');
    TargetPoints points;
    points.integral = true;
    points.source = pathText(file);
    points.lines.reserve(table.rows);
    for (std::size_t r = 0; r < table.rows; ++r) points.lines.push_back(table.lineOf(r));
    const bool headless = headerIsAPoint(table);
    // A named file has its third column read as names. An unnamed file keeps every column as a
    // field, so a numeric third column gives three-value rows.
    const bool named =
        headless || (table.columns.size() == 3 && table.columns[2].kind == ColumnKind::Text);
    const std::size_t fields = named ? 2 : table.columns.size();
    points.rows.assign(table.rows, std::vector<double>(fields));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns[c];
        // Only a named file reaches this branch, and it always has exactly three columns, so this
        // branch only ever handles the third column.
        if (c >= 2 && named) {
            points.names = namesOf(column, table.rows);
            continue;
        }
        if (c >= 2) {
            // Only x and y count; a further column may hold labels or nothing at all.
            if (column.kind != ColumnKind::Integer) points.integral = false;
            for (std::size_t r = 0; r < table.rows; ++r) {
                points.rows[r][c] = column.isNumeric() ? column.numbers[r] : std::nan("");
            }
            continue;
        }
        auto fail = [&](std::size_t row, const std::string& why) {
            throw TableError(pathText(file) + ", line " + std::to_string(points.lines[row]) + ": " +
                             why + " in column " + std::to_string(c + 1) +
                             "; a target point needs numbers for x and y");
        };
        if (column.kind != ColumnKind::Integer) points.integral = false;
        for (std::size_t r = 0; r < table.rows; ++r) {
            if (column.isMissing(r)) fail(r, "a value is missing");
            // A text column still holds numbers in the rows before and after its first text.
            const std::optional<double> v =
                column.isNumeric() ? column.numbers[r] : parseNumberField(column.texts[r]);
            if (!v) fail(r, inQuotes(column.texts[r]) + " is not a number");
            // Infinities are refused before the bound test. The bound is compared with the
            // absolute value, so ±1000000 passes and 1000000.5 does not.
            if (!std::isfinite(*v)) fail(r, "a value is not a finite number");
            if (std::abs(*v) > kMaxTargetCoordinate) fail(r, beyondBound(*v));
            points.rows[r][c] = *v;
        }
    }
    if (headless) {
        // The first line is the first point. A file starts with it unless blank
        // lines come first, which no such file has been seen to hold.
        const auto& h = table.columns;
        // The header is parsed again so that its number kind counts toward `integral`. For
        // example, "10.0" in the header makes the whole file write as decimals. headerIsAPoint has
        // already made sure both values are finite.
        const Number x = readNumber(trim(h[0].name, kNumberBlanks));
        const Number y = readNumber(trim(h[1].name, kNumberBlanks));
        if (x.kind != NumberKind::Integer || y.kind != NumberKind::Integer) points.integral = false;
        for (const double v : {x.value, y.value}) {
            if (std::abs(v) > kMaxTargetCoordinate) {
                throw TableError(pathText(file) + ", line 1: " + beyondBound(v) +
                                 "; a target point needs numbers for x and y");
            }
        }
        // Prepending makes the header point row 0 and shifts the other rows by one. namesOf gave
        // one name per table row, so `names` again holds one name per row.
        points.rows.insert(points.rows.begin(), {x.value, y.value});
        points.names.insert(points.names.begin(), std::string(trim(h[2].name)));
        points.lines.insert(points.lines.begin(), 1);
    }
    return points;
}

void writeTargetPoints(const fs::path& file, const TargetPoints& points) {
    // Every row is checked before TableWriter is created, so a row that is not a pair throws
    // before the file is touched.
    for (std::size_t i = 0; i < points.rows.size(); ++i) {
        if (points.rows[i].size() != 2) {
            throw ConfigError(points.describe(i) + " has " + std::to_string(points.rows[i].size()) +
                              " values; target points are written as X,Y pairs");
        }
    }
    // [-2^63, 2^63): the doubles that convert to a 64-bit integer unchanged.
    constexpr double kInt64Bound = 9223372036854775808.0;
    TableWriter writer(file);
    if (points.named()) {
        writer.header({"X", "Y", "Name"});
    } else {
        writer.header({"X", "Y"});
    }
    for (std::size_t i = 0; i < points.rows.size(); ++i) {
        for (double v : points.rows[i]) {
            // The range test comes before the cast, because converting a double outside the int64
            // range is undefined behaviour. 2^63 itself is excluded, since it does not fit.
            if (points.integral && v >= -kInt64Bound && v < kInt64Bound) {
                writer.integer(static_cast<std::int64_t>(v));
            } else {
                writer.number(v);
            }
        }
        // name(i) gives empty text for any row past the end of `names`.
        if (points.named()) writer.text(points.name(i));
        writer.endRow();
    }
    writer.commit();
}

void writeSnapshot(const fs::path& dir, const Config& config, const TargetPoints& points) {
    // cfg.ini is written first, so a bad point list throws after cfg.ini already exists in `dir`.
    replaceFile(dir / "cfg.ini", config.toIni(platformLineEnd()));
    writeTargetPoints(dir / "targetpoints.csv", points);
}

fs::path saveSession(ConfigStore& store, const TargetPoints& points) {
    // The folder is made first and becomes saveDir. saveConfig then copies the holders into
    // store.config, so the snapshot's cfg.ini and the manifest both carry the current flags.
    const fs::path dir = store.setSaveDir(store.alwaysNewFolder());
    store.saveConfig();
    writeSnapshot(dir, store.config, points);
    writeManifest(dir, store.provenance, &store.config);
    return dir;
}

}  // namespace tivara
