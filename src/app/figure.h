#pragma once
// The figure of the main window: one QCustomPlot canvas with a heading and one
// plot area in the image frame (x to the right, y downward, pixel centres at
// whole numbers), plus its Home and Zoom navigation and saving to a file.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcustomplot.h>

namespace tivara {

// The figure could not be written; the message names the file and the reason.
class FigureSaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The plot area `ax`. With equal aspect on (an image is shown), one data unit
// takes as many screen pixels on x as on y: the box shrinks around its centre,
// the axis ranges stay as set.
class PlotArea : public QCPAxisRect {
  public:
    explicit PlotArea(QCustomPlot* plot);
    void setEqualAspect(bool on) { equalAspect_ = on; }
    bool equalAspect() const { return equalAspect_; }
    void update(UpdatePhase phase) override;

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

    QCPItemPosition* const topLeft;
    QCPItemPosition* const bottomRight;

  protected:
    void draw(QCPPainter* painter) override;

  private:
    QImage image_;
};

// The image formats a figure is saved in, from the extension without regard to
// case: "png", "jpg" (.jpg, .jpeg), "pdf", "tiff" (.tif, .tiff); nullopt otherwise.
std::optional<std::string> figureFormat(const std::filesystem::path& file);

class Figure : public QObject {
    Q_OBJECT
  public:
    // The canvas becomes a child widget of `parent`.
    explicit Figure(QWidget* parent = nullptr);

    QCustomPlot* canvas() const { return canvas_; }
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
    // its title and its limits; the heading stays. Does not redraw.
    void clearAx();
    // Shows the image in the image frame: pixel (c, r) centred at (c, r), the
    // image spanning -0.5 ... w-0.5 and -0.5 ... h-0.5, limits set to it and
    // pixels square. A one-channel image goes through the plotting library's
    // default colour gradient, scaled to its darkest and brightest value.
    ImageItem* showImage(const QImage& image);
    // The image item shown, if any.
    ImageItem* image() const { return image_; }

    // The canvas's redraw. Also makes the current view the one Home returns
    // to at the next zoom.
    void draw();

    // Navigation: Home goes back to the view before the first zoom since the
    // last draw; zoom mode lets a dragged rectangle set the view.
    void home();
    void setZoomMode(bool on);
    bool zoomMode() const;

    // Writes the whole figure at its size on screen in the format the
    // extension names. Goes through a temporary file in the target folder, so
    // a failed save leaves no partial file. Throws FigureSaveError.
    void save(const std::filesystem::path& file) const;

  private:
    struct View {
        QCPRange x, y;
    };
    void rememberHome();

    QCustomPlot* canvas_;
    PlotArea* ax_;
    QCPTextElement* heading_;
    QCPTextElement* axTitle_;
    QPointer<ImageItem> image_;
    std::optional<View> home_;
};

}  // namespace tivara
