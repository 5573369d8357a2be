/*
 * Turns the settings store into typed values per action: small helpers parse and range-check
 * single keys (axis limits, decimal mark, line style, AOI radii), and the public readers compose
 * them. The gaze plot and the analysis share readGazeFormat and readGazeGeometry through
 * readSampleReading, so both map positions onto the image the same way. Errors from lower parsers
 * (TableError, GazeDataError, FileError) are rethrown as ConfigError, so callers catch one type.
 * Every reader reads its values once, except liveDistribution, which reads at each call.
 */
#include "actions/readers.h"

#include <cmath>

#include "common/file.h"
#include "common/image_size.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

constexpr std::string_view kSimulation = "simulationSettings";

// An empty value gives no limits. Exactly one comma is required: "0,800" passes, while "800" and
// "0,800,1" are refused. Only equal ends are refused, so a reversed range such as "800,0" is
// accepted.
std::optional<AxisLimits> readLimits(const Config& config, std::string_view key) {
    const std::string text = settingText(config, "generalSettings", key);
    if (text.empty()) return std::nullopt;
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
        throw ConfigError(std::string(key) + " " + inQuotes(text) +
                          " is not two whole numbers separated by \",\" (start, end)");
    }
    const AxisLimits limits{toWholeNumber(std::string_view(text).substr(0, comma), key),
                            toWholeNumber(std::string_view(text).substr(comma + 1), key)};
    if (limits.start == limits.end) {
        throw ConfigError(std::string(key) + " " + inQuotes(text) +
                          " has the same start and end: the axis would show nothing");
    }
    return limits;
}

// The mark is compared after trimming, but the message quotes the text as stored.
char readDecimalMark(const Config& config) {
    const std::string text = settingText(config, "dataSettings", "decimal");
    const std::string_view mark = trim(text);
    if (mark.empty() || mark == ".") return '.';
    if (mark == ",") return ',';
    throw ConfigError("decimal " + inQuotes(text) +
                      " is not a decimal mark: it must be \".\" or \",\" (or empty for \".\")");
}

LrvtStyle readLrvtStyle(const Config& config) {
    LrvtStyle style;
    style.lineWidth = decimalSetting(config, "aoiSettings", "lineWidth");
    // Wider lines mean nothing on a figure at most 20000 pixels across, and
    // cost minutes to draw.
    if (!std::isfinite(style.lineWidth) || style.lineWidth < 0.0 || style.lineWidth > 1000.0) {
        throw ConfigError("lineWidth " + shortestDouble(style.lineWidth) +
                          " is not a line width from 0 to 1000 pixels");
    }
    const long long size = wholeSetting(config, "aoiSettings", "centerSize");
    // The size is checked while still a long long, so the cast to int below cannot overflow.
    if (size < 0 || size > 10000) {
        throw ConfigError("centerSize " + std::to_string(size) +
                          " is not a marker size between 0 and 10000");
    }
    style.centerSize = static_cast<int>(size);
    style.boundaryColor = settingText(config, "aoiSettings", "color");
    style.centerColor = settingText(config, "aoiSettings", "colorCenterpoints");
    return style;
}

// A radius of 0, or one giving NaN or infinite pixels, is refused; !(pixels > 0) catches NaN too.
// The message shows the distance divided by 10, so a stored 600 mm reads as 60 cm.
std::vector<AoiRadius> readAoiRadii(const Config& config, const DegreeScale& scale) {
    const std::vector<double> degrees = radiiSetting(config, "aoiSettings", "radius");
    std::vector<AoiRadius> radii;
    for (const double d : degrees) {
        const double pixels = degToPx(d, scale.viewing);
        if (!std::isfinite(pixels) || !(pixels > 0.0)) {
            throw ConfigError("the AOI radius " + shortestDouble(d) +
                              " degrees at the viewing distance " +
                              shortestDouble(scale.viewing.distance / 10.0) +
                              " cm is not a positive number of pixels");
        }
        radii.push_back({d, pixels});
    }
    return radii;
}

// The check boxes of one holder, each read as `reading` has it.
LandmarkChoice choiceOf(const vCfg& holder, FlagReading reading) {
    // The five flags fill LandmarkChoice in the order lefteye, righteye, nose, mouth, forehead.
    return {flagSet(holder.lefteye, reading), flagSet(holder.righteye, reading),
            flagSet(holder.nose, reading), flagSet(holder.mouth, reading),
            flagSet(holder.forehead, reading)};
}

// How the samples of a gaze file are read and where they lie on the image:
// the gaze layer and the analysis read it alike.
template <class Settings>
void readSampleReading(const Config& config, std::optional<ImageExtent> image, Settings& s) {
    // The format is read first because the geometry depends on its coordinates.
    s.format = readGazeFormat(config);
    GazeGeometry geometry = readGazeGeometry(config, s.format.coordinates, image);
    s.toImage = std::move(geometry.toImage);
    s.image = geometry.image;
}

}  // namespace

SimulationSettings readSimulationSettings(const Config& c, std::optional<double> imageWidthPx) {
    SimulationSettings read;
    Settings& cfg = read.settings;
    cfg.size = wholeSetting(c, kSimulation, "sampleSize");
    cfg.runs = wholeSetting(c, kSimulation, "runsPerSample");
    cfg.accuracy = decimalSetting(c, kSimulation, "accuracy");
    cfg.precision = decimalSetting(c, kSimulation, "precision");
    cfg.fps = wholeSetting(c, kSimulation, "fps");
    cfg.duration = wholeSetting(c, kSimulation, "durationSeconds");
    cfg.distance = distanceSetting(c, kSimulation, "distanceSim");
    cfg.skew = decimalSetting(c, kSimulation, "skew");
    cfg.sd = decimalSetting(c, kSimulation, "sd");
    cfg.LRVTrad = radiiSetting(c, "aoiSettings", "radius");
    read.distribution = settingText(c, kSimulation, "distribution");
    read.scale = readDegreeScale(c, kSimulation, "distanceSim", imageWidthPx);
    // pxPerMm is copied from the scale just read, so the record and the scale agree.
    cfg.pxPerMm = read.scale.viewing.pxPerMm;
    return read;
}

DistributionProvider liveDistribution(const Config& config) {
    // The lambda holds a reference to config and rereads the key on each call, so edits made after
    // this returns are seen.
    return [&config] { return settingText(config, kSimulation, "distribution"); };
}

ViewSettings readViewSettings(const Config& config) {
    ViewSettings view;
    view.title = settingText(config, "generalSettings", "title");
    view.xLim = readLimits(config, "xLim");
    view.yLim = readLimits(config, "yLim");
    // Any value of 1 or more shows the axes; 0 and negative values hide them.
    view.axesShown = wholeSetting(config, "generalSettings", "axis") >= 1;
    return view;
}

AoiDrawingSettings readAoiDrawingSettings(const Config& config, std::optional<double> radiusPx) {
    AoiDrawingSettings read;
    // A radius in pixels bypasses the degree scale, so distanceAOI and the display settings are
    // not read and cannot fail here.
    if (radiusPx) {
        read.radii.push_back({std::nullopt, *radiusPx});
    } else {
        read.scale = aoiDegreeScale(config);
        read.radii = readAoiRadii(config, *read.scale);
    }
    read.style = readLrvtStyle(config);
    read.ellipseColor = settingText(config, "aoiSettings", "colorEllipse");
    return read;
}

GazeSettings readGazeSettings(const Config& config, std::optional<ImageExtent> image) {
    const auto text = [&](std::string_view key) {
        return settingText(config, "dataSettings", key);
    };
    GazeSettings s;
    s.alpha = decimalSetting(config, "dataSettings", "alpha");
    // Written as a negated range so that NaN is refused as well; the same holds for size below.
    if (!(s.alpha >= 0.0 && s.alpha <= 1.0)) {
        throw ConfigError("alpha " + inQuotes(text("alpha")) +
                          " is not a transparency from 0 (invisible) to 1 (opaque)");
    }
    s.area = decimalSetting(config, "dataSettings", "size");
    // A marker 100 points across already hides a face; larger ones cost
    // minutes and gigabytes per layer.
    if (!(s.area >= 0.0 && s.area <= 10000.0)) {
        throw ConfigError("size " + inQuotes(text("size")) +
                          " is not a marker area from 0 to 10000 square points");
    }
    const std::array<int, 3> rgb = colourSetting(config, "dataSettings", "color");
    // Colour channels of 0 to 255 become fractions, e.g. 255 gives 1.0 and 128 gives about 0.502.
    s.color = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
    s.delimiter = gazeDelimiter(config);
    s.xColumn = text("xColumn");
    s.yColumn = text("yColumn");
    s.originColumn = text("originColumn");
    readSampleReading(config, image, s);
    return s;
}

char gazeDelimiter(const Config& config) {
    try {
        return parseDelimiter(settingText(config, "dataSettings", "delimiter"));
    } catch (const TableError& e) {
        throw ConfigError(e.what());
    }
}

TableFormat gazeTableFormat(const Config& config) {
    // The third field turns on "#" comment lines.
    return {gazeDelimiter(config), readDecimalMark(config), true};
}

GazeFormat readGazeFormat(const Config& config) {
    const auto text = [&](std::string_view key) {
        return settingText(config, "dataSettings", key);
    };
    GazeFormat format;
    format.decimal = readDecimalMark(config);
    try {
        format.coordinates = parseCoordinates(text("coordinates"));
        format.valid = parseValidityTest(text("validColumn"), text("validValue"));
        format.missingValues = parseMissingValues(text("missingValues"));
    } catch (const GazeDataError& e) {
        // Parse errors from the gaze layer become ConfigError, so callers need catch only one
        // type.
        throw ConfigError(e.what());
    }
    format.set = false;
    for (const std::string_view key :
         {"decimal", "coordinates", "validColumn", "validValue", "missingValues"}) {
        // set becomes true as soon as any of the five keys is non-blank after trimming.
        if (!trim(text(key)).empty()) format.set = true;
    }
    return format;
}

namespace {

// The configured image's size, or none when no image is set or its header
// cannot be read: image coordinates need it only for "outside the image".
std::optional<ImageExtent> configuredImageExtent(const Config& config) {
    // Unlike readGazeGeometry's own width lookup, an unreadable image or a non-positive height
    // gives none here rather than an error.
    const std::string image = settingText(config, "settings", "image");
    if (image.empty()) return std::nullopt;
    try {
        const ImageSize size = readImageSize(std::filesystem::path(image));
        if (size.height <= 0) return std::nullopt;
        return ImageExtent{static_cast<double>(size.width), static_cast<double>(size.height)};
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

GazeGeometry readGazeGeometry(const Config& config, GazeCoordinates coordinates,
                              std::optional<ImageExtent> image) {
    GazeGeometry geometry;
    // An image passed in takes precedence over the configured one.
    geometry.image = image ? image : configuredImageExtent(config);
    // Image coordinates need no mapping: toImage stays empty, and the display settings are not
    // required.
    if (coordinates == GazeCoordinates::Image) return geometry;

    const std::string named =
        "coordinates " + inQuotes(settingText(config, "dataSettings", "coordinates"));
    const std::optional<DisplayGeometry> display = readDisplayGeometry(config);
    if (!display) {
        throw ConfigError(named +
                          " needs the display settings (the screen's size in mm and pixels and "
                          "where the image is shown on it, in [display]); set them in "
                          "File > Display... or give --display and --image-rect");
    }
    double widthPx = 0.0;
    // The width comes from the given extent if there is one; otherwise the configured image's
    // header is read, and a missing file or FileError becomes ConfigError.
    if (image) {
        widthPx = image->width;
    } else {
        const std::string file = settingText(config, "settings", "image");
        if (file.empty()) {
            throw ConfigError(named +
                              " needs the face image's width in pixels, and no image is set "
                              "(image in [settings])");
        }
        try {
            widthPx = static_cast<double>(readImageSize(std::filesystem::path(file)).width);
        } catch (const FileError& e) {
            throw ConfigError(named + " needs the face image's width in pixels: " +
                              std::string(e.what()));
        }
    }
    // A width of zero, a negative width, NaN or infinity is refused; NaN fails the > 0 test.
    if (!(widthPx > 0.0) || !std::isfinite(widthPx)) {
        throw ConfigError(named + " needs the face image's width in pixels, and the image has none");
    }
    // yUp matters only for normalized positions; screen positions go straight to image pixels,
    // while normalized ones pass through screen pixels first.
    const bool yUp = coordinates == GazeCoordinates::NormalizedYUp;
    if (coordinates == GazeCoordinates::Screen) {
        // The display and width are captured by value, so the map stays valid after config changes
        // or is destroyed.
        geometry.toImage = [d = *display, widthPx](Point p) { return screenToImage(p, d, widthPx); };
    } else {
        geometry.toImage = [d = *display, widthPx, yUp](Point p) {
            return screenToImage(normalizedToScreen(p, d, yUp), d, widthPx);
        };
    }
    return geometry;
}

AnalysisSettings readAnalysisSettings(const Config& config, std::optional<ImageExtent> image) {
    AnalysisSettings s;
    s.xColumn = settingText(config, "dataSettings", "xColumn");
    s.yColumn = settingText(config, "dataSettings", "yColumn");
    s.originColumn = settingText(config, "dataSettings", "originColumn");
    s.radiusAnalyze = radiusSetting(config, "analyzeSettings", "radiusAnalyze");
    const DegreeScale scale = aoiDegreeScale(config);
    // Distance and pxPerMm come from the same distanceAOI scale that the AOI drawing uses.
    s.distance = scale.viewing.distance;
    s.pxPerMm = scale.viewing.pxPerMm;
    readSampleReading(config, image, s);
    return s;
}

FoundAoiColoring readFoundAoiColoring(const Config& config, const TargetPoints& targets) {
    FoundAoiColoring coloring;
    // The radius is converted at the AOI viewing distance, just as the analysis converts it.
    coloring.radiusPx = degToPx(radiusSetting(config, "analyzeSettings", "radiusAnalyze"),
                                aoiDegreeScale(config).viewing);
    coloring.targets = targets.xy();
    // Every target must have finite coordinates; names are pushed in target order, so index k
    // pairs each point with its label.
    for (std::size_t k = 0; k < coloring.targets.size(); ++k) {
        const Point& p = coloring.targets[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            throw ConfigError(targets.describe(k) + " has a missing or non-finite coordinate");
        }
        coloring.names.push_back(targets.label(k));
    }
    return coloring;
}

DegreeScale aoiDegreeScale(const Config& config) {
    return readDegreeScale(config, "aoiSettings", "distanceAOI");
}

LandmarkSettings readLandmarkSettings(const ConfigStore& store) {
    LandmarkSettings s;
    s.program.openFace = settingText(store.config, "settings", "openFace");
    s.program.image = settingText(store.config, "settings", "image");
    s.program.timeoutSeconds = decimalSetting(store.config, "settings", "landmarkTimeout");
    // The negated test refuses 0, negative values and NaN.
    if (!(s.program.timeoutSeconds > 0)) {
        throw ConfigError("landmarkTimeout " +
                          inQuotes(settingText(store.config, "settings", "landmarkTimeout")) +
                          " is not a time limit: it must be a number of seconds above 0");
    }
    s.aoiLandmarks = choiceOf(store.aoiCfg, FlagReading::SetUnlessZero);
    // The forehead is cleared after reading, whatever its check box holds.
    s.aoiLandmarks.forehead = false;
    s.aoiEllipse = flagSet(store.aoiCfg.ellipse, FlagReading::SetUnlessZero);
    s.simulationLandmarks = choiceOf(store.simCfg, FlagReading::SetWhenOne);
    return s;
}

}  // namespace tivara
