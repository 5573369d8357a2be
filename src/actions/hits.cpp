/*
 * Reads what the hit and metric actions need: readHitsSettings gathers the x and y columns, gaze
 * format, table format and radiusAnalyze in one pass over the store. readStimulusMap reads a
 * comma-separated map row by row into StimulusEntry values, resolving paths against the map's
 * folder and parsing the optional ellipse. stimulusAois then turns one such entry into AOIs:
 * target points and names, radii converted from degrees to pixels at distanceAOI, and the mapping
 * of gaze positions onto the stimulus image.
 */
#include "actions/hits.h"

#include <cmath>

#include "actions/display.h"
#include "actions/readers.h"
#include "common/image_size.h"
#include "common/text.h"
#include "config/keys.h"
#include "config/targetpoints.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

HitsSettings readHitsSettings(const Config& config) {
    HitsSettings s;
    s.xColumn = settingText(config, "dataSettings", "xColumn");
    s.yColumn = settingText(config, "dataSettings", "yColumn");
    s.format = readGazeFormat(config);
    s.table = gazeTableFormat(config);
    s.radiusAnalyze = radiusSetting(config, "analyzeSettings", "radiusAnalyze");
    return s;
}

namespace {

// Splits on blanks, tabs and ";"; runs of separators give empty pieces, which are skipped, so
// "10;20  5 8" yields four values. A piece that does not parse, or is not finite, is kept as NaN
// so that the final check refuses it. An empty cell gives no ellipse rather than an error.
std::optional<FaceEllipse> parseEllipse(std::string_view text, const std::string& where) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::vector<double> values;
    std::size_t start = 0;
    const std::string seps = " \t;";
    while (start < text.size()) {
        // find_first_of gives npos after the last separator; clamping to the size makes the last
        // piece run to the end of the text.
        const std::size_t end = std::min(text.find_first_of(seps, start), text.size());
        if (end > start) {
            const auto v = parseNumberField(text.substr(start, end - start));
            if (!v || !std::isfinite(*v))
                values.push_back(NAN);
            else
                values.push_back(*v);
        }
        // Steps past the separator; after the last piece this passes the size and ends the loop.
        start = end + 1;
    }
    if (values.size() != 4 ||
        !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        throw ConfigError(where + ": the ellipse " + inQuotes(text) +
                          " is not four numbers CX CY RX RY");
    }
    return FaceEllipse{{values[0], values[1]}, values[2], values[3]};
}

}  // namespace

std::vector<StimulusEntry> readStimulusMap(const std::filesystem::path& file) {
    const std::string name = pathText(file.filename());
    const std::filesystem::path folder = file.parent_path();
    std::optional<std::size_t> stimulus, targets, image, ellipse;
    std::vector<StimulusEntry> entries;
    // Header names match after trimming and lowering; when a name appears twice, the first column
    // wins.
    const auto column = [](const TableRow& header, std::string_view wanted) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            if (asciiLower(trim(header.fields[i])) == wanted && !found) found = i;
        }
        return found;
    };
    // An absolute cell is kept as it stands; a relative one is joined to the map's folder, not to
    // the working directory.
    const auto path = [&](std::string_view cell) {
        const std::filesystem::path p = std::filesystem::path(std::string(trim(cell)));
        return p.is_absolute() ? p : folder / p;
    };
    readTableRows(
        file, TableFormat{','},
        [&](const TableRow& header) {
            stimulus = column(header, "stimulus");
            targets = column(header, "targets");
            image = column(header, "image");
            ellipse = column(header, "ellipse");
            // Only stimulus and targets are required; image and ellipse stay empty optionals when
            // absent.
            if (!stimulus || !targets) {
                throw ConfigError("the stimulus map " + name +
                                  " needs the columns stimulus and targets (optionally image "
                                  "and ellipse) in its header");
            }
        },
        [&](const TableRow& row) {
            const std::string where = name + ", line " + std::to_string(row.line);
            StimulusEntry e;
            e.stimulus = std::string(trim(row.fields[*stimulus]));
            if (e.stimulus.empty()) throw ConfigError(where + ": the stimulus is empty");
            // Names compare exactly after trimming, so "Face1" and "face1" count as two stimuli;
            // the scan is linear per row.
            for (const StimulusEntry& other : entries) {
                if (other.stimulus == e.stimulus)
                    throw ConfigError(where + ": the stimulus " + inQuotes(e.stimulus) +
                                      " is named a second time");
            }
            if (trim(row.fields[*targets]).empty())
                throw ConfigError(where + ": no target point file for " + inQuotes(e.stimulus));
            e.targets = path(row.fields[*targets]);
            // An empty image cell leaves image unset, just as a missing column does.
            if (image && !trim(row.fields[*image]).empty()) e.image = path(row.fields[*image]);
            if (ellipse) e.ellipse = parseEllipse(row.fields[*ellipse], where);
            entries.push_back(std::move(e));
        });
    // A map with a header but no rows is refused here, after reading.
    if (entries.empty()) throw ConfigError("the stimulus map " + name + " names no stimulus");
    return entries;
}

StimulusAois stimulusAois(const Config& config, const GazeFormat& format, std::string stimulus,
                          const std::filesystem::path& targets,
                          const std::optional<std::filesystem::path>& image,
                          std::optional<FaceEllipse> ellipse,
                          const std::vector<double>& radiiDegrees) {
    StimulusAois aois;
    aois.stimulus = std::move(stimulus);
    // The points are read before anything else, so an empty or unreadable target file fails before
    // the image and display settings are touched.
    const TargetPoints points = readTargetPoints(targets);
    aois.targets = points.xy();
    if (aois.targets.empty())
        throw ConfigError("the target point file " + pathText(targets) + " holds no point");
    aois.names = points.names;
    aois.ellipse = ellipse;

    std::optional<ImageExtent> extent;
    if (image) {
        const ImageSize size = readImageSize(*image);
        extent = ImageExtent{static_cast<double>(size.width), static_cast<double>(size.height)};
        // A header height of zero or less is stored as infinity instead; the width still sets the
        // scale.
        if (size.height <= 0) extent->height = INFINITY;
    }
    GazeGeometry geometry = readGazeGeometry(config, format.coordinates, extent);
    aois.toImage = std::move(geometry.toImage);
    aois.image = geometry.image;
    // The given image's width, when there is one, goes to the degree scale; without one,
    // readDegreeScale receives nullopt.
    const DegreeScale scale =
        readDegreeScale(config, "aoiSettings", "distanceAOI",
                        extent ? std::optional<double>(extent->width) : std::nullopt);
    // Radii keep the order of radiiDegrees; each is converted at the viewing distance of
    // distanceAOI.
    for (const double r : radiiDegrees) aois.radiiPx.push_back(degToPx(r, scale.viewing));
    return aois;
}

}  // namespace tivara
