// tivara-cli figure: the figure the window shows for the same settings, as a
// PNG, JPEG, TIFF, PDF or SVG file.

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "cli/analyze.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/figure_loader.h"
#include "common/text.h"
#include "config/targetpoints.h"
#include "lrvt/voronoiLR.h"
#include "plot/chart.h"
#include "plot/gaze_data.h"

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

// Filled by CLI11 while the figure subcommand is parsed and read once by runFigure. Optional
// members stay empty when their option is absent. output and landmarkTimeout only matter with
// --chart, because their options are tied to it by needs().
struct FigureOptions {
    std::optional<fs::path> config;
    std::optional<std::string> image;
    std::optional<fs::path> targets;
    EllipseChoice ellipse;
    std::optional<fs::path> gaze;
    bool chart = false;
    bool byFoundAoi = false;
    fs::path output = "output";
    double scale = 1.0;
    fs::path out;
    std::optional<double> landmarkTimeout;
    DisplayOptions display;
    std::optional<std::string> format;
};

// Every later read (image, view, AOI drawing, gaze, degree scale) goes through store->config, so
// the settings are loaded and the command-line overrides applied first. Then the inputs are
// checked against --out and the layers are added. The file is written last, and the degree scale
// is printed after it.
void runFigure(const FigureOptions& options) {
    // Only the chart's analysis writes to an output folder; without it none is
    // made and the working folder stands in.
    auto store = loadSettings(options.config, options.chart ? options.output : fs::current_path());
    useLandmarkTimeout(*store, options.landmarkTimeout);
    useDisplayOptions(*store, options.display);
    // The image shown is the one whose width the display settings need.
    if (options.image) store->config.set("settings", "image", escapePercent(*options.image));
    // --format needs --gaze, so without a gaze file there is no format to apply.
    if (options.gaze) useExportFormat(*store, options.format, *options.gaze);
    const Config& config = store->config;
    FigureRequest request;
    // The value is read after the --image override above, so the command line wins over the
    // settings file. An empty value from both is refused.
    const std::string image = settingText(config, "settings", "image");
    if (image.empty()) {
        throw CommandFailed(
            "no face image: give --image or image in [settings] of the settings file");
    }
    request.image = fs::path(image);
    // Each file read for the figure is listed, so that refuseOutputOverInput can refuse an --out
    // that would replace one of them. The settings file is listed only when options.config is set.
    std::vector<InputFile> inputs{{"the face image", request.image}};
    if (options.gaze) inputs.push_back({"the --gaze file", *options.gaze});
    if (options.targets) inputs.push_back({"the --targets file", *options.targets});
    if (options.config) inputs.push_back({"the settings file", *options.config});
    refuseOutputOverInput("--out", options.out, inputs);
    request.view = readViewSettings(config);
    if (options.targets) {
        const std::vector<Point> points = readTargetPoints(*options.targets).xy();
        const AoiDrawingSettings aoi = readAoiDrawingSettings(config);
        // One drawing per configured radius. With three entries in aoi.radii the figure carries
        // three AOI layers, each drawn from the same points with that radius's pixel size and the
        // shared style.
        for (const AoiRadius& radius : aoi.radii) {
            Drawing drawing;
            drawLRVTfromPoints(drawing, points, radius.pixels, aoi.style);
            for (const std::string& warning : drawing.warnings) std::cout << warning << '\n';
            request.drawings.push_back(std::move(drawing));
        }
        // Flushed so that the drawing warnings are out before anything written later to standard
        // error.
        std::cout.flush();
        // The ellipse is drawn only when given explicitly, and --ellipse needs --targets. given
        // then holds four values, as expected(4) on the option requires: e[0] and e[1] are the
        // centre, e[2] and e[3] the two radii.
        if (!options.ellipse.given.empty()) {
            const auto& e = options.ellipse.given;
            request.ellipse = EllipseOverlay{FaceEllipse{{e[0], e[1]}, e[2], e[3]},
                                             aoi.ellipseColor, aoi.style.lineWidth};
        }
    }
    // Without --chart the gaze layer is drawn straight from the file. With --chart it is built
    // below from the same table the analysis classified, so only one of the two blocks sets
    // request.gaze.
    if (options.gaze && !options.chart) {
        GazeSettings settings = readGazeSettings(config);
        // --by-found-aoi needs --targets, so *options.targets is present here.
        if (options.byFoundAoi) {
            // The targeted AOI column, when set, is not needed: the AOIs looked at colour.
            settings.originColumn.clear();
            settings.byFoundAoi = readFoundAoiColoring(config, readTargetPoints(*options.targets));
        }
        // Both are filled by gazeLayerFromTable through the pointers passed below, and then
        // printed.
        SampleCounts counts;
        FoundAoiCounts found;
        request.gaze = gazeLayerFromTable(readGazeFile(*store, *options.gaze), settings,
                                          pathText(options.gaze->filename()), &counts, &found);
        // The counts line is printed only when the gaze settings carry a set format.
        if (settings.format.set) {
            std::cerr << "tivara-cli: " << countsText(counts, settings.format) << std::endl;
        }
        if (options.byFoundAoi) {
            std::cout << "AOIs of " << pathText(options.targets->filename()) << " at "
                      << settingText(config, "analyzeSettings", "radiusAnalyze")
                      << "°: " << foundAoiText(found) << std::endl;
        }
    }
    // --chart needs both --gaze and --targets, so both optionals are set in this block.
    if (options.chart) {
        // One reading for the analysis and the layer; the layer's settings are
        // read first, so that a bad colour fails before the table is written.
        const GazeSettings settings = readGazeSettings(config);
        // Not const, so that after the analysis the table can be moved into the gaze layer without
        // reading the file again.
        Table gaze = readGazeFile(*store, *options.gaze);
        const AnalysisResult result =
            analyzeGazeTable(*store, gaze, *options.targets, options.ellipse);
        printAnalysis(result);
        // When the analysis yields no shares, the figure is still written, only without the chart,
        // after a warning.
        if (result.shares) {
            request.chart = stackedBarChart(*result.shares);
        } else {
            std::cerr << "tivara-cli: warning: the figure has no chart" << std::endl;
        }
        request.gaze =
            gazeLayerFromTable(std::move(gaze), settings, pathText(options.gaze->filename()));
    }
    // The scale is read before the figure is written but printed only after writeFigureFile
    // returns. That call throws on failure, so the scale appears only for a written file.
    std::optional<DegreeScale> degrees;
    if (options.targets || options.chart) degrees = aoiDegreeScale(config);
    // Already limited by the --scale check to above 0 and at most 20.
    request.scale = options.scale;
    request.output = options.out;
    writeFigureFile(std::move(request));
    if (degrees) printDegreeScale(*degrees);
}

}  // namespace

// The options sit in a shared_ptr that the callback captures, so they outlive this function and
// are filled during parsing. Unless isChosen holds for the subcommand, it stays registered without
// options.
void addFigureCommand(CLI::App& app, std::string_view chosen) {
    auto options = std::make_shared<FigureOptions>();
    CLI::App* sub = app.add_subcommand(
        "figure",
        "Write the figure the window shows for the same settings: the face image, optionally "
        "the AOIs of a target point file for every configured radius (with a face ellipse) and "
        "a gaze data layer; at one figure pixel per image pixel, as PNG, JPEG, TIFF, PDF or SVG "
        "by the extension of --out");
    if (!isChosen(*sub, chosen)) return;
    addConfigOption(*sub, options->config);
    sub->add_option("--out", options->out, "figure file to write, replaced when present")
        ->type_name("FILE")
        ->required()
        ->check(
            [](const std::string& name) -> std::string {
                // figureFormat decides the file type from the extension, so an unknown extension
                // is refused at parse time, before any file is read.
                if (figureFormat(fs::path(name))) return {};
                return "the figure's name must end in .png, .jpg, .jpeg, .tif, .tiff, .pdf or "
                       ".svg, not " +
                       inQuotes(name);
            },
            "PNG|JPEG|TIFF|PDF|SVG");
    sub->add_option("--image", options->image, "face image (default: image in [settings])")
        ->type_name("FILE");
    CLI::Option* targets =
        sub->add_option("--targets", options->targets,
                        "target point file: its AOIs for every radius of [aoiSettings]")
            ->type_name("FILE");
    CLI::Option* ellipse =
        sub->add_option("--ellipse", options->ellipse.given,
                        "face ellipse CX,CY,RX,RY in pixels, drawn with the AOIs in "
                        "colorEllipse; --chart classifies with it instead of running the "
                        "landmark program")
            ->option_text("CX,CY,RX,RY")
            ->expected(4)
            ->delimiter(',')
            ->needs(targets)
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    double v = 0.0;
                    // Each of the four comma-separated values is checked on its own. With
                    // 100,120,40,55 all pass, while with 100,x,40,55 the second value fails in
                    // lexical_cast.
                    if (CLI::detail::lexical_cast(text, v) && std::isfinite(v)) return {};
                    return "--ellipse needs four finite numbers, not " + inQuotes(text);
                },
                "NUMBER"));
    CLI::Option* gaze =
        sub->add_option("--gaze", options->gaze,
                        "gaze data file: its samples over the image with the Plot data settings "
                        "of [dataSettings] (delimiter, columns, colour, size, transparency)")
            ->type_name("FILE");
    // The chart needs both the samples and the target points to classify, hence the two needs().
    CLI::Option* chart =
        sub->add_flag("--chart", options->chart,
                      "classify the --gaze samples against the --targets points as analyze "
                      "does (writing the classified table, printing the shares and its path) "
                      "and draw the shares as the chart over the plot area")
            ->needs(gaze)
            ->needs(targets);
    sub->add_flag("--by-found-aoi", options->byFoundAoi,
                  "colour each --gaze sample by the --targets AOI it falls in at radiusAnalyze "
                  "of [analyzeSettings] (samples in no AOI in the data colour), with a legend of "
                  "the AOI names, instead of by the targeted AOI column; prints each AOI's share "
                  "of the samples drawn")
        ->needs(gaze)
        ->needs(targets)
        ->excludes(chart);
    // Sets ellipse.none. It needs --chart and excludes --ellipse, so none and given are never both
    // set.
    sub->add_flag("--no-ellipse", options->ellipse.none,
                  "for --chart: no face ellipse (every inEllipse 0) instead of running the "
                  "landmark program; --ellipse gives one")
        ->needs(chart)
        ->excludes(ellipse);
    // Only the chart's analysis writes to the output folder or runs the landmark program, so both
    // options need --chart.
    addOutputOption(*sub, options->output)->needs(chart);
    addLandmarkTimeoutOption(*sub, options->landmarkTimeout)->needs(chart);
    addDisplayOptions(*sub, options->display);
    addFormatOption(*sub, options->format)->needs(gaze);
    sub->add_option("--scale", options->scale,
                    "enlarge raster figures by this factor, lines and text included (default 1)")
        ->type_name("S")
        ->check(
            [](const std::string& text) -> std::string {
                double v = 0.0;
                // Accepts 0 < S <= 20. For example 0.5 and 20 pass, while 0, -1 and 20.5 fail.
                if (CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v > 0.0 &&
                    v <= 20.0) {
                    return {};
                }
                return "the scale must be a number above 0 and at most 20, not " + inQuotes(text);
            },
            "0<S<=20");
    // Runs after CLI11 has parsed and checked every option above.
    sub->callback([options] { runFigure(*options); });
}

}  // namespace tivara::cli
