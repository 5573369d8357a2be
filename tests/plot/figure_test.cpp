// The figure offscreen: drawings, view settings, picking positions, the gaze
// data layer on raster and vector devices, and files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "comma_locale.h"
#include "plot/chart.h"
#include "plot/compose.h"
#include "plot/figure.h"
#include "plot/parts.h"
#include "plot/qtpath.h"
#include "plot_test_app.h"
#include "special_files.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

using test::app;

// Format_RGB32 has no alpha channel, so pixel comparisons after reloading never depend on
// transparency.
QImage white(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The colour stays text here; the tests expect it to be checked only when the drawing is drawn,
// not when the primitive is built.
LinePlot line(std::vector<double> xs, std::vector<double> ys, std::string colour, double width) {
    LinePlot l;
    l.x = std::move(xs);
    l.y = std::move(ys);
    l.color = std::move(colour);
    l.width = width;
    return l;
}

// One marker at (x, y) whose stroke is a third of its size: size 9 gives an edge 3 wide.
MarkerPlot plus(double x, double y, int size, std::string colour) {
    MarkerPlot m;
    m.x = {x};
    m.y = {y};
    m.size = size;
    m.edgeWidth = size / 3.0;
    m.color = std::move(colour);
    return m;
}

// A bare figure (no heading, no axes) of a w × h white image, sized for a file.
class BareFigure : public ::testing::Test {
  protected:
    // A green top row and a blue bottom row let the tests check that the image's first and last
    // rows land on the figure's first and last pixel rows, with no offset or crop.
    void SetUp() override {
        fig.setDotsPerInch(96);
        QImage image = white(100, 80);
        for (int c = 0; c < 100; ++c) {
            image.setPixel(c, 0, qRgb(0, 255, 0));
            image.setPixel(c, 79, qRgb(0, 0, 255));
        }
        fig.showImage(image);
        // An empty title and hidden axes leave the plot area as the whole figure, so at 96 dots
        // per inch one image pixel is one figure pixel.
        view.title = "";
        view.axesShown = false;
    }
    // fitForFile runs before every save, so a render after a changed view sees the new layout; the
    // file is reloaded as RGB32 so pixelColor compares opaque colours.
    QImage render(double scale = 1.0) {
        fig.fitForFile(view);
        const fs::path file = dir / "figure.png";
        fig.save(file, scale);
        return QImage(toQString(file)).convertToFormat(QImage::Format_RGB32);
    }

    // Declared before fig: members are built in declaration order, so the QApplication exists
    // before the Figure creates its widgets.
    QApplication& application = app();  // first: widgets need it
    test::TempDir dir;
    Figure fig;
    ViewSettings view;
};

TEST_F(BareFigure, OneFigurePixelPerImagePixelAndDrawingsAtTheirPlaces) {
    Drawing d;
    d.primitives.push_back(line({10, 90}, {40, 40}, "#ff0000", 3.0));
    d.primitives.push_back(plus(50, 15, 9, "b"));
    d.primitives.push_back(line({10, 90}, {60, 60}, "#00ff00", 1.0));
    fig.applyView(view);
    fig.drawDrawing(d);
    const QImage shot = render();
    ASSERT_EQ(shot.size(), QSize(100, 80));
    EXPECT_EQ(fig.ax()->rect().size(), QSize(100, 80));
    EXPECT_EQ(shot.pixelColor(50, 40), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(50, 15), QColor(0, 0, 255));
    // (30, 25) lies away from every drawing, so it keeps the image's white.
    EXPECT_EQ(shot.pixelColor(30, 25), QColor(255, 255, 255));
    // Pixel for pixel: the first and the last image row are the figure's.
    EXPECT_EQ(shot.pixelColor(30, 0), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(30, 79), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(99, 1), QColor(255, 255, 255));
    // A line one pixel wide at y = 60 fills row 60 and nothing beside it.
    EXPECT_EQ(shot.pixelColor(50, 60), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(50, 59), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(50, 61), QColor(255, 255, 255));

    // Scale enlarges the whole figure, lines included.
    const QImage twice = render(2.0);
    // The scale of 2 doubles the 100 × 80 figure to 200 × 160 and moves the red line from row 40
    // to row 80.
    ASSERT_EQ(twice.size(), QSize(200, 160));
    EXPECT_EQ(twice.pixelColor(100, 80), QColor(255, 0, 0));
    EXPECT_EQ(twice.pixelColor(100, 82), QColor(255, 0, 0));  // 6 pixels wide now

    // With heading and axes the plot area keeps its size; the figure grows.
    view.title = "Title";
    view.axesShown = true;
    fig.applyView(view);
    const QImage framed = render();
    EXPECT_EQ(fig.ax()->rect().size(), QSize(100, 80));
    EXPECT_GT(framed.width(), 100);
    EXPECT_GT(framed.height(), 80);
}

TEST_F(BareFigure, AnUnreadableColourAddsNothing) {
    Drawing d;
    d.primitives.push_back(line({0, 1}, {0, 1}, "#000000", 1.0));
    d.primitives.push_back(plus(5, 5, 5, "not a colour"));
    // The first primitive is valid, yet the plottable count below stays zero: a drawing with one
    // bad colour adds none of its parts.
    EXPECT_THROW(fig.drawDrawing(d), PlotError);
    // "#12" is no complete colour, so the ellipse is refused too.
    EXPECT_THROW(fig.drawEllipse({FaceEllipse{{50, 40}, 20, 30}, "#12", 1.0}), PlotError);
    EXPECT_EQ(fig.canvas()->plottableCount(), 0);
}

// A grey level was read with std::stod, which follows the language Qt sets
// for the program: "0.5" was no colour under a decimal comma, "0,5" was one.
TEST(ColourText, AGreyLevelIsReadWhateverTheLanguage) {
    // Sets up a language with a decimal comma; active() reports whether that could be done on this
    // system.
    const test::CommaDecimalLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no localedef to make a language with a decimal comma";
    EXPECT_EQ(colorFromText("0.5"), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(colorFromText("1"), QColor::fromRgbF(1, 1, 1));
    // A comma, values above 1 or below 0 and "nan" are all refused, so only grey levels from 0 to
    // 1 written with a point are read.
    for (const char* text : {"0,5", "1.5", "-0.1", "nan"}) {
        EXPECT_THROW(colorFromText(text), PlotError) << text;
    }
}

TEST_F(BareFigure, LimitsTurnAxesAroundAndAxesHide) {
    // Lower above upper on x: the range is stored sorted as 20 to 80, and the axis is reversed
    // instead.
    view.xLim = AxisLimits{80, 20};
    view.yLim = AxisLimits{0, 60};
    fig.applyView(view);
    const QCPAxis* x = fig.xAxis();
    const QCPAxis* y = fig.yAxis();
    EXPECT_EQ(x->range(), QCPRange(20, 80));
    EXPECT_TRUE(x->rangeReversed());
    // 0 at the bottom: the image shows upside down.
    EXPECT_FALSE(y->rangeReversed());
    fig.fitForFile(view);
    // Pixel y grows downwards, so 0 lying below 60 on screen gives the larger pixel value.
    EXPECT_GT(y->coordToPixel(0), y->coordToPixel(60));
    // With x reversed, 20 lies to the right of 80.
    EXPECT_GT(x->coordToPixel(20), x->coordToPixel(80));
    for (QCPAxis* a : fig.ax()->axes()) EXPECT_FALSE(a->visible());
    view.axesShown = true;
    fig.applyView(view);
    for (QCPAxis* a : fig.ax()->axes()) EXPECT_TRUE(a->visible());
}

TEST_F(BareFigure, AnInsetFloatsOverThePlotAreaUntilItIsCleared) {
    fig.applyView(view);
    // The asserted pixels fit left, bottom, width and height as fractions of the 100 × 80 plot
    // area, bottom measured upwards: left 0.7 × 100 = 70, width 0.5 × 100 = 50, height 0.25 × 80 =
    // 20, top (1 − 0.75 − 0.25) × 80 = 0.
    QCPAxisRect* inset = fig.addInset(0.7, 0.75, 0.5, 0.25);
    // Hiding the inset's axes and zeroing its margins makes its outer rect match those fractions
    // exactly.
    for (QCPAxis* a : inset->axes()) a->setVisible(false);
    inset->setMinimumMargins(QMargins());
    fig.fitForFile(view);
    const QRect outer = inset->outerRect();
    const QRect area = fig.ax()->rect();
    EXPECT_EQ(outer.left() - area.left(), 70);
    EXPECT_EQ(outer.width(), 50);  // past the right edge
    EXPECT_EQ(outer.top() - area.top(), 0);
    EXPECT_EQ(outer.height(), 20);
    // clearAx empties the plot area's inset layout as well as its drawings.
    fig.clearAx();
    EXPECT_EQ(fig.ax()->insetLayout()->elementCount(), 0);
}

// The chart over a bare 400 × 300 figure whose plot area fills the canvas.
class ChartFigure : public ::testing::Test {
  protected:
    void SetUp() override {
        fig.setDotsPerInch(96);
        fig.showImage(white(400, 300));
        view.title = "";
        view.axesShown = false;
        // applyView runs here so each test draws the chart onto a plot area that already fills the
        // 400 × 300 canvas.
        fig.applyView(view);
    }
    ChartInset* drawChart(const ClassificationShares& shares) {
        // drawChart hands back a general pointer; the cast checks that it is a ChartInset, and a
        // failed cast is reported while null is returned.
        auto* inset = dynamic_cast<ChartInset*>(fig.drawChart(stackedBarChart(shares)));
        EXPECT_NE(inset, nullptr);
        return inset;
    }
    QRect legendRect(ChartInset* inset) { return inset->legend()->outerRect(); }

    QApplication& application = app();
    test::TempDir dir;
    Figure fig;
    ViewSettings view;
};

TEST_F(ChartFigure, AFramedInsetOverThePlotAreaWithTheBarsLabelsAndLegend) {
    ChartInset* inset = drawChart({0.5, 0.3, 0.2});
    fig.fitForFile(view);
    const QRect area = fig.ax()->rect();
    const QRect outer = inset->outerRect();
    // 0.7 of 400 is 280 and half of 400 is 200, so the inset runs 80 pixels past the plot area's
    // right edge.
    EXPECT_EQ(outer.left() - area.left(), 280);
    EXPECT_EQ(outer.width(), 200);  // past the right edge
    EXPECT_NEAR(outer.top() - area.top(), 6, 1);
    EXPECT_NEAR(outer.height(), 69, 1);
    // The inset's axis rect equals its outer rect: there is no margin between the frame and the
    // bars.
    EXPECT_EQ(inset->rect(), outer);
    EXPECT_EQ(inset->layer()->name(), "chart");

    const QCPAxis* x = inset->axis(QCPAxis::atBottom);
    const QCPAxis* y = inset->axis(QCPAxis::atLeft);
    EXPECT_EQ(x->range(), QCPRange(0, 1));
    EXPECT_NEAR(y->range().lower, 0.0, 1e-12);
    // The y range reaches 105, above the 100 of the stacked shares, which leaves room for labels
    // at the top.
    EXPECT_NEAR(y->range().upper, 105.0, 1e-9);
    // The frame shows; ticks and numbers do not.
    for (const QCPAxis* a : inset->axes()) {
        EXPECT_TRUE(a->visible());
        EXPECT_FALSE(a->ticks());
        EXPECT_FALSE(a->tickLabels());
        EXPECT_TRUE(a->label().isEmpty());
    }

    ASSERT_EQ(inset->bars().size(), 3u);
    const char* colours[] = {"#dddddd", "#fe5d00", "#005900"};
    const char* names[] = {"Not C", "False C", "Correct C"};
    QCPLegend* legend = inset->legend();
    ASSERT_EQ(legend->itemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QCPBars* bar = inset->bars()[i];
        EXPECT_EQ(bar->brush().color(), QColor(colours[i])) << names[i];
        EXPECT_EQ(bar->width(), 0.2);
        // Every bar sits at key 0.23 with width 0.2 on the 0 to 1 x range, so the three segments
        // stack in one column, and the legend items follow the segments' order.
        EXPECT_EQ(bar->data()->at(0)->key, 0.23);
        EXPECT_EQ(legend->itemWithPlottable(bar), legend->item(i)) << names[i];
        EXPECT_EQ(bar->name(), names[i]);
    }
    EXPECT_NEAR(legend->font().pointSizeF(), 5.79, 0.01);
    for (const QCPItemText* label : inset->labels()) EXPECT_EQ(label->font().pointSizeF(), 9.0);

    // Nothing free hides it: upper right, clear of bars and labels.
    EXPECT_EQ(inset->insetLayout()->insetAlignment(0), Qt::AlignTop | Qt::AlignRight);
    for (const QCPItemText* label : inset->labels()) {
        const QRectF text(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
        EXPECT_FALSE(text.intersects(legendRect(inset))) << label->text().toStdString();
    }
}

TEST_F(ChartFigure, FilesShowTheWholeChartBesideAnUnchangedPlotArea) {
    drawChart({0.5, 0.3, 0.2});
    fig.fitForFile(view);
    fig.save(dir / "chart.png");
    const QImage shot = QImage(toQString(dir / "chart.png")).convertToFormat(QImage::Format_RGB32);
    // The inset reaches 80 pixels past the plot area, and its frame one more.
    EXPECT_EQ(shot.size(), QSize(481, 300));
    EXPECT_EQ(fig.ax()->rect(), QRect(0, 1, 400, 300));
    // The correct segment's middle, 25 of 105 up from the inset's bottom.
    const int barX = 280 + static_cast<int>(0.23 * 200);
    const int bottom = 6 + 69;
    EXPECT_EQ(shot.pixelColor(barX, bottom - 69 * 25 / 105), QColor("#005900"));
    EXPECT_EQ(shot.pixelColor(barX, bottom - 69 * 65 / 105), QColor("#fe5d00"));
    EXPECT_EQ(shot.pixelColor(barX, bottom - 69 * 90 / 105), QColor("#dddddd"));
    // (200, 200) lies left of the inset, on the plain image.
    EXPECT_EQ(shot.pixelColor(200, 200), QColor(Qt::white));
}

TEST_F(ChartFigure, ANarrowCanvasMovesTheInsetInsideWholeItsLegendAtTheTopRight) {
    ChartInset* inset = drawChart({0.5, 0.3, 0.2});
    // As a window narrower than the inset's place shows it.
    const auto resize = [&](int width) {
        // Resizing alone does not lay the canvas out again; setting the viewport and replotting
        // makes the inset take its place for the new width.
        fig.canvas()->resize(width, 300);
        fig.canvas()->setViewport(QRect(0, 0, width, 300));
        fig.canvas()->replot();
    };
    resize(400);
    const QRect canvas(QPoint(0, 0), fig.canvas()->size());
    // At 400 pixels the inset's place, 280 to 480, would cross the canvas edge, so it is pulled
    // inside with one pixel to spare for the frame.
    EXPECT_TRUE(canvas.contains(inset->outerRect().adjusted(-1, -1, 1, 1)));
    // The right edge plus one equals canvas.right(), 399, so the outer rect ends at 398 and its
    // frame at 399.
    EXPECT_EQ(inset->outerRect().right() + 1, canvas.right());
    EXPECT_TRUE(canvas.contains(legendRect(inset))) << legendRect(inset).x();
    EXPECT_EQ(inset->insetLayout()->insetAlignment(0), Qt::AlignTop | Qt::AlignRight);

    // Given room, it stands at its place again.
    resize(1200);
    const QRect box = fig.ax()->rect();
    // At 1200 pixels there is room, so the left edge returns to kChartLeft of the plot area's
    // width, within a pixel of rounding.
    EXPECT_NEAR(inset->outerRect().left(), box.left() + kChartLeft * box.width(), 1.0);
}

TEST_F(ChartFigure, RemovingTheChartTakesItsBarsAndLabelsOnce) {
    QCPAxisRect* inset = drawChart({0.9, 0.08, 0.02});
    const int before = fig.canvas()->plottableCount();
    // One item for the image plus one text item for each of the three labels; the bars count as
    // plottables.
    EXPECT_EQ(fig.canvas()->itemCount(), 1 + 3);  // the image and the labels
    // Removing the inset takes its three bars and three labels with it, and its element leaves the
    // plot area's inset layout.
    EXPECT_TRUE(fig.removeInset(inset));
    EXPECT_EQ(fig.canvas()->plottableCount(), before - 3);
    EXPECT_EQ(fig.canvas()->itemCount(), 1);
    EXPECT_EQ(fig.ax()->insetLayout()->elementCount(), 0);
    // A second removal of the same pointer, and a null pointer, both return false.
    EXPECT_FALSE(fig.removeInset(inset));
    EXPECT_FALSE(fig.removeInset(nullptr));
    fig.draw();
}

TEST_F(BareFigure, CanvasPositionsToImagePixels) {
    fig.applyView(view);
    fig.fitForFile(view);
    // The plot area fills the canvas: pixel centres of the image at whole numbers.
    const struct {
        QPointF at;
        std::optional<Point> want;
    } cases[] = {
        {{0.5, 0.5}, Point{0, 0}}, {{50.5, 20.5}, Point{50, 20}}, {{99.5, 79.5}, Point{99, 79}},
        {{-1, 20}, std::nullopt},  {{50, 85}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Point> got = fig.dataAt(c.at);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.at.x() << "," << c.at.y();
        if (got) {
            EXPECT_NEAR(got->x, c.want->x, 1e-9);
            EXPECT_NEAR(got->y, c.want->y, 1e-9);
        }
    }
}

// The colour on white of a sample colour at some opacity.
QColor over(const QColor& c, double alpha) {
    // Blends each channel over white: red at 0.5 gives (255, 128, 128), since 0 × 0.5 + 255 × 0.5
    // = 127.5 rounds to 128.
    auto mix = [&](int v) { return static_cast<int>(std::lround(v * alpha + 255 * (1 - alpha))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// The per-channel tolerance absorbs small rounding differences between raster and vector painting.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(BareFigure, GazeLayerDrawsDiscsOfTheMarkerAreaInBothRenderings) {
    GazeLayerData gaze;
    // The NaN sample and the one at x 500, outside the 100-pixel image, both lie on row 10; the
    // check at (90, 10) shows neither draws anything there.
    gaze.x = {20, 60, NAN, 500};
    gaze.y = {20, 50, 10, 10};
    // colorIndex picks a palette entry for each sample: the sample at (20, 20) is red, the one at
    // (60, 50) blue.
    gaze.colorIndex = {0, 1, 0, 1};
    gaze.palette = {{1, 0, 0}, {0, 0, 1}};
    gaze.alpha = 0.5;
    gaze.area = 144;  // 12 points: 16 pixels at 96 dots per inch
    fig.applyView(view);
    auto* layer = dynamic_cast<GazeLayer*>(fig.drawGaze(gaze));
    ASSERT_NE(layer, nullptr);
    // The square root of the area 144 is 12 points, and 12 × 96 / 72 = 16 pixels, a radius of 8.
    EXPECT_DOUBLE_EQ(layer->diameterPixels(), 16.0);
    EXPECT_EQ(layer->colorOf(1), QColor::fromRgbF(0, 0, 1, 0.5));
    const QImage raster = render();

    // The same figure through the vector path, painted into an image.
    QImage vector(raster.size(), QImage::Format_RGB32);
    vector.fill(Qt::white);
    QCPPainter painter(&vector);
    // pmVectorized makes QCustomPlot paint as it does for vector files, so the same pixel checks
    // cover that path.
    painter.setMode(QCPPainter::pmVectorized);
    fig.canvas()->toPainter(&painter, raster.width(), raster.height());
    painter.end();

    for (const QImage* shot : {&raster, static_cast<const QImage*>(&vector)}) {
        EXPECT_TRUE(near(shot->pixelColor(20, 20), over(Qt::red, 0.5)));
        EXPECT_TRUE(near(shot->pixelColor(60, 50), over(Qt::blue, 0.5)));
        // 6 pixels from the centre lies inside the radius of 8, and 10 pixels lies outside it.
        EXPECT_TRUE(near(shot->pixelColor(20 + 6, 20), over(Qt::red, 0.5)));  // inside the rim
        EXPECT_EQ(shot->pixelColor(20 + 10, 20), QColor(Qt::white));          // beyond it
        EXPECT_EQ(shot->pixelColor(90, 10), QColor(Qt::white));
    }
}

TEST_F(BareFigure, DenseGazeLayersGoIntoVectorFilesAsOneImageSparseOnesAsDiscs) {
    const auto count = [](const std::string& text, std::string_view what) {
        std::size_t n = 0;
        // Searching again from at + 1 also counts matches that overlap.
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const auto layer = [](std::size_t n) {
        GazeLayerData gaze;
        for (std::size_t i = 0; i < n; ++i) {
            // i % 97 and i % 79 keep every sample inside the 100 × 80 image.
            gaze.x.push_back(static_cast<double>(i % 97));
            gaze.y.push_back(static_cast<double>(i % 79));
        }
        gaze.alpha = 0.5;
        gaze.area = 16;
        return gaze;
    };
    fig.applyView(view);
    fig.fitForFile(view);
    // The bare file's counts are subtracted, so only the elements the gaze layer adds are
    // compared.
    fig.save(dir / "bare.svg");
    const std::string bare = test::readAll(dir / "bare.svg");

    // With exactly kVectorGazeSamples samples, each one is written as its own circle.
    QCPAbstractPlottable* sparse = fig.drawGaze(layer(kVectorGazeSamples));
    fig.save(dir / "sparse.svg");
    const std::string discs = test::readAll(dir / "sparse.svg");
    EXPECT_EQ(count(discs, "<image"), count(bare, "<image"));
    EXPECT_EQ(count(discs, "<circle"), count(bare, "<circle") + kVectorGazeSamples);

    ASSERT_TRUE(fig.removePlottable(sparse));
    // One sample more crosses the threshold: the layer goes into the file as a single embedded
    // image with no circles.
    fig.drawGaze(layer(kVectorGazeSamples + 1));
    for (const char* name : {"dense.svg", "dense.pdf", "dense.png"}) fig.save(dir / name);
    const std::string dense = test::readAll(dir / "dense.svg");
    EXPECT_EQ(count(dense, "<image"), count(bare, "<image") + 1);
    EXPECT_EQ(count(dense, "<circle"), count(bare, "<circle"));
    // The dense file must stay under a quarter of the disc file's size, and its PDF under 100 000
    // bytes.
    EXPECT_LT(dense.size(), discs.size() / 4);
    EXPECT_LT(fs::file_size(dir / "dense.pdf"), 100'000u);

    // The image shows what the raster file shows.
    QImage fromSvg(QImage(toQString(dir / "dense.png")).size(), QImage::Format_RGB32);
    fromSvg.fill(Qt::white);
    QSvgRenderer svg(toQString(dir / "dense.svg"));
    QPainter painter(&fromSvg);
    svg.render(&painter);
    painter.end();
    const QImage png = QImage(toQString(dir / "dense.png")).convertToFormat(QImage::Format_RGB32);
    // Masking with 0xffffff drops alpha, so only red, green and blue are compared; sample i = 10
    // lies at (10, 10), so that pixel must not be white.
    EXPECT_EQ(fromSvg.pixelColor(10, 10).rgb() & 0xffffff, png.pixelColor(10, 10).rgb() & 0xffffff);
    EXPECT_NE(png.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(BareFigure, SavesEveryFormatByExtensionAndRefusesOthers) {
    fig.applyView(view);
    fig.fitForFile(view);
    // The extension picks the format regardless of case, as "f.JPG" shows.
    for (const char* name : {"f.png", "f.JPG", "f.pdf", "f.tiff", "f.svg"}) {
        fig.save(dir / name);
        EXPECT_GT(fs::file_size(dir / name), 100u) << name;
    }
    QXmlStreamReader xml(QByteArray::fromStdString(test::readAll(dir / "f.svg")));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(test::readAll(dir / "f.pdf").substr(0, 4), "%PDF");
    // An unknown extension and a folder that does not exist both throw FigureSaveError.
    EXPECT_THROW(fig.save(dir / "f.bmp"), FigureSaveError);
    EXPECT_THROW(fig.save(dir / "missing" / "f.png"), FigureSaveError);
    // Exactly five names remain, so the failed saves leave no partial or temporary file behind.
    EXPECT_EQ(test::folderNames(dir.path()).size(), 5u);
}

#ifndef _WIN32
TEST_F(BareFigure, SavesThroughLinksAndIntoSpecialFiles) {
    fig.fitForFile(view);
    fs::create_directory(dir / "real");
    test::writeAll(dir / "real" / "keep.png", "old");
    // The link is relative and resolves against dir, where link.png lives.
    fs::create_symlink("real/keep.png", dir / "link.png");
    // Saving writes the link's target: link.png stays a link, and keep.png stays the only name in
    // its folder.
    fig.save(dir / "link.png");
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_FALSE(QImage(toQString(dir / "real" / "keep.png")).isNull());
    EXPECT_EQ(test::folderNames(dir / "real"), std::vector<std::string>{"keep.png"});

    // A reader on a named pipe collects what is written, so the save has to write into the pipe
    // rather than put a regular file in its place.
    test::FifoReader fifo(dir / "pipe.svg");
    fig.save(fifo.path());
    EXPECT_EQ(fifo.bytes().substr(0, 5), "<?xml");
    EXPECT_EQ(fs::status(fifo.path()).type(), fs::file_type::fifo);
}
#endif

TEST(WriteFigure, ImageRequiredOrAWhiteCanvasFittedToTheDrawing) {
    app();
    const test::TempDir dir;
    FigureRequest request;
    // With requireImage at its default, the missing image is an error that names the file, and no
    // output is written.
    request.image = dir / "missing.png";
    request.output = dir / "out.png";
    request.view.title = "";
    request.view.axesShown = false;
    Drawing d;
    // A black ("k") line from (100, 50) to (300, 250) spans a 200 × 200 box.
    d.primitives.push_back(line({100, 300}, {50, 250}, "k", 2.0));
    request.drawings.push_back(d);

    FigureOutcome outcome = writeFigure(request);
    EXPECT_NE(outcome.error.find("missing.png"), std::string::npos) << outcome.error;
    EXPECT_FALSE(fs::exists(request.output));

    request.requireImage = false;
    outcome = writeFigure(request);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_NE(outcome.notes[0].find("white canvas"), std::string::npos);
    const QImage shot(toQString(request.output));
    // 200 × 200 of drawing, a margin of 11 around it.
    EXPECT_EQ(shot.size(), QSize(222, 222));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));
    // The line's middle, (200, 150), lands at 11 + 100 = 111 on both axes.
    EXPECT_EQ(shot.pixelColor(111, 111), QColor(Qt::black));

    // A scale of 1000 is refused, and the error advises choosing a scale.
    request.scale = 1000;
    outcome = writeFigure(request);
    EXPECT_NE(outcome.error.find("choose a scale"), std::string::npos) << outcome.error;
}

// A 30000 × 1 image was drawn at 8000 × 1 without a word.
TEST(WriteFigure, AViewWiderThanAFigureFileIsDownscaledWithANote) {
    app();
    const test::TempDir dir;
    FigureRequest request;
    request.image = dir / "wide.png";
    ASSERT_TRUE(white(30000, 1).save(toQString(request.image)));
    request.output = dir / "out.png";
    request.view.title = "";
    request.view.axesShown = false;
    const FigureOutcome outcome = writeFigure(request);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_EQ(outcome.notes[0],
              "the figure is downscaled: its view of 30000×1 pixels is drawn at 8000×1 (a "
              "figure file shows at most 8000 pixels on a side)");
    // 8000 pixels is the longest side a figure file gets; the note gives both sizes.
    EXPECT_EQ(QImage(toQString(request.output)).width(), 8000);
}

TEST(ReadImageFile, TheLimitGrowsWithTheMemoryBudgetBetween256And1024MiB) {
    const std::uint64_t gib = std::uint64_t{1} << 30;
    const std::pair<std::uint64_t, int> cases[] = {
        {0, 256}, {gib / 2, 256}, {2 * gib, 512}, {4 * gib, 1024}, {64 * gib, 1024}};
    // The cases fit a quarter of the budget kept between 256 and 1024 MiB: 2 GiB gives 512 and 4
    // GiB gives 1024, while half a GiB would give 128 and is raised to 256.
    for (const auto& [budget, mib] : cases) EXPECT_EQ(imageReadLimitMiB(budget), mib) << budget;
}

// The standard reflected CRC-32 that PNG chunks carry, used to keep the edited header consistent.
std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // 0 − (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only then.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A 36-megapixel photo was refused by Qt's allocation limit as "Unable to read
// image data"; a truncated JPEG was drawn grey.
TEST(ReadImageFile, LargePhotosReadLargerOnesAndCutJpegsAreRefusedSayingWhy) {
    app();
    const test::TempDir dir;
    QImage photo(7360, 4912, QImage::Format_RGB32);
    photo.fill(QColor(200, 180, 160));
    const QString photoFile = toQString(dir / "photo.jpg");
    ASSERT_TRUE(photo.save(photoFile, "JPEG", 50));
    // Frees the 7360 × 4912 source before reading, so only the read image is held.
    photo = QImage();
    QString why;
    EXPECT_EQ(readImageFile(photoFile, &why).size(), QSize(7360, 4912)) << why.toStdString();

    // A PNG whose header claims 40000 × 40000 pixels (6 GiB decoded).
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(white(1, 1).save(&buffer, "PNG"));
    }
    const QByteArray side = QByteArray::fromHex("00009c40");
    // After the 8-byte signature, the IHDR chunk's length and type fill bytes 8 to 15, so width
    // and height are the big-endian words at 16 and 20.
    png.replace(16, 4, side).replace(20, 4, side);
    // The chunk CRC covers the type and 13 data bytes, 12 to 28, and is stored big-endian at 29 to
    // 32, so the header stays consistent and the refusal comes from its size.
    const std::uint32_t crc = crc32(png.mid(12, 17));
    for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    test::writeAll(dir / "huge.png", png.toStdString());
    EXPECT_TRUE(readImageFile(toQString(dir / "huge.png"), &why).isNull());
    // At four bytes a pixel, 40000 × 40000 is 6.4 × 10⁹ bytes, about 6 GiB as the message says.
    EXPECT_TRUE(test::mentions(why.toStdString(),
                               "it is 40000×40000 pixels, more than can be read here: 6 GiB"))
        << why.toStdString();

    QImage face(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < face.height(); ++y) {
        // A gradient rather than a flat fill, so the JPEG has real image data to cut through.
        for (int x = 0; x < face.width(); ++x) face.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(face.save(&buffer, "JPEG", 90));
    }
    test::writeAll(dir / "whole.jpg", jpeg.toStdString());
    // Keeping half the bytes leaves the header whole but ends the image data early.
    test::writeAll(dir / "cut.jpg", jpeg.left(jpeg.size() / 2).toStdString());
    EXPECT_EQ(readImageFile(toQString(dir / "whole.jpg"), &why).size(), QSize(200, 150));
    EXPECT_TRUE(readImageFile(toQString(dir / "cut.jpg"), &why).isNull());
    EXPECT_EQ(why.toStdString(), "the JPEG file is cut short: its image data ends early");
}

}  // namespace
}  // namespace tivara
