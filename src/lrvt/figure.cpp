/*
 * Renders a list of drawings as a figure, either as SVG text or as a raster image that can be
 * encoded as PNG bytes. makeFigureFrame must run first: it fixes the figure size, the image
 * position of its top-left corner and the scale, using the image when one can be read and
 * otherwise the padded bounds of every finite point. svgFigure and rasterFigure then walk every
 * primitive of every drawing in issue order, so later ones paint over earlier ones. Both map an
 * image point p to figure pixels as (p - origin) * scale. Both skip non-finite points, and both
 * throw FigureError for colour text parseColour cannot read.
 */
#include "lrvt/figure.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "common/numfmt.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

// A canvas larger than this is scaled down to fit.
constexpr double kMaxCanvas = 8000.0;
constexpr double kMargin = 10.0;

// Converting through UTF-16 carries non-ASCII characters of the path over to Qt unchanged.
QString qPath(const fs::path& p) {
    return QString::fromStdU16String(p.u16string());
}

// Uses the generic form with '/' separators, and copies the UTF-8 bytes into a plain string for
// messages.
std::string pathText(const fs::path& p) {
    const std::u8string text = p.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Colour text as the settings hold it: "#rgb", "#rrggbb", "#rrggbbaa", a
// colour name, a one-letter base colour or a grey level between 0 and 1.
QColor parseColour(const std::string& text) {
    static const std::pair<const char*, QColor> kBase[] = {
        {"b", QColor::fromRgbF(0, 0, 1)},         {"g", QColor::fromRgbF(0, 0.5f, 0)},
        {"r", QColor::fromRgbF(1, 0, 0)},         {"c", QColor::fromRgbF(0, 0.75f, 0.75f)},
        {"m", QColor::fromRgbF(0.75f, 0, 0.75f)}, {"y", QColor::fromRgbF(0.75f, 0.75f, 0)},
        {"k", QColor::fromRgbF(0, 0, 0)},         {"w", QColor::fromRgbF(1, 1, 1)}};
    // The one-letter names are tried first, so a single letter never reaches Qt's colour-name
    // lookup.
    for (const auto& [name, colour] : kBase) {
        if (text == name) return colour;
    }
    // The alpha pair is moved to the front, so "#11223344" becomes "#44112233" before Qt reads it.
    if (text.size() == 9 && text[0] == '#') {  // #rrggbbaa
        // Qt reads eight digits as #aarrggbb.
        const QString argb = QStringLiteral("#") + QString::fromStdString(text.substr(7, 2)) +
                             QString::fromStdString(text.substr(1, 6));
        QColor c = QColor::fromString(argb);
        if (c.isValid()) return c;
    }
    QColor c = QColor::fromString(QString::fromStdString(text));
    if (c.isValid()) return c;
    // std::stod throws for text with no number, and for out-of-range text, and both are caught
    // here. The whole text must be used, so "0.5" gives grey but "0.5x" (used = 3 of 4) reaches
    // the throw below.
    try {
        std::size_t used = 0;
        const double grey = std::stod(text, &used);
        if (used == text.size() && grey >= 0.0 && grey <= 1.0) {
            return QColor::fromRgbF(static_cast<float>(grey), static_cast<float>(grey),
                                    static_cast<float>(grey));
        }
    } catch (const std::exception&) {
    }
    throw FigureError("\"" + text + "\" is not a colour");
}

// HexRgb drops alpha; for lines it is written separately as stroke-opacity.
std::string svgColour(const QColor& c) {
    return c.name(QColor::HexRgb).toStdString();
}

void appendNumber(std::string& out, double v) {
    // Whole values below 1e15 in magnitude print without a fraction, e.g. 12.0 as "12"; all
    // others, including infinities and NaN, take the shortest form.
    if (v == std::floor(v) && std::abs(v) < 1e15) {
        appendInteger(out, static_cast<std::int64_t>(v));
    } else {
        appendShortest(out, v);
    }
}

bool finitePoint(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Both the frame padding and the two renderers use this, so an unset width gives the same value
// everywhere.
double lineWidthOf(const LinePlot& line) {
    return line.width.value_or(kDefaultLineWidth);
}

template <typename F>
void forEachPrimitive(std::span<const Drawing> drawings, F&& f) {
    for (const Drawing& d : drawings) {
        for (const Primitive& p : d.primitives) f(p);
    }
}

}  // namespace

FigureFrame makeFigureFrame(std::span<const Drawing> drawings, const fs::path& image) {
    FigureFrame frame;
    if (!image.empty()) {
        QImageReader reader(qPath(image));
        // The size comes from the image header, so the image is not decoded here. The scale stays
        // 1, so figure pixels equal image pixels.
        const QSize size = reader.size();
        if (reader.canRead() && size.isValid() && !size.isEmpty()) {
            frame.image = image;
            frame.hasImage = true;
            frame.width = size.width();
            frame.height = size.height();
            // Pixel centres sit at whole image coordinates.
            frame.originX = -0.5;
            frame.originY = -0.5;
            return frame;
        }
        // The note reports the failure and the code falls through to the canvas branch; the caller
        // decides whether to show it.
        frame.note = "cannot read the image " + pathText(image) + " (" +
                     reader.errorString().toStdString() + "); drawing on a white canvas";
    }

    // The bounds start inverted at +/-infinity, so the first finite point sets them all.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX, pad = 0.0;
    auto extend = [&](double x, double y) {
        if (!finitePoint(x, y)) return;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    forEachPrimitive(drawings, [&](const Primitive& p) {
        if (const auto* line = std::get_if<LinePlot>(&p)) {
            for (std::size_t i = 0; i < std::min(line->x.size(), line->y.size()); ++i) {
                extend(line->x[i], line->y[i]);
            }
            pad = std::max(pad, lineWidthOf(*line) / 2.0);
        } else {
            const auto& m = std::get<MarkerPlot>(p);
            for (std::size_t i = 0; i < std::min(m.x.size(), m.y.size()); ++i)
                extend(m.x[i], m.y[i]);
            // A marker reaches half its size plus its edge width beyond its point, and a line
            // reaches half its width beyond its vertices.
            pad = std::max(pad, m.size / 2.0 + m.edgeWidth);
        }
    });
    // No finite point at all leaves the bounds inverted, and a default 0..100 box is used instead.
    if (!(minX <= maxX)) {
        minX = minY = 0.0;
        maxX = maxY = 100.0;
    }
    // Example: a single line from (0, 0) to (100, 50) at the default width gives pad = 0.75 + 10 =
    // 10.75, origin (-10.75, -10.75), w = 121.5, h = 71.5, scale 1, and a 122 x 72 figure.
    pad += kMargin;
    frame.originX = minX - pad;
    frame.originY = minY - pad;
    const double w = (maxX - minX) + 2.0 * pad;
    const double h = (maxY - minY) + 2.0 * pad;
    // Only shrinks: a 16000-pixel side gives scale 0.5, and the ceiling and the max with 1 keep
    // each side at least one pixel.
    frame.scale = std::min(1.0, kMaxCanvas / std::max(w, h));
    frame.width = std::max(1, static_cast<int>(std::ceil(w * frame.scale)));
    frame.height = std::max(1, static_cast<int>(std::ceil(h * frame.scale)));
    return frame;
}

std::string svgFigure(std::span<const Drawing> drawings, const FigureFrame& frame) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    appendInteger(out, frame.width);
    out += "\" height=\"";
    appendInteger(out, frame.height);
    // The viewBox matches width and height, so one user unit is one figure pixel before the group
    // transform.
    out += "\" viewBox=\"0 0 ";
    appendInteger(out, frame.width);
    out += ' ';
    appendInteger(out, frame.height);
    out += "\">\n";
    if (frame.hasImage) {
        QFile file(qPath(frame.image));
        // The file is read again here instead of being taken from makeFigureFrame, so a file
        // removed in between throws.
        if (!file.open(QIODevice::ReadOnly)) {
            throw FigureError("cannot read the image " + pathText(frame.image));
        }
        const QByteArray bytes = file.readAll();
        // The format is detected from the file content. If it cannot be detected, png is assumed,
        // and "jpg" becomes "jpeg" to form the MIME type of the data URI.
        QByteArray format = QImageReader::imageFormat(qPath(frame.image));
        if (format.isEmpty()) format = "png";
        if (format == "jpg") format = "jpeg";
        out += "<image x=\"0\" y=\"0\" width=\"";
        appendInteger(out, frame.width);
        out += "\" height=\"";
        appendInteger(out, frame.height);
        out += "\" preserveAspectRatio=\"none\" href=\"data:image/";
        out += format.toStdString();
        out += ";base64,";
        out += bytes.toBase64().toStdString();
        out += "\"/>\n";
    } else {
        // Without an image the figure is filled white, the same as the raster canvas.
        out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    }

    // SVG applies the translate first and then the scale, so a point p lands at (p - origin) *
    // scale, the same as the painter transform in rasterFigure.
    out += "<g transform=\"scale(";
    appendNumber(out, frame.scale);
    out += ") translate(";
    appendNumber(out, -frame.originX);
    out += ' ';
    appendNumber(out, -frame.originY);
    out += ")\">\n";
    forEachPrimitive(drawings, [&](const Primitive& p) {
        if (const auto* line = std::get_if<LinePlot>(&p)) {
            const QColor colour = parseColour(line->color);
            out += "<polyline fill=\"none\" stroke=\"" + svgColour(colour) + "\"";
            // Fully opaque colours omit the attribute, which keeps the output shorter.
            if (colour.alpha() < 255) {
                out += " stroke-opacity=\"";
                appendShortest(out, colour.alphaF());
                out += "\"";
            }
            out += " stroke-width=\"";
            appendNumber(out, lineWidthOf(*line));
            // Round joins and caps match the raster pen.
            out += "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
            bool first = true;
            for (std::size_t i = 0; i < std::min(line->x.size(), line->y.size()); ++i) {
                // A skipped point simply joins its neighbours: the polyline goes straight from the
                // previous finite point to the next one.
                if (!finitePoint(line->x[i], line->y[i])) continue;
                if (!first) out += ' ';
                first = false;
                appendNumber(out, line->x[i]);
                out += ',';
                appendNumber(out, line->y[i]);
            }
            out += "\"/>\n";
        } else {
            const auto& m = std::get<MarkerPlot>(p);
            const QColor colour = parseColour(m.color);
            // The marker size is the full length of each arm of the "+", so each arm spans half of
            // it on either side of the point.
            const double half = m.size / 2.0;
            out += "<path fill=\"none\" stroke=\"" + svgColour(colour) + "\" stroke-width=\"";
            appendNumber(out, m.edgeWidth);
            out += "\" d=\"";
            // All markers of one plot go into a single path: for each point, a horizontal stroke
            // and then a vertical one, with SVG's default butt caps like the raster FlatCap.
            for (std::size_t i = 0; i < std::min(m.x.size(), m.y.size()); ++i) {
                if (!finitePoint(m.x[i], m.y[i])) continue;
                out += "M";
                appendNumber(out, m.x[i] - half);
                out += ',';
                appendNumber(out, m.y[i]);
                out += "H";
                appendNumber(out, m.x[i] + half);
                out += "M";
                appendNumber(out, m.x[i]);
                out += ',';
                appendNumber(out, m.y[i] - half);
                out += "V";
                appendNumber(out, m.y[i] + half);
            }
            out += "\"/>\n";
        }
    });
    out += "</g>\n</svg>\n";
    return out;
}

QImage rasterFigure(std::span<const Drawing> drawings, const FigureFrame& frame) {
    // A null image means the size could not be allocated or is invalid; it is reported instead of
    // painting on nothing.
    QImage canvas(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        throw FigureError("cannot make a canvas of " + std::to_string(frame.width) + " x " +
                          std::to_string(frame.height) + " pixels");
    }
    // The white fill shows through any transparent parts of the image and serves as the canvas
    // when there is no image.
    canvas.fill(Qt::white);
    QImage background;
    if (frame.hasImage && !background.load(qPath(frame.image))) {
        throw FigureError("cannot read the image " + pathText(frame.image));
    }

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The image is drawn before the transform is set, so it is stretched to the full frame in
    // figure pixels.
    if (frame.hasImage) painter.drawImage(QRectF(0, 0, frame.width, frame.height), background);
    // Scale is applied before the translate, so the translate acts in image units: p lands at (p -
    // origin) * scale.
    painter.scale(frame.scale, frame.scale);
    painter.translate(-frame.originX, -frame.originY);
    forEachPrimitive(drawings, [&](const Primitive& p) {
        if (const auto* line = std::get_if<LinePlot>(&p)) {
            QPen pen(parseColour(line->color), lineWidthOf(*line), Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            painter.setPen(pen);
            QPainterPath path;
            bool first = true;
            for (std::size_t i = 0; i < std::min(line->x.size(), line->y.size()); ++i) {
                if (!finitePoint(line->x[i], line->y[i])) continue;
                const QPointF q(line->x[i], line->y[i]);
                // The path starts at the first finite point, so a leading non-finite point does
                // not draw a line from (0, 0).
                if (first) {
                    path.moveTo(q);
                } else {
                    path.lineTo(q);
                }
                first = false;
            }
            painter.drawPath(path);
        } else {
            const auto& m = std::get<MarkerPlot>(p);
            // Flat caps keep each arm exactly m.size long, as in the SVG output.
            painter.setPen(QPen(parseColour(m.color), m.edgeWidth, Qt::SolidLine, Qt::FlatCap));
            const double half = m.size / 2.0;
            for (std::size_t i = 0; i < std::min(m.x.size(), m.y.size()); ++i) {
                if (!finitePoint(m.x[i], m.y[i])) continue;
                painter.drawLine(QPointF(m.x[i] - half, m.y[i]), QPointF(m.x[i] + half, m.y[i]));
                painter.drawLine(QPointF(m.x[i], m.y[i] - half), QPointF(m.x[i], m.y[i] + half));
            }
        }
    });
    // Ends painting before the image is returned, so every stroke is on the canvas first.
    painter.end();
    return canvas;
}

std::string pngFigure(std::span<const Drawing> drawings, const FigureFrame& frame) {
    const QImage image = rasterFigure(drawings, frame);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encodes into an in-memory buffer. The bytes are copied with their explicit size, so zero
    // bytes inside the PNG data survive.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        throw FigureError("cannot encode the figure as PNG");
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace tivara
