#pragma once
// Files of AOI polygons for other programs: GeoJSON, WKT, CSV with WKT, a CSV
// of vertices, and EyeLink-style interest areas. The format follows the file
// name's ending.
//
// Every file holds the records in the order given (the callers give one
// radius after the other, each in AOI order). Coordinates are image pixels,
// y downward, except in interest-area files, which hold them as the caller
// maps them. Numbers are written in their shortest exact form.
//
// - ".geojson": a FeatureCollection whose "properties" state the coordinate
//   frame, the arc tolerance, the viewing distance and the display geometry
//   (null when none); one Feature per record, with the properties "number",
//   "name", "centre" [x, y], "radius_px" and "radius_deg" (null when none). An
//   empty AOI is a Feature with a null geometry (as RFC 7946 allows), so that
//   every AOI and radius has its Feature and a missing one is never mistaken
//   for a file cut short.
// - ".wkt": one line per record, "POLYGON ((x y, ...))" or "POLYGON EMPTY".
// - ".csv": a table with a header row: aoi, name, centre_x, centre_y,
//   radius_px, radius_deg, tolerance_px, viewing_distance_cm, display, wkt;
//   one row per record, the WKT as in ".wkt" (quoted, as it holds commas).
// - ".vertices.csv": a table with a header row: aoi, name, radius_px,
//   radius_deg, ring, order, x, y; one row per vertex of every ring, ring 1
//   the exterior (the only ring, as the polygons are convex), order from 1,
//   the closing vertex repeated last, as in WKT; an empty AOI has no rows.
// - ".ias": one line per record that is not empty, fields separated by tabs:
//   "FREEHAND", the id, the vertices "x,y" (the closing one not repeated),
//   and the label. The id is the record's position in the list, from 1 (the
//   AOI number when the list holds one radius); the label is the name, or
//   "AOI_<number>" without one, and "_<radius>deg" (or "px") follows it when
//   the list holds more than one radius. Tabs and line breaks in a name
//   become spaces.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/point.h"
#include "lrvt/aoi_polygons.h"

namespace tivara {

// One AOI at one radius as the files hold it.
struct AoiRecord {
    AoiPolygon polygon;
    std::string name;                 // empty when the AOI has none
    std::optional<double> radiusDeg;  // none when the radius was given in pixels
};

// What the files say about the whole collection.
struct AoiCollectionInfo {
    std::string frame = "image pixels, y downward";
    double tolerancePx = kArcTolerance;
    std::optional<double> viewingDistanceCm;  // none when radii were given in pixels
    std::string display;                      // the display geometry in words; empty when none
};

// From image pixels to the coordinates of an interest-area file (screen
// pixels when the display is known); an empty mapping leaves them as they are.
using PointMapping = std::function<Point(Point)>;

enum class AoiFileFormat { GeoJson, Wkt, Csv, VerticesCsv, Ias };

// The format that the file name's ending asks for, in any letter case:
// ".geojson", ".wkt", ".csv", ".vertices.csv" or ".ias". Throws
// AoiPolygonError naming the file and the known endings for any other.
AoiFileFormat aoiFileFormat(const std::filesystem::path& file);

// The records of one radius: one per polygon, named by `names` (the name of
// AOI k at position k - 1; empty beyond its end).
std::vector<AoiRecord> aoiRecords(const std::vector<AoiPolygon>& polygons,
                                  std::span<const std::string> names,
                                  std::optional<double> radiusDeg);

// Writes the records into `file` in the format its name asks for; the file
// is replaced whole or not at all. `toIas` maps the coordinates of ".ias"
// files only. Throws AoiPolygonError for an unknown ending (before anything is
// written), FileError or TableError when the file cannot be written.
void writeAoiFile(const std::filesystem::path& file, std::span<const AoiRecord> records,
                  const AoiCollectionInfo& info, const PointMapping& toIas = {});

}  // namespace tivara
