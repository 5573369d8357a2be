// Summary figures written offscreen and read back.

#include "plot/summary_figures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "plot/figure.h"
#include "plot_test_app.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::app;

// Two sources: AOI 1 all correct, AOI 2 half to AOI 1 and half surrounding.
ConfusionFigure twoByThree(const fs::path& output) {
    ConfusionFigure f;
    f.output = output;
    f.title = "accuracy 1.0°, AOI radius 1.5°: gaze samples";
    f.rowLabels = {"AOI 1", "AOI 2"};
    f.columnLabels = {"AOI 1", "AOI 2", "rest of face", "surrounding"};
    f.share = {{1.0, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.5}};
    return f;
}

// The pixels of about one colour left of the colour scale: how many, and their
// bounding box.
struct Patch {
    int count = 0;
    QRect box;
};
Patch patchOf(const QImage& image, const QColor& colour) {
    Patch p;
    const int scaleStart = image.width() - 2 * 110;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < scaleStart; ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                12) {
                ++p.count;
                p.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return p;
}

TEST(SummaryFigures, HeatmapCellsAreColouredByTheirRowShareInRowAndColumnOrder) {
    app();
    TempDir dir;
    writeConfusionFigure(twoByThree(dir / "c.png"));
    const QImage image(QString::fromStdString((dir / "c.png").string()));
    ASSERT_FALSE(image.isNull());
    // Logical size 200 + 95 per column by 130 + 48 per row, drawn at twice the resolution.
    EXPECT_EQ(image.size(), QSize(2 * (200 + 95 * 4), 2 * (130 + 48 * 2)));

    // 100 % in the darkest colour of the scale, 50 % in its middle colour.
    const Patch full = patchOf(image, QColor("#08306b"));
    const Patch half = patchOf(image, QColor("#6baed6"));
    const int cell = full.box.width() * full.box.height();
    ASSERT_GT(cell, 0);
    // One cell of 100 % (the colour scale's top adds a little), two of 50 %.
    EXPECT_GT(full.count, cell / 2);
    EXPECT_GT(half.count, cell);
    // AOI 1 → AOI 1 is the top-left cell; AOI 2's cells are the row below, in the
    // first and the last column.
    EXPECT_LT(full.box.center().y(), half.box.top());
    EXPECT_NEAR(half.box.left(), full.box.left(), 4);
    EXPECT_GT(half.box.width(), 3 * full.box.width());
}

TEST(SummaryFigures, EveryFormatWritesAWholeFileAndOthersNone) {
    app();
    TempDir dir;
    SummaryFigures figures;
    SharesFigure& shares = figures.shares;
    shares.title = "Classification by AOI radius";
    shares.rowTitles = {"gaze samples"};
    ShareCurve curve;
    curve.label = "accuracy 0.5°";
    curve.radius = {0.5, 1, 1.5};
    curve.mean = {std::vector<double>{0.2, 0.6, 0.8}, {0.0, 0.1, 0.1}, {0.8, 0.3, 0.1}};
    curve.sd = {std::vector<double>{0.1, 0.1, NAN}, {0.0, 0.05, 0.05}, {0.1, 0.1, 0.05}};
    shares.rows = {{curve}};
    for (const char* ext : {".png", ".svg", ".pdf"}) {
        SCOPED_TRACE(ext);
        shares.output = dir / (std::string("s") + ext);
        figures.confusions = {twoByThree(dir / (std::string("c") + ext))};
        EXPECT_EQ(writeSummaryFigures(figures).error, "");
        EXPECT_GT(fs::file_size(shares.output), 1000u);
        EXPECT_GT(fs::file_size(figures.confusions[0].output), 1000u);
    }
    const std::string svg = test::readAll(dir / "c.svg");
    EXPECT_TRUE(test::mentions(svg, "rest of face"));
    EXPECT_TRUE(test::mentions(svg, "50.0%"));
    EXPECT_TRUE(test::mentions(test::readAll(dir / "s.svg"), "AOI radius (°)"));

    // A failure stops the figures after it, says why and leaves no partial file.
    shares.output = dir / "s.txt";
    EXPECT_TRUE(test::mentions(writeSummaryFigures(figures).error, "is not a figure format"));
    EXPECT_THROW(writeConfusionFigure(twoByThree(dir / "missing" / "c.png")), FigureSaveError);
    EXPECT_EQ(test::folderNames(dir.path()),
              (std::vector<std::string>{"c.pdf", "c.png", "c.svg", "s.pdf", "s.png", "s.svg"}));
}

}  // namespace
}  // namespace tivara
