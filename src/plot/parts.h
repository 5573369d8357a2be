#pragma once
// The pieces of the figure on the QCustomPlot canvas. Only the plot library
// and tests that look inside a figure include this header; everyone else
// works through plot/figure.h.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <qcustomplot.h>

#include "lrvt/drawing.h"
#include "plot/figure.h"
#include "plot/figure_data.h"

namespace tivara {

// Colour text as the settings hold it: "#rgb", "#rrggbb", "#rrggbbaa", a colour
// name, a one-letter base colour ("r", "k", ...) or a grey level from 0 to 1.
// Throws PlotError naming the text otherwise.
QColor colorFromText(const std::string& text);

// The plotting library shifts anti-aliased raster painting by half a pixel
// so that its pixel positions become pixel centres; the plot area's positions
// are centres already (image pixel c at c + 0.5), so our layers take it back.
void undoHalfPixelShift(QCPPainter* painter);

// The figure's legends: text of `points` in the family of `base`, a
// translucent white box with a light grey border, margins of 0.4 em; the
// spacing in ems of that text, as plots space their legends.
struct LegendSpacing {
    double rows = 0.0, iconWidth = 0.0, iconHeight = 0.0, iconText = 0.0;
};
void styleLegend(QCPLegend& legend, const QFont& base, double points, double pixelsPerPoint,
                 const LegendSpacing& spacing);

// Width in pixels of a line drawn at the plotting library's default width.
inline constexpr double kDefaultLineWidth = 1.5;

// The plot area `ax`. With equal aspect on (an image is shown), one data unit
// takes as many screen pixels on x as on y: the box shrinks around its centre,
// the axis ranges stay as set.
class PlotArea : public QCPAxisRect {
  public:
    explicit PlotArea(QCustomPlot* plot);
    void setEqualAspect(bool on) { equalAspect_ = on; }
    bool equalAspect() const { return equalAspect_; }
    void update(UpdatePhase phase) override;
    // The canvas pixels that the data fill. The vertical axes of the plotting
    // library map their range one pixel above rect(); rect() is moved down
    // by that pixel, so box() is where the range lies exactly.
    QRect box() const { return rect().translated(0, -1); }

  private:
    bool equalAspect_ = false;
};

// An image spread over the rectangle of its two positions (plot coordinates).
// Mirrored when an axis runs the other way; drawn without an intermediate
// scaled copy, so deep zooms cost no memory.
class ImageItem : public QCPAbstractItem {
  public:
    ImageItem(QCustomPlot* plot, QImage image);
    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }
    const QImage& image() const { return image_; }
    QRect clipRect() const override;

    QCPItemPosition* const topLeft;
    QCPItemPosition* const bottomRight;

  protected:
    void draw(QCPPainter* painter) override;

  private:
    QImage image_;
};

// Extents of the finite points added.
struct Extents {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool any() const { return minX <= maxX; }
};

// A plottable that has extents but is never selected and shows no legend icon.
class PlainPlottable : public QCPAbstractPlottable {
  public:
    using QCPAbstractPlottable::QCPAbstractPlottable;
    double selectTest(const QPointF&, bool, QVariant* = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool& found, QCP::SignDomain domain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& found, QCP::SignDomain domain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;
    QRect clipRect() const override;

  protected:
    void drawLegendIcon(QCPPainter*, const QRectF&) const override {}
    // Extents in plot coordinates, set by the subclass; `pad` in pixels is
    // what reaches beyond them (half a line width, half a marker).
    void setExtents(QCPRange x, QCPRange y, double pad);
    // Those of the points, unless none was finite.
    void setExtents(const Extents& extents, double pad);

  public:
    double pad() const { return pad_; }

  private:
    QCPRange x_, y_;
    bool found_ = false;
    double pad_ = 0.0;
};

// One drawing of the LRVT library: its line and marker plots in order. Line
// widths, marker sizes and edge widths count in pixels of the canvas.
class DrawingPlottable : public PlainPlottable {
  public:
    // Every colour must be readable (colorFromText); Figure checks first.
    DrawingPlottable(QCPAxis* x, QCPAxis* y, const Drawing& drawing);
    std::size_t primitiveCount() const { return lines_.size() + markers_.size(); }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    struct Line {
        std::vector<QPointF> points;
        QColor color;
        double width = 0.0;
    };
    struct Markers {
        std::vector<QPointF> points;
        QColor color;
        double size = 0.0, edgeWidth = 0.0;
    };
    // In issue order, lines and markers interleaved as the drawing has them.
    struct Step {
        bool isLine;
        std::size_t index;
    };
    std::vector<Line> lines_;
    std::vector<Markers> markers_;
    std::vector<Step> steps_;
};

// The face ellipse: an unfilled axis-parallel ellipse.
class EllipsePlottable : public PlainPlottable {
  public:
    // The colour must be readable (colorFromText); Figure checks first.
    EllipsePlottable(QCPAxis* x, QCPAxis* y, const EllipseOverlay& overlay);

  protected:
    void draw(QCPPainter* painter) override;

  private:
    QRectF box_;  // plot coordinates
    QPen pen_;
};

// The gaze data layer: filled circles drawn straight from the arrays. On a
// raster device it stamps anti-aliased discs into one image per redraw; for
// vector output (PDF, SVG) it draws one circle per sample.
// A gaze data layer on the canvas. On screen and in raster files its discs are
// stamped into one image; in PDF and SVG a layer of up to kVectorGazeSamples
// samples is drawn disc by disc, a denser one as that one image at the
// figure's resolution (vector files of a million discs are huge and slow).
inline constexpr std::size_t kVectorGazeSamples = 5000;

class GazeLayer : public PlainPlottable {
  public:
    // pixelsPerPoint turns the marker diameter in points into canvas pixels.
    GazeLayer(QCPAxis* x, QCPAxis* y, GazeLayerData data, double pixelsPerPoint);
    // The legend goes with the layer.
    ~GazeLayer() override;
    const GazeLayerData& data() const { return data_; }
    // The data's legend in the upper left corner of `plotArea`, one row per
    // palette colour (a disc and its text); nothing when the data has none.
    void addLegend(QCPAxisRect* plotArea);
    QCPLegend* legend() const { return legend_; }
    // The colour of sample i as drawn (alpha included).
    QColor colorOf(std::size_t i) const;
    double diameterPixels() const { return diameter_; }

  protected:
    void draw(QCPPainter* painter) override;

  private:
    QColor paletteColor(std::size_t k) const;
    void drawVector(QCPPainter* painter) const;
    void drawRaster(QCPPainter* painter) const;

    GazeLayerData data_;
    std::vector<QRgb> colors_;  // premultiplied, alpha included
    double diameter_ = 0.0;     // canvas pixels
    double pixelsPerPoint_ = 1.0;
    QPointer<QCPLegend> legend_;
};

// A row of the gaze data legend: a filled disc in the colour, opaque, and the text.
class GazeLegendItem : public QCPAbstractLegendItem {
  public:
    GazeLegendItem(QCPLegend* legend, QColor color, const QString& text);
    QColor color() const { return color_; }
    QString text() const { return text_; }

  protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

  private:
    QColor color_;
    QString text_;
};

// The classification chart's inset: a floating set of axes with the stacked
// bar, its labels and a legend. At every layout the legend goes to the corner
// of the inset where least of it is cut off at the canvas's edge and, among
// those, where it covers the fewest pixels of bars and labels; ties go to
// upper right, upper left, lower left, lower right, in this order. Labels of
// one column that would overlap are moved apart, within the inset's height.
// On a canvas that does not reach to its place (the window) the inset moves
// inside the canvas, whole; a file's canvas gets room for it instead.
class ChartInset : public QCPAxisRect {
  public:
    // Draws `chart` on the plot layer "chart"; lays out nothing yet.
    ChartInset(QCustomPlot* plot, const ClassificationChart& chart, double pixelsPerPoint);
    void update(UpdatePhase phase) override;
    // Whether the inset moves inside the canvas (true at start).
    void setKeepInCanvas(bool keep) { keepInCanvas_ = keep; }

    QCPLegend* legend() const { return legend_; }
    // In drawing order: not classified, false, correct.
    const std::vector<QCPBars*>& bars() const { return bars_; }
    const std::vector<QCPItemText*>& labels() const { return labels_; }

  private:
    void moveIntoCanvas();
    void separateLabels();
    void placeLegend();

    QCPLegend* legend_;
    std::vector<QCPBars*> bars_;
    std::vector<QCPItemText*> labels_;
    std::vector<QPointF> labelAt_;  // each label's place in the chart data
    bool keepInCanvas_ = true;
};

}  // namespace tivara
