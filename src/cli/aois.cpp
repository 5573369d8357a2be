// tivara-cli aois: the LRVT drawing of target points as JSON primitives or a figure.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "actions/aois.h"
#include "actions/readers.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/figure_loader.h"
#include "cli/interrupt.h"
#include "common/numfmt.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "lrvt/aoi_files.h"
#include "lrvt/voronoiLR.h"
#include "plot/figure_data.h"

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

// The options of aois as parsed. The target points come from --targets, or from the landmarks when
// either OpenFace option is set.
struct AoisOptions {
    std::optional<fs::path> config;
    std::optional<fs::path> targets;
    std::optional<std::string> openFaceImage;
    std::optional<std::string> openFaceCsv;
    LandmarkFrameOptions frames;
    std::optional<double> radiusPx;
    std::optional<fs::path> json, svg, png, polygons;
    // Only the polygon output uses the tolerance, and --tolerance needs --polygons.
    double tolerance = kArcTolerance;
    // Used only with the landmarks: otherwise the settings are loaded with "." as the output
    // folder, and the callback refuses --output.
    fs::path output = "output";
    std::optional<double> landmarkTimeout;
    DisplayOptions display;

    // True for --openface, --openface-csv or both.
    bool fromLandmarks() const { return openFaceImage || openFaceCsv; }
};

// One radius and the LRVT outlines drawn at it. degrees stays empty for a --radius-px radius, and
// the JSON writes that as null.
struct RadiusDrawing {
    std::optional<double> degrees;  // none when given in pixels
    double pixels = 0.0;
    Drawing drawing;
};

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        // Compared as unsigned, so bytes from 0x80 up, which are negative as char, are not taken
        // for control bytes.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Writes a JSON array with ", " between the numbers, each written by appendShortest; an empty
// vector gives "[]".
void appendNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        appendShortest(out, values[i]);
    }
    out += ']';
}

// JSON text written into its file piece by piece, so that the whole text is
// never held at once; the file is replaced once the text is complete.
class JsonFile {
  public:
    // replacement_ is declared before out_, so it already exists when open() is called for the
    // handle. The buffer reserves half a piece beyond the flush threshold, because a piece may
    // pass 64 KiB before it is flushed.
    explicit JsonFile(const fs::path& file) : replacement_(file), out_(replacement_.open()) {
        text.reserve(kPiece + kPiece / 2);
    }
    // The piece being written.
    std::string text;
    // Called after each whole primitive or AOI entry, so pieces end at entry boundaries and exceed
    // 64 KiB by at most one entry.
    void flushIfFull() {
        if (text.size() >= kPiece) flush();
    }
    // Writes the last piece, then hands the handle and the count of bytes written to the
    // replacement.
    void commit() {
        flush();
        replacement_.commit(std::move(out_), written_);
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{64} * 1024;
    void flush() {
        // A short write fails the replacement with the system's reason. errno is read before the
        // handle is closed, because closing may change it.
        if (std::fwrite(text.data(), 1, text.size(), out_.get()) != text.size()) {
            const int err = errno;
            out_.reset();
            replacement_.fail(std::strerror(err));
        }
        // written_ counts every byte handed to the file; it is the total later passed to commit.
        written_ += text.size();
        text.clear();
    }
    FileReplacement replacement_;
    FileHandle out_;
    std::uintmax_t written_ = 0;
};

// Writes a drawing's primitives as a JSON array, one object per line, indented by `indent` plus
// two spaces. The closing bracket lines up with `indent`, and an empty drawing gives "[]".
void appendPrimitives(JsonFile& json, const Drawing& drawing, const std::string& indent) {
    std::string& out = json.text;
    out += "[";
    for (std::size_t i = 0; i < drawing.primitives.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += indent + "  {";
        // A line plot is written with its points, colour and width, and a missing width becomes
        // null; any other primitive is read as a marker plot.
        if (const auto* line = std::get_if<LinePlot>(&drawing.primitives[i])) {
            out += "\"kind\": \"line\", \"x\": ";
            appendNumbers(out, line->x);
            out += ", \"y\": ";
            appendNumbers(out, line->y);
            out += ", \"color\": ";
            appendJsonString(out, line->color);
            out += ", \"width\": ";
            if (line->width) {
                appendShortest(out, *line->width);
            } else {
                out += "null";
            }
        } else {
            const auto& markers = std::get<MarkerPlot>(drawing.primitives[i]);
            out += "\"kind\": \"markers\", \"x\": ";
            appendNumbers(out, markers.x);
            out += ", \"y\": ";
            appendNumbers(out, markers.y);
            out += ", \"marker\": ";
            appendJsonString(out, markers.marker);
            out += ", \"size\": ";
            appendInteger(out, markers.size);
            out += ", \"edgeWidth\": ";
            appendShortest(out, markers.edgeWidth);
            out += ", \"color\": ";
            appendJsonString(out, markers.color);
        }
        out += "}";
        // Pieces are flushed between primitives, never inside one, so a single very long primitive
        // still goes out in one piece.
        json.flushIfFull();
    }
    if (!drawing.primitives.empty()) out += "\n" + indent;
    out += "]";
}

// `"aois": [{"aoi": 1, "name": "LeftEye", "x": 155.5, "y": 229.5}, ...]` after
// the drawing, for named target points only: unnamed ones keep the file as it was.
void appendAois(JsonFile& json, const std::vector<Point>& points,
                const std::vector<std::string>& names) {
    // Without names nothing is written, so files from unnamed target points keep their earlier
    // layout.
    if (names.empty()) return;
    std::string& out = json.text;
    out += ", \"aois\": [";
    for (std::size_t k = 0; k < points.size(); ++k) {
        out += k == 0 ? "\n" : ",\n";
        out += "  {\"aoi\": ";
        // AOIs are numbered from 1, in point order.
        appendInteger(out, static_cast<std::int64_t>(k + 1));
        out += ", \"name\": ";
        // A point beyond the end of the names gets an empty name.
        appendJsonString(out, k < names.size() ? names[k] : std::string());
        out += ", \"x\": ";
        appendShortest(out, points[k].x);
        out += ", \"y\": ";
        appendShortest(out, points[k].y);
        out += "}";
        json.flushIfFull();
    }
    if (!points.empty()) out += "\n";
    out += "]";
}

// Writes the drawings as one JSON file. A single radius becomes an object with "primitives".
// Several radii become "radii" entries, each with its degrees (null for a pixel radius), its
// pixels and its primitives. The AOI list follows either form.
void writeDrawingsJson(const fs::path& file, const std::vector<RadiusDrawing>& drawings,
                       bool oneRadius, const std::vector<Point>& points,
                       const std::vector<std::string>& names) {
    JsonFile json(file);
    std::string& out = json.text;
    // With one radius only the first drawing is written, so drawings must not be empty here.
    if (oneRadius) {
        out += "{\"primitives\": ";
        // Appending goes through json so that full pieces are flushed; `out` refers to the same
        // buffer.
        appendPrimitives(json, drawings.front().drawing, "");
        appendAois(json, points, names);
        out += "}\n";
        json.commit();
        return;
    }
    out += "{\"radii\": [";
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"radiusDeg\": ";
        if (drawings[i].degrees) {
            appendShortest(out, *drawings[i].degrees);
        } else {
            out += "null";
        }
        out += ", \"radiusPx\": ";
        appendShortest(out, drawings[i].pixels);
        out += ", \"primitives\": ";
        appendPrimitives(json, drawings[i].drawing, "  ");
        out += "}";
    }
    // Example with two radii: {"radii": [, then each entry on its own line indented by two spaces,
    // then a newline and ], the AOIs and }.
    out += "\n]";
    appendAois(json, points, names);
    out += "}\n";
    json.commit();
}

// "OpenFace AOIs": the landmarks ticked in [aoiSettings] from the landmark
// program run on the configured image (--openface IMAGE), or from the landmark
// file given (--openface-csv, recorded in runAois).
OpenFaceAois landmarkAois(ConfigStore& store, const AoisOptions& options) {
    // The timeout override goes into the store before the landmark settings are read from it, so
    // the run uses it.
    useLandmarkTimeout(store, options.landmarkTimeout);
    LandmarkSettings landmarks = readLandmarkSettings(store);
    useLandmarkFrames(landmarks.program, options.frames);
    // The ticked landmarks are checked before the landmark program is started.
    checkAoiLandmarksTicked(landmarks);
    // Interrupts stop the landmark program for as long as this scope lasts, which covers the whole
    // openFaceAois call.
    const StopOnInterrupt interrupt("\naois: stopping the landmark program\n");
    landmarks.program.waiting = stopLandmarksOnInterrupt();
    OpenFaceAois found = openFaceAois(landmarks);
    // Landmark warnings are printed at once, before any drawing begins.
    printWarnings(found.warnings);
    return found;
}

void runAois(const AoisOptions& options) {
    // From a target point file aois writes only the files it is asked for; from
    // the landmarks it writes the snapshot the window writes, under --output.
    std::unique_ptr<ConfigStore> store =
        loadSettings(options.config, options.fromLandmarks() ? options.output : fs::path("."));
    // The display overrides go into the store before the image is set and before the drawing
    // settings are read.
    useDisplayOptions(*store, options.display);
    // Recorded as "Open Image..." and the program's picker record them, so that
    // the snapshot names them, the figure shows the image and the display
    // settings take its width.
    if (options.openFaceImage) {
        // Stored in the settings so that the later lookup of the image, the figure and the
        // snapshot all read this path.
        store->config.set("settings", "image", escapePercent(*options.openFaceImage));
    }
    if (options.openFaceCsv) {
        store->config.set("settings", "openFace", escapePercent(*options.openFaceCsv));
    }

    // Lists every file the command reads, so that no output option can name one of them.
    std::vector<InputFile> inputs;
    if (options.config) inputs.push_back({"the settings file", *options.config});
    if (options.targets) inputs.push_back({"the --targets file", *options.targets});
    if (options.openFaceCsv) inputs.push_back({"the landmark file", *options.openFaceCsv});
    // Read after the override, so the image from --openface counts as an input just as a
    // configured image does.
    const std::string image = settingText(store->config, "settings", "image");
    if (!image.empty()) inputs.push_back({"the face image", fs::path(image)});
    // Each output option given is checked against all inputs before anything is read, drawn or
    // written.
    for (const auto& [option, out] : {std::pair{"--json", &options.json},
                                      {"--svg", &options.svg},
                                      {"--png", &options.png},
                                      {"--polygons", &options.polygons}}) {
        if (*out) refuseOutputOverInput(option, **out, inputs);
    }

    std::vector<Point> points;
    std::vector<std::string> names;
    if (options.targets) {
        const TargetPoints read = readTargetPoints(*options.targets);
        // A target file's names are kept for the polygons and the JSON AOI list.
        points = read.xy();
        names = read.names;
    }
    // --radius-px, when given, replaces the configured radii; the settings also supply the line
    // style, the ellipse colour and the degree scale.
    const AoiDrawingSettings settings = readAoiDrawingSettings(store->config, options.radiusPx);
    std::optional<EllipseOverlay> ellipse;
    std::optional<fs::path> snapshot;
    if (options.fromLandmarks()) {
        const OpenFaceAois found = landmarkAois(*store, options);
        store->provenance.addInput("image", *options.openFaceImage);
        store->provenance.landmarksSha256 = found.csvSha256;
        // The landmark points and names replace the empty ones; --targets cannot be given together
        // with the landmark options.
        points = found.points;
        names = found.names;
        if (found.ellipse) {
            // The ellipse overlay is drawn only when the landmark run found an ellipse, in the
            // configured ellipse colour and line width.
            ellipse =
                EllipseOverlay{found.faceEllipse, settings.ellipseColor, settings.style.lineWidth};
        }
        // The snapshot saves the landmark points as target points, and the display record is added
        // when the settings have a degree scale.
        snapshot = saveSession(*store, TargetPoints::fromPoints(points));
        if (settings.scale) writeDisplayRecord(*snapshot, *settings.scale);
    }

    std::vector<RadiusDrawing> drawings;
    for (const AoiRadius& r : settings.radii) {
        // One drawing per configured radius, or a single one for --radius-px; each keeps its
        // degrees and pixels for the JSON.
        RadiusDrawing& d = drawings.emplace_back(RadiusDrawing{r.degrees, r.pixels, {}});
        drawLRVTfromPoints(d.drawing, points, d.pixels, settings.style);
        // Drawing warnings go to standard output, flushed line by line.
        for (const std::string& warning : d.drawing.warnings) std::cout << warning << std::endl;
    }

    if (options.polygons) {
        // Polygons carry names from both sources, unlike the JSON.
        writeAoiPolygons(*options.polygons, aoiSet(points, names, settings), options.tolerance);
    }
    if (options.json) {
        // The landmarks' names stay out: their JSON is kept as it always was.
        writeDrawingsJson(*options.json, drawings, drawings.size() == 1, points,
                          options.fromLandmarks() ? std::vector<std::string>() : names);
    }
    if (options.svg || options.png) {
        // The window's figure over the configured image, or a white canvas without one.
        FigureRequest request;
        // The image setting may be empty; with requireImage false the figure then falls back to a
        // white canvas instead of failing.
        request.image = fs::path(settingText(store->config, "settings", "image"));
        request.view = readViewSettings(store->config);
        request.requireImage = false;
        for (const RadiusDrawing& d : drawings) request.drawings.push_back(d.drawing);
        request.ellipse = ellipse;
        for (const auto* out : {&options.svg, &options.png}) {
            if (!*out) continue;
            // Each format gets its own copy of the request, with only the output path changed.
            FigureRequest one = request;
            one.output = **out;
            writeFigureFile(std::move(one));
        }
    }
    // Once everything is written: a failure stays one line.
    if (settings.scale) printDegreeScale(*settings.scale);
    // The snapshot folder is printed last, and only for landmark runs.
    if (snapshot) std::cout << snapshot->string() << std::endl;
}

}  // namespace

void addAoisCommand(CLI::App& app, std::string_view chosen) {
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<AoisOptions>();
    CLI::App* cmd = app.add_subcommand(
        "aois",
        "Draw the LRVT outlines of the AOIs around target points (of a file, or the face "
        "landmarks as \"OpenFace AOIs\" finds them), for every configured radius or one radius "
        "in pixels, as JSON primitives, an SVG or a PNG figure, and write them as closed "
        "polygons for other programs");
    // When isChosen says no, the subcommand stays registered but without options or a callback.
    if (!isChosen(*cmd, chosen)) return;

    CLI::Option_group* source = cmd->add_option_group(
        "target points",
        "where the target points come from: --targets, or the landmarks (--openface, "
        "--openface-csv or both)");
    CLI::Option* targets =
        source
            ->add_option("--targets", options->targets,
                         "target point file (x,y rows with a header row, or x,y,name rows with "
                         "or without one)")
            ->type_name("FILE");
    CLI::Option* openFace =
        source
            ->add_option("--openface", options->openFaceImage,
                         "as \"OpenFace AOIs\" draws them: the landmarks ticked in "
                         "[aoiSettings] (leftEye, rightEye, nose, mouth) from the configured "
                         "landmark program run on IMAGE, with the face ellipse when ellipse is "
                         "ticked; writes the snapshot (cfg.ini, targetpoints.csv) in a new "
                         "time-stamped folder under --output and prints that folder")
            ->type_name("IMAGE");
    CLI::Option* openFaceCsv =
        source
            ->add_option("--openface-csv", options->openFaceCsv,
                         "as --openface, with the landmarks read from this OpenFace landmark "
                         "CSV (FaceLandmarkImg or FeatureExtraction output) instead of running "
                         "the landmark program; the image is IMAGE of --openface, or image in "
                         "[settings]")
            ->type_name("FILE");
    // --targets excludes both landmark options, while --openface and --openface-csv may be
    // combined.
    targets->excludes(openFace)->excludes(openFaceCsv);
    // One or two of the group's options are required. With the exclusions above, this allows
    // --targets alone, or one or both landmark options.
    source->require_option(1, 2);
    addConfigOption(*cmd, options->config);
    CLI::Option* output = addOutputOption(*cmd, options->output);
    // The timeout needs --openface, because only a run of the landmark program waits on it.
    addLandmarkTimeoutOption(*cmd, options->landmarkTimeout)->needs(openFace);
    addDisplayOptions(*cmd, options->display);
    addLandmarkFrameOptions(*cmd, options->frames);
    cmd->add_option("--radius-px", options->radiusPx,
                    "one AOI radius in pixels, in place of the configured radii and viewing "
                    "distance")
        ->type_name("R")
        ->check(positiveNumber("the radius must be a positive number of pixels"), "POSITIVE");
    cmd->add_option("--json", options->json,
                    "write the drawing as JSON: {\"primitives\": [...]} for one radius, "
                    "{\"radii\": [...]} for several")
        ->type_name("OUT");
    cmd->add_option("--svg", options->svg,
                    "write the figure as the window shows it (the configured image, or a white "
                    "canvas, with the heading, limits and axes of [generalSettings]) as SVG")
        ->type_name("OUT");
    cmd->add_option("--png", options->png, "write that figure as PNG")->type_name("OUT");
    CLI::Option* polygons =
        cmd->add_option("--polygons", options->polygons,
                        "write one closed polygon per AOI and radius, with its number, name, "
                        "centre and radius in pixels and degrees, in image pixels (y downward): "
                        ".geojson (a FeatureCollection), .wkt (one line each), .csv (one row "
                        "each, the polygon as WKT), .vertices.csv (one row per vertex) or .ias "
                        "(EyeLink interest areas, in screen pixels with the display settings)")
            ->type_name("FILE")
            ->check(
                [](const std::string& text) -> std::string {
                    // aoiFileFormat throws for an ending it does not know, and its message becomes
                    // the parse error; an empty string accepts the name.
                    try {
                        (void)aoiFileFormat(fs::path(text));
                    } catch (const AoiPolygonError& e) {
                        return e.what();
                    }
                    return {};
                },
                "KNOWN ENDING");
    cmd->add_option("--tolerance", options->tolerance,
                    "the largest distance in pixels of a polygon's arcs from the true circle "
                    "(default 0.1)")
        ->type_name("PX")
        ->check(positiveNumber("the tolerance must be a positive number of pixels"), "POSITIVE")
        ->needs(polygons);

    cmd->callback([options, output] {
        // Rules about combinations of options that the CLI11 declarations do not express are
        // checked here, before any file is read.
        if (!options->json && !options->svg && !options->png && !options->polygons) {
            throw CLI::ValidationError("aois",
                                       "nothing to write: give --json, --svg, --png or --polygons");
        }
        if (options->targets && options->frames.given()) {
            throw CLI::ValidationError(
                "aois",
                "--frame and --min-confidence choose the frames of a landmark CSV; "
                "they do not go with --targets");
        }
        // count() is zero when --output was left at its default, so only an explicit --output
        // without a landmark source is refused.
        if (!options->fromLandmarks() && output->count() > 0) {
            throw CLI::ValidationError("aois", "--output needs --openface or --openface-csv");
        }
        runAois(*options);
    });
}

}  // namespace tivara::cli
