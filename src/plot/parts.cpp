/*
 * Builds the pieces a figure puts on the QCustomPlot canvas: colour parsing, legend styling, a
 * plot area that can keep equal aspect, an image item, and plottables for LRVT drawings and the
 * face ellipse. Each plottable derives from PlainPlottable; its constructor sets the data extents
 * and a pixel pad once, and the library reads them back through getKeyRange and getValueRange when
 * it rescales axes. A drawing keeps its lines and markers in separate vectors, with a step list
 * that replays them in the drawing's order. Both draw methods take back the library's half-pixel
 * shift so plot coordinates land on pixel centres.
 */
#include <algorithm>
#include <cmath>
#include <variant>

#include "common/number.h"
#include "common/text.h"
#include "plot/parts.h"

namespace tivara {

QColor colorFromText(const std::string& text) {
    // One-letter names are matched first, exactly and case-sensitively, before any Qt parsing.
    static const std::pair<const char*, QColor> kBase[] = {
        {"b", QColor::fromRgbF(0, 0, 1)},         {"g", QColor::fromRgbF(0, 0.5f, 0)},
        {"r", QColor::fromRgbF(1, 0, 0)},         {"c", QColor::fromRgbF(0, 0.75f, 0.75f)},
        {"m", QColor::fromRgbF(0.75f, 0, 0.75f)}, {"y", QColor::fromRgbF(0.75f, 0.75f, 0)},
        {"k", QColor::fromRgbF(0, 0, 0)},         {"w", QColor::fromRgbF(1, 1, 1)}};
    for (const auto& [name, colour] : kBase) {
        if (text == name) return colour;
    }
    // With eight hex digits, the alpha pair is moved to the front: "#11223344" becomes
    // "#44112233", giving alpha 0x44.
    if (text.size() == 9 && text[0] == '#') {  // #rrggbbaa
        // Qt reads eight digits as #aarrggbb.
        const QString argb = QStringLiteral("#") + QString::fromStdString(text.substr(7, 2)) +
                             QString::fromStdString(text.substr(1, 6));
        const QColor c = QColor::fromString(argb);
        if (c.isValid()) return c;
    }
    // Qt's parser covers "#rgb", "#rrggbb" and colour names; a nine-character text it could not
    // reorder into a valid colour is also tried here as is.
    const QColor c = QColor::fromString(QString::fromStdString(text));
    if (c.isValid()) return c;
    // A grey level, read without the locale that Qt sets for the program.
    const Number grey = readNumber(text);
    // "0.5" gives a mid grey; "1.5" or a non-number falls through to the error.
    if (grey.isNumber() && grey.value >= 0.0 && grey.value <= 1.0) {
        const auto level = static_cast<float>(grey.value);
        return QColor::fromRgbF(level, level, level);
    }
    throw PlotError(inQuotes(text) + " is not a colour");
}

void undoHalfPixelShift(QCPPainter* painter) {
    // The shift is taken back only when the library applied it: anti-aliased painting on a raster
    // device, not vectorized PDF or SVG output.
    if (painter->antialiasing() && !painter->modes().testFlag(QCPPainter::pmVectorized)) {
        painter->translate(-0.5, -0.5);
    }
}

PlotArea::PlotArea(QCustomPlot* plot) : QCPAxisRect(plot, true) {}

void styleLegend(QCPLegend& legend, const QFont& base, double points, double pixelsPerPoint,
                 const LegendSpacing& spacing) {
    const double fontPixels = points * pixelsPerPoint;
    // Ems become whole pixels of the legend font: at 10 points and 2 pixels per point, 0.4 em is
    // lround(0.4 * 20) = 8 pixels.
    const auto px = [&](double ems) { return static_cast<int>(std::lround(ems * fontPixels)); };
    QFont font = base;
    font.setPointSizeF(points);
    legend.setFont(font);
    legend.setBrush(QColor(255, 255, 255, 204));
    legend.setBorderPen(QPen(QColor(204, 204, 204)));
    legend.setMargins(QMargins(px(0.4), px(0.4), px(0.4), px(0.4)));
    legend.setRowSpacing(px(spacing.rows));
    legend.setIconSize(px(spacing.iconWidth), px(spacing.iconHeight));
    legend.setIconTextPadding(px(spacing.iconText));
}

void PlotArea::update(UpdatePhase phase) {
    // The automatic margins are known by now; widen the two that shrink the
    // box to the image's shape before the axes and insets are laid out.
    if (phase == upLayout) {
        if (equalAspect_) {
            const QCPAxis* x = axis(QCPAxis::atBottom);
            const QCPAxis* y = axis(QCPAxis::atLeft);
            QMargins m = margins();
            const double w = outerRect().width() - m.left() - m.right();
            const double h = outerRect().height() - m.top() - m.bottom();
            const double xs = x->range().size();
            const double ys = y->range().size();
            // Guards the divisions: an empty box or a zero-width axis range leaves the margins
            // alone.
            if (w > 0 && h > 0 && xs > 0 && ys > 0) {
                const double sx = w / xs;
                const double sy = h / ys;
                // Example: w = 400, h = 300, both ranges 100 gives sx = 4 and sy = 3, so x is too
                // wide. extra = 400 - 300 = 100, split 50 left and 50 right. An odd extra puts the
                // spare pixel on the right or bottom.
                if (sx > sy) {
                    const int extra = static_cast<int>(std::lround(w - xs * sy));
                    m.setLeft(m.left() + extra / 2);
                    m.setRight(m.right() + extra - extra / 2);
                } else {
                    const int extra = static_cast<int>(std::lround(h - ys * sx));
                    m.setTop(m.top() + extra / 2);
                    m.setBottom(m.bottom() + extra - extra / 2);
                }
                setMargins(m);
            }
        }
        const QMargins m = margins();
        // rect() is set here, before the base class lays out axes and insets in this phase, so
        // they use the widened margins and the one-pixel downward shift that box() takes back.
        mRect = mOuterRect.adjusted(m.left(), m.top(), -m.right(), -m.bottom()).translated(0, 1);
    }
    QCPAxisRect::update(phase);
}

QRect ImageItem::clipRect() const {
    return QCPAbstractItem::clipRect();
}

QRect PlainPlottable::clipRect() const {
    return QCPAbstractPlottable::clipRect();
}

ImageItem::ImageItem(QCustomPlot* plot, QImage image)
    : QCPAbstractItem(plot),
      topLeft(createPosition(QLatin1String("topLeft"))),
      bottomRight(createPosition(QLatin1String("bottomRight"))),
      image_(std::move(image)) {
    // Pixel edges on pixel edges: no half-pixel shift of anti-aliased painting.
    setAntialiased(false);
}

void ImageItem::draw(QCPPainter* painter) {
    const QPointF a = topLeft->pixelPosition();
    const QPointF b = bottomRight->pixelPosition();
    const QRectF target = QRectF(a, b).normalized();
    // Nothing is drawn for an empty image, a zero-size target, or a target wholly outside the
    // clip.
    if (image_.isNull() || target.isEmpty() || !target.intersects(clipRect())) return;
    const bool flipX = b.x() < a.x();
    const bool flipY = b.y() < a.y();
    // Smooth when shrinking; sharp pixels when zoomed in, so points can be placed on them.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, target.width() < image_.width());
    if (flipX || flipY)
        painter->drawImage(target, image_.mirrored(flipX, flipY));
    else
        painter->drawImage(target, image_);
}

QCPRange PlainPlottable::getKeyRange(bool& found, QCP::SignDomain) const {
    // found_ stays false until setExtents runs, so a plottable with no finite data does not take
    // part in axis rescaling.
    found = found_;
    return x_;
}

QCPRange PlainPlottable::getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const {
    found = found_;
    return y_;
}

void PlainPlottable::setExtents(QCPRange x, QCPRange y, double pad) {
    x_ = x;
    y_ = y;
    found_ = true;
    pad_ = pad;
}

void PlainPlottable::setExtents(const Extents& extents, double pad) {
    // any() is false when no finite point was added, because minX then still exceeds maxX.
    if (extents.any()) {
        setExtents({extents.minX, extents.maxX}, {extents.minY, extents.maxY}, pad);
    }
}

namespace {

std::vector<QPointF> pointsOf(const std::vector<double>& xs, const std::vector<double>& ys,
                              Extents& extents) {
    std::vector<QPointF> points;
    // When the arrays differ in length, the extra values of the longer one are ignored.
    const std::size_t n = std::min(xs.size(), ys.size());
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        points.emplace_back(xs[i], ys[i]);
        extents.add(xs[i], ys[i]);
    }
    return points;
}

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

}  // namespace

DrawingPlottable::DrawingPlottable(QCPAxis* x, QCPAxis* y, const Drawing& drawing)
    : PlainPlottable(x, y) {
    Extents extents;
    double pad = 0.0;
    for (const Primitive& p : drawing.primitives) {
        if (const auto* line = std::get_if<LinePlot>(&p)) {
            Line l{pointsOf(line->x, line->y, extents), colorFromText(line->color),
                   line->width.value_or(kDefaultLineWidth)};
            // The pad is the largest reach beyond a point: half a line width, or for markers half
            // the size plus the edge width.
            pad = std::max(pad, l.width / 2.0);
            // The index is taken before the push, so it is the new element's position in its
            // vector.
            steps_.push_back({true, lines_.size()});
            lines_.push_back(std::move(l));
        } else {
            const auto& m = std::get<MarkerPlot>(p);
            Markers k{pointsOf(m.x, m.y, extents), colorFromText(m.color),
                      static_cast<double>(m.size), m.edgeWidth};
            pad = std::max(pad, k.size / 2.0 + k.edgeWidth);
            steps_.push_back({false, markers_.size()});
            markers_.push_back(std::move(k));
        }
    }
    setExtents(extents, pad);
}

void DrawingPlottable::draw(QCPPainter* painter) {
    const QCPAxis* x = keyAxis();
    const QCPAxis* y = valueAxis();
    if (!x || !y) return;
    applyDefaultAntialiasingHint(painter);
    undoHalfPixelShift(painter);
    auto pixel = [&](const QPointF& p) {
        return QPointF(x->coordToPixel(p.x()), y->coordToPixel(p.y()));
    };
    QPolygonF polygon;
    for (const Step& step : steps_) {
        if (step.isLine) {
            const Line& line = lines_[step.index];
            QPen pen(line.color, line.width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A non-finite point breaks the line, as the plotting library does.
            polygon.clear();
            for (const QPointF& p : line.points) {
                if (finite(p)) {
                    polygon << pixel(p);
                } else if (!polygon.isEmpty()) {
                    painter->drawPolyline(polygon);
                    polygon.clear();
                }
            }
            if (!polygon.isEmpty()) painter->drawPolyline(polygon);
        } else {
            const Markers& m = markers_[step.index];
            painter->setPen(QPen(m.color, m.edgeWidth, Qt::SolidLine, Qt::FlatCap));
            // Each marker is a plus sign, size pixels across, centred on the point; the pen uses
            // flat caps so the arms do not reach past that size.
            const double half = m.size / 2.0;
            for (const QPointF& p : m.points) {
                if (!finite(p)) continue;
                const QPointF c = pixel(p);
                painter->drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
                painter->drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
            }
        }
    }
}

EllipsePlottable::EllipsePlottable(QCPAxis* x, QCPAxis* y, const EllipseOverlay& overlay)
    : PlainPlottable(x, y) {
    const FaceEllipse& e = overlay.ellipse;
    // The bounding box in plot coordinates spans the centre plus and minus each radius.
    box_ = QRectF(QPointF(e.center.x - e.radX, e.center.y - e.radY),
                  QPointF(e.center.x + e.radX, e.center.y + e.radY));
    pen_ = QPen(colorFromText(overlay.color), overlay.lineWidth);
    setExtents({box_.left(), box_.right()}, {box_.top(), box_.bottom()}, overlay.lineWidth / 2.0);
}

void EllipsePlottable::draw(QCPPainter* painter) {
    const QCPAxis* x = keyAxis();
    const QCPAxis* y = valueAxis();
    // A non-finite centre or radius yields a non-finite box, and nothing is drawn.
    if (!x || !y || !finite(box_.topLeft()) || !finite(box_.bottomRight())) return;
    applyDefaultAntialiasingHint(painter);
    undoHalfPixelShift(painter);
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    const QRectF pixels(QPointF(x->coordToPixel(box_.left()), y->coordToPixel(box_.top())),
                        QPointF(x->coordToPixel(box_.right()), y->coordToPixel(box_.bottom())));
    // The y axis grows downward in pixels, so top and bottom swap; normalized() puts them back in
    // order before drawing.
    painter->drawEllipse(pixels.normalized());
}

}  // namespace tivara
