/*
 * Builds and drives one QCustomPlot canvas laid out in three rows: a heading, the plot area's
 * title, and the plot area, whose axes follow image coordinates with y running downward. Drawing
 * calls add plottables on named layers inserted among the library's own layers: image above the
 * grid, gaze above the image, marks above the main layer, chart above the axes. The first view
 * seen when a zoom rectangle starts is kept in home_ for Home, and draw() and clearAx() forget it.
 * For files, fitForFile sizes the canvas so the plot area gets one canvas pixel per image pixel.
 * saveCanvas then writes through a replacement file, checks that the result looks whole and only
 * then commits it; each failure it detects throws FigureSaveError naming the file.
 */
#include "plot/figure.h"

#include <QImageWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/file.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace fs = std::filesystem;

namespace tivara {

// The x and y ranges Home restores.
struct Figure::View {
    QCPRange x, y;
};

namespace {

// Files wider or higher than this show fewer canvas pixels per image pixel.
constexpr double kMaxFileSide = 8000.0;

// A heading that takes no room while it is empty.
class TitleElement : public QCPTextElement {
  public:
    TitleElement(QCustomPlot* plot, double pointSize)
        : QCPTextElement(plot, QString(), pointSize) {}

  protected:
    // Zero minimum size while the text is empty lets the layout collapse this row entirely.
    QSize minimumOuterSizeHint() const override {
        return text().isEmpty() ? QSize(0, 0) : QCPTextElement::minimumOuterSizeHint();
    }
    // A zero maximum height while empty stops the layout from giving an untitled row any height;
    // the width stays unbounded so the column is not narrowed.
    QSize maximumOuterSizeHint() const override {
        return text().isEmpty() ? QSize(QWIDGETSIZE_MAX, 0)
                                : QCPTextElement::maximumOuterSizeHint();
    }
};

// Shared by setHeading and setAxTitle: only the point size of the element's current font changes,
// and the family and weight are kept.
void setTitle(QCPTextElement* title, const QString& text, double pointSize) {
    QFont font = title->font();
    font.setPointSizeF(pointSize);
    title->setFont(font);
    title->setText(text);
}

}  // namespace

Figure::Figure(QWidget* parent) : canvas_(new QCustomPlot(parent)) {
    canvas_->setObjectName("canvas");
    canvas_->plotLayout()->clear();  // the default axis rect and legend go
    // Rows from the top: heading (12 pt), plot-area title (10 pt), plot area.
    heading_ = new TitleElement(canvas_, 12.0);
    axTitle_ = new TitleElement(canvas_, 10.0);
    ax_ = new PlotArea(canvas_);
    canvas_->plotLayout()->addElement(0, 0, heading_);
    canvas_->plotLayout()->addElement(1, 0, axTitle_);
    canvas_->plotLayout()->addElement(2, 0, ax_);
    // With no spacing, empty title rows leave no gap above the plot area.
    canvas_->plotLayout()->setRowSpacing(0);

    // The convenience axis members still point at the removed default axis rect, so they are
    // redirected to the plot area's axes, which the rest of this file uses through them.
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
    // Reversed y puts value 0 at the top, as image rows run; the right axis matches so the frame
    // agrees.
    canvas_->yAxis->setRangeReversed(true);
    canvas_->yAxis2->setRangeReversed(true);
    canvas_->xAxis->setRange(0, 1);
    canvas_->yAxis->setRange(0, 1);

    // Each layer is placed relative to an existing one, so the order of these calls fixes the
    // stacking: grid, image, gaze, then main with marks above it, then axes with chart above them.
    canvas_->addLayer("image", canvas_->layer("grid"), QCustomPlot::limAbove);
    canvas_->addLayer("gaze", canvas_->layer("image"), QCustomPlot::limAbove);
    canvas_->addLayer("marks", canvas_->layer("main"), QCustomPlot::limAbove);
    canvas_->addLayer("chart", canvas_->layer("axes"), QCustomPlot::limAbove);
    // rememberHome keeps only the first view, so a second zoom rectangle does not overwrite the
    // view Home returns to.
    connect(canvas_->selectionRect(), &QCPSelectionRect::started, this, [this] { rememberHome(); });
}

Figure::~Figure() = default;

QWidget* Figure::widget() const {
    return canvas_;
}

ImageItem* Figure::image() const {
    return image_;
}

QCPAxis* Figure::xAxis() const {
    return ax_->axis(QCPAxis::atBottom);
}
QCPAxis* Figure::yAxis() const {
    return ax_->axis(QCPAxis::atLeft);
}

void Figure::setHeading(const QString& text, double pointSize) {
    setTitle(heading_, text, pointSize);
}

QString Figure::heading() const {
    return heading_->text();
}

void Figure::setAxTitle(const QString& text, double pointSize) {
    setTitle(axTitle_, text, pointSize);
}

QString Figure::axTitle() const {
    return axTitle_->text();
}

void Figure::clearAx() {
    canvas_->clearPlottables();
    canvas_->clearItems();
    ax_->insetLayout()->clear();
    // Axis rects added beside the plot area (charts) go as well.
    QCPLayoutGrid* layout = canvas_->plotLayout();
    // The null check skips empty grid cells, and the heading, title and plot area are kept;
    // everything else, such as chart axis rects, is removed.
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
    // Until the next zoom, home() does nothing.
    home_.reset();
    emit cleared();
}

ImageItem* Figure::showImage(const QImage& image) {
    // A grey image shows grey, as read.
    QImage shown = image.format() == QImage::Format_Grayscale16
                       ? image.convertToFormat(QImage::Format_Grayscale8)
                       : image;
    // The item receives the converted copy; width and height below come from the original, which
    // the conversion does not resize.
    auto* item = new ImageItem(canvas_, std::move(shown));
    item->setLayer("image");
    item->setClipAxisRect(ax_);
    for (QCPItemPosition* p : {item->topLeft, item->bottomRight}) {
        p->setType(QCPItemPosition::ptPlotCoords);
        p->setAxes(xAxis(), yAxis());
    }
    const double w = image.width();
    const double h = image.height();
    // Half-pixel edges centre each pixel on a whole number: a 640-wide image spans -0.5 to 639.5,
    // and pixel 0 is centred at 0.
    item->topLeft->setCoords(-0.5, -0.5);
    item->bottomRight->setCoords(w - 0.5, h - 0.5);
    xAxis()->setRange(-0.5, w - 0.5);
    yAxis()->setRange(-0.5, h - 0.5);
    // Equal aspect keeps image pixels square whatever the widget's shape.
    ax_->setEqualAspect(true);
    // image_ is a QPointer, so it reads null once the item is deleted, for example by clearItems.
    image_ = item;
    return item;
}

void Figure::applyView(const ViewSettings& view) {
    setHeading(QString::fromStdString(view.title), 12);
    // An absent limit leaves the axis as it is. Otherwise both the axis and its frame twin get the
    // ordered range. Example: xLim start 200, end 50 gives range 50 to 200, reversed, so 200 sits
    // at the left.
    const auto limit = [](QCPAxis* axis, QCPAxis* twin, const std::optional<AxisLimits>& lim) {
        if (!lim) return;
        const auto [lo, hi] = std::minmax(lim->start, lim->end);
        for (QCPAxis* a : {axis, twin}) {
            a->setRange(static_cast<double>(lo), static_cast<double>(hi));
            // The start sits at the left or the bottom.
            a->setRangeReversed(lim->start > lim->end);
        }
    };
    limit(xAxis(), ax_->axis(QCPAxis::atTop), view.xLim);
    limit(yAxis(), ax_->axis(QCPAxis::atRight), view.yLim);
    // Hides or shows all four axes, frame lines included.
    for (QCPAxis* a : ax_->axes()) a->setVisible(view.axesShown);
}

namespace {

// Every colour of the drawing, read before anything is added.
void checkColors(const Drawing& drawing) {
    for (const Primitive& p : drawing.primitives) {
        // Only colorFromText's check is wanted; its result is dropped. A colour it rejects
        // therefore stops drawDrawing before any plottable exists.
        std::visit([](const auto& plot) { colorFromText(plot.color); }, p);
    }
}

}  // namespace

QCPAbstractPlottable* Figure::drawDrawing(const Drawing& drawing) {
    checkColors(drawing);
    return new DrawingPlottable(xAxis(), yAxis(), drawing);
}

QCPAbstractPlottable* Figure::drawEllipse(const EllipseOverlay& ellipse) {
    colorFromText(ellipse.color);
    return new EllipsePlottable(xAxis(), yAxis(), ellipse);
}

QCPAbstractPlottable* Figure::drawMarks(const std::vector<Point>& points,
                                        const std::string& color) {
    MarkerPlot marks;
    for (const Point& p : points) {
        marks.x.push_back(p.x);
        marks.y.push_back(p.y);
    }
    // Sizes go into canvas pixels: at 96 dpi a point is 1.333 px, so the 6-point marker becomes 8
    // px and the edge 1.333 px.
    marks.size = static_cast<int>(std::lround(kDefaultMarkerPoints * pixelsPerPoint()));
    marks.edgeWidth = pixelsPerPoint();
    marks.color = color;
    Drawing drawing;
    drawing.primitives.push_back(std::move(marks));
    // Going through drawDrawing checks the colour before anything is added.
    QCPAbstractPlottable* layer = drawDrawing(drawing);
    layer->setLayer("marks");
    return layer;
}

QCPAbstractPlottable* Figure::drawGaze(GazeLayerData data) {
    auto* layer = new GazeLayer(xAxis(), yAxis(), std::move(data), pixelsPerPoint());
    layer->setLayer("gaze");
    layer->addLegend(ax_);
    return layer;
}

bool Figure::removePlottable(QCPAbstractPlottable* plottable) {
    // The membership check comes first, so a pointer already removed or null yields false without
    // being passed to removePlottable.
    return plottable && canvas_->hasPlottable(plottable) && canvas_->removePlottable(plottable);
}

QCPAxisRect* Figure::addInset(double left, double bottom, double width, double height) {
    return placeInset(new QCPAxisRect(canvas_, true), left, bottom, width, height);
}

QCPAxisRect* Figure::placeInset(QCPAxisRect* inset, double left, double bottom, double width,
                                double height) {
    inset->setMinimumSize(0, 0);  // the fractions decide
    // The inset layout counts from the top, so the bottom-up fraction is turned around: the
    // chart's bottom 0.75 and height 0.23 give a top of 0.02.
    ax_->insetLayout()->addElement(inset, QRectF(left, 1.0 - bottom - height, width, height));
    return inset;
}

double Figure::pixelsPerPoint() const {
    // Example: 144 dpi set here gives 2 pixels per point; with none set (0), the canvas DPI is
    // used.
    return (dotsPerInch_ > 0 ? dotsPerInch_ : canvas_->logicalDpiX()) / 72.0;
}

std::optional<Point> Figure::dataAt(const QPointF& position) const {
    // pixelToCoord follows each axis's reversal, so a click near the top maps to small y.
    if (!QRectF(ax_->box()).contains(position)) return std::nullopt;
    return Point{xAxis()->pixelToCoord(position.x()), yAxis()->pixelToCoord(position.y())};
}

std::string Figure::fitForFile(const ViewSettings& view) {
    // The file's canvas makes room for the chart where it stands.
    for (int i = 0; i < ax_->insetLayout()->elementCount(); ++i) {
        // Letting the chart extend past the canvas lets the room it needs be measured further down
        // and added as margins.
        if (auto* chart = dynamic_cast<ChartInset*>(ax_->insetLayout()->elementAt(i))) {
            chart->setKeepInCanvas(false);
        }
    }
    if (!image_) {
        // No image sets the frame: the axes without limits fit what is drawn.
        QCPRange xs, ys;
        bool any = false;
        double pad = 0.0;
        for (int i = 0; i < canvas_->plottableCount(); ++i) {
            // Only PlainPlottable instances, and only those that report a key range, count towards
            // the fitted frame.
            const auto* p = dynamic_cast<const PlainPlottable*>(canvas_->plottable(i));
            if (!p) continue;
            bool found = false;
            const QCPRange px = p->getKeyRange(found);
            if (!found) continue;
            const QCPRange py = p->getValueRange(found);
            xs = any ? QCPRange(std::min(xs.lower, px.lower), std::max(xs.upper, px.upper)) : px;
            ys = any ? QCPRange(std::min(ys.lower, py.lower), std::max(ys.upper, py.upper)) : py;
            pad = std::max(pad, p->pad());
            any = true;
        }
        if (!any) {
            xs = QCPRange(0, 100);
            ys = QCPRange(0, 100);
        }
        // Example: drawn x from 20 to 80 with pad 3 gives a range of 7 to 93.
        const double margin = pad + 10.0;
        if (!view.xLim) xAxis()->setRange(xs.lower - margin, xs.upper + margin);
        if (!view.yLim) yAxis()->setRange(ys.lower - margin, ys.upper + margin);
    }
    const double xs = xAxis()->range().size();
    const double ys = yAxis()->range().size();
    // Scale so the longer side is at most kMaxFileSide: a 12000 by 6000 view gives unit 0.667 and
    // an inner size of 8000 by 4000.
    const double unit = std::min(1.0, kMaxFileSide / std::max(xs, ys));
    const QSize inner(std::max(1, static_cast<int>(std::lround(xs * unit))),
                      std::max(1, static_cast<int>(std::lround(ys * unit))));
    // Lay out at a guess, then add what the axes and headings take around the
    // plot area; tick labels may change with the size, so check again.
    ax_->setEqualAspect(false);
    // Without axes the image reaches the figure's edges.
    if (!view.axesShown) ax_->setMinimumMargins(QMargins());
    QSize size = inner + QSize(200, 200);
    // Each pass grows the canvas by what the plot area lacks: for inner 640×480 and a measured box
    // of 560×410, size grows by 80×70. Four passes at most, since tick labels can shift the
    // measurement.
    for (int i = 0; i < 4; ++i) {
        canvas_->resize(size);
        canvas_->setViewport(QRect(QPoint(0, 0), size));
        canvas_->replot(QCustomPlot::rpQueuedRefresh);
        const QSize got = ax_->box().size();
        if (got == inner) break;
        size += inner - got;
    }
    // An inset reaching past the canvas (the chart) gets room beside the plot
    // area, which keeps its size.
    QMargins room;
    for (int i = 0; i < ax_->insetLayout()->elementCount(); ++i) {
        // Its frame lines lie one pixel outside its rectangle at the far edges.
        const QRect r = ax_->insetLayout()->elementAt(i)->outerRect().adjusted(-1, -1, 1, 1);
        room.setLeft(std::max(room.left(), -r.left()));
        room.setTop(std::max(room.top(), -r.top()));
        room.setRight(std::max(room.right(), r.right() + 1 - size.width()));
        room.setBottom(std::max(room.bottom(), r.bottom() + 1 - size.height()));
    }
    if (!room.isNull()) {
        // Fixed outer margins with the canvas grown by the same amount keep the plot area's size
        // unchanged.
        canvas_->plotLayout()->setAutoMargins(QCP::msNone);
        canvas_->plotLayout()->setMargins(room);
        size += QSize(room.left() + room.right(), room.top() + room.bottom());
        canvas_->resize(size);
        canvas_->setViewport(QRect(QPoint(0, 0), size));
        canvas_->replot(QCustomPlot::rpQueuedRefresh);
    }
    ax_->setEqualAspect(true);
    // No note unless the view was scaled down.
    if (unit == 1.0) return {};
    const auto sizeText = [](long a, long b) {
        return std::to_string(a) + "×" + std::to_string(b);
    };
    return "the figure is downscaled: its view of " + sizeText(std::lround(xs), std::lround(ys)) +
           " pixels is drawn at " + sizeText(inner.width(), inner.height()) +
           " (a figure file shows at most " + std::to_string(std::lround(kMaxFileSide)) +
           " pixels on a side)";
}

void Figure::draw() {
    // Forgetting home here makes the view drawn now the one the next zoom records.
    home_.reset();
    canvas_->replot();
}

void Figure::rememberHome() {
    if (!home_) home_ = std::make_unique<View>(View{xAxis()->range(), yAxis()->range()});
}

void Figure::home() {
    // Without a remembered view, Home leaves the axes alone.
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
    return FigureSaveError("cannot save " + inQuotes(pathText(file)) + ": " + std::string(reason));
}

bool writeSvg(QCustomPlot& canvas, const QString& file, double scale) {
    const QSize size = canvas.size();
    QSvgGenerator svg;
    svg.setFileName(file);
    // The nominal size scales while the view box stays in canvas pixels, so scale changes only the
    // size at which the SVG is shown.
    svg.setSize(QSize(static_cast<int>(std::lround(size.width() * scale)),
                      static_cast<int>(std::lround(size.height() * scale))));
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle("Tivara figure");
    svg.setResolution(96);
    QCPPainter painter;
    if (!painter.begin(&svg)) return false;
    // Vectorized painting without caching keeps the output as vector paths rather than cached
    // pixmaps.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    canvas.toPainter(&painter, size.width(), size.height());
    return painter.end();
}

}  // namespace

void Figure::save(const fs::path& file, double scale) const {
    saveCanvas(*canvas_, file, scale);
}

namespace {

// Why the file a writer left is not a whole figure of `format`; empty when it
// is. Qt's writers report success when the disk fills under them.
std::string incompleteFigure(const fs::path& file, const std::string& format) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return "it cannot be read back: " + ec.message();
    if (size == 0) return "it is empty";
    const FileHandle in = openFile(file, "rb");
    if (!in) return "it cannot be read back";
    // The header buffer is zero-filled, and `got` records how much was actually read, because a
    // file may be shorter than 8 bytes.
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, in.get());
    // Only the last 1024 bytes, or the whole file if smaller, are checked for an end marker.
    const std::uintmax_t tailSize = std::min<std::uintmax_t>(size, 1024);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    if (std::fseek(in.get(), -static_cast<long>(tailSize), SEEK_END) != 0 ||
        std::fread(tail.data(), 1, tail.size(), in.get()) != tail.size()) {
        return "it cannot be read back";
    }
    // Trailing whitespace is trimmed so a final newline does not hide the end marker.
    const std::string_view end = trim(tail, " \t\r\n");
    bool whole = true;
    if (format == "png") whole = end.ends_with("IEND\xAE\x42\x60\x82");
    if (format == "jpg") whole = end.ends_with("\xFF\xD9");
    // PDF may place text after the marker, so any occurrence within the tail counts.
    if (format == "pdf") whole = tail.find("%%EOF") != std::string::npos;
    if (format == "svg") whole = end.ends_with("</svg>");
    if (format == "tiff") {
        // The header points to the first directory, which the writer adds last.
        const bool little = got == 8 && head[0] == 'I' && head[1] == 'I' && head[2] == 42;
        const bool big = got == 8 && head[0] == 'M' && head[1] == 'M' && head[3] == 42;
        std::uint32_t directory = 0;
        for (int i = 0; i < 4; ++i) {
            // Reads header bytes 4 to 7 as a 32-bit offset in the file's byte order: little-endian
            // bytes 08 00 00 00 give 8.
            const unsigned byte = head[little ? 7 - i : 4 + i];
            directory = (directory << 8) | byte;
        }
        // The offset must lie past the 8-byte header and leave room for two bytes inside the file.
        // Formats not named here count as whole.
        whole = (little || big) && directory >= 8 && directory + 2 <= size;
    }
    return whole ? std::string() : "it was cut short";
}

// Why a writer may have failed in `folder`: Qt's writers do not say.
std::string writeFailure(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    // The error_code overload reports failure through ec, in which case this check is skipped.
    if (!ec && space.available == 0) return "the disk is full";
#ifndef _WIN32
    if (::access(folder.c_str(), W_OK) != 0) return "no permission to write there";
#endif
    // The fallback when neither a full disk nor missing permission is found.
    return "the disk may be full or a file size limit reached";
}

}  // namespace

void saveCanvas(QCustomPlot& canvas, const fs::path& file, double scale) {
    // The extension is matched without regard to case, so .PNG and .Jpeg are accepted.
    const std::optional<std::string> format = figureFormat(file);
    if (!format) {
        std::string reason = file.extension().empty()
                                 ? std::string("the name has no extension")
                                 : inQuotes(pathText(file.extension())) + " is not a figure format";
        reason += " (use .png, .jpg, .pdf, .tiff or .svg)";
        throw saveError(file, reason);
    }
    // A bare file name means the current folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    // The error_code overloads return false on error instead of throwing.
    if (!fs::is_directory(folder, ec)) {
        throw saveError(file, "the folder " + inQuotes(pathText(folder)) + " does not exist");
    }
    if (fs::is_directory(file, ec)) throw saveError(file, "it is a folder");
    // TIFF goes through Qt's image plugins, so their absence is reported before anything is
    // written.
    if (*format == "tiff" && !QImageWriter::supportedImageFormats().contains("tiff")) {
        throw saveError(file, "TIFF support is not installed (qt6-image-formats-plugins)");
    }

    // Qt's writers write to a path: the replacement's, whose file is made
    // first so that a folder that cannot be written says why.
    FileReplacement replacement(file);
    try {
        // Opening early surfaces a permission or folder error as a ReplaceError with its reason,
        // before any rendering. Direct targets are not opened here.
        if (!replacement.direct()) (void)replacement.open();
    } catch (const ReplaceError& e) {
        throw saveError(file, e.reason());
    }
    const QString tempName = toQString(replacement.path());
    bool written = false;
    // PDF ignores scale and is written at the canvas size.
    if (*format == "png")
        written = canvas.savePng(tempName, 0, 0, scale);
    else if (*format == "jpg")
        written = canvas.saveJpg(tempName, 0, 0, scale);
    else if (*format == "pdf")
        written = canvas.savePdf(tempName);
    else if (*format == "svg")
        written = writeSvg(canvas, tempName, scale);
    else
        written = canvas.saveRastered(tempName, 0, 0, scale, "TIFF");
    // A failed writer leaves the target untouched: the replacement is abandoned before the throw.
    if (!written) {
        replacement.abandon();
        throw saveError(file, "writing into the folder " + inQuotes(pathText(folder)) +
                                  " failed (" + writeFailure(folder) + ")");
    }
    // A figure cut short never replaces the one it was to replace.
    if (!replacement.direct()) {
        // Direct writes skip this check.
        if (const std::string why = incompleteFigure(replacement.path(), *format); !why.empty()) {
            replacement.abandon();
            throw saveError(file, "the file written into the folder " +
                                      inQuotes(pathText(folder)) + " is not whole: " + why +
                                      " (" + writeFailure(folder) + ")");
        }
    }
    try {
        // The replacement is committed only after every check has passed; its errors are reported
        // as FigureSaveError.
        replacement.commit(FileHandle{}, std::nullopt);
    } catch (const ReplaceError& e) {
        throw saveError(file, e.reason());
    }
}

}  // namespace tivara
