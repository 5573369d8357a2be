/*
 * Serialises AOI records into the file format chosen by the file name's ending. writeAoiFile picks
 * the format, then builds the GeoJSON, WKT and interest-area text in memory and hands it to
 * replaceFile whole, or writes the two CSV forms row by row through TableWriter and commits.
 * Helpers append to one output string, and wktOf is shared by the WKT lines and the CSV table.
 */
#include "lrvt/aoi_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/numfmt.h"
#include "common/replace_file.h"
#include "common/table.h"
#include "common/text.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Appends the name of an object's member, after a comma unless it is the first.
std::string& member(std::string& out, std::string_view name) {
    // out must not be empty. Every caller has already appended the object's opening brace, so the
    // first member of each object gets no comma.
    if (out.back() != '{') out += ", ";
    out += '"';
    out += name;
    out += "\": ";
    return out;
}

// Appends the text as a JSON string, or null for empty text when `emptyIsNull`.
void appendJsonText(std::string& out, const std::string& text, bool emptyIsNull = false) {
    if (emptyIsNull && text.empty()) {
        out += "null";
        return;
    }
    // Bytes that are no UTF-8 become U+FFFD rather than an unreadable file.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendJsonNumber(std::string& out, std::optional<double> value) {
    // JSON has no NaN or infinity, so an absent or non-finite value becomes null.
    if (value && std::isfinite(*value)) {
        appendShortest(out, *value);
    } else {
        out += "null";
    }
}

void appendJsonPoint(std::string& out, Point p) {
    out += '[';
    appendShortest(out, p.x);
    out += ", ";
    appendShortest(out, p.y);
    out += ']';
}

void appendFeature(std::string& out, const AoiRecord& r) {
    const AoiPolygon& p = r.polygon;
    out += "{\"type\": \"Feature\", \"properties\": {";
    appendInteger(member(out, "number"), p.number);
    appendJsonText(member(out, "name"), r.name);
    appendJsonPoint(member(out, "centre"), p.centre);
    appendJsonNumber(member(out, "radius_px"), p.radiusPx);
    appendJsonNumber(member(out, "radius_deg"), r.radiusDeg);
    out += "}, \"geometry\": ";
    if (p.empty()) {
        out += "null}";
        return;
    }
    out += "{\"type\": \"Polygon\", \"coordinates\": [[";
    // The ring is already closed, so the first point appears again at the end as GeoJSON requires.
    for (std::size_t k = 0; k < p.ring.size(); ++k) {
        if (k > 0) out += ", ";
        appendJsonPoint(out, p.ring[k]);
    }
    out += "]]}}";
}

std::string geoJson(std::span<const AoiRecord> records, const AoiCollectionInfo& info) {
    const std::string_view nl = platformLineEnd();
    std::string out = "{\"type\": \"FeatureCollection\",";
    out += nl;
    out += "\"properties\": {";
    appendJsonText(member(out, "coordinate_frame"), info.frame);
    appendJsonNumber(member(out, "tolerance_px"), info.tolerancePx);
    appendJsonNumber(member(out, "viewing_distance_cm"), info.viewingDistanceCm);
    appendJsonText(member(out, "display"), info.display, true);
    out += "},";
    out += nl;
    out += "\"features\": [";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The comma comes before the line end, so each Feature starts on its own line and the last
        // one has no trailing comma.
        if (i > 0) out += ',';
        out += nl;
        appendFeature(out, records[i]);
    }
    out += nl;
    out += "]}";
    out += nl;
    return out;
}

std::string wktOf(const AoiPolygon& p) {
    if (p.empty()) return "POLYGON EMPTY";
    std::string out = "POLYGON ((";
    for (std::size_t k = 0; k < p.ring.size(); ++k) {
        if (k > 0) out += ", ";
        appendShortest(out, p.ring[k].x);
        out += ' ';
        appendShortest(out, p.ring[k].y);
    }
    out += "))";
    return out;
}

std::string wktLines(std::span<const AoiRecord> records) {
    std::string out;
    for (const AoiRecord& r : records) {
        out += wktOf(r.polygon);
        out += platformLineEnd();
    }
    return out;
}

void optionalNumber(TableWriter& table, std::optional<double> value) {
    if (value) {
        table.number(*value);
    } else {
        table.missing();
    }
}

void writeWktTable(const fs::path& file, std::span<const AoiRecord> records,
                   const AoiCollectionInfo& info) {
    TableWriter table(file);
    table.header({"aoi", "name", "centre_x", "centre_y", "radius_px", "radius_deg", "tolerance_px",
                  "viewing_distance_cm", "display", "wkt"});
    for (const AoiRecord& r : records) {
        table.integer(r.polygon.number);
        table.text(r.name);
        table.number(r.polygon.centre.x);
        table.number(r.polygon.centre.y);
        table.number(r.polygon.radiusPx);
        optionalNumber(table, r.radiusDeg);
        // The collection's tolerance, viewing distance and display are repeated on every row, so
        // each row stands alone.
        table.number(info.tolerancePx);
        optionalNumber(table, info.viewingDistanceCm);
        table.text(info.display);
        table.text(wktOf(r.polygon));
        table.endRow();
    }
    table.commit();
}

void writeVertexTable(const fs::path& file, std::span<const AoiRecord> records) {
    TableWriter table(file);
    table.header({"aoi", "name", "radius_px", "radius_deg", "ring", "order", "x", "y"});
    for (const AoiRecord& r : records) {
        // Loops over every point of the closed ring, including the repeated closing one; an empty
        // ring gives no rows.
        for (std::size_t k = 0; k < r.polygon.ring.size(); ++k) {
            table.integer(r.polygon.number);
            table.text(r.name);
            table.number(r.polygon.radiusPx);
            optionalNumber(table, r.radiusDeg);
            table.integer(1);
            // Vertex order starts at 1: k = 0 is written as 1.
            table.integer(static_cast<std::int64_t>(k + 1));
            table.number(r.polygon.ring[k].x);
            table.number(r.polygon.ring[k].y);
            table.endRow();
        }
    }
    table.commit();
}

std::string iasLabel(const AoiRecord& r, bool severalRadii) {
    std::string label;
    // Tabs and line breaks would split the tab-separated fields or end the line early, so they
    // become spaces.
    for (const char c : r.name) label += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    // A name of only whitespace counts as none. For example, AOI 3 without a name is labelled
    // "AOI_3", or "AOI_3_1.5deg" when several radii are present and its radius is 1.5 degrees.
    if (trim(label).empty()) label = "AOI_" + std::to_string(r.polygon.number);
    if (severalRadii) {
        label += '_';
        if (r.radiusDeg) {
            label += shortestNumber(*r.radiusDeg) + "deg";
        } else {
            label += shortestNumber(r.polygon.radiusPx) + "px";
        }
    }
    return label;
}

std::string interestAreas(std::span<const AoiRecord> records, const PointMapping& toIas) {
    // Radii differ when either the pixel radius or the optional degree radius differs from the
    // first record's. For an empty span, any_of never calls the lambda, so front() is not reached.
    const bool severalRadii = std::any_of(records.begin(), records.end(), [&](const AoiRecord& r) {
        return r.polygon.radiusPx != records.front().polygon.radiusPx ||
               r.radiusDeg != records.front().radiusDeg;
    });
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AoiPolygon& p = records[i].polygon;
        // Empty AOIs get no line, but i still advances, so later ids keep their positions in the
        // list.
        if (p.empty()) continue;
        out += "FREEHAND\t";
        appendInteger(out, static_cast<std::int64_t>(i + 1));
        // The ring's closing point is not repeated: the shape closes itself.
        for (std::size_t k = 0; k + 1 < p.ring.size(); ++k) {
            // An empty mapping leaves the image-pixel coordinates unchanged.
            const Point q = toIas ? toIas(p.ring[k]) : p.ring[k];
            out += '\t';
            out += shortestNumber(q.x);
            out += ',';
            out += shortestNumber(q.y);
        }
        out += '\t';
        out += iasLabel(records[i], severalRadii);
        out += platformLineEnd();
    }
    return out;
}

}  // namespace

AoiFileFormat aoiFileFormat(const fs::path& file) {
    // Only the file name is tested, so dots in directory names cannot change the format.
    const std::string name = pathText(file.filename());
    if (endsWithNoCase(name, ".geojson")) return AoiFileFormat::GeoJson;
    if (endsWithNoCase(name, ".wkt")) return AoiFileFormat::Wkt;
    // ".vertices.csv" must be tested before ".csv", because every such name also ends in ".csv"
    // and would otherwise be taken as the WKT table.
    if (endsWithNoCase(name, ".vertices.csv")) return AoiFileFormat::VerticesCsv;
    if (endsWithNoCase(name, ".csv")) return AoiFileFormat::Csv;
    if (endsWithNoCase(name, ".ias")) return AoiFileFormat::Ias;
    throw AoiPolygonError("cannot tell the AOI file format of " + inQuotes(pathText(file)) +
                          ": its name must end in .geojson, .wkt, .csv, .vertices.csv or .ias");
}

std::vector<AoiRecord> aoiRecords(const std::vector<AoiPolygon>& polygons,
                                  std::span<const std::string> names,
                                  std::optional<double> radiusDeg) {
    std::vector<AoiRecord> records;
    records.reserve(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // Polygons beyond the end of names get an empty name, and names beyond the polygons are
        // ignored. Every record shares the one radiusDeg.
        records.push_back({polygons[i], i < names.size() ? names[i] : std::string(), radiusDeg});
    }
    return records;
}

void writeAoiFile(const fs::path& file, std::span<const AoiRecord> records,
                  const AoiCollectionInfo& info, const PointMapping& toIas) {
    // The format is resolved before any content is built, so an unknown ending throws before the
    // file is touched.
    switch (aoiFileFormat(file)) {
        case AoiFileFormat::GeoJson:
            replaceFile(file, geoJson(records, info));
            break;
        case AoiFileFormat::Wkt:
            replaceFile(file, wktLines(records));
            break;
        case AoiFileFormat::Csv:
            writeWktTable(file, records, info);
            break;
        case AoiFileFormat::VerticesCsv:
            writeVertexTable(file, records);
            break;
        case AoiFileFormat::Ias:
            replaceFile(file, interestAreas(records, toIas));
            break;
    }
}

}  // namespace tivara
