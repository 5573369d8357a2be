// tivara-cli aois: the LRVT drawing of target points as JSON primitives or a figure.

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "common/numfmt.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "geometry/voronoi_functions.h"
#include "lrvt/figure.h"
#include "lrvt/voronoiLR.h"

namespace tivara::cli {

namespace {

namespace fs = std::filesystem;

struct AoisOptions {
    std::optional<fs::path> config;
    fs::path targets;
    std::optional<double> radiusPx;
    std::optional<fs::path> json, svg, png;
};

struct RadiusDrawing {
    std::optional<double> degrees;  // none when given in pixels
    double pixels = 0.0;
    Drawing drawing;
};

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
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

void appendNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        appendShortest(out, values[i]);
    }
    out += ']';
}

void appendPrimitives(std::string& out, const Drawing& drawing, const std::string& indent) {
    out += "[";
    for (std::size_t i = 0; i < drawing.primitives.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += indent + "  {";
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
    }
    if (!drawing.primitives.empty()) out += "\n" + indent;
    out += "]";
}

std::string drawingsJson(const std::vector<RadiusDrawing>& drawings, bool oneRadius) {
    std::string out;
    if (oneRadius) {
        out += "{\"primitives\": ";
        appendPrimitives(out, drawings.front().drawing, "");
        out += "}\n";
        return out;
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
        appendPrimitives(out, drawings[i].drawing, "  ");
        out += "}";
    }
    out += "\n]}\n";
    return out;
}

void writeOutput(const fs::path& file, std::string_view bytes) {
    try {
        writeFileAtomically(file, bytes);
    } catch (const std::exception& e) {
        throw CommandFailed(e.what());
    }
}

std::string aoiSetting(const ConfigStore& store, std::string_view key) {
    try {
        return store.config.value("aoiSettings", key);
    } catch (const ConfigError& e) {
        throw CommandFailed(e.what());
    }
}

void runAois(const AoisOptions& options) {
    // No output folder: aois writes only the files it is asked for.
    std::unique_ptr<ConfigStore> store = loadSettings(options.config, fs::path("."));

    std::vector<Point> points;
    try {
        points = readTargetPoints(options.targets).xy();
    } catch (const std::exception& e) {
        throw CommandFailed(e.what());
    }

    std::vector<RadiusDrawing> drawings;
    LrvtStyle style;
    try {
        if (options.radiusPx) {
            drawings.push_back({std::nullopt, *options.radiusPx, {}});
        } else {
            const std::vector<double> radii = store->getRadiusAOI();
            const double distance =
                toDecimalNumber(aoiSetting(*store, "distanceAOI"), "distanceAOI") * 10.0;
            for (const double degrees : radii) {
                const double pixels = degToPx(degrees, distance);
                if (!std::isfinite(pixels) || !(pixels > 0.0)) {
                    throw CommandFailed("the AOI radius " + shortestDouble(degrees) +
                                        " degrees at the viewing distance " +
                                        shortestDouble(distance / 10.0) +
                                        " cm is not a positive number of pixels");
                }
                drawings.push_back({degrees, pixels, {}});
            }
        }
        style.lineWidth = toDecimalNumber(aoiSetting(*store, "lineWidth"), "lineWidth");
        const long long size = toWholeNumber(aoiSetting(*store, "centerSize"), "centerSize");
        if (size < 0 || size > 10000) {
            throw CommandFailed("centerSize " + std::to_string(size) +
                                " is not a marker size between 0 and 10000");
        }
        style.centerSize = static_cast<int>(size);
        style.boundaryColor = aoiSetting(*store, "color");
        style.centerColor = aoiSetting(*store, "colorCenterpoints");
    } catch (const ConfigError& e) {
        throw CommandFailed(e.what());
    }
    if (!std::isfinite(style.lineWidth) || style.lineWidth < 0.0) {
        throw CommandFailed("lineWidth " + shortestDouble(style.lineWidth) +
                            " is not a line width of 0 or more pixels");
    }

    for (RadiusDrawing& d : drawings) {
        drawLRVTfromPoints(d.drawing, points, d.pixels, style);
        for (const std::string& warning : d.drawing.warnings) std::cout << warning << std::endl;
    }

    if (options.json) writeOutput(*options.json, drawingsJson(drawings, drawings.size() == 1));
    if (options.svg || options.png) {
        std::vector<Drawing> figure;
        for (const RadiusDrawing& d : drawings) figure.push_back(d.drawing);
        std::string image;
        try {
            image = store->config.value("settings", "image");
        } catch (const ConfigError& e) {
            throw CommandFailed(e.what());
        }
        try {
            const FigureFrame frame = makeFigureFrame(figure, fs::path(image));
            if (!frame.note.empty())
                std::cerr << "tivara-cli: warning: " << frame.note << std::endl;
            if (options.svg) writeOutput(*options.svg, svgFigure(figure, frame));
            if (options.png) writeOutput(*options.png, pngFigure(figure, frame));
        } catch (const FigureError& e) {
            throw CommandFailed(e.what());
        }
    }
}

}  // namespace

void addAoisCommand(CLI::App& app) {
    auto options = std::make_shared<AoisOptions>();
    CLI::App* cmd = app.add_subcommand(
        "aois",
        "Draw the LRVT outlines of the AOIs around target points, for every configured radius "
        "or one radius in pixels, as JSON primitives, an SVG or a PNG figure");

    cmd->add_option("--targets", options->targets, "target point file (header row, x,y rows)")
        ->type_name("FILE")
        ->required();
    addConfigOption(*cmd, options->config);
    cmd->add_option("--radius-px", options->radiusPx,
                    "one AOI radius in pixels, in place of the configured radii and viewing "
                    "distance")
        ->type_name("R")
        ->check(
            [](const std::string& text) -> std::string {
                double value = std::numeric_limits<double>::quiet_NaN();
                if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) ||
                    !(value > 0.0)) {
                    return "the radius must be a positive number of pixels, not \"" + text + "\"";
                }
                return {};
            },
            "POSITIVE");
    cmd->add_option("--json", options->json,
                    "write the drawing as JSON: {\"primitives\": [...]} for one radius, "
                    "{\"radii\": [...]} for several")
        ->type_name("OUT");
    cmd->add_option("--svg", options->svg,
                    "write the drawing as an SVG figure over the configured image (or a white "
                    "canvas)")
        ->type_name("OUT");
    cmd->add_option("--png", options->png,
                    "write the drawing as a PNG figure over the configured image (or a white "
                    "canvas)")
        ->type_name("OUT");

    cmd->callback([options] {
        if (!options->json && !options->svg && !options->png) {
            throw CLI::ValidationError("aois", "nothing to write: give --json, --svg or --png");
        }
        runAois(*options);
    });
}

}  // namespace tivara::cli
