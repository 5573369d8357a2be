#pragma once
// The figure: one QCustomPlot canvas with a heading, the plot area's own
// title and one plot area in the image frame (x to the right, y downward,
// pixel centres at whole numbers). It renders the image, the LRVT drawings,
// the face ellipse, marker layers and the gaze data layer, navigates with Home
// and Zoom, and saves itself by extension. The window shows it; tivara-cli
// writes it offscreen (plot/compose.h).

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/point.h"
#include "lrvt/drawing.h"
#include "plot/figure_data.h"

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPTextElement;
class QCustomPlot;
class QImage;
class QWidget;

namespace tivara {

class ImageItem;
class PlotArea;
class GazeLayer;

// The figure could not be written; the message names the file and the reason.
class FigureSaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Something cannot be drawn (a colour text that names no colour); nothing of it
// was added.
class PlotError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The picking marks: "+" in #FF0000 at the plotting library's default marker
// size of 6 points, edge 1 point.
inline constexpr double kDefaultMarkerPoints = 6.0;

class Figure : public QObject {
    Q_OBJECT
  public:
    // The canvas becomes a child widget of `parent` (none: a top-level widget
    // that is never shown, for files).
    explicit Figure(QWidget* parent = nullptr);
    ~Figure() override;

    QCustomPlot* canvas() const { return canvas_; }
    QWidget* widget() const;  // the canvas
    PlotArea* ax() const { return ax_; }
    QCPAxis* xAxis() const;
    QCPAxis* yAxis() const;

    // The figure's heading above the plot area (empty at start).
    void setHeading(const QString& text, double pointSize = 12);
    QString heading() const;
    // The plot area's own title (the picking prompt).
    void setAxTitle(const QString& text, double pointSize = 10);
    QString axTitle() const;

    // Removes everything drawn in the plot area (plottables, items, insets),
    // its title and its limits; the heading stays. Does not redraw. Emits
    // cleared().
    void clearAx();
    // Shows the image in the image frame: pixel (c, r) centred at (c, r), the
    // image spanning -0.5 ... w-0.5 and -0.5 ... h-0.5, limits set to it and
    // pixels square. A one-channel image shows grey, as read.
    ImageItem* showImage(const QImage& image);
    // The image item shown, if any.
    ImageItem* image() const;

    // Heading (font size 12), axis limits and axes as the settings say.
    void applyView(const ViewSettings& view);

    // The layers. Each returns the plottable it added (removePlottable takes it
    // away again) and throws PlotError, adding nothing, for a colour it cannot
    // read. Line widths and marker sizes of a drawing count in canvas pixels.
    QCPAbstractPlottable* drawDrawing(const Drawing& drawing);
    QCPAbstractPlottable* drawEllipse(const EllipseOverlay& ellipse);
    // "+" marks at the points, above every other layer.
    QCPAbstractPlottable* drawMarks(const std::vector<Point>& points, const std::string& color);
    // Below the drawings, above the image.
    QCPAbstractPlottable* drawGaze(GazeLayerData data);
    // False when it was already gone.
    bool removePlottable(QCPAbstractPlottable* plottable);

    // A second set of axes floating over the plot area (the chart inset):
    // left and bottom edge, width and height as fractions of the plot area,
    // the bottom counted upward from its bottom edge; it may reach past the
    // plot area's edges. clearAx removes it with everything drawn in it.
    QCPAxisRect* addInset(double left, double bottom, double width, double height);
    // The classification chart in an inset at the chart's place (kChartLeft,
    // ...), above every layer of the plot area; the view stays as it is.
    // Throws PlotError, adding nothing, for a segment colour it cannot read.
    QCPAxisRect* drawChart(const ClassificationChart& chart);
    // Takes an inset away with what is drawn in it. False when it was already
    // gone.
    bool removeInset(QCPAxisRect* inset);

    // Canvas pixels per typographic point: the dots per inch set here, else
    // the canvas's logical DPI, over 72.
    double pixelsPerPoint() const;
    void setDotsPerInch(double dpi) { dotsPerInch_ = dpi; }

    // The data coordinates (image pixels) of a canvas position, or nullopt
    // when it lies outside the plot area.
    std::optional<Point> dataAt(const QPointF& canvasPosition) const;

    // The canvas's redraw. Also makes the current view the one Home returns
    // to at the next zoom.
    void draw();

    // Navigation: Home goes back to the view before the first zoom since the
    // last draw; zoom mode lets a dragged rectangle set the view.
    void home();
    void setZoomMode(bool on);
    bool zoomMode() const;

    // For files: fits the axes that have no limits of their own to what is
    // drawn (when no image sets them), then sizes the canvas so that the plot
    // area shows one canvas pixel per image pixel (fewer for views wider than
    // 8000 pixels: then it returns a note saying so, else nothing).
    std::string fitForFile(const ViewSettings& view);

    // Writes the whole figure in the format the extension names: raster formats
    // at the figure's size on screen times `scale`, PDF and SVG at that size.
    // Goes through a temporary file in the target folder (that of a link's
    // target: the link stays), so a failed save leaves no partial file; an
    // existing device or FIFO is written straight into. Throws FigureSaveError.
    void save(const std::filesystem::path& file, double scale = 1.0) const;

  signals:
    void cleared();

  private:
    struct View;
    void rememberHome();
    QCPAxisRect* placeInset(QCPAxisRect* inset, double left, double bottom, double width,
                            double height);

    QCustomPlot* canvas_;
    PlotArea* ax_;
    QCPTextElement* heading_;
    QCPTextElement* axTitle_;
    QPointer<ImageItem> image_;
    std::unique_ptr<View> home_;
    double dotsPerInch_ = 0.0;
};

// Writes a canvas as Figure::save does: the format by the extension, raster
// formats at the canvas's size times `scale`, PDF and SVG at its size, through
// a temporary file. Throws FigureSaveError.
void saveCanvas(QCustomPlot& canvas, const std::filesystem::path& file, double scale = 1.0);

}  // namespace tivara
