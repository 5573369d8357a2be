// Figures of a drawing: the frame, SVG text and the raster image.

#include "lrvt/figure.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QXmlStreamReader>
#include <filesystem>
#include <string>
#include <vector>

namespace tivara {
namespace {

// A width of nullopt lets the SVG writer use its default stroke width.
LinePlot line(std::vector<double> xs, std::vector<double> ys, std::string colour,
              std::optional<double> width) {
    LinePlot l;
    l.x = std::move(xs);
    l.y = std::move(ys);
    l.color = std::move(colour);
    l.width = width;
    return l;
}

// The edge width of size / 3 matches what drawLRVTfromPoints gives its centre markers.
MarkerPlot plus(double x, double y, int size, std::string colour) {
    MarkerPlot m;
    m.x = {x};
    m.y = {y};
    m.size = size;
    m.edgeWidth = size / 3.0;
    m.color = std::move(colour);
    return m;
}

// Reads to the end of the text so that an error anywhere in the document is reported.
bool wellFormed(const std::string& svg) {
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    while (!xml.atEnd()) xml.readNext();
    return !xml.hasError();
}

// The content spans x 100 to 320 and y 40 to 250, counting the marker's centre. The frame must
// clear it by more than 5 on every side but stay under the extent plus 60. An empty drawing still
// gets a positive size.
TEST(FigureFrame, WhiteCanvasFitsTheDrawingWithAMargin) {
    Drawing d;
    d.primitives.push_back(line({100, 300}, {50, 250}, "k", 2.0));
    d.primitives.push_back(plus(320, 40, 10, "k"));
    const std::vector<Drawing> drawings{d};
    const FigureFrame f = makeFigureFrame(drawings, {});
    EXPECT_FALSE(f.hasImage);
    EXPECT_TRUE(f.note.empty());
    EXPECT_EQ(f.scale, 1.0);
    EXPECT_LT(f.originX, 100 - 5);
    EXPECT_LT(f.originY, 40 - 5);
    EXPECT_GT(f.originX + f.width, 320 + 5);
    EXPECT_GT(f.originY + f.height, 250 + 5);
    EXPECT_LT(f.width, 320 - 100 + 60);

    const std::vector<Drawing> none{Drawing{}};
    const FigureFrame empty = makeFigureFrame(none, {});
    EXPECT_GT(empty.width, 0);
    EXPECT_GT(empty.height, 0);
}

TEST(FigureFrame, HugeDrawingIsScaledDownAndUnreadableImageNoted) {
    Drawing d;
    d.primitives.push_back(line({0, 1e6}, {0, 10}, "k", 1.0));
    const std::vector<Drawing> drawings{d};
    const FigureFrame f = makeFigureFrame(drawings, "/nonexistent/face.png");
    EXPECT_FALSE(f.hasImage);
    EXPECT_NE(f.note.find("/nonexistent/face.png"), std::string::npos);
    EXPECT_LE(f.width, 8000);
    EXPECT_LT(f.scale, 0.01);
}

// The frame takes the size of face.png, 450 by 510. Its origin of -0.5 puts pixel centres at whole
// coordinates.
TEST(FigureFrame, ImageGivesTheFrameInImagePixels) {
    const std::vector<Drawing> drawings{Drawing{}};
    const FigureFrame f =
        makeFigureFrame(drawings, std::filesystem::path(TIVARA_FIXTURES_DIR) / "face.png");
    ASSERT_TRUE(f.hasImage) << f.note;
    EXPECT_EQ(f.width, 450);
    EXPECT_EQ(f.height, 510);
    // Pixel centres at whole image coordinates.
    EXPECT_EQ(f.originX, -0.5);
    EXPECT_EQ(f.originY, -0.5);
}

// "#ff000080" splits into an opaque colour and an opacity of 0x80 / 255, about 0.50. "k" becomes
// black. The size-6 plus at (10,10) is drawn as strokes 3 either side of its centre. An unknown
// colour name throws FigureError.
TEST(SvgFigure, PolylinesMarkersColoursAndImage) {
    Drawing d;
    d.primitives.push_back(line({1.5, 20}, {2, 30}, "#ff000080", std::nullopt));
    d.primitives.push_back(line({5, 6}, {7, 8}, "k", 2.0));
    d.primitives.push_back(plus(10, 10, 6, "red"));
    const std::vector<Drawing> drawings{d};
    const std::string svg = svgFigure(drawings, makeFigureFrame(drawings, {}));
    EXPECT_TRUE(wellFormed(svg));
    EXPECT_NE(svg.find("points=\"1.5,2 20,30\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke=\"#ff0000\" stroke-opacity=\"0.50"), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke-width=\"1.5\""), std::string::npos);  // the default width
    EXPECT_NE(svg.find("stroke=\"#000000\""), std::string::npos);
    EXPECT_NE(svg.find("d=\"M7,10H13M10,7V13\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);

    const FigureFrame framed =
        makeFigureFrame(drawings, std::filesystem::path(TIVARA_FIXTURES_DIR) / "face.png");
    const std::string over = svgFigure(drawings, framed);
    EXPECT_TRUE(wellFormed(over));
    // With an image, the SVG embeds it as base64 PNG data at the image's own size.
    EXPECT_NE(over.find("href=\"data:image/png;base64,iVBOR"), std::string::npos);
    EXPECT_NE(over.find("width=\"450\" height=\"510\""), std::string::npos);

    Drawing bad;
    bad.primitives.push_back(line({0, 1}, {0, 1}, "not a colour", 1.0));
    const std::vector<Drawing> badDrawings{bad};
    EXPECT_THROW(svgFigure(badDrawings, makeFigureFrame(badDrawings, {})), FigureError);
}

// The red line runs along y = 50 from x = 10 to x = 90, and the blue plus is centred on (50, 20).
// (30, 30) is far from both, so it keeps the white background. at() maps a drawing point to a
// pixel by subtracting the frame origin.
TEST(RasterFigure, LinesAndMarkersLandAtTheirImagePositions) {
    Drawing d;
    d.primitives.push_back(line({10, 90}, {50, 50}, "#ff0000", 3.0));
    d.primitives.push_back(plus(50, 20, 9, "#0000ff"));
    const std::vector<Drawing> drawings{d};
    const FigureFrame f = makeFigureFrame(drawings, {});
    const QImage image = rasterFigure(drawings, f);
    ASSERT_EQ(image.width(), f.width);
    auto at = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x - f.originX), static_cast<int>(y - f.originY));
    };
    EXPECT_EQ(at(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(at(50, 20), QColor(0, 0, 255));
    EXPECT_EQ(at(30, 30), QColor(255, 255, 255));

    // The PNG bytes must decode back to an image of the same size as the raster.
    const std::string png = pngFigure(drawings, f);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                     static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(decoded.size(), image.size());
}

}  // namespace
}  // namespace tivara
