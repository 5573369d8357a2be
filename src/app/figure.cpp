/*
 * Lays out a QCustomPlot canvas as a heading, a sub-title and one plot area whose y axis runs
 * downward, as image rows do. showImage puts an ImageItem on its own layer beneath the plotted
 * points and fits the axes to the image. It also switches on the equal aspect that PlotArea
 * applies while the layout runs. Zooming goes through the selection rectangle: the view before the
 * first zoom is kept until draw() or clearAx() forgets it, and home() returns to it. save writes
 * to a temporary name beside the target, renames it into place and turns each failure into a
 * FigureSaveError.
 */
#include "app/figure.h"

#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "app/qtpath.h"
#include "config/paths.h"

namespace fs = std::filesystem;

namespace tivara {

PlotArea::PlotArea(QCustomPlot* plot) : QCPAxisRect(plot, true) {}

void PlotArea::update(UpdatePhase phase) {
    // The automatic margins are known by now; widen the two that shrink the
    // box to the image's shape before the axes and insets are laid out.
    if (phase == upLayout && equalAspect_) {
        const QCPAxis* x = axis(QCPAxis::atBottom);
        const QCPAxis* y = axis(QCPAxis::atLeft);
        QMargins m = margins();
        const double w = outerRect().width() - m.left() - m.right();
        const double h = outerRect().height() - m.top() - m.bottom();
        const double xs = x->range().size();
        const double ys = y->range().size();
        // Empty boxes or ranges would divide by zero, so in that case the margins stay as
        // computed.
        if (w > 0 && h > 0 && xs > 0 && ys > 0) {
            const double sx = w / xs;
            const double sy = h / ys;
            if (sx > sy) {
                // Example: a 600 × 400 box for a 640 × 480 range gives sx 0.9375 and sy 0.833.
                // Since x has room to spare, extra = lround(600 − 640 × 0.833) = 67, split as 33
                // left and 34 right. That leaves 533 px for 640 units, the same scale as y.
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
    QCPAxisRect::update(phase);
}

ImageItem::ImageItem(QCustomPlot* plot, QImage image)
    : QCPAbstractItem(plot),
      topLeft(createPosition(QLatin1String("topLeft"))),
      bottomRight(createPosition(QLatin1String("bottomRight"))),
      image_(std::move(image)) {}

void ImageItem::draw(QCPPainter* painter) {
    const QPointF a = topLeft->pixelPosition();
    const QPointF b = bottomRight->pixelPosition();
    // normalized keeps the rectangle positive when an axis runs backwards; the flip flags below
    // record which way.
    const QRectF target = QRectF(a, b).normalized();
    if (image_.isNull() || target.isEmpty() || !target.intersects(clipRect())) return;
    // With the usual reversed y axis, both corners keep their order. Limits that reverse an axis
    // swap them, and the mirrored copy then keeps the image on its data coordinates.
    const bool flipX = b.x() < a.x();
    const bool flipY = b.y() < a.y();
    // Smooth when shrinking; sharp pixels when zoomed in, so points can be placed on them.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, target.width() < image_.width());
    if (flipX || flipY)
        painter->drawImage(target, image_.mirrored(flipX, flipY));
    else
        painter->drawImage(target, image_);
}

std::optional<std::string> figureFormat(const fs::path& file) {
    // The extension is lowercased first, so "plot.PNG" and "plot.Jpeg" are accepted.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return "png";
    if (ext == ".jpg" || ext == ".jpeg") return "jpg";
    if (ext == ".pdf") return "pdf";
    if (ext == ".tif" || ext == ".tiff") return "tiff";
    return std::nullopt;
}

namespace {

// Maps a grey image to colours. Every pixel value is read into a double, then each row is coloured
// with the gradient over the image's own minimum-to-maximum range. Values from 10 to 210 thus span
// the whole gradient, with 110 landing in its middle.
QImage applyGradient(const QImage& grey, QCPColorGradient gradient) {
    const int w = grey.width();
    const int h = grey.height();
    std::vector<double> values(static_cast<std::size_t>(w) * h);
    const bool wide = grey.format() == QImage::Format_Grayscale16;
    for (int r = 0; r < h; ++r) {
        const uchar* line = grey.constScanLine(r);
        for (int c = 0; c < w; ++c) {
            values[static_cast<std::size_t>(r) * w + c] =
                wide ? reinterpret_cast<const quint16*>(line)[c] : line[c];
        }
    }
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // A flat image maps to the bottom of the gradient.
    const QCPRange range(*lo, *hi > *lo ? *hi : *lo + 1.0);
    QImage out(w, h, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r) {
        gradient.colorize(values.data() + static_cast<std::size_t>(r) * w, range,
                          reinterpret_cast<QRgb*>(out.scanLine(r)), w);
    }
    return out;
}

}  // namespace

namespace {

// A heading that takes no room while it is empty.
class TitleElement : public QCPTextElement {
  public:
    TitleElement(QCustomPlot* plot, double pointSize)
        : QCPTextElement(plot, QString(), pointSize) {}

  protected:
    // Empty text asks for zero height. The maximum keeps full width, so the row still spans the
    // canvas.
    QSize minimumOuterSizeHint() const override {
        return text().isEmpty() ? QSize(0, 0) : QCPTextElement::minimumOuterSizeHint();
    }
    QSize maximumOuterSizeHint() const override {
        return text().isEmpty() ? QSize(QWIDGETSIZE_MAX, 0)
                                : QCPTextElement::maximumOuterSizeHint();
    }
};

}  // namespace

// The layout becomes one column of three rows: heading, sub-title and plot area. With a row
// spacing of 0, empty titles leave no gap above the plot.
Figure::Figure(QWidget* parent) : canvas_(new QCustomPlot(parent)) {
    canvas_->setObjectName("canvas");
    canvas_->plotLayout()->clear();  // the default axis rect and legend go
    heading_ = new TitleElement(canvas_, 12.0);
    axTitle_ = new TitleElement(canvas_, 10.0);
    ax_ = new PlotArea(canvas_);
    canvas_->plotLayout()->addElement(0, 0, heading_);
    canvas_->plotLayout()->addElement(1, 0, axTitle_);
    canvas_->plotLayout()->addElement(2, 0, ax_);
    canvas_->plotLayout()->setRowSpacing(0);

    canvas_->xAxis = ax_->axis(QCPAxis::atBottom);
    canvas_->yAxis = ax_->axis(QCPAxis::atLeft);
    canvas_->xAxis2 = ax_->axis(QCPAxis::atTop);
    canvas_->yAxis2 = ax_->axis(QCPAxis::atRight);
    for (QCPAxis* a : ax_->axes()) a->grid()->setVisible(false);
    // The top and right axes only close the frame.
    for (QCPAxis* a : {canvas_->xAxis2, canvas_->yAxis2}) {
        a->setVisible(true);
        a->setTicks(false);
        a->setTickLabels(false);
    }
    // Reversed y puts 0 at the top, as image rows run; the right axis turns as well, so the frame
    // matches.
    canvas_->yAxis->setRangeReversed(true);
    canvas_->yAxis2->setRangeReversed(true);
    canvas_->xAxis->setRange(0, 1);
    canvas_->yAxis->setRange(0, 1);

    // The image layer sits just above the grid and below the main layer, so points and lines draw
    // over the image.
    canvas_->addLayer("image", canvas_->layer("grid"), QCustomPlot::limAbove);
    // The view is taken when a zoom rectangle starts, which is before the zoom changes the ranges.
    connect(canvas_->selectionRect(), &QCPSelectionRect::started, this, [this] { rememberHome(); });
}

QCPAxis* Figure::xAxis() const {
    return ax_->axis(QCPAxis::atBottom);
}
QCPAxis* Figure::yAxis() const {
    return ax_->axis(QCPAxis::atLeft);
}

void Figure::setHeading(const QString& text, double pointSize) {
    QFont font = heading_->font();
    font.setPointSizeF(pointSize);
    heading_->setFont(font);
    heading_->setText(text);
}

QString Figure::heading() const {
    return heading_->text();
}

void Figure::setAxTitle(const QString& text, double pointSize) {
    QFont font = axTitle_->font();
    font.setPointSizeF(pointSize);
    axTitle_->setFont(font);
    axTitle_->setText(text);
}

QString Figure::axTitle() const {
    return axTitle_->text();
}

// Puts the canvas back to the state the constructor left, so each new plot starts from the same
// frame.
void Figure::clearAx() {
    canvas_->clearPlottables();
    canvas_->clearItems();
    ax_->insetLayout()->clear();
    // Axis rects added beside the plot area (charts) go as well.
    QCPLayoutGrid* layout = canvas_->plotLayout();
    for (int i = layout->elementCount() - 1; i >= 0; --i) {
        QCPLayoutElement* e = layout->elementAt(i);
        if (e && e != ax_ && e != heading_ && e != axTitle_) layout->remove(e);
    }
    axTitle_->setText(QString());
    ax_->setEqualAspect(false);
    // Limits may have turned an axis around; the image frame comes back.
    xAxis()->setRangeReversed(false);
    canvas_->xAxis2->setRangeReversed(false);
    yAxis()->setRangeReversed(true);
    canvas_->yAxis2->setRangeReversed(true);
    xAxis()->setRange(0, 1);
    yAxis()->setRange(0, 1);
    // Forgets the zoom origin, so home() does nothing until the next zoom.
    home_.reset();
}

ImageItem* Figure::showImage(const QImage& image) {
    QImage shown = image;
    if (image.format() == QImage::Format_Grayscale8 ||
        image.format() == QImage::Format_Grayscale16) {
        // The colour map plottable is only asked for its default gradient.
        auto* probe = new QCPColorMap(xAxis(), yAxis());
        // The gradient is read while the probe exists; the probe is then removed, so no plottable
        // is left behind.
        const QCPColorGradient gradient = probe->gradient();
        canvas_->removePlottable(probe);
        shown = applyGradient(image, gradient);
    }
    auto* item = new ImageItem(canvas_, std::move(shown));
    item->setLayer("image");
    item->setClipAxisRect(ax_);
    for (QCPItemPosition* p : {item->topLeft, item->bottomRight}) {
        p->setType(QCPItemPosition::ptPlotCoords);
        p->setAxes(xAxis(), yAxis());
    }
    // The corners sit half a pixel outside, so pixel centres land on whole coordinates. A 640 ×
    // 480 image spans −0.5 to 639.5 by −0.5 to 479.5, with pixel (0, 0) centred on 0, 0.
    const double w = image.width();
    const double h = image.height();
    item->topLeft->setCoords(-0.5, -0.5);
    item->bottomRight->setCoords(w - 0.5, h - 0.5);
    xAxis()->setRange(-0.5, w - 0.5);
    yAxis()->setRange(-0.5, h - 0.5);
    // Equal aspect makes PlotArea widen its margins at the next layout, so image pixels stay
    // square.
    ax_->setEqualAspect(true);
    image_ = item;
    return item;
}

void Figure::draw() {
    // Each full draw forgets the zoom origin, so the next zoom remembers the view drawn now.
    home_.reset();
    canvas_->replot();
}

void Figure::rememberHome() {
    // Only the first zoom after a draw is remembered, and later zooms keep it, so home() goes back
    // past all of them.
    if (!home_) home_ = View{xAxis()->range(), yAxis()->range()};
}

void Figure::home() {
    if (!home_) return;
    xAxis()->setRange(home_->x);
    yAxis()->setRange(home_->y);
    canvas_->replot();
}

void Figure::setZoomMode(bool on) {
    canvas_->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
}

bool Figure::zoomMode() const {
    return canvas_->selectionRectMode() == QCP::srmZoom;
}

namespace {

// "cannot save "<file>": <reason>"
FigureSaveError saveError(const fs::path& file, std::string_view reason) {
    std::string message = "cannot save \"";
    message += pathText(file);
    message += "\": ";
    message += reason;
    return FigureSaveError(message);
}

std::string quoted(const fs::path& path) {
    std::string text = "\"";
    text += pathText(path);
    text += '"';
    return text;
}

}  // namespace

// Checks everything it can before writing: a known extension, an existing folder, a target that is
// not a folder, and TIFF support. The figure is then written under a free temporary name beside
// the target and renamed over it. A failed write therefore leaves any earlier file of that name
// untouched.
void Figure::save(const fs::path& file) const {
    const std::optional<std::string> format = figureFormat(file);
    if (!format) {
        std::string reason = file.extension().empty()
                                 ? std::string("the name has no extension")
                                 : quoted(file.extension()) + " is not a figure format";
        reason += " (use .png, .jpg, .pdf or .tiff)";
        throw saveError(file, reason);
    }
    // A bare name such as "plot.png" is checked against the current folder ".".
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw saveError(file, "the folder " + quoted(folder) + " does not exist");
    }
    if (fs::is_directory(file, ec)) throw saveError(file, "it is a folder");
    if (*format == "tiff" && !QImageWriter::supportedImageFormats().contains("tiff")) {
        throw saveError(file, "TIFF support is not installed (qt6-image-formats-plugins)");
    }

    fs::path temp = file;
    temp += ".saving";
    // For example, "out.png" tries "out.png.saving", then "out.png.saving1", "out.png.saving2" and
    // so on until a name is free.
    for (int n = 1; fs::exists(temp, ec); ++n) {
        temp = file;
        temp += ".saving" + std::to_string(n);
    }
    const QString tempName = toQString(temp);
    bool written = false;
    // A width and height of 0 keep the canvas's current size, and a scale of 1.0 renders at that
    // size.
    if (*format == "png")
        written = canvas_->savePng(tempName, 0, 0, 1.0);
    else if (*format == "jpg")
        written = canvas_->saveJpg(tempName, 0, 0, 1.0);
    else if (*format == "pdf")
        written = canvas_->savePdf(tempName);
    else
        written = canvas_->saveRastered(tempName, 0, 0, 1.0, "TIFF");
    // A false return and a missing file both count as a failed write, and the temporary file is
    // removed if there is one.
    if (!written || !fs::exists(temp, ec)) {
        fs::remove(temp, ec);
        throw saveError(file, "writing into the folder " + quoted(folder) +
                                  " failed (no permission, or the disk is full)");
    }
    // rename replaces an existing target. On failure, the temporary file is removed and the
    // system's message becomes the reason.
    fs::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw saveError(file, ec.message());
    }
}

}  // namespace tivara
