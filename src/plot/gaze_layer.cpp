/*
 * Draws a gaze layer as filled discs of one diameter on a QCustomPlot axis pair, each sample in
 * its palette colour, with an optional legend of discs and names. The constructor turns the marker
 * area into a disc diameter in pixels and precomputes premultiplied palette colours and the data
 * extents. draw chooses per call between antialiased ellipses and a raster path. The ellipses
 * serve vector output with few samples and transforms beyond scaling. The raster path stamps
 * precomputed sub-pixel coverage masks into an offscreen premultiplied image with source-over
 * blending and then draws that image once.
 */
#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "plot/parts.h"

namespace tivara {

namespace {

// x * a / 255 for the four bytes of a premultiplied pixel at once.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    // Two bytes are multiplied at a time in separate 16-bit lanes, so the products don't spill
    // into each other. The added shifted product and rounding term stand in for the division by
    // 255, and a = 0 gives 0.
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The coverage of one disc for one of 4 × 4 sub-pixel positions of its
// centre, cropped to the pixels it touches.
struct DiscMask {
    // Top-left of the cropped box relative to the pixel holding the disc centre, e.g. -3 for a
    // disc reaching three pixels left.
    int left = 0, top = 0;  // offset of the box from the centre's pixel
    int width = 0, height = 0;
    // width × height bytes.
    std::vector<std::uint8_t> coverage;  // row by row, 0 ... 255
};

// The centre's position within its pixel is quantised to four steps per axis, so 16 masks serve
// every centre.
constexpr int kBuckets = 4;

std::array<DiscMask, kBuckets * kBuckets> discMasks(double diameter) {
    std::array<DiscMask, kBuckets * kBuckets> masks;
    const double r = diameter / 2.0;
    // Half the grid size with a pixel of margin; diameter 5 gives r = 2.5, h = 4 and a 9 × 9 grid.
    const int h = static_cast<int>(std::ceil(r)) + 1;
    const int size = 2 * h + 1;
    // Fewer samples for large discs, where only the rim is partly covered.
    const int samples = diameter > 16.0 ? 4 : 8;
    const double r2 = r * r;
    for (int by = 0; by < kBuckets; ++by) {
        for (int bx = 0; bx < kBuckets; ++bx) {
            // The bucket's midpoint, e.g. bx = 1 gives 0.375 of a pixel.
            const double fx = (bx + 0.5) / kBuckets;
            const double fy = (by + 0.5) / kBuckets;
            std::vector<std::uint8_t> full(static_cast<std::size_t>(size) * size);
            int minU = size, maxU = -1, minV = size, maxV = -1;
            for (int v = 0; v < size; ++v) {
                for (int u = 0; u < size; ++u) {
                    int inside = 0;
                    for (int sv = 0; sv < samples; ++sv) {
                        // Offset from the disc centre, which lies at h + fy in the grid, to the
                        // middle of this sub-sample.
                        const double dy = v - h + (sv + 0.5) / samples - fy;
                        for (int su = 0; su < samples; ++su) {
                            const double dx = u - h + (su + 0.5) / samples - fx;
                            inside += dx * dx + dy * dy <= r2;
                        }
                    }
                    // Rounded share of sub-samples inside; 32 of 64 gives (8160 + 32) / 64 = 128.
                    const int c = (inside * 255 + samples * samples / 2) / (samples * samples);
                    full[static_cast<std::size_t>(v) * size + u] = static_cast<std::uint8_t>(c);
                    if (c > 0) {
                        minU = std::min(minU, u);
                        maxU = std::max(maxU, u);
                        minV = std::min(minV, v);
                        maxV = std::max(maxV, v);
                    }
                }
            }
            DiscMask& m = masks[static_cast<std::size_t>(by * kBuckets + bx)];
            // A mask with no coverage keeps width and height 0, so drawRaster loops over nothing
            // for it.
            if (maxU < 0) continue;  // too small to cover any sample
            m.left = minU - h;
            m.top = minV - h;
            m.width = maxU - minU + 1;
            m.height = maxV - minV + 1;
            m.coverage.reserve(static_cast<std::size_t>(m.width) * m.height);
            for (int v = minV; v <= maxV; ++v) {
                for (int u = minU; u <= maxU; ++u) {
                    m.coverage.push_back(full[static_cast<std::size_t>(v) * size + u]);
                }
            }
        }
    }
    return masks;
}

}  // namespace

GazeLayer::GazeLayer(QCPAxis* x, QCPAxis* y, GazeLayerData data, double pixelsPerPoint)
    : PlainPlottable(x, y), data_(std::move(data)), pixelsPerPoint_(pixelsPerPoint) {
    // A default colour keeps paletteColor's palette.size() - 1 from wrapping for an empty palette.
    if (data_.palette.empty()) data_.palette.push_back({});
    // The area's square root in points times pixels per point; area 16 at 2 pixels per point gives
    // 8 pixels. Negative areas give 0.
    diameter_ = std::sqrt(std::max(0.0, data_.area)) * pixelsPerPoint;
    colors_.reserve(data_.palette.size());
    for (std::size_t i = 0; i < data_.palette.size(); ++i) {
        // Premultiplied once here for the raster blending in drawRaster.
        colors_.push_back(qPremultiply(paletteColor(i).rgba()));
    }
    Extents extents;
    const std::size_t n = std::min(data_.x.size(), data_.y.size());
    for (std::size_t i = 0; i < n; ++i) extents.add(data_.x[i], data_.y[i]);
    // Half the disc diameter goes along with the data extents.
    setExtents(extents, diameter_ / 2.0);
}

GazeLayer::~GazeLayer() {
    if (!legend_) return;
    // The legend lies in a frame that keeps it off the plot area's edges.
    QCPLayoutElement* frame = legend_->layout();
    if (!frame) frame = legend_;
    // Taken out of its parent layout before deletion so that layout keeps no pointer to it.
    if (QCPLayout* layout = frame->layout()) layout->take(frame);
    delete frame;
}

void GazeLayer::addLegend(QCPAxisRect* plotArea) {
    // Does nothing without legend names or when a legend exists, so repeated calls add one legend.
    if (data_.legend.empty() || legend_) return;
    constexpr double kLegendPoints = 8.0;
    const double fontPixels = kLegendPoints * pixelsPerPoint_;
    // Ems to whole pixels; 0.6 em at 8 points and 2 pixels per point is 9.6, rounded to 10.
    const auto px = [&](double ems) { return static_cast<int>(std::lround(ems * fontPixels)); };
    auto* legend = new QCPLegend;
    styleLegend(*legend, parentPlot()->font(), kLegendPoints, pixelsPerPoint_,
                {0.3, 0.8, 0.8, 0.5});
    auto* frame = new QCPLayoutGrid;
    frame->setAutoMargins(QCP::msNone);
    frame->setMargins(QMargins(px(0.6), px(0.6), px(0.6), px(0.6)));
    plotArea->insetLayout()->addElement(frame, Qt::AlignTop | Qt::AlignLeft);
    frame->addElement(0, 0, legend);
    legend->setLayer("legend");
    for (std::size_t k = 0; k < data_.legend.size(); ++k) {
        QColor color = paletteColor(k);
        // Legend discs are opaque whatever the layer's alpha.
        color.setAlpha(255);
        auto* item = new GazeLegendItem(legend, color, QString::fromStdString(data_.legend[k]));
        legend->addItem(item);
        item->setLayer("legend");
    }
    legend_ = legend;
}

GazeLegendItem::GazeLegendItem(QCPLegend* legend, QColor color, const QString& text)
    : QCPAbstractLegendItem(legend), color_(color), text_(text) {
    setFont(legend->font());
}

QSize GazeLegendItem::minimumOuterSizeHint() const {
    const QFontMetrics metrics(mFont);
    const QSize icon = mParentLegend->iconSize();
    const int width = icon.width() + mParentLegend->iconTextPadding() +
                      metrics.horizontalAdvance(text_);
    const int height = std::max(icon.height(), metrics.height());
    // Icon, padding and text side by side, as tall as the taller of icon and text line, plus the
    // item's margins.
    return {width + mMargins.left() + mMargins.right(),
            height + mMargins.top() + mMargins.bottom()};
}

void GazeLegendItem::draw(QCPPainter* painter) {
    const QSize icon = mParentLegend->iconSize();
    const QFontMetrics metrics(mFont);
    const QRect box = mRect;
    const int height = std::max(icon.height(), metrics.height());
    // The disc is centred vertically within the line height.
    const QRectF disc(box.left(), box.top() + (height - icon.height()) / 2.0, icon.width(),
                      icon.height());
    painter->setAntialiasing(true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    painter->drawEllipse(disc);
    painter->setFont(mFont);
    painter->setPen(QPen(mTextColor));
    const QRect text(box.left() + icon.width() + mParentLegend->iconTextPadding(), box.top(),
                     box.width(), height);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, text_);
}

QColor GazeLayer::colorOf(std::size_t i) const {
    return paletteColor(data_.colorIndex.empty() ? 0 : data_.colorIndex[i]);
}

QColor GazeLayer::paletteColor(std::size_t k) const {
    // An index past the palette falls back to its last colour; alpha is clamped to 0 ... 1.
    const Rgb& c = data_.palette[std::min(k, data_.palette.size() - 1)];
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b),
                            static_cast<float>(std::clamp(data_.alpha, 0.0, 1.0)));
}

void GazeLayer::draw(QCPPainter* painter) {
    // Nothing to draw without axes, with a zero diameter or with full transparency.
    if (!keyAxis() || !valueAxis() || diameter_ <= 0.0 || data_.alpha <= 0.0) return;
    undoHalfPixelShift(painter);
    const QTransform::TransformationType type = painter->transform().type();
    const bool vector = painter->modes().testFlag(QCPPainter::pmVectorized);
    const bool dense = std::min(data_.x.size(), data_.y.size()) > kVectorGazeSamples;
    // Vector output with at most kVectorGazeSamples samples, and any transform that rotates,
    // shears or projects, take the ellipse path. The raster path maps data to pixels with per-axis
    // scaling only, so dense vector output still gets an image.
    if ((vector && !dense) || type > QTransform::TxScale) {
        drawVector(painter);
    } else {
        drawRaster(painter);
    }
}

void GazeLayer::drawVector(QCPPainter* painter) const {
    const QCPAxis* xa = keyAxis();
    const QCPAxis* ya = valueAxis();
    const double r = diameter_ / 2.0;
    // Widened by the radius so discs centred just outside but reaching in are drawn.
    const QRectF visible = QRectF(clipRect()).adjusted(-r, -r, r, r);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    // A sentinel no palette index equals, so the brush is set for the first sample and then only
    // when the colour index changes.
    std::size_t last = std::numeric_limits<std::size_t>::max();
    const std::size_t n = std::min(data_.x.size(), data_.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF c(xa->coordToPixel(data_.x[i]), ya->coordToPixel(data_.y[i]));
        if (!std::isfinite(c.x()) || !std::isfinite(c.y()) || !visible.contains(c)) continue;
        const std::size_t k = data_.colorIndex.empty() ? 0 : data_.colorIndex[i];
        if (k != last) {
            painter->setBrush(colorOf(i));
            last = k;
        }
        painter->drawEllipse(c, r, r);
    }
}

void GazeLayer::drawRaster(QCPPainter* painter) const {
    // Where the plotting library clips: one pixel above clipRect().
    const QRect clip = clipRect().translated(0, -1);
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Scale to device pixels, so the stamp matches the device resolution; a 400-wide clip at scale
    // 1 and pixel ratio 2 gives w = 800.
    const double sx = painter->transform().m11() * dpr;
    const double sy = painter->transform().m22() * dpr;
    const int w = static_cast<int>(std::ceil(clip.width() * sx));
    const int h = static_cast<int>(std::ceil(clip.height() * sy));
    if (w <= 0 || h <= 0 || sx <= 0.0 || sy <= 0.0) return;
    QImage stamp(w, h, QImage::Format_ARGB32_Premultiplied);
    // A null image means it could not be allocated.
    if (stamp.isNull()) {  // too large to hold: circles one by one
        drawVector(painter);
        return;
    }
    stamp.fill(0);

    // Data to stamp pixels: affine on both axes (linear scales).
    const QCPAxis* xa = keyAxis();
    const QCPAxis* ya = valueAxis();
    const double x0 = (xa->coordToPixel(0.0) - clip.left()) * sx;
    // Two probes give offset and slope, which holds only for linear axes.
    const double kx = (xa->coordToPixel(1.0) - xa->coordToPixel(0.0)) * sx;
    const double y0 = (ya->coordToPixel(0.0) - clip.top()) * sy;
    const double ky = (ya->coordToPixel(1.0) - ya->coordToPixel(0.0)) * sy;
    // Mask diameter in stamp pixels uses the geometric mean of both scales.
    const auto masks = discMasks(diameter_ * std::sqrt(sx * sy));
    // A centre farther than the radius plus two pixels outside the stamp can touch no pixel of it.
    const double reach = diameter_ * std::max(sx, sy) / 2.0 + 2.0;

    auto* bits = reinterpret_cast<std::uint32_t*>(stamp.bits());
    const auto stride = static_cast<std::size_t>(stamp.bytesPerLine() / 4);
    const std::size_t n = std::min(data_.x.size(), data_.y.size());
    const bool oneColor = data_.colorIndex.empty();
    // Each colour at each coverage, looked up instead of computed per pixel;
    // a palette too large for tables is computed.
    constexpr std::size_t kMaxTables = 1024;
    std::vector<std::array<std::uint32_t, 256>> shades;
    if (colors_.size() <= kMaxTables) {
        shades.resize(colors_.size());
        for (std::size_t k = 0; k < colors_.size(); ++k) {
            for (std::uint32_t c = 0; c < 256; ++c) shades[k][c] = byteMul(colors_[k], c);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double px = x0 + kx * data_.x[i];
        const double py = y0 + ky * data_.y[i];
        // Also drops NaN: every comparison with it is false.
        if (!(px > -reach && px < w + reach && py > -reach && py < h + reach)) continue;
        const double fx = std::floor(px);
        const double fy = std::floor(py);
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        // Sub-pixel bucket, e.g. px = 10.6 gives ix = 10 and bucket 2 (0.6 × 4 = 2.4); min guards
        // against rounding up to 4.
        const int bx = std::min(kBuckets - 1, static_cast<int>((px - fx) * kBuckets));
        const int by = std::min(kBuckets - 1, static_cast<int>((py - fy) * kBuckets));
        const DiscMask& m = masks[static_cast<std::size_t>(by * kBuckets + bx)];
        const std::size_t k = oneColor ? 0 : data_.colorIndex[i];
        const std::uint32_t color = colors_[k];
        const std::uint32_t* shade = shades.empty() ? nullptr : shades[k].data();
        const int top = iy + m.top;
        const int left = ix + m.left;
        // Mask rows and columns are clipped to the image, so discs at its edge write no pixel
        // outside.
        const int v0 = std::max(0, -top), v1 = std::min(m.height, h - top);
        const int u0 = std::max(0, -left), u1 = std::min(m.width, w - left);
        for (int v = v0; v < v1; ++v) {
            std::uint32_t* row = bits + static_cast<std::size_t>(top + v) * stride + left;
            const std::uint8_t* cov = m.coverage.data() + static_cast<std::size_t>(v) * m.width;
            for (int u = u0; u < u1; ++u) {
                const std::uint32_t c = cov[u];
                if (c == 0) continue;
                const std::uint32_t src = shade ? shade[c] : byteMul(color, c);
                const std::uint32_t a = src >> 24;
                // Source-over in premultiplied form: the destination scaled by 255 - a plus the
                // source; an opaque source simply replaces it.
                row[u] = a == 255 ? src : src + byteMul(row[u], 255 - a);
            }
        }
    }
    // The device-resolution image is drawn into the clip rectangle, so the painter's scale maps it
    // back.
    painter->drawImage(QRectF(clip), stamp);
}

}  // namespace tivara
