#include "config/targetpoints.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"
#include "config/settings.h"

namespace tivara {

namespace fs = std::filesystem;

TargetPoints TargetPoints::fromPoints(const std::vector<Point>& points) {
    TargetPoints out;
    out.rows.reserve(points.size());
    for (const Point& p : points) out.rows.push_back({p.x, p.y});
    return out;
}

std::string TargetPoints::describe(std::size_t row) const {
    std::string text = "target point " + std::to_string(row + 1);
    if (source.empty()) return text;
    const std::string where =
        row < lines.size() ? source + ", line " + std::to_string(lines[row]) : source;
    return where + ": " + text;
}

std::vector<Point> TargetPoints::xy() const {
    std::vector<Point> points;
    points.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() < 2) {
            throw ConfigError(describe(i) + " has " + std::to_string(rows[i].size()) + " value" +
                              (rows[i].size() == 1 ? "" : "s") + "; x and y are needed");
        }
        points.push_back({rows[i][0], rows[i][1]});
    }
    return points;
}

TargetPoints readTargetPoints(const fs::path& file) {
    const Table table = readTable(file, ',');
    TargetPoints points;
    points.integral = true;
    points.source = pathText(file);
    points.lines.reserve(table.rows);
    for (std::size_t r = 0; r < table.rows; ++r) points.lines.push_back(table.lineOf(r));
    points.rows.assign(table.rows, std::vector<double>(table.columns.size()));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns[c];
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
            if (!std::isfinite(*v)) fail(r, "a value is not a finite number");
            points.rows[r][c] = *v;
        }
    }
    return points;
}

void writeTargetPoints(const fs::path& file, const TargetPoints& points) {
    for (std::size_t i = 0; i < points.rows.size(); ++i) {
        if (points.rows[i].size() != 2) {
            throw ConfigError(points.describe(i) + " has " + std::to_string(points.rows[i].size()) +
                              " values; target points are written as X,Y pairs");
        }
    }
    // [-2^63, 2^63): the doubles that convert to a 64-bit integer unchanged.
    constexpr double kInt64Bound = 9223372036854775808.0;
    TableWriter writer(file);
    writer.header({"X", "Y"});
    for (const auto& row : points.rows) {
        for (double v : row) {
            if (points.integral && v >= -kInt64Bound && v < kInt64Bound) {
                writer.integer(static_cast<std::int64_t>(v));
            } else {
                writer.number(v);
            }
        }
        writer.endRow();
    }
    writer.commit();
}

void writeSnapshot(const fs::path& dir, const Config& config, const TargetPoints& points) {
    replaceFile(dir / "cfg.ini", config.toIni(platformLineEnd()));
    writeTargetPoints(dir / "targetpoints.csv", points);
}

fs::path saveSession(ConfigStore& store, const TargetPoints& points) {
    const fs::path dir = store.setSaveDir(store.alwaysNewFolder());
    store.saveConfig();
    writeSnapshot(dir, store.config, points);
    return dir;
}

}  // namespace tivara
