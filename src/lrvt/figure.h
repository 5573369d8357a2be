#pragma once
// Drawings rendered as a figure in the image frame (y down): over the face
// image, or over a white canvas fitted to the drawing. One figure pixel is one
// image pixel; line widths and marker sizes count in pixels.

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "lrvt/drawing.h"

class QImage;

namespace tivara {

// A figure that cannot be made or written; the message says what and why.
class FigureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Width of a line drawn at the plotting library's default width.
inline constexpr double kDefaultLineWidth = 1.5;

// Where the figure comes from: the image when one is given and can be read,
// otherwise a white canvas around the drawings (`note` then says why when an
// image was given).
struct FigureFrame {
    std::filesystem::path image;          // empty: no image
    int width = 0, height = 0;            // figure pixels
    double originX = 0.0, originY = 0.0;  // image position of the figure's top-left corner
    double scale = 1.0;  // figure pixels per image pixel (< 1 only for huge canvases)
    bool hasImage = false;
    std::string note;
};

FigureFrame makeFigureFrame(std::span<const Drawing> drawings, const std::filesystem::path& image);

// The figure as SVG text; the image, when used, is embedded. Throws FigureError
// for a colour it cannot read.
std::string svgFigure(std::span<const Drawing> drawings, const FigureFrame& frame);
// The figure as a raster image. Throws FigureError.
QImage rasterFigure(std::span<const Drawing> drawings, const FigureFrame& frame);

// The raster figure as the bytes of a PNG file. Throws FigureError.
std::string pngFigure(std::span<const Drawing> drawings, const FigureFrame& frame);

}  // namespace tivara
